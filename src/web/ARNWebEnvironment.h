#pragma once

// What the web side reads of its surroundings: whether the computer is
// connected, whether a debugger is attached (which turns on the developer
// aids: answer cache and endpoint switches), which modifier keys are held,
// and where the answer cache lives.
//
// The defaults: a network interface other than loopback is up and running
// with an address; /proc/self/status shows a non-zero TracerPid; no key is
// held (the web library knows no keyboard: the user interface installs
// `HeldModifiers`, from QGuiApplication::queryKeyboardModifiers); the folder
// "Cache/" of the executable's folder. Used from the user-interface thread.

#include <QByteArray>
#include <QString>
#include <Qt>

#include <functional>

namespace Kvarn::inline Web {

struct TKVARNWebEnvironment {
  std::function<bool()> IsConnected;
  std::function<bool()> DebuggerAttached;
  std::function<Qt::KeyboardModifiers()> HeldModifiers;
  /// The cache folder, with a trailing separator.
  std::function<QString()> CacheFolder;
};

/// The environment in use; a member left empty by SetWebEnvironment keeps
/// its default.
const TKVARNWebEnvironment& WebEnvironment();
void SetWebEnvironment(TKVARNWebEnvironment environment);
/// Back to the defaults.
void ResetWebEnvironment();

/// Writes a copy of an answer into the cache at `path` unless one is there,
/// creating its folder. A failure is logged and the work goes on.
void WriteCacheFileWhenAbsent(const QString& path, const QByteArray& body);

/// The defaults themselves.
bool ComputerIsConnected();
bool DebuggerIsAttached();

}  // namespace Kvarn::Web
