#pragma once

// Helpers of the cipher tests: hexadecimal, random data, ciphers made and
// owned by references, and OpenSSL's Blowfish as an independent peer.

#include "stBlowFish.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Kvarn::Testing {

tBytes FromHex(std::string_view aHex);
std::string ToHex(const tBytes& aBytes);
/// `aCount` bytes of a generator seeded with `aSeed`.
tBytes RandomBytes(std::size_t aCount, std::uint32_t aSeed);
/// `aCount` bytes of `aBytes` from `aFrom`.
inline tBytes Slice(const tBytes& aBytes, std::size_t aFrom, std::size_t aCount) {
  return tBytes(aBytes.begin() + std::ptrdiff_t(aFrom), aBytes.begin() + std::ptrdiff_t(aFrom + aCount));
}

/// The bytes cut into pieces of 0 to 20 bytes, the cuts drawn from `aSeed`.
std::vector<tBytes> Pieces(const tBytes& aData, std::uint32_t aSeed);

/// A reference-counted cipher of class T keyed with `aKey`.
template <class T>
tRef<T> Make(const tBytes& aKey, bool aSetIV = false) {
  return tRef<T>(dynamic_cast<T*>(T::Class.Create(aKey.data(), std::int32_t(aKey.size()), aSetIV, true)));
}

/// The cipher `aName` ("BF-ECB", "BF-CBC", "BF-CFB", "BF-OFB") of OpenSSL's
/// legacy provider over `aData`, without padding, the key length set to the
/// key's.
tBytes OpenSSLBlowfish(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt);

/// The cipher `aName` of OpenSSL (the legacy provider loaded for Blowfish),
/// its own padding on or off, the key length set to the key's.
tBytes OpenSSLCrypt(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt,
                    bool aPadding);
/// OpenSSL's CMAC over the cipher `aName` ("AES-128-CBC", "BF-CBC").
tBytes OpenSSLCMAC(const char* aName, const tBytes& aKey, const tBytes& aData);
/// OpenSSL's AES-128-CCM: the cipher text followed by the tag of
/// `aTagLength` bytes.
tBytes OpenSSLCCM(const tBytes& aKey, const tBytes& aNonce, const tBytes& aData, int aTagLength,
                  const tBytes& aAdditionalData = {});

/// AES-128 for the modes whose standard answers need a 16-byte block: the
/// block transform is OpenSSL's AES-128-ECB, the rest the library's engine.
class tTestAESCore : public tBlockCipher {
public:
  static std::string_view AlgorithmName() { return "TestAES"; }
  static std::int32_t BlockSize() { return 16; }
  static std::int32_t MinKeySize() { return 16; }
  static std::int32_t MaxKeySize() { return 16; }

  void SetUp(const void* aKey, std::int32_t aCount) override;
  void CleanUp() override;
  void EncryptBlock(void* aDst, const void* aSrc) override;
  void DecryptBlock(void* aDst, const void* aSrc) override;
  using tBlockCipher::DecryptBlock;
  using tBlockCipher::EncryptBlock;

protected:
  tTestAESCore() { fIV = IV; }
  ~tTestAESCore() override;
  std::uint8_t IV[48] = {};

private:
  void* fEncrypt = nullptr;
  void* fDecrypt = nullptr;
};

template <tCipherMode M>
class tTestAES : public tCompoundModeCipher<tTestAESCore> {
  KVARN_CIPHER_CLASS(tTestAES)
public:
  static tCipherMode Mode() { return M; }
  static std::int32_t BlockVectorSize() {
    switch (M) {
      case tCipherMode::cmECB:
        return 0;
      case tCipherMode::cmABC:
        return 2;
      case tCipherMode::cmCCM:
      case tCipherMode::cmEAX:
        return 3;
      default:
        return 1;
    }
  }

protected:
  tTestAES() = default;
};

template <tCipherMode M>
const tCipherClassOf<tTestAES<M>> tTestAES<M>::Class("tTestAES");

using tTestAES_ECB = tTestAES<tCipherMode::cmECB>;
using tTestAES_CBC = tTestAES<tCipherMode::cmCBC>;
using tTestAES_ABC = tTestAES<tCipherMode::cmABC>;
using tTestAES_CFB = tTestAES<tCipherMode::cmCFB>;
using tTestAES_CCM = tTestAES<tCipherMode::cmCCM>;
using tTestAES_EAX = tTestAES<tCipherMode::cmEAX>;

/// Blowfish in CCM mode, which the formatting of CCM cannot serve.
class tTestBlowFish_CCM : public tCompoundModeCipher<tBlowFish_ECB> {
  KVARN_CIPHER_CLASS(tTestBlowFish_CCM)
public:
  static tCipherMode Mode() { return tCipherMode::cmCCM; }
  static std::int32_t BlockVectorSize() { return 3; }

protected:
  tTestBlowFish_CCM() = default;
};

/// The pages (their addresses) over which [aStart, aStart + aSize) lies.
std::set<std::uintptr_t> PagesOf(const void* aStart, std::size_t aSize);
/// The pages of the process that are locked in memory (/proc/self/smaps).
std::set<std::uintptr_t> LockedPages();
/// Those over which [aStart, aStart + aSize) lies. A test looks at its own
/// objects' pages, not at the process's total: other threads lock and
/// unlock pages of their own meanwhile.
std::set<std::uintptr_t> LockedPagesOf(const void* aStart, std::size_t aSize);

}  // namespace Kvarn::Testing
