#include "KVSignatureCheck.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Kvarn::inline Platform {
namespace {

constexpr qsizetype kEd25519SignatureSize = 64;
// A setting with more blocks than this is not a list of keys.
constexpr int kMaxKeyBlocks = 64;

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

struct ContextDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The Ed25519 public keys of `pem`, in order. A block that does not decode,
// or holds a key of another kind, is skipped.
std::vector<KeyPtr> TrustedKeys(const QByteArray& pem) {
  std::vector<KeyPtr> keys;
  if (pem.trimmed().isEmpty()) return keys;
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  if (!bio) return keys;
  for (int block = 0; block < kMaxKeyBlocks; ++block) {
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
      // The end of the text; any other error was one bad block, which the
      // reader has consumed.
      const unsigned long error = ERR_peek_last_error();
      ERR_clear_error();
      if (ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE) break;
      if (BIO_eof(bio.get())) break;
      continue;
    }
    if (EVP_PKEY_is_a(key.get(), "ED25519")) keys.push_back(std::move(key));
  }
  ERR_clear_error();
  return keys;
}

bool Verifies(EVP_PKEY* key, const QByteArray& signature, const unsigned char* data, std::size_t size) {
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> ctx(EVP_MD_CTX_new());
  // Ed25519 hashes inside: no digest is named, and the message goes in whole.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          std::size_t(signature.size()), data, size) == 1;
}

}  // namespace

bool TKVEd25519SignatureCheck::IsSignedByTrustedSigner(const QString& file, const QByteArray& signature) {
  if (signature.size() != kEd25519SignatureSize) return false;
  const std::vector<KeyPtr> keys = TrustedKeys(Kvarn::Framework::TVeskSettings::Get(kInstallerSigningKeysSetting).toUtf8());
  if (keys.empty()) return false;

  QFile content(file);
  if (!content.open(QIODevice::ReadOnly)) return false;
  const qint64 size = content.size();
  static const unsigned char kEmpty = 0;
  // Mapped rather than read: an installer may be large.
  const unsigned char* data = size == 0 ? &kEmpty : content.map(0, size);
  if (!data) return false;
  bool trusted = false;
  for (const KeyPtr& key : keys) {
    if (Verifies(key.get(), signature, data, std::size_t(size))) {
      trusted = true;
      break;
    }
  }
  ERR_clear_error();
  return trusted;
}

bool TKVSignatureCheckRecorder::IsSignedByTrustedSigner(const QString& file, const QByteArray& signature) {
  m_calls.push_back({file, signature});
  return m_answer;
}

namespace {
std::shared_ptr<IKVSignatureCheck>& Installed() {
  static std::shared_ptr<IKVSignatureCheck> check = std::make_shared<TKVEd25519SignatureCheck>();
  return check;
}
}  // namespace

IKVSignatureCheck& SignatureCheck() { return *Installed(); }

std::shared_ptr<IKVSignatureCheck> SetSignatureCheck(std::shared_ptr<IKVSignatureCheck> check) {
  if (!check) check = std::make_shared<TKVEd25519SignatureCheck>();
  std::swap(Installed(), check);
  return check;
}

}  // namespace Kvarn::Platform
