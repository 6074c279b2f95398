/*
 * Gives the cipher tests repeatable data, answers computed by OpenSSL to compare with, an AES
 * block transform for the library's modes, and a view of which memory pages are locked. The
 * OpenSSL helpers load the providers first, chain their calls so that the first refusal ends the
 * work, and release their handles before they throw. The AES core instead keeps two keyed contexts
 * from SetUp until CleanUp, and its block methods need them. For the page checks, an object's
 * address range is intersected with the locked mappings the kernel reports.
 */
#include "CipherTestSupport.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <unistd.h>

namespace Kvarn::Testing {

tBytes FromHex(std::string_view aHex) {
  if (aHex == "-") return {};
  tBytes bytes;
  // Digits are taken in pairs and a single one left at the end is ignored: "A5F" gives the one
  // byte 0xA5. A pair that does not start with a hex digit makes stoi throw.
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
  // The C++ standard fixes this generator's sequence, so a seed gives the same bytes on every
  // platform and a failing test can be repeated.
  std::mt19937 generator(aSeed);
  tBytes bytes(aCount);
  for (auto& b : bytes) b = std::uint8_t(generator());
  return bytes;
}

std::vector<tBytes> Pieces(const tBytes& aData, std::uint32_t aSeed) {
  std::mt19937 generator(aSeed);
  std::vector<tBytes> pieces;
  for (std::size_t at = 0; at < aData.size();) {
    // The remainder of 21 gives 0 to 20, cut to what is left. A draw of 0 adds an empty piece and
    // does not move on, so callers also meet empty input; joined together, the pieces are always
    // the whole data.
    const std::size_t n = std::min<std::size_t>(generator() % 21, aData.size() - at);
    pieces.emplace_back(aData.begin() + std::ptrdiff_t(at), aData.begin() + std::ptrdiff_t(at + n));
    at += n;
  }
  return pieces;
}

namespace {

void LoadProviders() {
  // Blowfish lives in the legacy provider; the default one stays for the rest.
  static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading a provider explicitly switches off OpenSSL's automatic loading of the default one, so
  // AES would not be found without this line. As local statics, both are loaded once and stay for
  // the whole process.
  static OSSL_PROVIDER* const base = OSSL_PROVIDER_load(nullptr, "default");
  if (!legacy || !base) throw std::runtime_error("OpenSSL's legacy provider is missing");
}

}  // namespace

tBytes OpenSSLCrypt(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt,
                    bool aPadding) {
  LoadProviders();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, aName, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The spare 32 bytes leave room for the block that padding can add.
  tBytes out(aData.size() + 32);
  int written = 0, last = 0;
  // The cipher is set first without a key, because the key's length must be known before its bytes
  // are read; Blowfish would otherwise take its default length. The final call writes behind what
  // the update wrote, so the result is the sum of both counts.
  const bool ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, aEncrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_key_length(ctx, int(aKey.size())) &&
                  EVP_CipherInit_ex2(ctx, nullptr, aKey.data(), aIV.empty() ? nullptr : aIV.data(), aEncrypt, nullptr) &&
                  EVP_CIPHER_CTX_set_padding(ctx, aPadding ? 1 : 0) &&
                  EVP_CipherUpdate(ctx, out.data(), &written, aData.data(), int(aData.size())) &&
                  EVP_CipherFinal_ex(ctx, out.data() + written, &last);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error(std::string("OpenSSL refused ") + aName);
  out.resize(std::size_t(written + last));
  return out;
}

tBytes OpenSSLBlowfish(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt) {
  // Without padding, ECB and CBC data that does not end on a block boundary makes the final call
  // fail, and this throws.
  return OpenSSLCrypt(aName, aKey, aIV, aData, aEncrypt, false);
}

tBytes OpenSSLCMAC(const char* aName, const tBytes& aKey, const tBytes& aData) {
  LoadProviders();
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  // The cipher's name is only read; the cast is there because OpenSSL's parameter type holds a
  // non-const pointer. A length of 0 lets OpenSSL measure the string.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("cipher", const_cast<char*>(aName), 0),
                         OSSL_PARAM_construct_end()};
  tBytes out(64);
  std::size_t length = 0;
  const bool ok = ctx && EVP_MAC_init(ctx, aKey.data(), aKey.size(), params) &&
                  EVP_MAC_update(ctx, aData.data(), aData.size()) && EVP_MAC_final(ctx, out.data(), &length, out.size());
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  if (!ok) throw std::runtime_error(std::string("OpenSSL's CMAC refused ") + aName);
  // The tag is as long as the cipher's block: 8 bytes for Blowfish, 16 for AES.
  out.resize(length);
  return out;
}

tBytes OpenSSLCCM(const tBytes& aKey, const tBytes& aNonce, const tBytes& aData, int aTagLength,
                  const tBytes& aAdditionalData) {
  LoadProviders();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CCM", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  tBytes out(aData.size() + std::size_t(aTagLength));
  int written = 0;
  // An empty message still needs its update call (with an address), or no
  // tag comes.
  const unsigned char none = 0;
  // CCM depends on this order: the nonce and tag lengths before the key and nonce, then the
  // message's total length (the update without buffers), then the additional data, then the
  // message in one call. The tag lands right behind the cipher text, so 5 bytes with an 8-byte tag
  // give 13. The key must have 16 bytes, as its size is not passed on.
  const bool ok =
      cipher && ctx && EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr) &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, int(aNonce.size()), nullptr) &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, aTagLength, nullptr) &&
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, aKey.data(), aNonce.data()) &&
      EVP_EncryptUpdate(ctx, nullptr, &written, nullptr, int(aData.size())) &&
      (aAdditionalData.empty() ||
       EVP_EncryptUpdate(ctx, nullptr, &written, aAdditionalData.data(), int(aAdditionalData.size()))) &&
      EVP_EncryptUpdate(ctx, out.data(), &written, aData.empty() ? &none : aData.data(), int(aData.size())) &&
      EVP_EncryptFinal_ex(ctx, out.data() + written, &written) &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, aTagLength, out.data() + aData.size());
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error("OpenSSL's AES-128-CCM refused");
  return out;
}

const tCipherClassOf<tTestBlowFish_CCM> tTestBlowFish_CCM::Class("tTestBlowFish_CCM");

// -- tTestAESCore ------------------------------------------------------------

tTestAESCore::~tTestAESCore() = default;

void tTestAESCore::SetUp(const void* aKey, std::int32_t aCount) {
  // The length is checked before CleanUp, so a refused key leaves an earlier one in use.
  if (aCount != 16) throw eException("The test AES takes 16-byte keys");
  CleanUp();
  LoadProviders();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  auto* encrypt = EVP_CIPHER_CTX_new();
  auto* decrypt = EVP_CIPHER_CTX_new();
  const auto* key = static_cast<const unsigned char*>(aKey);
  // With padding on, decryption would hold back the last block until a final call; switched off,
  // each update returns its block at once.
  const bool ok = cipher && encrypt && decrypt && EVP_EncryptInit_ex2(encrypt, cipher, key, nullptr, nullptr) &&
                  EVP_DecryptInit_ex2(decrypt, cipher, key, nullptr, nullptr) &&
                  EVP_CIPHER_CTX_set_padding(encrypt, 0) && EVP_CIPHER_CTX_set_padding(decrypt, 0);
  EVP_CIPHER_free(cipher);
  // The contexts are stored before the result is checked, so that CleanUp can still release them
  // after a refusal.
  fEncrypt = encrypt;
  fDecrypt = decrypt;
  if (!ok) throw eException("OpenSSL's AES-128-ECB refused");
}

void tTestAESCore::CleanUp() {
  tBlockCipher::CleanUp();
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(fEncrypt));
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(fDecrypt));
  // Cleared pointers make a second CleanUp harmless, since OpenSSL's free accepts null.
  fEncrypt = fDecrypt = nullptr;
}

void tTestAESCore::EncryptBlock(void* aDst, const void* aSrc) {
  // The copy lets source and destination be the same or overlap, even partly, which OpenSSL's
  // update refuses.
  unsigned char block[16];
  std::memcpy(block, aSrc, 16);
  int written = 0;
  EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(fEncrypt), static_cast<unsigned char*>(aDst), &written, block, 16);
}

void tTestAESCore::DecryptBlock(void* aDst, const void* aSrc) {
  unsigned char block[16];
  std::memcpy(block, aSrc, 16);
  int written = 0;
  EVP_DecryptUpdate(static_cast<EVP_CIPHER_CTX*>(fDecrypt), static_cast<unsigned char*>(aDst), &written, block, 16);
}

std::set<std::uintptr_t> PagesOf(const void* aStart, std::size_t aSize) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(aStart);
  std::set<std::uintptr_t> pages;
  // The start is rounded down to its page, which works because page sizes are powers of two. With
  // pages of 0x1000, 0x20 bytes from 0x1FF0 end at 0x2010 and touch pages 0x1000 and 0x2000.
  for (std::uintptr_t p = start & ~(page - 1); p < start + aSize; p += page) pages.insert(p);
  return pages;
}

std::set<std::uintptr_t> LockedPages() {
  // Each mapping's line "start-end perms ..." comes before its fields; its
  // last field, VmFlags, has "lo" where the mapping is locked (mlock splits
  // a mapping at the pages it locks).
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  std::set<std::uintptr_t> locked;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  unsigned long from = 0, to = 0;
  while (std::getline(smaps, line)) {
    // A field's name may begin with hex digits ("AnonHugePages"): the
    // range is taken only from a whole mapping line.
    unsigned long start = 0, end = 0;
    char perms[8];
    // "AnonHugePages" converts only its "A" and then fails at the dash, so the count is 1 and not
    // 3. Seven characters and the terminator just fill perms.
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, perms) == 3) {
      from = start;
      to = end;
      continue;
    }
    // The space added at the end lets a flag in last place match too, and the spaces around "lo"
    // keep it from matching inside other text.
    if (line.rfind("VmFlags:", 0) != 0 || (line.substr(8) + " ").find(" lo ") == std::string::npos) continue;
    for (std::uintptr_t p = from; p < to; p += page) locked.insert(p);
  }
  return locked;
}

std::set<std::uintptr_t> LockedPagesOf(const void* aStart, std::size_t aSize) {
  std::set<std::uintptr_t> pages;
  // Both sets are sorted, as the intersection requires, and the temporaries live until the call is
  // over.
  std::ranges::set_intersection(PagesOf(aStart, aSize), LockedPages(), std::inserter(pages, pages.end()));
  return pages;
}

}  // namespace Kvarn::Testing
