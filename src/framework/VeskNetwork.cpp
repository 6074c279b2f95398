#include "VeskNetwork.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace Morvex {

bool WaitForReply(QNetworkReply& reply, int timeoutMs) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  if (!reply.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (reply.isFinished()) return true;
  reply.abort();
  return false;
}

}  // namespace Morvex
