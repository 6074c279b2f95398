/*
 * Holds one replaceable set of functions that describe the machine's state, and writes copies of
 * answers to disk. Setting and resetting both go through WithDefaults, which fills every empty
 * function, so callers may invoke a member without testing it.
 */
#include "ARNWebEnvironment.h"

#include "DevLog.h"
#include "SystemInformation.h"
#include "VeskFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSaveFile>

namespace Kvarn::inline Web {
namespace {

TKVARNWebEnvironment WithDefaults(TKVARNWebEnvironment environment) {
  if (!environment.IsConnected) environment.IsConnected = &ComputerIsConnected;
  if (!environment.DebuggerAttached) environment.DebuggerAttached = &DebuggerIsAttached;
  if (!environment.HeldModifiers) environment.HeldModifiers = [] { return Qt::KeyboardModifiers(); };
  if (!environment.CacheFolder)
    environment.CacheFolder = [] { return Kvarn::Framework::TVeskFileUtils::GetAppFolder() + QStringLiteral("Cache/"); };
  return environment;
}

TKVARNWebEnvironment& Current() {
  static TKVARNWebEnvironment environment = WithDefaults({});
  return environment;
}

}  // namespace

const TKVARNWebEnvironment& WebEnvironment() { return Current(); }

void SetWebEnvironment(TKVARNWebEnvironment environment) { Current() = WithDefaults(std::move(environment)); }

void ResetWebEnvironment() { Current() = WithDefaults({}); }

void WriteCacheFileWhenAbsent(const QString& path, const QByteArray& body) {
  if (QFileInfo::exists(path)) return;
  // QSaveFile puts the content in place only at commit, so a failed write leaves no partial file
  // at `path`; the existence test above would otherwise keep such a file for good. The folder is
  // made first because opening needs it.
  QSaveFile file(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
      file.write(body) != body.size() || !file.commit())
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Copie de réponse non écrite : ") + path);
}

bool ComputerIsConnected() {
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& i : interfaces) {
    const QNetworkInterface::InterfaceFlags flags = i.flags();
    // Loopback is normally up even on an isolated computer, and would count as a connection.
    if (flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
    if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
        !i.addressEntries().isEmpty())
      return true;
  }
  return false;
}

bool DebuggerIsAttached() { return Kvarn::Platform::SystemInformation().DebuggerAttached(); }

}  // namespace Kvarn::Web
