// The password encoder held against OpenSSL's Blowfish (legacy provider)
// and Base64.
#include "VeskEncrypt.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kvarn;

namespace {

// Blowfish-ECB of OpenSSL over whole blocks, without padding.
QByteArray OpenSSLBlowfishECB(const QByteArray& key, const QByteArray& data, bool encrypt) {
  // Loaded once and kept for the process. BF-ECB lives in the legacy provider, and loading a
  // provider explicitly stops OpenSSL from loading the default one by itself, so both are named.
  static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* const base = OSSL_PROVIDER_load(nullptr, "default");
  if (!legacy || !base) throw std::runtime_error("OpenSSL's legacy provider is missing");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  QByteArray out(data.size() + 16, '\0');
  int written = 0, last = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  // The order matters: the cipher is set first without a key, then the key length, then the key,
  // which would otherwise be read at the default length. With padding off, EVP_CipherFinal_ex
  // fails unless the data is a multiple of 8 bytes.
  const bool ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) &&
                  EVP_CipherInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                                     encrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) && EVP_CipherUpdate(ctx, to, &written, in, int(data.size())) &&
                  EVP_CipherFinal_ex(ctx, to + written, &last);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error("OpenSSL refused BF-ECB");
  out.resize(written + last);
  return out;
}

QByteArray OpenSSLBase64(const QByteArray& bytes) {
  // One byte more than the text, for the NUL that EVP_EncodeBlock writes: 8 bytes give 12
  // characters and a buffer of 13. The returned count leaves the NUL out.
  QByteArray text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
  text.resize(n);
  return text;
}

// The password's UTF-16LE bytes, then as many units of two bytes k as make
// whole blocks, k being their number (a whole block when none is missing).
QByteArray PaddedUtf16(const QString& password) {
  QByteArray bytes;
  for (QChar c : password) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  // From 1 to 4, never 0: "a" gets three units 0x0303, 8 bytes in all; "abcd" gets a further block
  // of four units 0x0404, 16 bytes in all.
  const int k = 4 - int(password.size() % 4);
  for (int i = 0; i < k; ++i) bytes.append(char(k)).append(char(k));
  return bytes;
}

const QByteArray kDefaultPhraseBytes = "!_P3ndulumXav#4kk7_!";
// "€Œ–é" and a space: bytes of Windows-1252 that are neither Latin-1 nor UTF-8.
const QString kAnsiPhrase = QStringLiteral("€Œ–é secret");
// One byte for each character, 11 in all: the encoder has to key with Windows-1252 to match.
const QByteArray kAnsiPhraseBytes = "\x80\x8C\x96\xE9 secret";
const QString kLongPhrase = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz").repeated(3);  // 108 bytes

struct TPhraseCase {
  const char* name;
  QString phrase;
  QByteArray key;  // what OpenSSL is keyed with
};

class SettingsSourceReset {
public:
  // The source outlives the test that sets it; clearing it keeps later tests from calling a lambda
  // that refers to a local of an ended one.
  ~SettingsSourceReset() { TVeskSettings::SetSource({}); }
};

}  // namespace

TEST(PasswordEncoder, MatchesBlowfishECBAndBase64OfThePaddedUtf16AndDecodesBack) {
  TVeskSettings::SetSource({});
  // The first four lengths take 3, 1, 4 and 3 padding units. The last password ends with a
  // character that takes two UTF-16 units, and both count towards the padding.
  const std::vector<QString> passwords = {
      QStringLiteral("a"),
      QStringLiteral("abc"),
      QStringLiteral("abcd"),
      QStringLiteral("abcde"),
      QStringLiteral("Mot-de-passe de quarante caractères !!!!"),
      QStringLiteral("Hélène à Montréal, ÿ€"),
      QStringLiteral("clé \U0001F511"),
  };
  ASSERT_EQ(passwords[4].size(), 40);
  // Of the 108 bytes of the long phrase the first 72 alone act as the key, which is as much as
  // Blowfish's key schedule can take in.
  const std::vector<TPhraseCase> phrases = {
      {"configured", QString(), kDefaultPhraseBytes},
      {"given", kAnsiPhrase, kAnsiPhraseBytes},
      {"over 72 bytes", kLongPhrase, kLongPhrase.left(72).toLatin1()},
  };
  for (const TPhraseCase& phrase : phrases) {
    for (const QString& password : passwords) {
      SCOPED_TRACE(std::string(phrase.name) + " / " + password.toStdString());
      // OpenSSL gives the expected text independently; a round trip alone would also pass with a
      // wrong cipher used both ways.
      const QByteArray expected = OpenSSLBase64(OpenSSLBlowfishECB(phrase.key, PaddedUtf16(password), true));
      const QByteArray encoded = TVeskEncryption::EncodePassword(password, phrase.phrase);
      EXPECT_EQ(encoded, expected);
      EXPECT_EQ(TVeskEncryption::DecodePassword(encoded, phrase.phrase), password);
    }
  }
  // 8 bytes make 12 Base64 characters. "abcd" fills its block, so a second one of padding makes 16
  // bytes and 24 characters.
  EXPECT_EQ(TVeskEncryption::EncodePassword(QStringLiteral("a"), QString()).size(), 12);
  EXPECT_EQ(TVeskEncryption::EncodePassword(QStringLiteral("abcd"), QString()).size(), 24);
  EXPECT_EQ(TVeskEncryption::EncodePassword(QStringLiteral("a"), QString()),
            TVeskEncryption::EncodePassword(QStringLiteral("a"), QString::fromLatin1(kDefaultPhraseBytes)));
}

TEST(PasswordEncoder, EmptyPasswordAndEmptyText) {
  // Empty is a case apart: the padding rule alone would give a block of four units 0x0404, but an
  // empty result is expected.
  EXPECT_EQ(TVeskEncryption::EncodePassword(QString(), QString()), QByteArray());
  EXPECT_EQ(TVeskEncryption::EncodePassword(QString(), kAnsiPhrase), QByteArray());
  EXPECT_EQ(TVeskEncryption::DecodePassword(QByteArray(), QString()), QString());
}

TEST(PasswordEncoder, AnEmptyPassPhraseTakesTheConfiguredOne) {
  const SettingsSourceReset reset;
  QString configured = QStringLiteral("phrase du site");
  // The lambda holds `configured` by reference, so the clear() below changes what the source
  // answers without setting it again.
  TVeskSettings::SetSource([&configured](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String(kDefaultPassPhraseSetting.name)) return configured;
    return std::nullopt;
  });
  const QString password = QStringLiteral("sésame");
  const QByteArray encoded = TVeskEncryption::EncodePassword(password, QString());
  EXPECT_EQ(encoded, TVeskEncryption::EncodePassword(password, configured));
  EXPECT_EQ(TVeskEncryption::DecodePassword(encoded, configured), password);
  EXPECT_NE(encoded, TVeskEncryption::EncodePassword(password, QString::fromLatin1(kDefaultPhraseBytes)));

  // A configured pass phrase left empty would key nothing: the default holds.
  configured.clear();
  EXPECT_EQ(TVeskEncryption::EncodePassword(password, QString()),
            TVeskEncryption::EncodePassword(password, QString::fromLatin1(kDefaultPhraseBytes)));
}

TEST(PasswordEncoder, DecodingDamagedOrForeignTexts) {
  TVeskSettings::SetSource({});
  const QByteArray key = kDefaultPhraseBytes;
  const auto unit = [](char16_t u) { return QString(QChar(u)); };
  // The whole blocks of `plain`, enciphered.
  const auto block = [&](const QByteArray& plain) { return OpenSSLBlowfishECB(key, plain, true); };
  const QByteArray oneChar = block(QByteArray("a\0\3\3\3\3\3\3", 8));  // "a" and three padding units

  // What is read before a fault is kept. Whole 8-byte blocks are deciphered, a shorter tail is
  // taken as it stands and an odd last byte is dropped: "QUJD" is the bytes 41 42 43, which give
  // the unit 0x4241 and lose 43. A length that is no multiple of 4 gives nothing.
  struct TDecodeCase {
    const char* name;
    QByteArray text;
    QString expected;
  };
  // Padding is taken off when its count is at most 8, fits in the text and is repeated by that
  // many units at the end. Four units 0x0505 claim five, so they stay; 0x0301 among the last three
  // breaks the run of 0x0303, so nothing is removed.
  const std::vector<TDecodeCase> cases = {
      {"length not a multiple of 4", OpenSSLBase64(oneChar).chopped(1), QString()},
      {"a whole block and a tail of one unit cut by =", OpenSSLBase64(oneChar + QByteArray("Z\0", 2)),
       QStringLiteral("a") + unit(0x0303).repeated(3) + QStringLiteral("Z")},
      {"a block and a tail of one byte: dropped", OpenSSLBase64(oneChar + "Z"), QStringLiteral("a")},
      {"= inside the text ends it", "QUJD=AAAAAAA", unit(0x4241)},
      {"a character outside the alphabet ends it", "QUJ*AAAA", unit(0x4241)},
      {"a group cut after two characters, one odd byte", "QQ==", QString()},
      {"eight padding units", OpenSSLBase64(block(QByteArray("w\0x\0y\0z\0", 8) + QByteArray(16, '\x08'))),
       QStringLiteral("wxyz")},
      {"nine units are no padding",
       OpenSSLBase64(block(QByteArray("w\0x\0y\0", 6) + QByteArray(18, '\x09'))),
       QStringLiteral("wxy") + unit(0x0909).repeated(9)},
      {"a count larger than the text", OpenSSLBase64(block(QByteArray(8, '\x05'))), unit(0x0505).repeated(4)},
      {"a count whose units differ", OpenSSLBase64(block(QByteArray("ab\3\3\1\3\3\3", 8))),
       unit(0x6261) + unit(0x0303) + unit(0x0301) + unit(0x0303)},
  };
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TVeskEncryption::DecodePassword(c.text, QString()), c.expected);
  }
}

TEST(PasswordEncoder, AWrongPassPhraseGivesGarbledTextWithoutRaising) {
  const QString password = QStringLiteral("Hélène");
  const QByteArray encoded = TVeskEncryption::EncodePassword(password, kAnsiPhrase);
  QString decoded;
  EXPECT_NO_THROW(decoded = TVeskEncryption::DecodePassword(encoded, QStringLiteral("une autre phrase")));
  EXPECT_NE(decoded, password);
  EXPECT_EQ(decoded.size(), 8);  // 16 bytes, padding not recognised
}
