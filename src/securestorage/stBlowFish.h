#pragma once

// Blowfish (64-bit block, 16 rounds, keys of 8 to 56 bytes through the
// vector checks; the key schedule takes any non-empty key, of which at
// most the first 72 bytes count), one class per mode of the engine.
//
// A block's two 32-bit halves are read and written most significant byte
// first. The key-dependent tables live inside the object, so that the
// object's memory lock covers them; CleanUp wipes them.

#include "stBlockPaddings.h"

namespace Kvarn::inline SecureStorage {

/// The library's private object-identifier arc; the keyed-vector
/// identifiers of the Blowfish classes lie under its sub-arc 1.
inline constexpr std::string_view kLibraryOIDArc = "1.3.6.1.4.1.32473";

class tBlowFish_ECB : public tBlockCipher {
  KVARN_CIPHER_CLASS(tBlowFish_ECB)
public:
  static tCipherAlg Algorithm() { return tCipherAlg::caBlowFish; }
  static std::string_view AlgorithmName() { return "BlowFish"; }
  static tCipherMode Mode() { return tCipherMode::cmECB; }
  static std::int32_t BlockSize() { return 8; }
  static std::int32_t BlockVectorSize() { return 0; }
  static std::int32_t MinKeySize() { return 8; }
  static std::int32_t MaxKeySize() { return 56; }

  /// The key schedule; eException for an empty key, whose all-zero tables
  /// would only swap the halves of every block.
  void SetUp(const void* aKey, std::int32_t aCount) override;
  void CleanUp() override;
  /// Copies a Blowfish source's tables, vector area, segment length and
  /// position; refuses any other source.
  void CreateClone(tCipher& aCipher) override;

  void EncryptBlock(void* aBlock) override;
  void EncryptBlock(void* aDst, const void* aSrc) override;
  void DecryptBlock(void* aBlock) override;
  void DecryptBlock(void* aDst, const void* aSrc) override;

protected:
  tBlowFish_ECB() { fIV = IV; }
  // The keyed-vector identifier with sub-arcs from `aFirst` for the key
  // sizes 16 to 56 in steps of 8; empty for any other size.
  static std::string KeyedIVOIDFrom(std::int32_t aFirst, std::int32_t aKeySize);

  std::uint8_t IV[24] = {};
  // The P-array (18 words), then the four S-boxes (256 words each).
  std::uint32_t fData[18 + 4 * 256] = {};
};

class tBlowFish_CFB : public tBlowFish_ECB {
  KVARN_CIPHER_CLASS(tBlowFish_CFB)
public:
  static tCipherMode Mode() { return tCipherMode::cmCFB; }
  static std::int32_t BlockVectorSize() { return 1; }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return KeyedIVOIDFrom(127, aKeySize); }
  /// Whole-block feedback, then the engine's construction.
  void Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) override;

protected:
  tBlowFish_CFB() = default;
};

class tBlowFish_OFB : public tBlowFish_CFB {
  KVARN_CIPHER_CLASS(tBlowFish_OFB)
public:
  static tCipherMode Mode() { return tCipherMode::cmOFB; }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return KeyedIVOIDFrom(121, aKeySize); }

protected:
  tBlowFish_OFB() = default;
};

class tBlowFish_ABC : public tBlowFish_ECB {
  KVARN_CIPHER_CLASS(tBlowFish_ABC)
public:
  static tCipherMode Mode() { return tCipherMode::cmABC; }
  static std::int32_t BlockVectorSize() { return 2; }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return KeyedIVOIDFrom(97, aKeySize); }

protected:
  tBlowFish_ABC() = default;
};

class tBlowFish_CTR : public tBlowFish_ECB {
  KVARN_CIPHER_CLASS(tBlowFish_CTR)
public:
  static tCipherMode Mode() { return tCipherMode::cmCTR; }
  static std::int32_t BlockVectorSize() { return 1; }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return KeyedIVOIDFrom(91, aKeySize); }

protected:
  tBlowFish_CTR() = default;
};

class tBlowFish_CBC : public tBlowFish_ECB {
  KVARN_CIPHER_CLASS(tBlowFish_CBC)
public:
  static tCipherMode Mode() { return tCipherMode::cmCBC; }
  static std::int32_t BlockVectorSize() { return 1; }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return KeyedIVOIDFrom(115, aKeySize); }

protected:
  tBlowFish_CBC() = default;
};

/// Answers iCompoundMode and iSSHParameters through its padding.
class tBlowFish_SSH : public tCompoundModeCipher<tBlowFish_ECB> {
  KVARN_CIPHER_CLASS(tBlowFish_SSH)
public:
  static tCipherMode Mode() { return tCipherMode::cmSSH; }
  static std::int32_t BlockVectorSize() { return 1; }

protected:
  tBlowFish_SSH() = default;
};

/// Answers iCompoundMode and iSSHParameters through its padding.
class tBlowFish_SSHCTR : public tCompoundModeCipher<tBlowFish_ECB> {
  KVARN_CIPHER_CLASS(tBlowFish_SSHCTR)
public:
  static tCipherMode Mode() { return tCipherMode::cmSSHCTR; }
  static std::int32_t BlockVectorSize() { return 1; }

protected:
  tBlowFish_SSHCTR() = default;
};

namespace detail {
/// The unit's start-up: the eight classes, unless the module is a provider
/// module.
void StartUpBlowFish();
void ShutDownBlowFish(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
