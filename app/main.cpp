#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskWidgetDialogs.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);

  // Every box goes through the dialog service: widgets on screen, or the
  // script that KVARN_DIALOG_SCRIPT names in unattended runs.
  Morvex::InstallWidgetDialogDisplay();
  std::shared_ptr<Morvex::IVeskDialogs> dialogs;
  try {
    dialogs = Morvex::CreateDialogService();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", Morvex::ExceptionMessage(e).toLocal8Bit().constData());
    return 1;
  }
  Morvex::SetStartupMessageHandler([&dialogs](const QString& text) { dialogs->ShowMessage(text); });
  Morvex::GetDebugInfo();

  QApplication::setApplicationDisplayName(QStringLiteral("ARN"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Outil Tremvalis (ARN)"));
  window.resize(1024, 700);
  window.show();
  const int rc = app.exec();

  Morvex::SetStartupMessageHandler(nullptr);
  Morvex::ShutdownDebugInfo();
  return rc;
}
