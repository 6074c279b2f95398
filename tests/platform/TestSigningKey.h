#pragma once

// An Ed25519 key pair made for one test, to sign files as the maker does and
// to trust through the setting of the signature check.

#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace Kvarn::Testing {

class TestSigningKey {
public:
  /// `type`: "ED25519", or another kind of key for the cases that must be
  /// refused.
  explicit TestSigningKey(const char* type = "ED25519", const char* parameter = nullptr)
      : m_key(parameter ? EVP_PKEY_Q_keygen(nullptr, nullptr, type, parameter)
                        : EVP_PKEY_Q_keygen(nullptr, nullptr, type),
              &EVP_PKEY_free) {
    if (!m_key) throw std::runtime_error("key generation");
  }
  TestSigningKey(const TestSigningKey&) = delete;
  TestSigningKey& operator=(const TestSigningKey&) = delete;

  /// The public key as a PEM "PUBLIC KEY" block.
  QByteArray PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), m_key.get()) != 1) throw std::runtime_error("public key PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
  }

  /// The detached signature of `message`: 64 bytes for Ed25519.
  QByteArray Sign(const QByteArray& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, data, std::size_t(message.size())) != 1)
      throw std::runtime_error("signature");
    QByteArray signature(qsizetype(size), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                       std::size_t(message.size())) != 1)
      throw std::runtime_error("signature");
    signature.resize(qsizetype(size));
    return signature;
  }

private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

}  // namespace Kvarn::Testing
