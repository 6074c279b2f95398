/*
** The page-encryption VFS, a shim over SQLite's "unix" VFS.
**
** Invariants:
**
**  - A keyed main database file holds on disk only encrypted pages
**    (PageCipher.h): SQLite reads and writes it in whole pages, and every
**    page passes through the cipher with its page number. The file keeps its
**    plain size; SQLite reserves the envelope's bytes at the end of every
**    page, and they read back as zeros.
**  - Partial reads of the database file (SQLite reads the first 100 bytes of
**    the header on open) are served from the whole decrypted page; the page
**    size comes from the plain header bytes 16 and 17. Reads that fall inside
**    the plain bytes 16 to 95 of page 1 go straight to the disk.
**  - A read of the page after the last one read (a scan) reads ahead the
**    following pages, up to 16 pages and 64 KiB, and decrypts them together,
**    which is much cheaper than one by one. The pages read ahead are kept only while the
**    connection holds its shared lock, during which no other connection can
**    write the file: any write or truncation of our own, and any release of
**    the lock, forgets them.
**  - The rollback journal of a keyed database holds its page images
**    encrypted with their page numbers, under the database's keys. A page
**    image is the write or read of one page at an offset 4 past a multiple of
**    8, right after the 4-byte page number of its record; journal headers,
**    checksums and the super-journal name stay as SQLite writes them. A page
**    image that fails its tag is an error, never a truncation, so a hot
**    journal opened with a wrong password stays on disk for the right one.
**  - A keyed database gets no WAL file (opening one fails) and no
**    memory-mapped page (xFetch gives none), as both would bypass the cipher.
**  - Temporary files (temporary databases, statement journals, sorter and
**    transient files) are encrypted as a stream under a random key that lives
**    only in memory for the file's lifetime, so no plaintext reaches the disk
**    even where SQLite spills to a file despite temp_store=MEMORY.
**  - Any other file, and the database of a connection that was never keyed,
**    passes through unchanged.
**  - One connection's file objects are used by one thread at a time, as
**    SQLite does; the keys and the page buffer belong to the database file
**    object, and its journal borrows them (the journal closes first).
**    Installing a key is done under one process-wide lock.
*/
#include "CipherVfs.h"

#include <sqlite3.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace Kvarn::inline Storage::CipherVfs {
namespace {

// Our file-control opcodes, far above SQLite's own.
constexpr int kFcntlKey = 0x4B560001;
constexpr int kFcntlTakeError = 0x4B560002;

struct KeyRequest {
  const char* material;
  int size;
  TCipherError error;
  int reserve;  // out: the bytes the key's envelope needs at the end of a page
};

enum class FileKind { Passthrough, MainDb, MainJournal, Temp };

// Keys and page buffer of one database file: one per connection.
struct DbState {
  std::unique_ptr<TPageCipher> cipher;
  std::uint8_t keyDigest[32] = {};
  int pageSize = 0;
  QByteArray page;
  TCipherError lastError = TCipherError::None;
  int lockLevel = SQLITE_LOCK_NONE;
  std::uint32_t lastPgno = 0;  // the last page read, to recognise a scan
  QByteArray ahead;            // decrypted pages aheadFirst … aheadFirst + aheadCount - 1
  std::uint32_t aheadFirst = 0;
  int aheadCount = 0;
  int aheadPageSize = 0;

  void ForgetAhead() { aheadCount = 0; }
};

constexpr int kReadAheadBytes = 65536;

int ReadAheadPages(int pageSize) { return std::min(TPageCipher::kMaxBatch, kReadAheadBytes / pageSize); }

// The random stream key of one temporary file.
struct TempState {
  EVP_CIPHER_CTX* ctx = nullptr;
  std::uint8_t nonce[8] = {};
  QByteArray buffer;
  ~TempState() { EVP_CIPHER_CTX_free(ctx); }
};

struct KvFile {
  sqlite3_file base;  // must stay first: SQLite sees a KvFile as an sqlite3_file
  sqlite3_file* real;  // the "unix" file object, right after this struct
  FileKind kind;
  DbState* db;         // MainDb: owned; MainJournal: the database's, borrowed
  TempState* temp;     // Temp: owned
  sqlite3_int64 lastPgnoOffset;  // MainJournal: offset and value of the last
  std::uint32_t lastPgno;        // 4-byte page-number field read or written
};

sqlite3_vfs* g_orig = nullptr;
sqlite3_vfs g_vfs;
std::mutex g_keyMutex;

extern const sqlite3_io_methods kIoMethods;

bool IsPageSize(int n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; }

std::uint32_t GetBE32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool Keyed(const KvFile* p) { return p->db && p->db->cipher; }

std::uint8_t* PageBuffer(DbState* s, int pageSize) {
  if (s->page.size() < pageSize) s->page.resize(pageSize);
  return reinterpret_cast<std::uint8_t*>(s->page.data());
}

int Fail(DbState* s, TCipherError error, int rc) {
  s->lastError = error;
  return error == TCipherError::NotEncrypted ? SQLITE_NOTADB : rc;
}

// Bytes really present from `offset` on, after a short read.
int BytesPresent(KvFile* p, sqlite3_int64 offset, int amount) {
  sqlite3_int64 size = 0;
  if (p->real->pMethods->xFileSize(p->real, &size) != SQLITE_OK || size <= offset) return 0;
  return int(std::min<sqlite3_int64>(amount, size - offset));
}

// The page size of a keyed database: from the header's plain bytes 16-17.
int HeaderPageSize(KvFile* p) {
  if (p->db->pageSize) return p->db->pageSize;
  std::uint8_t b[2];
  if (p->real->pMethods->xRead(p->real, b, 2, 16) != SQLITE_OK) return 0;
  const int size = (b[0] << 8) | (b[1] << 16);
  return IsPageSize(size) ? size : 0;
}

/* ---- temporary files: a stream cipher keyed at random --------------------- */

TempState* NewTempState() {
  auto* t = new (std::nothrow) TempState;
  std::uint8_t key[32];
  if (!t) return nullptr;
  t->ctx = EVP_CIPHER_CTX_new();
  const bool ok = t->ctx && RAND_bytes(key, sizeof key) == 1 && RAND_bytes(t->nonce, sizeof t->nonce) == 1 &&
                  EVP_EncryptInit_ex(t->ctx, EVP_aes_256_ctr(), nullptr, key, nullptr) == 1;
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) {
    delete t;
    return nullptr;
  }
  return t;
}

// XORs `n` bytes at file offset `offset` with the key stream, from `in` to `out`.
bool TempCrypt(TempState* t, sqlite3_int64 offset, const std::uint8_t* in, std::uint8_t* out, int n) {
  std::uint8_t counter[16];
  std::memcpy(counter, t->nonce, 8);
  const auto block = std::uint64_t(offset) / 16;
  for (int i = 0; i < 8; ++i) counter[8 + i] = std::uint8_t(block >> (56 - 8 * i));
  int len = 0;
  std::uint8_t skip[16] = {};
  const int skipped = int(offset % 16);
  return EVP_EncryptInit_ex(t->ctx, nullptr, nullptr, nullptr, counter) == 1 &&
         (skipped == 0 || EVP_EncryptUpdate(t->ctx, skip, &len, skip, skipped) == 1) &&
         (n == 0 || EVP_EncryptUpdate(t->ctx, out, &len, in, n) == 1);
}

/* ---- pages ----------------------------------------------------------------- */

int ReadOnePage(KvFile* p, std::uint8_t* page, int pageSize, sqlite3_int64 offset) {
  int rc = p->real->pMethods->xRead(p->real, page, pageSize, offset);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    // Past the end of the file: SQLite's zeros. A torn page cannot be opened.
    if (BytesPresent(p, offset, pageSize) == 0) return rc;
    return Fail(p->db, TCipherError::InvalidPasswordOrCorrupt, SQLITE_IOERR_DATA);
  }
  if (rc != SQLITE_OK) return rc;
  const TCipherError error = p->db->cipher->DecryptPage(std::uint32_t(offset / pageSize + 1), page, pageSize);
  if (error != TCipherError::None) return Fail(p->db, error, SQLITE_IOERR_DATA);
  return SQLITE_OK;
}

// Reads the page at `offset` and the whole pages after it, up to the
// read-ahead size, decrypting them together; keeps those that decrypted.
int ReadAhead(KvFile* p, std::uint8_t* page, int pageSize, sqlite3_int64 offset) {
  DbState* s = p->db;
  const int window = ReadAheadPages(pageSize);
  if (s->ahead.size() < window * pageSize) s->ahead.resize(window * pageSize);
  auto* pages = reinterpret_cast<std::uint8_t*>(s->ahead.data());
  const int rc = p->real->pMethods->xRead(p->real, pages, window * pageSize, offset);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  const int whole = rc == SQLITE_OK ? window : BytesPresent(p, offset, window * pageSize) / pageSize;
  if (whole == 0) return ReadOnePage(p, page, pageSize, offset);
  const auto pgno = std::uint32_t(offset / pageSize + 1);
  int decrypted = 0;
  const TCipherError error = s->cipher->DecryptPages(pgno, pages, whole, pageSize, decrypted);
  if (decrypted == 0) return Fail(s, error, SQLITE_IOERR_DATA);
  std::memcpy(page, pages, pageSize);
  s->aheadFirst = pgno;
  s->aheadCount = decrypted;
  s->aheadPageSize = pageSize;
  return SQLITE_OK;
}

int ReadDbPage(KvFile* p, std::uint8_t* page, int pageSize, sqlite3_int64 offset) {
  DbState* s = p->db;
  const auto pgno = std::uint32_t(offset / pageSize + 1);
  const bool scan = pgno == s->lastPgno + 1;
  s->lastPgno = pgno;
  int rc;
  if (s->aheadCount && s->aheadPageSize == pageSize && pgno >= s->aheadFirst &&
      pgno < s->aheadFirst + std::uint32_t(s->aheadCount)) {
    std::memcpy(page, s->ahead.constData() + std::size_t(pgno - s->aheadFirst) * pageSize, pageSize);
    rc = SQLITE_OK;
  } else if (scan && pgno > 1 && ReadAheadPages(pageSize) > 1) {
    rc = ReadAhead(p, page, pageSize, offset);
  } else {
    rc = ReadOnePage(p, page, pageSize, offset);
  }
  if (rc == SQLITE_OK) s->pageSize = pageSize;
  return rc;
}

int ReadDb(KvFile* p, void* buf, int amount, sqlite3_int64 offset) {
  if (offset >= 16 && offset + amount <= kPlainHeaderEnd) {
    return p->real->pMethods->xRead(p->real, buf, amount, offset);
  }
  if (IsPageSize(amount) && offset % amount == 0) {
    return ReadDbPage(p, static_cast<std::uint8_t*>(buf), amount, offset);
  }
  const int pageSize = HeaderPageSize(p);
  if (pageSize == 0) return p->real->pMethods->xRead(p->real, buf, amount, offset);
  auto* out = static_cast<std::uint8_t*>(buf);
  while (amount > 0) {
    const sqlite3_int64 pageStart = offset - offset % pageSize;
    std::uint8_t* page = PageBuffer(p->db, pageSize);
    const int rc = ReadDbPage(p, page, pageSize, pageStart);
    if (rc != SQLITE_OK) {
      if (rc == SQLITE_IOERR_SHORT_READ) std::memset(out, 0, amount);
      return rc;
    }
    const int from = int(offset - pageStart);
    const int n = std::min(amount, pageSize - from);
    std::memcpy(out, page + from, n);
    out += n;
    offset += n;
    amount -= n;
  }
  return SQLITE_OK;
}

int WriteDb(KvFile* p, const void* buf, int amount, sqlite3_int64 offset) {
  DbState* s = p->db;
  if (!IsPageSize(amount) || offset % amount != 0) {
    return Fail(s, TCipherError::InvalidBlockSize, SQLITE_IOERR_WRITE);
  }
  s->ForgetAhead();
  std::uint8_t* page = PageBuffer(s, amount);
  const TCipherError error = s->cipher->EncryptPage(std::uint32_t(offset / amount + 1),
                                                    static_cast<const std::uint8_t*>(buf), page, amount);
  if (error != TCipherError::None) return Fail(s, error, SQLITE_IOERR_WRITE);
  s->pageSize = amount;
  return p->real->pMethods->xWrite(p->real, page, amount, offset);
}

// The page number of the journal record whose page image is at `offset`, or
// 0 when the write or read is no page image.
std::uint32_t JournalPageNo(KvFile* p, int amount, sqlite3_int64 offset) {
  const int pageSize = p->db->pageSize ? p->db->pageSize : amount;
  if (amount != pageSize || !IsPageSize(amount) || offset % 8 != 4) return 0;
  std::uint32_t pgno = p->lastPgno;
  if (p->lastPgnoOffset != offset - 4) {
    std::uint8_t b[4];
    if (p->real->pMethods->xRead(p->real, b, 4, offset - 4) != SQLITE_OK) return 0;
    pgno = GetBE32(b);
  }
  // The super-journal name follows the page number of the lock-byte page,
  // which never has an image.
  const std::uint32_t lockPage = std::uint32_t(0x40000000 / pageSize) + 1;
  return pgno == lockPage ? 0 : pgno;
}

void NoteJournalPgno(KvFile* p, const void* buf, int amount, sqlite3_int64 offset) {
  if (amount != 4) return;
  p->lastPgnoOffset = offset;
  p->lastPgno = GetBE32(static_cast<const std::uint8_t*>(buf));
}

/* ---- the I/O methods -------------------------------------------------------- */

int kvClose(sqlite3_file* f) {
  auto* p = reinterpret_cast<KvFile*>(f);
  const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
  if (p->kind == FileKind::MainDb) {
    OPENSSL_cleanse(p->db->page.data(), p->db->page.size());
    OPENSSL_cleanse(p->db->ahead.data(), p->db->ahead.size());
    delete p->db;
  }
  delete p->temp;
  p->db = nullptr;
  p->temp = nullptr;
  return rc;
}

// Database and journal pages are decrypted; temporary files are deciphered
// as a stream, up to the bytes really read.
int kvRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  auto* p = reinterpret_cast<KvFile*>(f);
  switch (p->kind) {
    case FileKind::MainDb:
      if (Keyed(p)) return ReadDb(p, buf, amount, offset);
      break;
    case FileKind::MainJournal: {
      const int rc = p->real->pMethods->xRead(p->real, buf, amount, offset);
      if (rc != SQLITE_OK) return rc;
      NoteJournalPgno(p, buf, amount, offset);
      if (const std::uint32_t pgno = JournalPageNo(p, amount, offset)) {
        const TCipherError error = p->db->cipher->DecryptPage(pgno, static_cast<std::uint8_t*>(buf), amount);
        if (error != TCipherError::None) return Fail(p->db, error, SQLITE_IOERR_DATA);
      }
      return SQLITE_OK;
    }
    case FileKind::Temp: {
      const int rc = p->real->pMethods->xRead(p->real, buf, amount, offset);
      if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
      const int n = rc == SQLITE_OK ? amount : BytesPresent(p, offset, amount);
      auto* data = static_cast<std::uint8_t*>(buf);
      return TempCrypt(p->temp, offset, data, data, n) ? rc : SQLITE_IOERR_READ;
    }
    case FileKind::Passthrough: break;
  }
  return p->real->pMethods->xRead(p->real, buf, amount, offset);
}

// Database and journal pages are encrypted into the page buffer first; the
// caller's buffer is never changed.
int kvWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  auto* p = reinterpret_cast<KvFile*>(f);
  switch (p->kind) {
    case FileKind::MainDb:
      if (Keyed(p)) return WriteDb(p, buf, amount, offset);
      break;
    case FileKind::MainJournal:
      NoteJournalPgno(p, buf, amount, offset);
      if (const std::uint32_t pgno = JournalPageNo(p, amount, offset)) {
        std::uint8_t* page = PageBuffer(p->db, amount);
        const TCipherError error =
            p->db->cipher->EncryptPage(pgno, static_cast<const std::uint8_t*>(buf), page, amount);
        if (error != TCipherError::None) return Fail(p->db, error, SQLITE_IOERR_WRITE);
        return p->real->pMethods->xWrite(p->real, page, amount, offset);
      }
      break;
    case FileKind::Temp: {
      TempState* t = p->temp;
      if (t->buffer.size() < amount) t->buffer.resize(amount);
      auto* out = reinterpret_cast<std::uint8_t*>(t->buffer.data());
      if (!TempCrypt(t, offset, static_cast<const std::uint8_t*>(buf), out, amount)) return SQLITE_IOERR_WRITE;
      return p->real->pMethods->xWrite(p->real, out, amount, offset);
    }
    case FileKind::Passthrough: break;
  }
  return p->real->pMethods->xWrite(p->real, buf, amount, offset);
}

int kvTruncate(sqlite3_file* f, sqlite3_int64 size) {
  auto* p = reinterpret_cast<KvFile*>(f);
  if (p->kind == FileKind::MainDb) p->db->ForgetAhead();
  return p->real->pMethods->xTruncate(p->real, size);
}

int kvSync(sqlite3_file* f, int flags) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xSync(p->real, flags);
}

int kvFileSize(sqlite3_file* f, sqlite3_int64* size) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xFileSize(p->real, size);
}

// The database's pages read ahead live only under the shared lock.
int kvLock(sqlite3_file* f, int level) {
  auto* p = reinterpret_cast<KvFile*>(f);
  const int rc = p->real->pMethods->xLock(p->real, level);
  if (p->kind == FileKind::MainDb && rc == SQLITE_OK) {
    if (p->db->lockLevel == SQLITE_LOCK_NONE) p->db->ForgetAhead();
    p->db->lockLevel = std::max(p->db->lockLevel, level);
  }
  return rc;
}

int kvUnlock(sqlite3_file* f, int level) {
  auto* p = reinterpret_cast<KvFile*>(f);
  if (p->kind == FileKind::MainDb) {
    if (level == SQLITE_LOCK_NONE) p->db->ForgetAhead();
    p->db->lockLevel = std::min(p->db->lockLevel, level);
  }
  return p->real->pMethods->xUnlock(p->real, level);
}

int kvCheckReservedLock(sqlite3_file* f, int* reserved) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xCheckReservedLock(p->real, reserved);
}

void Digest(const char* data, int size, std::uint8_t out[32]) {
  unsigned int len = 0;
  EVP_Digest(data, size_t(size), out, &len, EVP_sha256(), nullptr);
}

TCipherError InstallKey(KvFile* p, const KeyRequest& request) {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  DbState* s = p->db;
  std::uint8_t digest[32];
  Digest(request.material, request.size, digest);
  if (s->cipher) {
    return CRYPTO_memcmp(digest, s->keyDigest, 32) == 0 ? TCipherError::None : TCipherError::SecondKeyDiffers;
  }
  TSalt salt;
  if (p->real->pMethods->xRead(p->real, salt.data(), kSaltSize, 0) != SQLITE_OK &&
      RAND_bytes(salt.data(), kSaltSize) != 1)
    return TCipherError::AlgorithmInitFailed;
  TCipherError error = TCipherError::None;
  s->cipher = TPageCipher::Create(QByteArrayView(request.material, request.size), salt, error);
  if (s->cipher) std::memcpy(s->keyDigest, digest, 32);
  return error;
}

// Answers our two opcodes on a database file; all others go to the unix file.
int kvFileControl(sqlite3_file* f, int op, void* arg) {
  auto* p = reinterpret_cast<KvFile*>(f);
  if (p->kind == FileKind::MainDb && op == kFcntlKey) {
    auto* request = static_cast<KeyRequest*>(arg);
    request->error = InstallKey(p, *request);
    if (p->db->cipher) request->reserve = p->db->cipher->Algorithm().reserve;
    return SQLITE_OK;
  }
  if (p->kind == FileKind::MainDb && op == kFcntlTakeError) {
    *static_cast<TCipherError*>(arg) = p->db->lastError;
    p->db->lastError = TCipherError::None;
    return SQLITE_OK;
  }
  return p->real->pMethods->xFileControl(p->real, op, arg);
}

int kvSectorSize(sqlite3_file* f) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xSectorSize(p->real);
}

// Database and journal files never claim atomic or safe-append writes: the
// pager then always journals whole pages and keeps journal record counts.
int kvDeviceCharacteristics(sqlite3_file* f) {
  auto* p = reinterpret_cast<KvFile*>(f);
  int flags = p->real->pMethods->xDeviceCharacteristics(p->real);
  if (p->kind == FileKind::MainDb || p->kind == FileKind::MainJournal) {
    flags &= ~(SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_ATOMIC512 | SQLITE_IOCAP_ATOMIC1K | SQLITE_IOCAP_ATOMIC2K |
               SQLITE_IOCAP_ATOMIC4K | SQLITE_IOCAP_ATOMIC8K | SQLITE_IOCAP_ATOMIC16K | SQLITE_IOCAP_ATOMIC32K |
               SQLITE_IOCAP_ATOMIC64K | SQLITE_IOCAP_SAFE_APPEND | SQLITE_IOCAP_BATCH_ATOMIC);
  }
  return flags;
}

int kvShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** pp) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xShmMap(p->real, region, size, extend, pp);
}

int kvShmLock(sqlite3_file* f, int offset, int n, int flags) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xShmLock(p->real, offset, n, flags);
}

void kvShmBarrier(sqlite3_file* f) {
  auto* p = reinterpret_cast<KvFile*>(f);
  p->real->pMethods->xShmBarrier(p->real);
}

int kvShmUnmap(sqlite3_file* f, int deleteFlag) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xShmUnmap(p->real, deleteFlag);
}

// A keyed database maps no page: SQLite then reads through kvRead.
int kvFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** pp) {
  auto* p = reinterpret_cast<KvFile*>(f);
  if (p->kind != FileKind::Passthrough && (p->kind != FileKind::MainDb || Keyed(p))) {
    *pp = nullptr;
    return SQLITE_OK;
  }
  return p->real->pMethods->xFetch(p->real, offset, amount, pp);
}

int kvUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  auto* p = reinterpret_cast<KvFile*>(f);
  return p->real->pMethods->xUnfetch(p->real, offset, page);
}

const sqlite3_io_methods kIoMethods = {
    3,        kvClose,   kvRead,       kvWrite,    kvTruncate, kvSync,    kvFileSize,
    kvLock,   kvUnlock,  kvCheckReservedLock, kvFileControl, kvSectorSize, kvDeviceCharacteristics,
    kvShmMap, kvShmLock, kvShmBarrier, kvShmUnmap, kvFetch,   kvUnfetch,
};

/* ---- the VFS methods --------------------------------------------------------- */

// The main database of a journal or WAL file named `name`, when it is ours.
KvFile* DatabaseOf(const char* name) {
  if (!name) return nullptr;
  sqlite3_file* main = sqlite3_database_file_object(name);
  if (!main || main->pMethods != &kIoMethods) return nullptr;
  auto* db = reinterpret_cast<KvFile*>(main);
  return db->kind == FileKind::MainDb ? db : nullptr;
}

constexpr int kTempFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;

int kvOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* p = reinterpret_cast<KvFile*>(f);
  std::memset(p, 0, sizeof(KvFile));
  p->real = reinterpret_cast<sqlite3_file*>(p + 1);
  p->lastPgnoOffset = -1;
  KvFile* database = nullptr;
  if (!name || (flags & kTempFlags)) {
    p->kind = FileKind::Temp;
  } else if (flags & SQLITE_OPEN_MAIN_DB) {
    p->kind = FileKind::MainDb;
  } else if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
    database = DatabaseOf(name);
    if (database && Keyed(database)) p->kind = FileKind::MainJournal;
  } else if (flags & SQLITE_OPEN_WAL) {
    database = DatabaseOf(name);
    if (database && Keyed(database)) return SQLITE_CANTOPEN;
  }

  if (p->kind == FileKind::MainDb) {
    p->db = new (std::nothrow) DbState;
    if (!p->db) return SQLITE_NOMEM;
  } else if (p->kind == FileKind::MainJournal) {
    p->db = database->db;
  } else if (p->kind == FileKind::Temp) {
    p->temp = NewTempState();
    if (!p->temp) return SQLITE_NOMEM;
  }
  const int rc = g_orig->xOpen(g_orig, name, p->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (p->kind == FileKind::MainDb) delete p->db;
    delete p->temp;
    return rc;
  }
  p->base.pMethods = &kIoMethods;
  return SQLITE_OK;
}

int kvDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_orig->xDelete(g_orig, name, syncDir); }

int kvAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_orig->xAccess(g_orig, name, flags, result);
}

int kvFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_orig->xFullPathname(g_orig, name, size, out);
}

void* kvDlOpen(sqlite3_vfs*, const char* name) { return g_orig->xDlOpen(g_orig, name); }

void kvDlError(sqlite3_vfs*, int size, char* out) { g_orig->xDlError(g_orig, size, out); }

void (*kvDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_orig->xDlSym(g_orig, handle, symbol);
}

void kvDlClose(sqlite3_vfs*, void* handle) { g_orig->xDlClose(g_orig, handle); }

int kvRandomness(sqlite3_vfs*, int size, char* out) { return g_orig->xRandomness(g_orig, size, out); }

int kvSleep(sqlite3_vfs*, int microseconds) { return g_orig->xSleep(g_orig, microseconds); }

int kvCurrentTime(sqlite3_vfs*, double* now) { return g_orig->xCurrentTime(g_orig, now); }

int kvGetLastError(sqlite3_vfs*, int size, char* out) { return g_orig->xGetLastError(g_orig, size, out); }

int kvCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return g_orig->xCurrentTimeInt64(g_orig, now); }

}  // namespace

int Register() {
  static int rc = [] {
    g_orig = sqlite3_vfs_find("unix");
    if (!g_orig) return SQLITE_ERROR;
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(KvFile)) + g_orig->szOsFile;
    g_vfs.mxPathname = g_orig->mxPathname;
    g_vfs.zName = kName;
    g_vfs.xOpen = kvOpen;
    g_vfs.xDelete = kvDelete;
    g_vfs.xAccess = kvAccess;
    g_vfs.xFullPathname = kvFullPathname;
    g_vfs.xDlOpen = kvDlOpen;
    g_vfs.xDlError = kvDlError;
    g_vfs.xDlSym = kvDlSym;
    g_vfs.xDlClose = kvDlClose;
    g_vfs.xRandomness = kvRandomness;
    g_vfs.xSleep = kvSleep;
    g_vfs.xCurrentTime = kvCurrentTime;
    g_vfs.xGetLastError = kvGetLastError;
    g_vfs.xCurrentTimeInt64 = kvCurrentTimeInt64;
    return sqlite3_vfs_register(&g_vfs, 0);
  }();
  return rc;
}

TCipherError Key(sqlite3* db, QByteArrayView keyMaterial) {
  KeyRequest request{keyMaterial.data(), int(keyMaterial.size()), TCipherError::None, 0};
  if (sqlite3_file_control(db, "main", kFcntlKey, &request) != SQLITE_OK) return TCipherError::AlgorithmNotAssigned;
  if (request.error != TCipherError::None) return request.error;
  // Only a file that has no page yet takes the value; an existing one keeps its own.
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &request.reserve);
  return TCipherError::None;
}

TCipherError TakeLastError(sqlite3* db) {
  TCipherError error = TCipherError::None;
  sqlite3_file_control(db, "main", kFcntlTakeError, &error);
  return error;
}

}  // namespace Kvarn::Storage::CipherVfs
