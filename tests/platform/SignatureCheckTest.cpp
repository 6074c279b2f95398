// The signature check of downloaded files against the keys of its setting.
#include "KVSignatureCheck.h"
#include "TestSigningKey.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Kvarn::Platform::kInstallerSigningKeysSetting;
using Kvarn::Platform::TKVEd25519SignatureCheck;
using Kvarn::Testing::TestSigningKey;

namespace {

// The checker finds its keys through the settings source, which is shared by the process. Tests
// install a source with TrustKeys, and TearDown replaces it with an empty one so that no test key
// stays trusted.
class Ed25519Check : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override { Kvarn::Framework::TVeskSettings::SetSource({}); }

  // The lambda holds its own copy of the keys because the settings source outlives this call.
  // Other settings are answered as absent.
  static void TrustKeys(const QByteArray& pem) {
    Kvarn::Framework::TVeskSettings::SetSource([pem](const QString& name) -> std::optional<QString> {
      if (name == QLatin1String(kInstallerSigningKeysSetting.name)) return QString::fromUtf8(pem);
      return std::nullopt;
    });
  }
  // Each call rewrites the same file from empty, so a shorter content keeps no tail of the one
  // before. The file object is destroyed on return, which flushes and closes it before the checker
  // opens the path.
  QString Write(const QByteArray& content) const {
    const QString path = dir.filePath(QStringLiteral("setup.deb"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
  }

  QTemporaryDir dir;
  TKVEd25519SignatureCheck check;
};

}  // namespace

TEST_F(Ed25519Check, OnlyTheWholeFileSignedByAPinnedKeyIsTrusted) {
  const TestSigningKey maker;
  const TestSigningKey other;
  // A valid key of another algorithm, placed first in the list below, to show that a key of no use
  // does not end the search.
  const TestSigningKey ecKey("EC", "P-256");
  const QByteArray content = QByteArray("installateur ").repeated(1000);
  const QByteArray signature = maker.Sign(content);
  ASSERT_EQ(signature.size(), 64);
  QByteArray flipped = signature;
  // Only the lowest bit of one byte changes, so the length stays at 64 and the refusal must come
  // from the verification.
  flipped[10] = char(flipped[10] ^ 0x01);

  struct Case {
    const char* what;
    QByteArray keys;
    QByteArray file;
    QByteArray signature;
    bool trusted;
  };
  // Cases differ from the first accepted one in the keys, the file or the signature. The content
  // has 13 * 1000 = 13000 bytes; one byte more or one less is refused. The signature's length is
  // exact too: with a line end it has 65 bytes and is refused, not trimmed. An empty file is
  // accepted when its signature matches.
  const Case cases[] = {
      {"signed by the pinned key", maker.PublicPem(), content, signature, true},
      {"the pinned key among others, after a block of another kind",
       ecKey.PublicPem() + "-----BEGIN PUBLIC KEY-----\nbm90IGEga2V5\n-----END PUBLIC KEY-----\n" +
           other.PublicPem() + maker.PublicPem(),
       content, signature, true},
      {"no key set: nothing is trusted", {}, content, signature, false},
      {"a setting that holds no key", "clé du fabricant", content, signature, false},
      {"only another key pinned", other.PublicPem(), content, signature, false},
      {"another signer's valid signature", maker.PublicPem(), content, other.Sign(content), false},
      {"file changed after signing", maker.PublicPem(), content + "x", signature, false},
      {"file cut short", maker.PublicPem(), content.left(content.size() - 1), signature, false},
      {"signature altered", maker.PublicPem(), content, flipped, false},
      {"signature with a trailing line end", maker.PublicPem(), content, signature + "\n", false},
      {"no signature", maker.PublicPem(), content, {}, false},
      {"an empty file signed", maker.PublicPem(), {}, maker.Sign({}), true},
  };
  for (const Case& c : cases) {
    // One checker serves all cases while the keys change under it, so the setting has to be read
    // at each check and not kept from the first.
    TrustKeys(c.keys);
    EXPECT_EQ(check.IsSignedByTrustedSigner(Write(c.file), c.signature), c.trusted) << c.what;
  }
}

TEST_F(Ed25519Check, AFileThatCannotBeReadIsNotTrusted) {
  const TestSigningKey maker;
  TrustKeys(maker.PublicPem());
  // The signature is well formed and made by the pinned key, so what is refused below is the file.
  const QByteArray signature = maker.Sign("contenu");
  EXPECT_FALSE(check.IsSignedByTrustedSigner(dir.filePath(QStringLiteral("absent.deb")), signature));
  // A folder exists at this path but cannot be read as a file, which has to give false just as a
  // missing file does.
  EXPECT_FALSE(check.IsSignedByTrustedSigner(dir.path(), signature));
}

TEST(SignatureCheckInstalled, TheRealOneUnlessReplaced) {
  using namespace Kvarn::Platform;
  EXPECT_NE(dynamic_cast<TKVEd25519SignatureCheck*>(&SignatureCheck()), nullptr);
  auto recorder = std::make_shared<TKVSignatureCheckRecorder>();
  SetSignatureCheck(recorder);
  // Comparing addresses proves that the installed object itself is used, not a copy.
  EXPECT_EQ(&SignatureCheck(), recorder.get());
  SetSignatureCheck(nullptr);
  EXPECT_NE(dynamic_cast<TKVEd25519SignatureCheck*>(&SignatureCheck()), nullptr);
}
