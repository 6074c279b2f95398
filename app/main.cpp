#include "ARNApp.h"
#include "ARNErrors.h"
#include "ARNFileDialogDisplay.h"
#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskUiServices.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

namespace {

const QString kInstallationMessage =
    QStringLiteral("Impossible d’initialiser le progiciel. Veuillez vérifier que votre installation est complète.");

// From the application object's creation to the end of its message loop.
// The application object lives exactly as long as this call.
int Run(QApplication& app) {
  const Morvex::TVeskApplicationGuard applicationGuard;
  const bool created = Morvex::CreateApplication<KV::ARN::TKVAppARN>();

  // Every box goes through the dialog service: widgets on screen, or the
  // script that KVARN_DIALOG_SCRIPT names in unattended runs. Without an
  // application object, one of its own says why the program stops.
  std::shared_ptr<Morvex::IVeskDialogs> dialogs;
  try {
    dialogs = created ? Morvex::VeskApp()->Dialogs() : Morvex::CreateDialogService();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", Morvex::ExceptionMessage(e).toLocal8Bit().constData());
    return 1;
  }
  Morvex::SetStartupMessageHandler([dialogs](const QString& text) { dialogs->ShowMessage(text); });
  if (!created) {
    dialogs->ShowDialogError(kInstallationMessage);
    return 1;
  }
  try {
    KV::ARN::AppARN()->Initialize();
  } catch (const KV::ARN::TKVARNFinProcessus& fin) {
    // The user has been told why already.
    return fin.CodeSortie();
  } catch (const std::exception& e) {
    dialogs->ShowDialogError(Morvex::ExceptionMessage(e));
    dialogs->ShowDialogError(kInstallationMessage);
    return 1;
  }

  QApplication::setApplicationDisplayName(QStringLiteral("ARN"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Outil Tremvalis (ARN)"));
  window.resize(1024, 700);
  window.show();
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The QApplication outlives the application object, which owns widgets and
  // installs a translator.
  QApplication app(argc, argv);
  Morvex::InstallWidgetApplicationServices();
  KV::ARN::InstallWidgetFileDialogDisplay();
  Morvex::GetDebugInfo();
  const int rc = Run(app);
  Morvex::SetStartupMessageHandler(nullptr);
  Morvex::ShutdownDebugInfo();
  return rc;
}
