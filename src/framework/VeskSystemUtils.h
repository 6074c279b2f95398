#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace Kvarn::inline Framework {

/// The process's command-line arguments after the program name, as the
/// kernel keeps them; usable before main() and without a QCoreApplication.
QStringList ProcessArguments();

/// `arguments` without the options that Qt's application objects take for
/// themselves ("-platform offscreen", "-style=Fusion", "--reverse"...), with
/// the value that follows an option that takes one, so that the program's
/// parameters are those its window reads from QCoreApplication::arguments().
QStringList WithoutQtOptions(const QStringList& arguments);

/// Writes all of `bytes` to the open descriptor `fd`, again after a signal
/// cut a write short; false, with errno set, when a write fails.
bool WriteAllToDescriptor(int fd, QByteArrayView bytes);

enum class TProcessPriority : int { Idle, Normal, High, RealTime };

/// Class operations over the operating system.
class TVeskOSUtils {
public:
  TVeskOSUtils() = delete;

  /// The system's text for the last error code (errno).
  static QString PrintLastError();
  /// The computer's short name: the first label of the host name, in
  /// capitals, at most 15 characters.
  static QString GetCurrentComputerName();
  /// The logged-on user's name.
  static QString GetCurrentUserName();
  /// Whether the process's scheduling priority was changed.
  static bool SetProcessPriority(TProcessPriority Prio);
  /// The system's temporary folder with a trailing separator; empty when none.
  static QString TempFolder();
  /// A well-known folder by its shell folder number, without trailing
  /// separator; empty for a number this system has no folder for.
  static QString GetSpecialFolderPath(int folderCSIDLvalue);
  /// Whether a 32-bit process runs on a 64-bit system.
  static bool IsWindows64();
  /// The all-users application-data folder, with a trailing separator.
  static QString GetCommonAppDataPath();
  /// The current user's application-data folder, with a trailing separator.
  static QString GetAppDataPath();

  // Shell folder numbers understood by GetSpecialFolderPath.
  static constexpr int CSIDL_PERSONAL = 0x0005;
  static constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
  static constexpr int CSIDL_APPDATA = 0x001A;
  static constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
  static constexpr int CSIDL_COMMON_APPDATA = 0x0023;
  static constexpr int CSIDL_PROFILE = 0x0028;
};

/// Class operations over GUID values; the text form is the registry form,
/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
class TVeskGUID {
public:
  TVeskGUID() = delete;

  static QUuid NewGuid();
  static QUuid EmptyGuid();
  static bool IsEmptyGuid(const QUuid& Guid);
  static bool EqualGuids(const QUuid& Guid1, const QUuid& Guid2);
  /// Parses the registry form; anything else raises
  /// "'<text>' is not a valid GUID value".
  static QUuid FromString(const QString& Value);
  static QString ToString(const QUuid& Guid);
  static QString ToQuotedString(const QUuid& Guid);
};

/// A uniquely named temporary folder that deletes itself and its contents
/// when released, unless told not to.
class IVeskTempFolder {
public:
  virtual ~IVeskTempFolder() = default;
  virtual bool GetDeleteOnFree() const = 0;
  virtual QString GetPath() const = 0;
  virtual void SetDeleteOnFree(bool value) = 0;
  /// Deletes the folder and everything in it; True also when it is gone.
  /// Raises "Erreur de suppression de dossier (TVeskTempFolder.Delete : "
  /// + path + " )" when the deletion fails.
  virtual bool Delete() = 0;
};

class TVeskTempFolder final : public IVeskTempFolder {
public:
  /// A new folder inside the system's temporary folder.
  TVeskTempFolder();
  /// A new folder inside `sFolder` (created with its missing parents). The
  /// folder is private to the user (mode 0700) and its name is a random GUID.
  /// A failure to create it is not reported.
  explicit TVeskTempFolder(const QString& sFolder);
  /// Deletes the folder when DeleteOnFree; a failure is logged, never thrown.
  ~TVeskTempFolder() override;

  TVeskTempFolder(const TVeskTempFolder&) = delete;
  TVeskTempFolder& operator=(const TVeskTempFolder&) = delete;

  bool GetDeleteOnFree() const override { return FDeleteOnFree; }
  QString GetPath() const override { return FPath; }
  void SetDeleteOnFree(bool value) override { FDeleteOnFree = value; }
  bool Delete() override;

private:
  QString FPath;
  bool FDeleteOnFree = true;
};

using IVeskTempFolderPtr = std::shared_ptr<IVeskTempFolder>;

}  // namespace Kvarn::Framework
