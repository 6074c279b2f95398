#pragma once

// A VFS of ours over SQLite's "unix" VFS that keeps every database page on
// disk in the encrypted page format (PageCipher.h). Debian's SQLite has no
// page-codec hook, so the transformation sits where pages meet the disk.
//
// Use: open the connection with the VFS named `kName`, call `Key` before any
// statement reads the database, and after a failed statement ask
// `TakeLastError` whether the failure came from the page transformation.
// TDbConnection (Database.h) does all three; nothing else needs to.

#include "PageCipher.h"

#include <QByteArrayView>

struct sqlite3;

namespace Kvarn::inline Storage::CipherVfs {

inline constexpr const char* kName = "kvarn-cipher";

/// Registers the VFS with SQLite, once per process (not as the default VFS).
/// Returns SQLite's result code.
int Register();

/// Keys the main database of `db`, opened through this VFS and not yet read:
/// reads the salt (a new, empty file gets a random one), derives the keys and
/// has SQLite reserve the envelope's bytes at the end of every page of a new
/// file. Keying again with the same key material is accepted; with another it
/// fails with SecondKeyDiffers. The material is never kept, only its digest.
TCipherError Key(sqlite3* db, QByteArrayView keyMaterial);

/// The failure of the page transformation behind the last failed read or
/// write of `db`'s main database or its journal, or None; reading clears it.
TCipherError TakeLastError(sqlite3* db);

}  // namespace Kvarn::Storage::CipherVfs
