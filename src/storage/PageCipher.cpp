/*
 * Encrypts and decrypts whole database pages under keys derived from a password and the file's
 * salt. Create picks the algorithm from the key's prefix, derives one key per purpose and leaves
 * each in an OpenSSL context that the later page calls reuse. EncryptPage and DecryptPage deal
 * with page 1's plain header, then hand the rest to the region methods, which branch on the
 * scheme; DecryptPages checks several tags at once. The contexts and the scratch buffer change
 * with the page calls, so calls on one object must not overlap.
 */
#include "PageCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Kvarn::inline Storage {

// FixedDerivationKey picks one of the three by key length; each has two hex digits per key byte,
// so 32, 48 and 64. Another value derives other counter keys, and existing files no longer open.
// The block-alone scheme does not use them.
const Kvarn::Framework::TVeskSetting PageCipherKey128{"PageCipherKey128", "0fc67e18b0e097568454151e8c18f680", true};
const Kvarn::Framework::TVeskSetting PageCipherKey192{
    "PageCipherKey192", "91ada4183ae5b7f388be2ad430973a978bb939f274b74317", true};
const Kvarn::Framework::TVeskSetting PageCipherKey256{
    "PageCipherKey256", "866a7c199c5ea049308440403753310be09351e4dcc853d1906453fbb7ff2f1b", true};

// The closing zero byte belongs to the text, so comparisons and copies run over all 16 bytes, the
// same span that the salt takes in an encrypted file.
const std::uint8_t kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                       'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// `None` returns before the prefix is put on, so callers get an empty string. A new enumerator
// needs its own case: without one the result would be the bare prefix.
QString CipherErrorText(TCipherError error) {
  const char* text = nullptr;
  switch (error) {
    case TCipherError::None: return {};
    case TCipherError::InvalidPasswordOrCorrupt: text = "Invalid password is specified or DB is corrupted"; break;
    case TCipherError::NotEncrypted: text = "DB is not encrypted"; break;
    case TCipherError::EmptyPassword: text = "Password must be not empty"; break;
    case TCipherError::SecondKeyDiffers: text = "Invalid password is specified"; break;
    case TCipherError::InvalidBlockSize: text = "Invalid block size"; break;
    case TCipherError::AlgorithmNotAssigned: text = "Algorythm is not assigned"; break;
    case TCipherError::AlgorithmInitFailed: text = "Failed to initialize algorythm"; break;
    case TCipherError::ReserveFailed: text = "failed to reserve an envelope space"; break;
  }
  return QStringLiteral("Cipher: ") + QString::fromLatin1(text);
}

namespace {

// Serves as the chain start of every tag and as the input of NextIv, where enciphering zeros in
// counter mode gives the bare keystream.
const std::uint8_t kZeroBlock[16] = {};

// `reserve` follows from the envelope: 32 bytes are a 16-byte IV and a 16-byte tag, 16 bytes are
// the IV alone, and 0 means that blocks are replaced in place. Names and sizes are part of the
// file format.
constexpr TCipherAlgorithm kAlgorithms[] = {
    {"aes-128", TCipherScheme::CounterWithTag, 16, 32},
    {"aes-192", TCipherScheme::CounterWithTag, 24, 32},
    {"aes-256", TCipherScheme::CounterWithTag, 32, 32},
    {"aes-ctr-128", TCipherScheme::Counter, 16, 16},
    {"aes-ctr-192", TCipherScheme::Counter, 24, 16},
    {"aes-ctr-256", TCipherScheme::Counter, 32, 16},
    {"aes-ecb-128", TCipherScheme::BlockAlone, 16, 0},
    {"aes-ecb-192", TCipherScheme::BlockAlone, 24, 0},
    {"aes-ecb-256", TCipherScheme::BlockAlone, 32, 0},
};
// Tied to the row's position: inserting or reordering rows above it would change the algorithm of
// every file whose key has no prefix.
constexpr const TCipherAlgorithm& kDefaultAlgorithm = kAlgorithms[2];

using Block = std::array<std::uint8_t, 16>;

// Shifts make the byte order the same on every machine, as the file format needs: 258 is stored as
// 00 00 01 02.
void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

// EVP_CIPHER_CTX_free also clears the key schedule inside the context, so contexts need no wiping
// of their own.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// `cbc` overrides `scheme`, and both counter schemes share the CTR ciphers. A length other than 16
// or 24 is taken as 32, so callers must pass only the three valid lengths.
const EVP_CIPHER* AesCipher(int keyLength, TCipherScheme scheme, bool cbc = false) {
  if (cbc) return keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
  if (scheme == TCipherScheme::BlockAlone)
    return keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  return keyLength == 16 ? EVP_aes_128_ctr() : keyLength == 24 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
}

// A context keyed once; the IV (counter) is set again before each page.
CtxPtr NewContext(const EVP_CIPHER* cipher, const std::uint8_t* key, bool encrypt, const std::uint8_t* iv = nullptr) {
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  // A null result covers both a failed allocation and a failed initialisation; the half-made
  // context is freed on return.
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return {};
  // With padding on, decryption would hold back the last block until a final call, which is never
  // made here, and each page would come out 16 bytes short.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

// One AES block with a key of 16, 24 or 32 bytes.
bool AesBlock(const std::uint8_t* key, int keyLength, const std::uint8_t* in, std::uint8_t* out) {
  CtxPtr ctx = NewContext(AesCipher(keyLength, TCipherScheme::BlockAlone), key, true);
  int len = 0;
  return ctx && EVP_EncryptUpdate(ctx.get(), out, &len, in, 16) == 1 && len == 16;
}

bool ParseHexKey(const QString& hex, int length, std::uint8_t* out) {
  // Exactly two digits per byte: a 24-byte key takes 48, and `out` must have room for `length`
  // bytes.
  if (hex.size() != 2 * length) return false;
  for (QChar c : hex) {
    // QByteArray::fromHex skips characters that are not hex digits, so without this check a bad
    // digit would give fewer bytes than the copy below reads.
    if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return false;
  }
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  std::memcpy(out, bytes.constData(), length);
  return true;
}

bool FixedDerivationKey(int keyLength, std::uint8_t* out) {
  const Kvarn::Framework::TVeskSetting& setting =
      keyLength == 16 ? PageCipherKey128 : keyLength == 24 ? PageCipherKey192 : PageCipherKey256;
  QString hex = Kvarn::Framework::TVeskSettings::Get(setting);
  // Blanks around the configured value are accepted; whatever else differs from the exact digit
  // count fails the derivation, and Create with it.
  const bool ok = ParseHexKey(hex.trimmed(), keyLength, out);
  hex.fill(QLatin1Char('0'));
  return ok;
}

// The key of a counter scheme for label `label`: a CBC-MAC under the fixed
// derivation key over the length-prefixed message, then one more encryption.
bool DeriveCounterKey(int k, char label, const TSalt& salt, QByteArrayView material, std::uint8_t* key) {
  std::uint8_t fixed[32];
  // Nothing needs wiping on this return, since ParseHexKey writes `fixed` only after all its
  // checks have passed.
  if (!FixedDerivationKey(k, fixed)) return false;

  QByteArray m(8, '\0');
  // 17 is the label and the 16-byte salt. With 10 bytes of material the prefix says 27, and 8 + 27
  // + 1 bytes are then padded from 36 to 48, three blocks. Any change to this layout gives other
  // keys for the same password.
  PutBE32(reinterpret_cast<std::uint8_t*>(m.data()), std::uint32_t(material.size() + 17));
  m[7] = char(k == 16 ? 16 : k == 24 ? 25 : 33);
  m.append(label);
  m.append(reinterpret_cast<const char*>(salt.data()), kSaltSize);
  m.append(material.data(), material.size());
  m.append(char(0x80));
  while (m.size() % 16 != 0) m.append('\0');

  CtxPtr f = NewContext(AesCipher(k, TCipherScheme::BlockAlone), fixed, true);
  bool ok = bool(f);
  Block y[3] = {};
  // The last encryption needs a key and an input block: 32 bytes for a 16-byte key, 40 or 48 for
  // the longer ones, hence two or three blocks.
  const int count = k == 16 ? 2 : 3;
  for (int i = 0; ok && i < count; ++i) {
    Block z{};
    // Each output block runs the whole message through its own chain. The chain's number,
    // enciphered first, is what makes the blocks differ.
    z[15] = std::uint8_t(i);
    int len = 0;
    ok = EVP_EncryptUpdate(f.get(), y[i].data(), &len, z.data(), 16) == 1;
    for (qsizetype j = 0; ok && j < m.size(); j += 16) {
      // One CBC step: the previous output is mixed with the next message block before it is
      // enciphered.
      for (int b = 0; b < 16; ++b) z[b] = y[i][b] ^ std::uint8_t(m[j + b]);
      ok = EVP_EncryptUpdate(f.get(), y[i].data(), &len, z.data(), 16) == 1;
    }
  }
  if (ok) {
    std::uint8_t kk[32];
    Block in;
    if (k == 16) {
      ok = AesBlock(y[0].data(), 16, y[1].data(), key);
    } else if (k == 24) {
      // Of the 48 bytes in `y`, bytes 0 to 23 become the key of the last encryption and bytes 24
      // to 39 its input.
      std::memcpy(kk, y[0].data(), 16);
      std::memcpy(kk + 16, y[1].data(), 8);
      std::memcpy(in.data(), y[1].data() + 8, 8);
      std::memcpy(in.data() + 8, y[2].data(), 8);
      ok = AesBlock(kk, 24, in.data(), key);
      std::memcpy(key + 16, y[1].data(), 8);
    } else {
      std::memcpy(kk, y[0].data(), 16);
      std::memcpy(kk + 16, y[1].data(), 16);
      ok = AesBlock(kk, 32, y[2].data(), key);
      std::memcpy(key + 16, key, 16);
    }
    OPENSSL_cleanse(kk, sizeof kk);
  }
  // `y`, `fixed` and `m` (which holds the password) are wiped whether or not the derivation
  // worked.
  OPENSSL_cleanse(y, sizeof y);
  OPENSSL_cleanse(fixed, sizeof fixed);
  OPENSSL_cleanse(m.data(), m.size());
  return ok;
}

// The key of the block-alone scheme: MD5 of the key material and the salt,
// repeated up to the key length.
bool DeriveBlockAloneKey(int k, const TSalt& salt, QByteArrayView material, std::uint8_t* key) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  unsigned int len = 0;
  std::uint8_t digest[16];
  // The chain stops at the first failing call and also catches a failed allocation;
  // EVP_MD_CTX_free accepts null, so one exit serves every case.
  const bool ok = md && EVP_DigestInit_ex(md, EVP_md5(), nullptr) == 1 &&
                  EVP_DigestUpdate(md, material.data(), material.size()) == 1 &&
                  EVP_DigestUpdate(md, salt.data(), kSaltSize) == 1 && EVP_DigestFinal_ex(md, digest, &len) == 1;
  EVP_MD_CTX_free(md);
  if (ok) {
    for (int i = 0; i < k; ++i) key[i] = digest[i % 16];
  }
  OPENSSL_cleanse(digest, sizeof digest);
  return ok;
}

}  // namespace

const TCipherAlgorithm& SelectCipherAlgorithm(QByteArrayView keyMaterial) {
  for (const TCipherAlgorithm& algorithm : kAlgorithms) {
    const auto n = qsizetype(std::strlen(algorithm.name));
    // The size test comes first because it guards the read at `n`. "AES-CTR-128:abc" has its colon
    // at index 11 and selects that row, while "aes-128abc" has none at index 7 and falls to the
    // default.
    if (keyMaterial.size() > n && keyMaterial[n] == ':' &&
        keyMaterial.first(n).compare(QByteArrayView(algorithm.name), Qt::CaseInsensitive) == 0)
      return algorithm;
  }
  return kDefaultAlgorithm;
}

namespace {
// The region must hold whole blocks, and for the counter schemes the IV, the
// tag and at least one data block.
bool ValidRegion(int size, const TCipherAlgorithm& algorithm) {
  // Page 1 of a 4096-byte database has a region of 4000 bytes, 250 blocks. The smallest valid
  // region is 48 bytes with a tag, 32 with an IV only and 16 for the block-alone scheme.
  return size > 0 && size % 16 == 0 && size >= algorithm.reserve + 16;
}
}  // namespace

// Contexts that a scheme does not use stay null: the block-alone scheme sets only `encrypt` and
// `decrypt`, plain counter mode only `encrypt` and `iv`. Methods must therefore look at the scheme
// before they touch the others.
struct TPageCipher::Contexts {
  CtxPtr encrypt;  // counter mode under the 'E' key, or the block-alone key
  CtxPtr decrypt;  // block-alone only; counter mode decrypts with `encrypt`
  CtxPtr mac;      // CBC under the 'A' key, whose last output block is the tag
  CtxPtr lanes;    // ECB under the 'A' key: one CBC-MAC step of several pages
  CtxPtr iv;       // counter mode under the 'R' key over a random start
};

// Only the address of `algorithm` is kept, so it must outlive the object; Create passes a row of
// the static table.
TPageCipher::TPageCipher(const TCipherAlgorithm& algorithm, const TSalt& salt)
    : m_algorithm(&algorithm), m_salt(salt), m_ctx(std::make_unique<Contexts>()) {}

// The scratch buffer still holds the chained output of the last tag. The destructor stands here
// because deleting `Contexts` needs its full definition.
TPageCipher::~TPageCipher() { OPENSSL_cleanse(m_macScratch.data(), m_macScratch.size()); }

std::unique_ptr<TPageCipher> TPageCipher::Create(QByteArrayView keyMaterial, const TSalt& salt,
                                                 TCipherError& error) {
  error = TCipherError::None;
  if (keyMaterial.isEmpty()) {
    error = TCipherError::EmptyPassword;
    return {};
  }
  const TCipherAlgorithm& algorithm = SelectCipherAlgorithm(keyMaterial);
  std::unique_ptr<TPageCipher> cipher(new TPageCipher(algorithm, salt));
  Contexts& ctx = *cipher->m_ctx;
  const int k = algorithm.keyLength;
  // One buffer serves all derivations in turn, since each context expands its key when it is made;
  // it is wiped before either return.
  std::uint8_t key[32];
  bool ok = true;
  if (algorithm.scheme == TCipherScheme::BlockAlone) {
    ok = DeriveBlockAloneKey(k, salt, keyMaterial, key);
    if (ok) ctx.encrypt = NewContext(AesCipher(k, algorithm.scheme), key, true);
    if (ok) ctx.decrypt = NewContext(AesCipher(k, algorithm.scheme), key, false);
    ok = ok && ctx.encrypt && ctx.decrypt;
  } else {
    const EVP_CIPHER* ctr = AesCipher(k, algorithm.scheme);
    ok = DeriveCounterKey(k, 'E', salt, keyMaterial, key);
    if (ok) ctx.encrypt = NewContext(ctr, key, true);
    if (ok && algorithm.scheme == TCipherScheme::CounterWithTag) {
      ok = DeriveCounterKey(k, 'A', salt, keyMaterial, key);
      // `mac` and `lanes` must have the same key: a tag written through ComputeTag is later
      // checked through ComputeTags when pages are read in batches.
      if (ok) ctx.mac = NewContext(AesCipher(k, algorithm.scheme, true), key, true, kZeroBlock);
      if (ok) ctx.lanes = NewContext(AesCipher(k, TCipherScheme::BlockAlone), key, true);
      ok = ok && ctx.mac && ctx.lanes;
    }
    std::uint8_t seed[16];
    // The 'R' key is the same each time a file is opened with the same password, so the random
    // start is what keeps a new connection from repeating the IVs of an earlier one.
    ok = ok && DeriveCounterKey(k, 'R', salt, keyMaterial, key) && RAND_bytes(seed, sizeof seed) == 1;
    if (ok) ctx.iv = NewContext(ctr, key, true, seed);
    ok = ok && ctx.encrypt && ctx.iv;
  }
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) {
    error = TCipherError::AlgorithmInitFailed;
    return {};
  }
  return cipher;
}

// The `iv` context is never given its start again, so each call takes the next block of one
// running keystream. Resetting it between pages would hand out the same IV twice.
bool TPageCipher::NextIv(std::uint8_t iv[16]) {
  int len = 0;
  return EVP_EncryptUpdate(m_ctx->iv.get(), iv, &len, kZeroBlock, 16) == 1 && len == 16;
}

// With a tag, page 5 starts at 00 00 00 05, IV bytes 0 to 7, then a zero block count; IV bytes 8
// to 15 go into the tag instead. Without a tag, IV bytes 0 to 11 fill the front. The last four
// bytes count the blocks within the page.
void TPageCipher::CounterStart(std::uint32_t pageNo, const std::uint8_t iv[16], std::uint8_t counter[16]) const {
  if (m_algorithm->scheme == TCipherScheme::CounterWithTag) {
    PutBE32(counter, pageNo);
    std::memcpy(counter + 4, iv, 8);
  } else {
    std::memcpy(counter, iv, 12);
  }
  PutBE32(counter + 12, 0);
}

// CBC-MAC under the 'A' key over B0 and then `data` (the IV followed by the
// ciphertext, as they stand on disk); `tag` receives the last block.
bool TPageCipher::ComputeTag(std::uint32_t pageNo, const std::uint8_t* data, int size, int blocks,
                             std::uint8_t tag[16]) {
  // The first block binds the tag to the page number, so an envelope copied to another page's
  // place fails the check. `data` starts with the IV, so `data + 8` is the half that the counter
  // does not use.
  std::uint8_t b0[16];
  PutBE32(b0, pageNo);
  std::memcpy(b0 + 4, data + 8, 8);
  PutBE32(b0 + 12, std::uint32_t(blocks));
  EVP_CIPHER_CTX* mac = m_ctx->mac.get();
  auto* scratch = reinterpret_cast<std::uint8_t*>(m_macScratch.data());
  int len = 0;
  // Setting the IV again drops the chain left by the previous page while keeping the key. The
  // output goes to the scratch buffer, which the callers must already have grown to at least
  // `size` bytes.
  if (EVP_EncryptInit_ex(mac, nullptr, nullptr, nullptr, kZeroBlock) != 1 ||
      EVP_EncryptUpdate(mac, scratch, &len, b0, 16) != 1 || EVP_EncryptUpdate(mac, scratch, &len, data, size) != 1 ||
      len != size)
    return false;
  std::memcpy(tag, scratch + len - 16, 16);
  return true;
}

TCipherError TPageCipher::EncryptRegion(std::uint32_t pageNo, const std::uint8_t* in, std::uint8_t* out, int size) {
  int len = 0;
  if (m_algorithm->scheme == TCipherScheme::BlockAlone) {
    return EVP_EncryptUpdate(m_ctx->encrypt.get(), out, &len, in, size) == 1 ? TCipherError::None
                                                                               : TCipherError::AlgorithmInitFailed;
  }
  std::uint8_t counter[16];
  // The IV is written first because both the counter start and the tag read it from `out`.
  if (!NextIv(out)) return TCipherError::AlgorithmInitFailed;
  CounterStart(pageNo, out, counter);
  EVP_CIPHER_CTX* enc = m_ctx->encrypt.get();
  // For a 4096-byte page with a tag, 4064 bytes of `in` go to bytes 16 to 4079 and the tag fills
  // 4080 to 4095. The reserved end of `in` is not read.
  if (EVP_EncryptInit_ex(enc, nullptr, nullptr, nullptr, counter) != 1 ||
      EVP_EncryptUpdate(enc, out + 16, &len, in, size - m_algorithm->reserve) != 1)
    return TCipherError::AlgorithmInitFailed;
  // The tag comes last since it covers the ciphertext. The block count includes the tag's own
  // block, 256 for 4096 bytes, and must be the same on reading.
  if (m_algorithm->scheme == TCipherScheme::CounterWithTag &&
      !ComputeTag(pageNo, out, size - 16, size / 16, out + size - 16))
    return TCipherError::AlgorithmInitFailed;
  return TCipherError::None;
}

TCipherError TPageCipher::DecryptRegion(std::uint32_t pageNo, std::uint8_t* region, int size) {
  if (m_algorithm->scheme == TCipherScheme::BlockAlone) {
    int len = 0;
    return EVP_DecryptUpdate(m_ctx->decrypt.get(), region, &len, region, size) == 1
               ? TCipherError::None
               : TCipherError::AlgorithmInitFailed;
  }
  // The tag is checked before anything is deciphered, so a mismatch leaves the region as it was.
  // Only this scheme can report InvalidPasswordOrCorrupt; the other two have nothing to compare.
  if (m_algorithm->scheme == TCipherScheme::CounterWithTag) {
    std::uint8_t tag[16];
    if (!ComputeTag(pageNo, region, size - 16, size / 16, tag)) return TCipherError::AlgorithmInitFailed;
    if (CRYPTO_memcmp(tag, region + size - 16, 16) != 0) return TCipherError::InvalidPasswordOrCorrupt;
  }
  return CounterDecrypt(pageNo, region, size);
}

// The region after its tag check: IV, then ciphertext, deciphered in place
// at the region's start, the reserved bytes zeroed.
TCipherError TPageCipher::CounterDecrypt(std::uint32_t pageNo, std::uint8_t* region, int size) {
  const int reserve = m_algorithm->reserve;
  std::uint8_t counter[16];
  // Must come before the move, which overwrites the IV at the region's start.
  CounterStart(pageNo, region, counter);
  std::memmove(region, region + 16, size - reserve);
  EVP_CIPHER_CTX* enc = m_ctx->encrypt.get();
  int len = 0;
  // Counter mode is its own inverse, so the encrypting context deciphers too.
  if (EVP_EncryptInit_ex(enc, nullptr, nullptr, nullptr, counter) != 1 ||
      EVP_EncryptUpdate(enc, region, &len, region, size - reserve) != 1)
    return TCipherError::AlgorithmInitFailed;
  std::memset(region + size - reserve, 0, reserve);
  return TCipherError::None;
}

// The tags of `count` whole pages (none of them page 1) at once: their
// CBC-MAC chains advance together, one block of every page per call, so
// that the cipher works on independent blocks in parallel instead of
// waiting on one chain.
bool TPageCipher::ComputeTags(std::uint32_t firstPageNo, const std::uint8_t* pages, int count, int pageSize,
                              std::uint8_t* tags) {
  // `x` holds the next input block of each page and `tags` the running chain value, so `tags`
  // needs 16 bytes per page and `count` must not exceed kMaxBatch.
  std::uint8_t x[kMaxBatch * 16];
  const int bytes = count * 16;
  for (int l = 0; l < count; ++l) {
    const std::uint8_t* iv = pages + std::size_t(l) * pageSize;
    // The same first block as in ComputeTag, built for each page; the two must stay identical.
    PutBE32(x + 16 * l, firstPageNo + std::uint32_t(l));
    std::memcpy(x + 16 * l + 4, iv + 8, 8);
    PutBE32(x + 16 * l + 12, std::uint32_t(pageSize / 16));
  }
  EVP_CIPHER_CTX* lanes = m_ctx->lanes.get();
  int len = 0;
  // A chain starts from zero, so the first blocks are enciphered without mixing anything in.
  if (EVP_EncryptUpdate(lanes, tags, &len, x, bytes) != 1) return false;
  // The chained blocks: the IV, then the ciphertext, up to the tag.
  for (int j = 0; j < pageSize / 16 - 1; ++j) {
    // With 4096-byte pages the outer loop runs 255 times, leaving out the tag's block; with 16
    // pages each call enciphers 256 bytes.
    for (int l = 0; l < count; ++l) {
      const std::uint8_t* block = pages + std::size_t(l) * pageSize + 16 * j;
      for (int b = 0; b < 16; ++b) x[16 * l + b] = tags[16 * l + b] ^ block[b];
    }
    if (EVP_EncryptUpdate(lanes, tags, &len, x, bytes) != 1) return false;
  }
  return true;
}

TCipherError TPageCipher::DecryptPages(std::uint32_t firstPageNo, std::uint8_t* pages, int count, int pageSize,
                                       int& decrypted) {
  decrypted = 0;
  // Page 1 has a shorter region and its own header rules, and the other schemes have no tag to
  // gain from batching. This path takes all `count` pages, without the batch limit, and leaves the
  // reporting of a bad page size to DecryptPage.
  if (firstPageNo == 1 || count < 2 || m_algorithm->scheme != TCipherScheme::CounterWithTag ||
      !ValidRegion(pageSize, *m_algorithm)) {
    for (; decrypted < count; ++decrypted) {
      const TCipherError error = DecryptPage(firstPageNo + std::uint32_t(decrypted),
                                             pages + std::size_t(decrypted) * pageSize, pageSize);
      if (error != TCipherError::None) return error;
    }
    return TCipherError::None;
  }
  // With a `count` of 40 the call succeeds with `decrypted` at 16; the other 24 pages need further
  // calls.
  count = std::min(count, kMaxBatch);
  std::uint8_t tags[kMaxBatch * 16];
  // All tags are computed before any page is deciphered, because they cover the ciphertext that
  // deciphering overwrites.
  if (!ComputeTags(firstPageNo, pages, count, pageSize, tags)) return TCipherError::AlgorithmInitFailed;
  for (; decrypted < count; ++decrypted) {
    std::uint8_t* page = pages + std::size_t(decrypted) * pageSize;
    if (CRYPTO_memcmp(tags + 16 * decrypted, page + pageSize - 16, 16) != 0)
      return TCipherError::InvalidPasswordOrCorrupt;
    const TCipherError error = CounterDecrypt(firstPageNo + std::uint32_t(decrypted), page, pageSize);
    if (error != TCipherError::None) return error;
  }
  return TCipherError::None;
}

TCipherError TPageCipher::EncryptPage(std::uint32_t pageNo, const std::uint8_t* in, std::uint8_t* out,
                                      int pageSize) {
  const int start = pageNo == 1 ? kPlainHeaderEnd : 0;
  if (!ValidRegion(pageSize - start, *m_algorithm)) return TCipherError::InvalidBlockSize;
  if (pageNo == 1) {
    // Byte 20 of the header is the reserved space that SQLite leaves free.
    if (in[20] < m_algorithm->reserve) return TCipherError::ReserveFailed;
    // The salt takes the place of the magic text, where it can be read before any key exists.
    std::memcpy(out, m_salt.data(), kSaltSize);
    std::memcpy(out + kSaltSize, in + kSaltSize, kPlainHeaderEnd - kSaltSize);
  }
  // The buffer only grows, so pages of one size allocate once.
  if (m_macScratch.size() < pageSize) m_macScratch.resize(pageSize);
  return EncryptRegion(pageNo, in + start, out + start, pageSize - start);
}

TCipherError TPageCipher::DecryptPage(std::uint32_t pageNo, std::uint8_t* page, int pageSize) {
  const int start = pageNo == 1 ? kPlainHeaderEnd : 0;
  if (!ValidRegion(pageSize - start, *m_algorithm)) return TCipherError::InvalidBlockSize;
  // Noted before decryption, since page 1 gets the magic text back on success.
  const bool plainMagic = pageNo == 1 && std::memcmp(page, kSqliteMagic, kSaltSize) == 0;
  // Without a tag a plain file would decipher to noise with no error, so the magic text decides at
  // once. With a tag the check runs first, and only its failure is turned into NotEncrypted.
  if (plainMagic && m_algorithm->scheme != TCipherScheme::CounterWithTag) return TCipherError::NotEncrypted;
  if (m_macScratch.size() < pageSize) m_macScratch.resize(pageSize);
  TCipherError error = DecryptRegion(pageNo, page + start, pageSize - start);
  if (error == TCipherError::InvalidPasswordOrCorrupt && plainMagic) error = TCipherError::NotEncrypted;
  // Done only on success, so a page 1 that failed keeps its salt.
  if (error == TCipherError::None && pageNo == 1) std::memcpy(page, kSqliteMagic, kSaltSize);
  return error;
}

}  // namespace Kvarn::Storage
