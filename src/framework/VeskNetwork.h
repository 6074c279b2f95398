#pragma once

#include <functional>

class QNetworkReply;

namespace Kvarn::inline Framework {

/// The user's way to stop a request that waits. Cancel comes from the
/// user-interface thread while the wait runs (a button of a progress
/// window); it ends the wait at once and stays set.
class TVeskCancellation {
public:
  void Cancel();
  bool IsCancelled() const { return m_cancelled; }

private:
  friend class TVeskCancellationWatch;
  bool m_cancelled = false;
  std::function<void()> m_onCancel;
};

/// How a wait ended.
enum class TVeskWaitEnd { Finished, TimedOut, Cancelled };

/// Waits for `reply` in a local event loop, so a request is synchronous for
/// its caller on the user-interface thread. A reply still running after
/// `timeoutMs`, or when `cancel` is triggered, is aborted.
///
/// Without `cancel` the loop excludes user input. With it, the loop takes
/// user input, since that is where the cancellation comes from: the caller
/// keeps every other window out of reach meanwhile (a modal progress
/// window).
TVeskWaitEnd WaitForReply(QNetworkReply& reply, int timeoutMs, TVeskCancellation* cancel);

/// The wait without a cancellation: true when the reply finished in time
/// (successfully or not).
bool WaitForReply(QNetworkReply& reply, int timeoutMs);

}  // namespace Kvarn::Framework
