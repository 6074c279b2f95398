#pragma once

// Replacing a file so that a crash, a full disk or any failure never leaves
// less than one whole version of it under its own name.
//
// The new content is written under a name beside the target (same folder,
// so same file system: a rename across file systems is a copy and is not
// atomic), synced to the disk, and only then renamed over the target; the
// folder is synced so that the new name survives a crash too. Until that
// rename the target is untouched; after it the target is the new file.
//
// A replacement never widens who may read the file: it keeps the mode of
// the file it replaces, and its group where the user may give it; a file
// that replaces none has the mode that the user's umask gives a new file.
//
//   const QString temp = CreateBeside(target);
//   ... write temp completely ...
//   SyncFile(temp);
//   ReplaceFile(temp, target);
//
// Every failure raises EFileError with a French message naming the file and
// the cause (FailureCauses.h); the system's own text goes to the developer
// log.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "VeskException.h"

namespace Kvarn::inline Storage {

class EFileError : public Kvarn::Framework::EVeskException {
public:
  EFileError(QString message, int osError = 0) : EVeskException(std::move(message)), m_osError(osError) {}
  /// errno of the failed call (0 when none applies).
  int OsError() const noexcept { return m_osError; }

private:
  int m_osError;
};

/// A name that no file has, in `target`'s folder: `target` followed by ".~"
/// and random hexadecimal digits. Nothing is created.
QString NameBeside(const QString& target);

/// Creates an empty file under NameBeside(`target`) and returns its name:
/// with `target`'s mode and group when there is such a file, else with the
/// mode of a new file under the user's umask. What is written into it is
/// never more readable than the file it will replace.
QString CreateBeside(const QString& target);

/// Forces `path`'s content and size to the disk.
void SyncFile(const QString& path);

/// Makes `copy` a second name of the file `path` (a hard link), or where the
/// file system has no links a synced copy of it with its mode; a file already named
/// `copy` is replaced. `path` itself is never moved or changed. The new name
/// is on the disk with the next sync of the folder (ReplaceFile's): the
/// copy is a help, the safety of a replacement rests on the rename.
void KeepCopy(const QString& path, const QString& copy);

/// Puts the file `source` in the place of `target` in one step (an existing
/// `target` is replaced, `source` taking its mode and group first), then
/// syncs their folder. Both must be in the same folder.
void ReplaceFile(const QString& source, const QString& target);

/// Removes the file `path` when there is one (a path through a file names
/// none).
void RemoveFile(const QString& path);

/// Makes `bytes` the whole content of the file `target`, through a file
/// beside it that takes its place once synced: on failure `target` is as it
/// was and nothing is left beside it.
void WriteFileWhole(const QString& target, QByteArrayView bytes);

/// Whether `a` and `b` name the same existing file (the same inode, whatever
/// the spelling or links of the paths).
bool SameFile(const QString& a, const QString& b);

/// What tells whether the file `path` changed between two moments: its
/// device and inode (another file put in its place), size and modification
/// time (which every write moves). Empty when there is no such file. Equal
/// fingerprints: the same file, unchanged.
QByteArray FileFingerprint(const QString& path);

}  // namespace Kvarn::Storage
