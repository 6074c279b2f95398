#pragma once

// No exception may cross Qt's event dispatch. Every slot and event handler
// of the program's windows runs its work through GuardedCall: an exception
// is shown through the dialog service and the event loop goes on.

#include <QString>

#include <exception>
#include <functional>

namespace Kvarn::inline Ui {

/// Shows `message` as an error box of the dialog service; when there is no
/// service, or the service itself fails, writes it to the standard error.
void ReportUnhandledError(const QString& message) noexcept;

/// Runs `work`; an exception it raises is reported (ReportUnhandledError)
/// instead of leaving the call, but for the secure-storage library's silent
/// abort, which stops the work without a word. True when `work` ended
/// normally.
bool GuardedCall(const std::function<void()>& work) noexcept;

}  // namespace Kvarn::Ui
