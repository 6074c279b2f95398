#pragma once

// The encrypted page format of every database file of the program: one
// envelope per page, keyed by a password and the file's 16-byte salt.
//
// Page 1 keeps the salt in bytes 0 to 15 (where a plain file has its magic
// text) and the database header bytes 16 to 95 in the clear; every page is
// encrypted from its region start R (96 on page 1, 0 elsewhere) to its end.
// The last bytes of every page are reserved by SQLite for the envelope
// (`Reserve()` of the algorithm, recorded in byte 20 of the header), so the
// transformation keeps page sizes: what SQLite stores there reads back as zeros.
//
// This unit knows nothing of SQLite's files: CipherVfs calls it with whole
// pages and their numbers.

#include "VeskSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace Kvarn::inline Storage {

/// The three fixed derivation keys of the counter schemes (hex; 16, 24 and
/// 32 bytes). They belong to the file format: files open only where the same
/// values are configured. Secret: never logged or shown.
extern const Kvarn::Framework::TVeskSetting PageCipherKey128;
extern const Kvarn::Framework::TVeskSetting PageCipherKey192;
extern const Kvarn::Framework::TVeskSetting PageCipherKey256;

/// Failures of the page transformation; `CipherErrorText` gives the text the
/// connection reports.
enum class TCipherError {
  None,
  InvalidPasswordOrCorrupt,  // a page's tag does not match
  NotEncrypted,              // a plain database opened with a password
  EmptyPassword,
  SecondKeyDiffers,          // a connection keyed twice with different keys
  InvalidBlockSize,
  AlgorithmNotAssigned,
  AlgorithmInitFailed,
  ReserveFailed,             // the pages lack the bytes the envelope needs
};

/// "Cipher: " followed by the failure's text; empty for `None`.
QString CipherErrorText(TCipherError error);

enum class TCipherScheme {
  CounterWithTag,  // "aes-128" … "aes-256": counter mode and a CBC-MAC tag
  Counter,         // "aes-ctr-…": counter mode, no tag
  BlockAlone,      // "aes-ecb-…": every block enciphered alone
};

struct TCipherAlgorithm {
  const char* name;
  TCipherScheme scheme;
  int keyLength;  // bytes: 16, 24 or 32
  int reserve;    // bytes reserved at the end of every page
};

/// The algorithm a key selects: the one whose name followed by ":" begins
/// the key (compared without regard to case), else "aes-256". The prefix
/// stays part of the key material.
const TCipherAlgorithm& SelectCipherAlgorithm(QByteArrayView keyMaterial);

constexpr int kSaltSize = 16;
/// Bytes 16 to 95 of page 1: the plain database header after the salt.
constexpr int kPlainHeaderEnd = 96;
using TSalt = std::array<std::uint8_t, kSaltSize>;

/// The keys and cipher contexts of one connection, derived once from the key
/// material and the salt. Not thread-safe: one connection, one thread.
class TPageCipher {
public:
  /// Derives the keys. Fails with EmptyPassword, AlgorithmInitFailed (also
  /// for a configured derivation key that is not hex of the right length).
  static std::unique_ptr<TPageCipher> Create(QByteArrayView keyMaterial, const TSalt& salt,
                                             TCipherError& error);
  ~TPageCipher();
  TPageCipher(const TPageCipher&) = delete;
  TPageCipher& operator=(const TPageCipher&) = delete;

  const TCipherAlgorithm& Algorithm() const { return *m_algorithm; }
  const TSalt& Salt() const { return m_salt; }

  /// Encrypts page `pageNo` (from 1) of `pageSize` bytes from `in` into
  /// `out` (distinct buffers). Page 1 gets the salt and its plain header.
  TCipherError EncryptPage(std::uint32_t pageNo, const std::uint8_t* in, std::uint8_t* out,
                           int pageSize);
  /// Decrypts page `pageNo` in place; page 1 gets back SQLite's magic text.
  TCipherError DecryptPage(std::uint32_t pageNo, std::uint8_t* page, int pageSize);
  /// Decrypts `count` consecutive pages from `firstPageNo` in place, faster
  /// than one by one; `decrypted` tells how many leading pages came out
  /// before the first failure, whose error is returned. At most kMaxBatch
  /// pages are decrypted at once.
  TCipherError DecryptPages(std::uint32_t firstPageNo, std::uint8_t* pages, int count, int pageSize,
                            int& decrypted);
  static constexpr int kMaxBatch = 16;

private:
  struct Contexts;
  TPageCipher(const TCipherAlgorithm& algorithm, const TSalt& salt);
  bool NextIv(std::uint8_t iv[16]);
  void CounterStart(std::uint32_t pageNo, const std::uint8_t iv[16], std::uint8_t counter[16]) const;
  bool ComputeTag(std::uint32_t pageNo, const std::uint8_t* data, int size, int blocks, std::uint8_t tag[16]);
  bool ComputeTags(std::uint32_t firstPageNo, const std::uint8_t* pages, int count, int pageSize,
                   std::uint8_t* tags);
  TCipherError CounterDecrypt(std::uint32_t pageNo, std::uint8_t* region, int size);
  TCipherError EncryptRegion(std::uint32_t pageNo, const std::uint8_t* in, std::uint8_t* out,
                             int size);
  TCipherError DecryptRegion(std::uint32_t pageNo, std::uint8_t* region, int size);

  const TCipherAlgorithm* m_algorithm;
  TSalt m_salt;
  std::unique_ptr<Contexts> m_ctx;
  QByteArray m_macScratch;
};

/// SQLite's magic text, the first 16 bytes of a plain database file.
extern const std::uint8_t kSqliteMagic[16];

}  // namespace Kvarn::Storage
