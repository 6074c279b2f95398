/*
 * Turns a password into enciphered Base64 text and back. Encoding lays out the UTF-16 units as
 * bytes, fills them up to whole blocks, enciphers them in place and writes Base64; decoding runs
 * those steps backwards and takes the padding off only when it is intact. Both directions get
 * their key through PassPhrase, so a text can be read back only while the same phrase, given or
 * configured, is in force.
 */
#include "VeskEncrypt.h"

#include "AnsiCodec.h"
#include "stBlowFish.h"
#include "stWipe.h"

#include <cstdint>

namespace Kvarn::inline Framework {
namespace {

using Kvarn::SecureStorage::tBlowFish_ECB;
using Kvarn::SecureStorage::tRef;
using Kvarn::SecureStorage::WipeMemory;

constexpr qsizetype kBlock = 8;

// An empty configured value would leave the key schedule without a key: it
// counts as not configured.
QString PassPhrase(const QString& given) {
  if (!given.isEmpty()) return given;
  const QString configured = TVeskSettings::Get(kDefaultPassPhraseSetting);
  return configured.isEmpty() ? QString::fromUtf8(kDefaultPassPhraseSetting.defaultValue) : configured;
}

// A key schedule of its own for each call, so that calls share nothing and
// need no lock; the cipher wipes its tables when it goes.
class TPassPhraseCipher {
public:
  explicit TPassPhraseCipher(const QString& passPhrase) {
    QByteArray key = Ansi::FromUnicode(PassPhrase(passPhrase));
    m_cipher = tRef<tBlowFish_ECB>(dynamic_cast<tBlowFish_ECB*>(
        tBlowFish_ECB::Class.Create(key.constData(), std::int32_t(key.size()), false, true)));
    WipeMemory(key.data(), key.size());
  }

  // Every whole block of `data`; a shorter tail stays as it is.
  void Encrypt(QByteArray& data) {
    for (qsizetype at = 0; at + kBlock <= data.size(); at += kBlock) m_cipher->EncryptBlock(data.data() + at);
  }
  // EncodePassword passes whole blocks only, but a damaged text can reach this with a tail: of 20
  // bytes, blocks 0 and 8 are deciphered and the last 4 are left.
  void Decrypt(QByteArray& data) {
    for (qsizetype at = 0; at + kBlock <= data.size(); at += kBlock) m_cipher->DecryptBlock(data.data() + at);
  }

private:
  tRef<tBlowFish_ECB> m_cipher;
};

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

QByteArray DecodeBase64(const QByteArray& text) {
  QByteArray bytes;
  if (text.isEmpty() || text.size() % 4 != 0) return bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (qsizetype at = 0; at < text.size(); at += 4) {
    int digit[4] = {};
    // n ends as the number of leading alphabet characters in the group and decides how many bytes
    // are written. "TWFu" gives digits 19, 22, 5, 46 and so the bytes 77, 97, 110.
    int n = 0;
    while (n < 4 && (digit[n] = Base64Digit(text[at + n])) >= 0) ++n;
    if (n >= 2) bytes.append(char(digit[0] << 2 | digit[1] >> 4));
    if (n >= 3) bytes.append(char((digit[1] & 0x0F) << 4 | digit[2] >> 2));
    if (n == 4) bytes.append(char((digit[2] & 0x03) << 6 | digit[3]));
    if (n < 4) break;
  }
  return bytes;
}

// Multiplying by 257 puts the count in both bytes of the unit: 3 gives 0x0303.
char16_t PaddingUnit(int count) { return char16_t(count * 257); }

}  // namespace

QByteArray TVeskEncryption::EncodePassword(const QString& pwdString, const QString& NewSecurityStr) {
  if (pwdString.isEmpty()) return {};
  const qsizetype units = pwdString.size();
  // Five units are 10 bytes, 2 past a block, so (8 - 2) / 2 = 3 units are added, making 16 bytes.
  const int pad = int(kBlock - (2 * units) % kBlock) / 2;
  QByteArray plain(2 * (units + pad), '\0');
  for (qsizetype i = 0; i < units + pad; ++i) {
    const char16_t unit = i < units ? pwdString[i].unicode() : PaddingUnit(pad);
    plain[2 * i] = char(unit & 0xFF);
    plain[2 * i + 1] = char(unit >> 8);
  }
  // The length is a multiple of 8 here, so the cipher overwrites every clear byte before the array
  // is encoded.
  TPassPhraseCipher(NewSecurityStr).Encrypt(plain);
  return plain.toBase64();
}

QString TVeskEncryption::DecodePassword(const QByteArray& pwdString, const QString& NewSecurityStr) {
  QByteArray bytes = DecodeBase64(pwdString);
  bytes.chop(bytes.size() % 2);
  if (bytes.isEmpty()) return {};
  TPassPhraseCipher(NewSecurityStr).Decrypt(bytes);
  QString text(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8));
  WipeMemory(bytes.data(), bytes.size());

  // At least one unit exists here, because the empty case returned above and the length is even.
  // Any mismatch returns the text whole.
  const int count = text.back().unicode() & 0xFF;
  if (count < 1 || count > 8 || count > text.size()) return text;
  for (qsizetype i = text.size() - count; i < text.size(); ++i)
    if (text[i].unicode() != PaddingUnit(count)) return text;
  text.chop(count);
  return text;
}

}  // namespace Kvarn::Framework
