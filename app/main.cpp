#include "VeskDebug.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  Morvex::SetStartupMessageHandler(
      [](const QString& text) { QMessageBox::information(nullptr, QStringLiteral("ARN"), text); });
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
