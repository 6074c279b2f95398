#include "ARNGuard.h"

#include "VeskAppCustom.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "stExceptions.h"

#include <cstdio>

namespace Kvarn::inline Ui {

void ReportUnhandledError(const QString& message) noexcept {
  try {
    if (Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp(); app && app->Dialogs()) {
      app->Dialogs()->ShowDialogError(message);
      return;
    }
  } catch (...) {
    // The service could not show it: the standard error still gets it.
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

bool GuardedCall(const std::function<void()>& work) noexcept {
  try {
    work();
    return true;
  } catch (const Kvarn::SecureStorage::eAbort&) {
    // The silent abort: the work stops and nothing is shown.
  } catch (const std::exception& e) {
    ReportUnhandledError(Kvarn::Framework::ExceptionMessage(e));
  } catch (...) {
    ReportUnhandledError(QStringLiteral("Erreur inattendue."));
  }
  return false;
}

}  // namespace Kvarn::Ui
