#pragma once

// The causes of a failed file or database operation as the user reads them:
// each common cause has its French text here, and every message that tells
// the cause of such a failure takes it from here. The system's own text
// (strerror's, SQLite's), English on most machines, never reaches the user:
// it goes to the developer log beside the message it explains.

#include <QString>

namespace Kvarn::inline Framework {

enum class TFailureCause {
  Other,               // none of those below
  NoSpace,             // ENOSPC, EDQUOT
  FileTooLarge,        // EFBIG
  ReadOnlyFileSystem,  // EROFS
  PermissionDenied,    // EACCES, EPERM
  NotFound,            // ENOENT, ENOTDIR
  IsAFolder,           // EISDIR
  InputOutput,         // EIO
  DatabaseFull,        // SQLite's FULL
  DatabaseLocked,      // SQLite's BUSY and LOCKED
  NotADatabase,        // SQLite's NOTADB
  ReadOnlyDatabase,    // SQLite's READONLY
  DatabaseNotOpened,   // SQLite's CANTOPEN, no system error telling more
  DamagedDatabase,     // SQLite's CORRUPT: a page that does not hold together
  DamagedOrOtherKey,   // an encrypted page that does not decrypt with the key given
  NotEncrypted,        // a plain database opened with a key
  MissingTable,        // a table the program reads is not in the database
  MissingColumn,       // a column the program reads is not in its table
};

/// The common cause of the system error `error` (an errno value); Other for
/// any other.
TFailureCause CauseOfSystemError(int error);

/// The French text of `cause`, as it follows " : " in a message: lower case,
/// no final point. Other has none (empty). The causes that lie in the
/// content of a database file name `file` when it is given, and the missing
/// table or column `part` when it is given.
QString CauseText(TFailureCause cause, const QString& file = {}, const QString& part = {});

/// The French text of the system error `error`: its common cause, else
/// « erreur du système n° N ».
QString SystemErrorText(int error);

/// `what` (the French sentence that names what failed), " : " and the French
/// text of the system error `error`. The developer log receives `what` with
/// the system's own text.
QString WithSystemCause(const QString& what, int error);

}  // namespace Kvarn::Framework
