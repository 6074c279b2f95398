#include "ARNAideEnLigne.h"
#include "ARNApp.h"
#include "ARNErrors.h"
#include "ARNFileDialogDisplay.h"
#include "ARNForms.h"
#include "ARNMain.h"
#include "ARNUiApplication.h"
#include "ARNUiScript.h"
#include "ARNWebEnvironment.h"
#include "KVCtrlUnits.h"
#include "DevLog.h"
#include "KVQtClipboard.h"
#include "KVQtDesktop.h"
#include "VelorApplication.h"
#include "VeskDebug.h"
#include "VeskDatabase.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskUiServices.h"
#include "stLifecycle.h"
#include "stYarrow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

const QString kInstallationMessage =
    QStringLiteral("Impossible d’initialiser le progiciel. Veuillez vérifier que votre installation est complète.");

// From the application object's creation to the end of the message loop.
// The application object lives exactly as long as this call; the forms
// outlive it, owned by `ui`. A failed start ends with status 1.
int Run(QApplication& app, Kvarn::TKVUiApplication& ui) {
  const Kvarn::Framework::TVeskApplicationGuard applicationGuard;
  const bool created = Kvarn::Framework::CreateApplication<Kvarn::TKVAppARN>();

  // Every box goes through the dialog service: widgets on screen, or the
  // script that KVARN_DIALOG_SCRIPT names in unattended runs. Without an
  // application object, one of its own says why the program stops. Both are
  // made in the start folder, which the names of the script and of its log
  // are relative to.
  std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs;
  try {
    dialogs = created ? Kvarn::Framework::VeskApp()->Dialogs() : Kvarn::Framework::CreateDialogService();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", Kvarn::Framework::ExceptionMessage(e).toLocal8Bit().constData());
    return 1;
  }

  // The program finds its files beside the executable whatever folder it
  // was started from; names of the command line and of KVARN_UI_SCRIPT keep
  // the start folder.
  ui.SetStartFolder(QDir::currentPath());
  // The desktop too is made here: a relative KVARN_DESKTOP_LOG is the start
  // folder's.
  Kvarn::Platform::SetDesktop(Kvarn::Platform::DesktopFromEnvironment(std::make_shared<Kvarn::Platform::TKVQtDesktop>()));
  Kvarn::Platform::SetClipboard(std::make_shared<Kvarn::Platform::TKVQtClipboard>());
  QDir::setCurrent(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
  ui.SetTitle(QStringLiteral("ARN"));

  Kvarn::Framework::SetStartupMessageHandler([dialogs](const QString& text) { dialogs->ShowMessage(text); });
  if (!created) {
    // What stopped the creation (a configuration file that is not JSON
    // names itself and its fault), then what to do about it.
    const QString cause = Kvarn::Framework::CreateApplicationError();
    if (!cause.isEmpty()) dialogs->ShowDialogError(cause);
    dialogs->ShowDialogError(kInstallationMessage);
    return 1;
  }
  try {
    Kvarn::AppARN()->Initialize();
  } catch (const Kvarn::TKVARNFinProcessus& fin) {
    // The user has been told why already.
    return fin.CodeSortie();
  } catch (const std::exception& e) {
    dialogs->ShowDialogError(Kvarn::Framework::ExceptionMessage(e));
    dialogs->ShowDialogError(kInstallationMessage);
    return 1;
  }

  try {
    Kvarn::CreateARNForms(ui);
  } catch (const std::exception& e) {
    dialogs->ShowDialogError(Kvarn::Framework::ExceptionMessage(e));
    return 1;
  }
  Kvarn::frmARNMain->show();
  if (!Kvarn::TKVUiScript::StartFromEnvironment(Kvarn::frmARNMain)) return 1;
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The secure-storage library outlives everything else, the forms
  // included; what its shut-down reports goes to the developer log.
  const Kvarn::SecureStorage::tSecureStorageGuard secureStorage(
      [](const std::string& line) { Kvarn::Framework::DevLog::Error(QString::fromStdString(line)); });
  // The QApplication outlives the application object, which owns widgets and
  // installs a translator; the forms go after the application object.
  QApplication app(argc, argv);
  // The random generator's reseeds complete on this thread, in the message
  // loop; the poster is taken back before the QApplication goes.
  Kvarn::SecureStorage::SetReseedCompletionPoster([](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  });
  struct TReseedPosterReset {
    ~TReseedPosterReset() { Kvarn::SecureStorage::SetReseedCompletionPoster({}); }
  } reseedPosterReset;
  // The control library's units outlive the forms, whose controls use them.
  Kvarn::TKVControlUnits controlUnits;
  Kvarn::TKVUiApplication ui;
  // The help window, made when first asked for, goes before the forms.
  Kvarn::Platform::SetHelpViewer(std::make_shared<Kvarn::TARNHelpWindowViewer>());
  struct THelpViewerReset {
    ~THelpViewerReset() { Kvarn::Platform::SetHelpViewer(nullptr); }
  } helpViewerReset;
  Kvarn::Framework::InstallWidgetApplicationServices();
  // The database-connection service of the application object's DB slot;
  // nothing in the program connects through it.
  Kvarn::Framework::InstallDatabaseService();
  // The web lookups read the keyboard for their developer switches.
  Kvarn::TKVARNWebEnvironment web;
  web.HeldModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
  Kvarn::SetWebEnvironment(std::move(web));
  Kvarn::InstallWidgetFileDialogDisplay();
  Kvarn::Framework::GetDebugInfo();
  const int rc = Run(app, ui);
  Kvarn::Framework::SetStartupMessageHandler(nullptr);
  Kvarn::Framework::ShutdownDebugInfo();
  return rc;
}
