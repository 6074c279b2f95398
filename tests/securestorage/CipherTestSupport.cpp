#include "CipherTestSupport.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace Kvarn::SecureStorage::Testing {

tBytes FromHex(std::string_view aHex) {
  if (aHex == "-") return {};
  tBytes bytes;
  for (std::size_t i = 0; i + 1 < aHex.size(); i += 2) bytes.push_back(std::uint8_t(std::stoi(std::string(aHex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

std::string ToHex(const tBytes& aBytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : aBytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

tBytes RandomBytes(std::size_t aCount, std::uint32_t aSeed) {
  std::mt19937 generator(aSeed);
  tBytes bytes(aCount);
  for (auto& b : bytes) b = std::uint8_t(generator());
  return bytes;
}

tBytes OpenSSLBlowfish(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt) {
  // Blowfish lives in the legacy provider; the default one stays for the rest.
  static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* const base = OSSL_PROVIDER_load(nullptr, "default");
  if (!legacy || !base) throw std::runtime_error("OpenSSL's legacy provider is missing");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, aName, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  tBytes out(aData.size() + 16);
  int written = 0, last = 0;
  const bool ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, aEncrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_key_length(ctx, int(aKey.size())) &&
                  EVP_CipherInit_ex2(ctx, nullptr, aKey.data(), aIV.empty() ? nullptr : aIV.data(), aEncrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) &&
                  EVP_CipherUpdate(ctx, out.data(), &written, aData.data(), int(aData.size())) &&
                  EVP_CipherFinal_ex(ctx, out.data() + written, &last);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error(std::string("OpenSSL refused ") + aName);
  out.resize(std::size_t(written + last));
  return out;
}

long LockedKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace Kvarn::SecureStorage::Testing
