/*
 * Converts whole database images between plain and encrypted form in memory, using OpenSSL for
 * single AES blocks, MD5 and random bytes. The password's prefix selects a scheme, and the
 * password and the salt in the file's first 16 bytes give the keys, derived once per file. Each
 * page is then handled alone, under its number counted from 1. Page 1 keeps bytes 16 to 95
 * readable, since the page size must be known before anything is decrypted. Only the fixed
 * derivation keys come from the program's settings; the rest is computed here, so that the layer
 * is checked against separate code.
 */
#include "ReferenceCodec.h"

#include "PageCipher.h"
#include "VeskSettings.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace Kvarn::Testing::ReferenceCodec {
namespace {

// Tagged pages carry an IV and a tag (32 bytes), Ctr pages an IV only (16), Ecb pages nothing
// extra.
enum Scheme { Tagged, Ctr, Ecb };

// k is the AES key length in bytes; reserve is the space at the end of each page that SQLite must
// leave free for the IV and tag.
struct Algo {
  Scheme scheme;
  int k;
  int reserve;
};

Algo Select(const QByteArray& password) {
  static const struct {
    const char* prefix;
    Algo algo;
  } table[] = {
      {"aes-128:", {Tagged, 16, 32}},  {"aes-192:", {Tagged, 24, 32}},  {"aes-256:", {Tagged, 32, 32}},
      {"aes-ctr-128:", {Ctr, 16, 16}}, {"aes-ctr-192:", {Ctr, 24, 16}}, {"aes-ctr-256:", {Ctr, 32, 16}},
      {"aes-ecb-128:", {Ecb, 16, 0}},  {"aes-ecb-192:", {Ecb, 24, 0}},  {"aes-ecb-256:", {Ecb, 32, 0}},
  };
  // Only this copy is lowered: the keys are derived from the password as typed, prefix included.
  const QByteArray lower = password.toLower();
  for (const auto& entry : table) {
    if (lower.startsWith(entry.prefix)) return entry.algo;
  }
  return {Tagged, 32, 32};
}

// Handles exactly one 16-byte block. Any key length other than 16 or 24 is taken as 32, so the key
// must really have that size.
QByteArray Aes(const QByteArray& key, const QByteArray& block, bool decrypt = false) {
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                    decrypt ? 0 : 1);
  // With padding on, decryption would hold back the block until a final call, which is not made
  // here.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  QByteArray out(16, '\0');
  int len = 0;
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                   reinterpret_cast<const unsigned char*>(block.constData()), 16);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

QByteArray Xor(const QByteArray& a, const QByteArray& b) {
  QByteArray r(16, '\0');
  for (int i = 0; i < 16; ++i) r[i] = char(a[i] ^ b[i]);
  return r;
}

QByteArray BE32(quint32 v) {
  QByteArray r(4, '\0');
  for (int i = 0; i < 4; ++i) r[i] = char(v >> (24 - 8 * i));
  return r;
}

QByteArray CounterKey(int k, char label, const QByteArray& salt, const QByteArray& password) {
  const QByteArray fixed = ConfiguredFixedKey(k);
  // The length counts the label, the 16 salt bytes and the password: 6 password bytes give 23.
  QByteArray m = BE32(quint32(password.size() + 17));
  m += QByteArray("\0\0\0", 3) + char(k == 16 ? 16 : k == 24 ? 25 : 33);
  m += label;
  // The end mark and zeros fill whole blocks, as Xor reads 16 bytes from each side. A 6-byte
  // password makes 32 bytes and needs no zeros; a 7-byte one makes 33, filled to 48.
  m += salt + password + char(0x80);
  while (m.size() % 16) m += '\0';
  QByteArray y[3];
  // Each pass chains the same message after a different first block, so the results differ.
  // Together they must supply a key and one block: 32 bytes for k = 16, 40 for 24, 48 for 32.
  for (int i = 0; i < (k == 16 ? 2 : 3); ++i) {
    QByteArray z(16, '\0');
    z[15] = char(i);
    y[i] = Aes(fixed, z);
    for (int j = 0; j < m.size(); j += 16) y[i] = Aes(fixed, Xor(y[i], m.mid(j, 16)));
  }
  if (k == 16) return Aes(y[0], y[1]);
  // The 24-byte key is y[0] and half of y[1]; the block is the next 16 bytes. One encrypted block
  // gives 16 bytes, and 8 bytes of y[1] complete the result.
  if (k == 24) return Aes(y[0] + y[1].left(8), y[1].right(8) + y[2].left(8)) + y[1].left(8);
  const QByteArray half = Aes(y[0] + y[1], y[2]);
  return half + half;
}

// The password comes before the salt here, the reverse of CounterKey. The 16-byte digest is
// repeated to fill longer keys.
QByteArray EcbKey(int k, const QByteArray& salt, const QByteArray& password) {
  unsigned char digest[16];
  unsigned int len = 0;
  const QByteArray input = password + salt;
  EVP_Digest(input.constData(), size_t(input.size()), digest, &len, EVP_md5(), nullptr);
  const QByteArray d(reinterpret_cast<const char*>(digest), 16);
  return k == 16 ? d : k == 24 ? d + d.left(8) : d + d;
}

// mac stays empty for Ecb, which has no tag.
struct Keys {
  Algo algo;
  QByteArray enc, mac;
};

Keys MakeKeys(const QByteArray& password, const QByteArray& salt) {
  Keys keys{Select(password), {}, {}};
  if (keys.algo.scheme == Ecb) {
    keys.enc = EcbKey(keys.algo.k, salt, password);
  } else {
    // The label alone separates the two keys, which otherwise come from the same input.
    keys.enc = CounterKey(keys.algo.k, 'E', salt, password);
    keys.mac = CounterKey(keys.algo.k, 'A', salt, password);
  }
  return keys;
}

// Both forms fill 16 bytes: 4 + 8 + 4 for Tagged, 12 + 4 for Ctr, where the page number plays no
// part. j restarts at 0 in each page.
QByteArray CounterBlock(const Keys& keys, quint32 pgno, const QByteArray& iv, quint32 j) {
  if (keys.algo.scheme == Tagged) return BE32(pgno) + iv.left(8) + BE32(j);
  return iv.left(12) + BE32(j);
}

// A chained MAC over the page number, the IV and the ciphertext, so a page copied to another
// position fails. blocks counts the whole region, IV and tag included: 256 for a 4096-byte page,
// but 250 for page 1, whose region is 4000 bytes.
QByteArray Tag(const Keys& keys, quint32 pgno, const QByteArray& iv, const QByteArray& ciphertext, int blocks) {
  QByteArray t = Aes(keys.mac, BE32(pgno) + iv.right(8) + BE32(quint32(blocks)));
  t = Aes(keys.mac, Xor(t, iv));
  for (int j = 0; j < ciphertext.size(); j += 16) t = Aes(keys.mac, Xor(t, ciphertext.mid(j, 16)));
  return t;
}

// Its own inverse: the same call encrypts and decrypts.
QByteArray CounterMode(const Keys& keys, quint32 pgno, const QByteArray& iv, const QByteArray& data) {
  QByteArray out;
  for (int j = 0; j < data.size(); j += 16)
    out += Xor(data.mid(j, 16), Aes(keys.enc, CounterBlock(keys, pgno, iv, quint32(j / 16))));
  return out;
}

bool DecodeRegion(const Keys& keys, quint32 pgno, const QByteArray& region, QByteArray& plain) {
  const int size = int(region.size());
  if (keys.algo.scheme == Ecb) {
    for (int j = 0; j < size; j += 16) plain += Aes(keys.enc, region.mid(j, 16), true);
    return true;
  }
  const QByteArray iv = region.left(16);
  // The region is IV, ciphertext, then tag if there is one: 4096 bytes hold 4064 of data when
  // Tagged, 4080 under Ctr.
  const int dataSize = size - 16 - (keys.algo.scheme == Tagged ? 16 : 0);
  const QByteArray ciphertext = region.mid(16, dataSize);
  if (keys.algo.scheme == Tagged && Tag(keys, pgno, iv, ciphertext, size / 16) != region.right(16)) return false;
  // Zeros stand in for the IV and tag, so the page keeps its size and SQLite finds its reserved
  // bytes at the end.
  plain += CounterMode(keys, pgno, iv, ciphertext) + QByteArray(keys.algo.reserve, '\0');
  return true;
}

QByteArray EncodeRegion(const Keys& keys, quint32 pgno, const QByteArray& region) {
  const int size = int(region.size());
  QByteArray out;
  if (keys.algo.scheme == Ecb) {
    for (int j = 0; j < size; j += 16) out += Aes(keys.enc, region.mid(j, 16));
    return out;
  }
  QByteArray iv(16, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), 16);
  // The reserved tail is dropped, not encrypted; the IV and tag take its room, so the output is as
  // long as the input.
  const QByteArray ciphertext = CounterMode(keys, pgno, iv, region.left(size - keys.algo.reserve));
  out = iv + ciphertext;
  if (keys.algo.scheme == Tagged) out += Tag(keys, pgno, iv, ciphertext, size / 16);
  return out;
}

int PageSize(const QByteArray& file) {
  // SQLite stores the size big-endian in two bytes, with 65536 written as 1. Shifting the second
  // byte by 16 covers both: 10 00 (hex) gives 4096, 00 01 gives 65536.
  const int size = (quint8(file[16]) << 8) | (quint8(file[17]) << 16);
  return size;
}

const QByteArray kMagic("SQLite format 3\0", 16);

}  // namespace

QByteArray ConfiguredFixedKey(int keyLength) {
  const Kvarn::Framework::TVeskSetting& setting = keyLength == 16   ? Kvarn::Storage::PageCipherKey128
                                        : keyLength == 24 ? Kvarn::Storage::PageCipherKey192
                                                          : Kvarn::Storage::PageCipherKey256;
  return QByteArray::fromHex(Kvarn::Framework::TVeskSettings::Get(setting).toLatin1());
}

// After a failure, plain may still hold the pages decoded before the bad one.
bool Decode(const QByteArray& encrypted, const QByteArray& password, QByteArray& plain) {
  plain.clear();
  if (encrypted.size() < 100 || encrypted.startsWith(kMagic)) return false;
  const int pageSize = PageSize(encrypted);
  const Keys keys = MakeKeys(password, encrypted.left(16));
  for (qsizetype offset = 0; offset < encrypted.size(); offset += pageSize) {
    const auto pgno = quint32(offset / pageSize + 1);
    const int start = pgno == 1 ? 96 : 0;
    // The SQLite signature takes back the place of the salt; 16 + 80 bytes bring the output to
    // offset 96, where the encrypted region starts.
    if (pgno == 1) plain += kMagic + encrypted.mid(16, 80);
    if (!DecodeRegion(keys, pgno, encrypted.mid(offset + start, pageSize - start), plain)) return false;
  }
  return true;
}

bool Encode(const QByteArray& plain, const QByteArray& password, QByteArray& encrypted) {
  encrypted.clear();
  QByteArray salt(16, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), 16);
  const Keys keys = MakeKeys(password, salt);
  // A page that reserves less than the scheme needs would lose content when EncodeRegion drops its
  // tail.
  if (plain.size() < 100 || quint8(plain[20]) < keys.algo.reserve) return false;
  const int pageSize = PageSize(plain);
  for (qsizetype offset = 0; offset < plain.size(); offset += pageSize) {
    const auto pgno = quint32(offset / pageSize + 1);
    const int start = pgno == 1 ? 96 : 0;
    if (pgno == 1) encrypted += salt + plain.mid(16, 80);
    encrypted += EncodeRegion(keys, pgno, plain.mid(offset + start, pageSize - start));
  }
  return true;
}

}  // namespace Kvarn::Testing::ReferenceCodec
