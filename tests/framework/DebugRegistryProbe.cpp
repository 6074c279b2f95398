// A small program that starts and stops the way the application does, for
// the debug registry's whole-process tests: it prints the messages meant for
// a message box, the executable's folder and the version records, registers one line of its own
// and shuts the registry down.
#include "VeskDebug.h"
#include "VeskFileUtils.h"

#include <cstdio>

int main() {
  Kvarn::Framework::SetStartupMessageHandler(
      [](const QString& text) { std::printf("MESSAGE:%s\n", text.toUtf8().constData()); });
  Kvarn::Framework::GetDebugInfo().LogUnitUsed(QStringLiteral("$Header: probe \u00e9t\u00e9 \u20ac"));
  std::printf("FOLDER:%s\n", Kvarn::Framework::TVeskFileUtils::GetAppFolder().toUtf8().constData());
  for (const auto& record : Kvarn::Framework::GetDebugInfo().GetVersionColl()) {
    std::printf("VERSION:%s|%s|%s\n", record->GetNomUnite().toUtf8().constData(),
                record->GetNomModule().toUtf8().constData(), record->GetNumVersion().toUtf8().constData());
  }
  Kvarn::Framework::ShutdownDebugInfo();
  return 0;
}
