#include "VeskNetwork.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace Kvarn::inline Framework {

// Binds a cancellation to one wait's loop for as long as the wait runs.
class TVeskCancellationWatch {
public:
  TVeskCancellationWatch(TVeskCancellation* cancel, QEventLoop& loop) : m_cancel(cancel) {
    if (m_cancel) m_cancel->m_onCancel = [&loop] { loop.quit(); };
  }
  ~TVeskCancellationWatch() {
    if (m_cancel) m_cancel->m_onCancel = nullptr;
  }
  TVeskCancellationWatch(const TVeskCancellationWatch&) = delete;
  TVeskCancellationWatch& operator=(const TVeskCancellationWatch&) = delete;

private:
  TVeskCancellation* m_cancel;
};

void TVeskCancellation::Cancel() {
  m_cancelled = true;
  if (m_onCancel) m_onCancel();
}

TVeskWaitEnd WaitForReply(QNetworkReply& reply, int timeoutMs, TVeskCancellation* cancel) {
  if (cancel && cancel->IsCancelled()) {
    reply.abort();
    return TVeskWaitEnd::Cancelled;
  }
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  {
    const TVeskCancellationWatch watch(cancel, loop);
    if (!reply.isFinished())
      loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }
  // A cancel wins over an answer that came in the same pass.
  if (cancel && cancel->IsCancelled()) {
    if (!reply.isFinished()) reply.abort();
    return TVeskWaitEnd::Cancelled;
  }
  if (reply.isFinished()) return TVeskWaitEnd::Finished;
  reply.abort();
  return TVeskWaitEnd::TimedOut;
}

bool WaitForReply(QNetworkReply& reply, int timeoutMs) {
  return WaitForReply(reply, timeoutMs, nullptr) == TVeskWaitEnd::Finished;
}

}  // namespace Kvarn::Framework
