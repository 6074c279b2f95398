/*
 * Keeps the start-up record of the program's units and their versions, and writes the unit lines
 * to a file at shutdown when debugging is on. TVeskUnitRegistration objects fill the registry, and
 * the first use creates it, so no start order between files is needed. Two lists of places run
 * parallel to the lines and versions and keep both sorted by unit place, whatever order units
 * register in. Messages posted before a handler exists wait in a queue. ShutdownDebugInfo must
 * come last, since a later GetDebugInfo would start a new, empty registry.
 */
#include "VeskDebug.h"

#include "AnsiCodec.h"
#include "AsciiCase.h"
#include "VeskFileUtils.h"
#include "VeskSystemUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Debug, "System.Morvex.Debug", "System.Vesk.Debug")

// Not a QString: the registry may be created before this file's globals are.
constexpr QStringView kSwitch = u"/VDPATH";

struct StartupMessages {
  QStringList pending;
  std::function<void(const QString&)> handler;
};

// A local static is built on first call, so registrations running before main can already post
// messages.
StartupMessages& Messages() {
  static StartupMessages messages;
  return messages;
}

// One above ARNApp, so entries added by LogUnitUsed and AddVersion stay behind the units
// registered up to that place.
constexpr int kAfterUnits = static_cast<int>(TVeskUnitPlace::ARNApp) + 1;

// Where a line of `place` goes: after every entry of its place or an
// earlier one.
std::size_t InsertionPoint(const std::vector<int>& places, int place) {
  // Needs `places` sorted. With places 1, 3, 3, 5 and place 3 the result is 3, so units of one
  // place keep their registration order.
  return static_cast<std::size_t>(std::upper_bound(places.begin(), places.end(), place) - places.begin());
}

std::unique_ptr<TVeskDebugInfo>& Registry() {
  static std::unique_ptr<TVeskDebugInfo> registry;
  return registry;
}

}  // namespace

TVeskDebugInfo::TVeskDebugInfo(const QString& exeFolder, const QStringList& arguments,
                               const std::function<void(const QString&)>& report)
    : FFolder(IncludeTrailingPathDelimiter(exeFolder)) {
  // The file's presence alone turns debugging on; its content is not read here.
  FActive = QFileInfo::exists(FFolder + QStringLiteral("VeskDebug.ini"));
  for (const QString& arg : arguments) {
    if (!StartsWithTextAscii(arg, kSwitch)) continue;
    FActive = true;
    // "/VDPATH" alone turns debugging on and keeps the current folder. In "/VDPATH:logs" the colon
    // is at index 7 and the folder starts at index 8.
    if (arg.size() > kSwitch.size() && arg[kSwitch.size()] == u':') {
      const QString folder = arg.mid(kSwitch.size() + 1);
      if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        FFolder = IncludeTrailingPathDelimiter(folder);
      } else {
        if (report)
          report(QStringLiteral("Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé").arg(folder));
        FActive = false;
        // Stops the scan so that a later switch cannot turn debugging on again; this also
        // overrides VeskDebug.ini.
        break;
      }
    }
  }
}

void TVeskDebugInfo::LogUnitUsed(const QString& aStr) {
  FUnitList.append(aStr);
  // Each line needs its place at the same index. Appending keeps the order because kAfterUnits is
  // the highest place used.
  m_linePlaces.push_back(kAfterUnits);
}

void TVeskDebugInfo::AddVersion(const QString& nomUnit, const QString& nomModule, const QString& version) {
  FVersionList.push_back(std::make_shared<TVersionListRecord>(nomUnit, nomModule, version));
  m_versionPlaces.push_back(kAfterUnits);
}

void TVeskDebugInfo::RegisterUnit(TVeskUnitPlace place, const QString& line, const QString& unitName) {
  const int at = static_cast<int>(place);
  // The index is found before either list changes, then used for both, which keeps line and place
  // aligned.
  const std::size_t lineIndex = InsertionPoint(m_linePlaces, at);
  FUnitList.insert(static_cast<qsizetype>(lineIndex), line);
  m_linePlaces.insert(m_linePlaces.begin() + static_cast<std::ptrdiff_t>(lineIndex), at);
  // A unit without a name gets a line but no version record, so the two lists can differ in length
  // and each needs its own insertion point.
  if (unitName.isEmpty()) return;
  const std::size_t versionIndex = InsertionPoint(m_versionPlaces, at);
  FVersionList.insert(FVersionList.begin() + static_cast<std::ptrdiff_t>(versionIndex),
                      std::make_shared<TVersionListRecord>(unitName, QStringLiteral("System.VeskApp.D25"),
                                                           QStringLiteral("1.0")));
  m_versionPlaces.insert(m_versionPlaces.begin() + static_cast<std::ptrdiff_t>(versionIndex), at);
}

QStringList TVeskDebugInfo::GetVersionModulesColl() const {
  QStringList lines;
  QStringList seen;
  for (const auto& record : FVersionList) {
    const QString module = record->GetNomModule();
    // The first record of a module wins: "Core" 1.0 followed by "core" 2.0 gives only "Core=1.0".
    if (std::any_of(seen.begin(), seen.end(), [&](const QString& s) { return SameTextAscii(s, module); })) continue;
    seen.append(module);
    lines.append(module + u'=' + record->GetNumVersion());
  }
  return lines;
}

void TVeskDebugInfo::WriteOutput() const {
  if (!FActive) return;
  QByteArray bytes;
  for (const QString& line : FUnitList) {
    bytes += Ansi::FromUnicode(line);
    bytes += "\r\n";
  }
  // QSaveFile replaces the target only on commit, so a failed or short write leaves an earlier
  // output file intact.
  QSaveFile file(FFolder + QStringLiteral("VeskDebug.Output"));
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
}

IVeskDebugInfo& GetDebugInfo() {
  auto& registry = Registry();
  if (!registry) {
    QString folder;
    try {
      folder = TVeskFileUtils::GetAppFolder();
    } catch (...) {
      // Registration can run before main, where an escaping exception would end the program, so a
      // failed lookup falls back to the working directory.
      folder = QStringLiteral("./");
    }
    registry = std::make_unique<TVeskDebugInfo>(folder, ProcessArguments(), PostStartupMessage);
  }
  return *registry;
}

void ShutdownDebugInfo() {
  auto& registry = Registry();
  if (!registry) return;
  // The lines must be written before the reset destroys them; a second call finds no registry and
  // does nothing.
  registry->WriteOutput();
  registry.reset();
}

void PostStartupMessage(const QString& text) {
  auto& m = Messages();
  if (m.handler) m.handler(text);
  else m.pending.append(text);
}

void SetStartupMessageHandler(std::function<void(const QString&)> handler) {
  auto& m = Messages();
  m.handler = std::move(handler);
  // An empty handler brings queueing back and leaves the waiting messages in place.
  if (!m.handler) return;
  // The queue is emptied before delivery, so no message is delivered twice, and one posted by the
  // handler itself goes straight to it without touching the list being walked.
  const QStringList pending = std::exchange(m.pending, {});
  for (const QString& text : pending) m.handler(text);
}

TVeskUnitRegistration::TVeskUnitRegistration(TVeskUnitPlace place, const char* line, const char* unitName) {
  GetDebugInfo();  // creates the registry
  // Goes through Registry() because GetDebugInfo returns only the interface. A null `unitName`
  // becomes an empty name, which means no version record.
  Registry()->RegisterUnit(place, QString::fromUtf8(line), unitName ? QString::fromUtf8(unitName) : QString());
}

}  // namespace Kvarn::Framework
