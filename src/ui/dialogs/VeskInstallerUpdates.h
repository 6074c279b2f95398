#pragma once

// The installer update: fetches a new installer of the program from an HTTPS
// address into the program's own download folder, opens it with the
// desktop's handler once its signature shows the maker made it, and ends the
// program through its main window so that the installer can replace it.
//
// The signature is the file published beside the installer: the same
// address with ".sig" added to its path (KVSignatureCheck.h says what it
// holds and which signers count). Each step that fails ends the update
// without a word to the user: the program goes on as before. A file whose
// download completed stays in the download folder, trusted or not; one
// whose download did not complete never appears under its name.

#include "VeskSettings.h"
#include "VeskUpdates.h"

#include <QString>
#include <QtGlobal>

namespace Kvarn::inline Framework {

/// How long the download of the installer, and again that of its signature,
/// may take from the request to the last byte, in milliseconds.
inline constexpr TVeskSetting kInstallerDownloadTimeoutMsSetting{"InstallerDownloadTimeoutMs", "600000"};
/// No installer of the program comes near this size; a larger answer is
/// not one.
inline constexpr qint64 kInstallerMaxBytes = qint64(512) * 1024 * 1024;

/// "Velor-Maudin/ARN/Installation" in the user's local data folder (with
/// XDG, $XDG_DATA_HOME or ~/.local/share); empty when there is none.
QString InstallerDownloadFolder();
/// What follows the last "/" of the address; the whole text without one.
QString InstallerFileName(const QString& urlInstaller);

class TVeskUpdates final : public IVeskUpdates {
public:
  /// `maxBytes`: the largest installer accepted.
  explicit TVeskUpdates(qint64 maxBytes = kInstallerMaxBytes) : FMaxBytes(maxBytes) {}

  /// In order: the destination (download folder and file name; an empty
  /// address, an empty name, "." or ".." stops), an address that must be
  /// HTTPS, the download (to a temporary name, renamed once complete with a
  /// 200 answer), the signature's download and check, the desktop's handler,
  /// and the end of the program, which the main window may refuse.
  void DoUpdate(const QString& urlInstaller) override;

private:
  qint64 FMaxBytes;
};

}  // namespace Kvarn::Framework
