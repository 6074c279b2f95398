#pragma once

class QNetworkReply;

namespace Morvex {

/// Waits for `reply` in a local event loop that excludes user input, so a
/// request is synchronous for its caller on the user-interface thread. A
/// reply still running after `timeoutMs` is aborted. True when it finished
/// in time (successfully or not).
bool WaitForReply(QNetworkReply& reply, int timeoutMs);

}  // namespace Morvex
