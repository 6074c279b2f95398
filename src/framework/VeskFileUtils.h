#pragma once

#include <QString>

#include <cstdint>

namespace Kvarn::inline Framework {

/// Class operations on files.
class TVeskFileUtils {
public:
  TVeskFileUtils() = delete;

  /// Size of the first file matching `Filename` (its name part may hold the
  /// wildcards * and ?); a folder counts with size 0; 0 when nothing matches.
  static std::int64_t GetFileSize(const QString& Filename);

  /// The four-part version embedded in the executable or library `App`, as
  /// "%d.%d.%d.%d". A file that does not exist or carries no version gives
  /// 65535 four times and the empty text.
  static QString GetExeVersion(const QString& App, std::uint16_t& MajorNo, std::uint16_t& MinorNo,
                               std::uint16_t& ReleaseNo, std::uint16_t& BuildNo);
  static QString GetExeVersion(const QString& App);

  /// Full file name of the running executable, never truncated. Raises
  /// "Erreur dans TVeskFileUtils.GetDllorAppPath " when it cannot be read.
  static QString GetDllorAppPath();

  /// The folder of the running executable, with a trailing separator: where
  /// the program reads what is installed beside it and writes what it keeps
  /// there. The folder given to SetAppFolder instead, while one is given.
  static QString GetAppFolder();
  /// Makes `folder` stand for the executable's folder; empty gives the real
  /// one back. For the test programs, which work in a copy of it so that
  /// nothing is written beside the executable.
  static void SetAppFolder(const QString& folder);

  /// The system's temporary folder with a trailing separator; empty when the
  /// system gives none.
  static QString GetTempFolder();

  /// Whether `Filename` begins with a drive letter and a colon.
  static bool IsLocalFile(const QString& Filename);
};

/// `path` with one trailing "/" (unchanged when it already ends with one).
QString IncludeTrailingPathDelimiter(const QString& path);

}  // namespace Kvarn::Framework
