#pragma once

// The block-cipher engine: modes over a concrete class's block transform,
// and the final-block paddings between the byte operations and the modes.
//
// The vector area (fIV) belongs to the concrete class and holds up to three
// blocks: the chaining state of the mode. IVLength = BlockSize ×
// BlockVectorSize of its bytes form the state and the initialisation vector.
// fFBIndex carries a partial segment from one call to the next, so the
// stream modes take a message in pieces of any size.
//
// A cipher owns its padding; the padding holds the cipher without a counted
// reference. Each EncryptToBuf or DecryptToBuf runs the padding's Before
// operation first, which may keep bytes back in its cache or push a
// completed block through the cipher itself (fRecursion set, so that its
// own Before operations let that block through).

#include "stSecUtils.h"
#include "stThreadSafeQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Kvarn::inline SecureStorage {

class tBlockCipher;
class tKeyStreamGenerator;

/// The class functions and constructor of a padding class.
class tBlockPaddingClassDescriptor : public tBlockPaddingDescriptor {
public:
  virtual std::string_view ModeName() const = 0;
  virtual bool SupportsCipherMode(tCipherMode aMode) const = 0;
  /// A padding on the cipher's block transform; it installs itself as the
  /// cipher's padding.
  virtual tBlockPadding* Create(iBlockEncryptor* aBlockEncryptor) const = 0;
  /// The same on the cipher's block transform (nil without one).
  tBlockPadding* CreateForCipher(tCipher* aCipher) const { return Create(dynamic_cast<iBlockEncryptor*>(aCipher)); }

protected:
  ~tBlockPaddingClassDescriptor() = default;
};

template <class T>
class tBlockPaddingClassOf final : public tBlockPaddingClassDescriptor {
public:
  explicit constexpr tBlockPaddingClassOf(std::string_view aClassName) : fClassName(aClassName) {}
  std::string_view ClassName() const override { return fClassName; }
  tBlockPaddingMode Mode() const override { return T::Mode(); }
  std::string_view ModeName() const override { return T::ModeName(); }
  bool SupportsCipherMode(tCipherMode aMode) const override { return T::SupportsCipherMode(aMode); }
  tBlockPadding* Create(iBlockEncryptor* aBlockEncryptor) const override;

private:
  std::string_view fClassName;
};

/// The base of the paddings: the protocol the engine calls.
class tBlockPadding {
public:
  virtual ~tBlockPadding();
  tBlockPadding(const tBlockPadding&) = delete;
  tBlockPadding& operator=(const tBlockPadding&) = delete;

  virtual const tBlockPaddingClassDescriptor* ClassType() const = 0;
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmNone; }
  static std::string_view ModeName() { return {}; }
  static bool SupportsCipherMode(tCipherMode) { return false; }

  /// The length of the final buffer; negative while it cannot be given.
  virtual std::int32_t GetFinalLen() { return 0; }
  virtual bool GetHasCachedInput() = 0;
  bool MustInitialize() const { return fMustInitialize; }
  virtual void SetMustInitialize(bool aValue) { fMustInitialize = aValue; }
  /// The block length the padding works in; 0 for pass-through.
  virtual std::int32_t BlockLength() const { return 0; }

  /// The constructor: checks the encryptor and installs the padding on it.
  /// ePaddingError "BlockEncryptor must be assigned" or "Unsupported mode".
  virtual void Create(iBlockEncryptor* aBlockEncryptor);
  /// Points the padding at another cipher (nil detaches), uncounted.
  virtual void ChangeCipher(iBlockEncryptor* aBlockEncryptor);
  /// Points the padding at a cipher, counted when owned, and installs it.
  void AttachCipher(tCipher* aCipher, bool aOwned);

  /// May consume or keep back input, move both addresses and change both
  /// counts; False refuses the call.
  virtual bool BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                             std::int32_t& aDstCount) = 0;
  virtual bool BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                             std::int32_t& aDstCount) = 0;
  virtual bool BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) = 0;
  virtual void GetFinalBuf(void* aMac, std::int32_t aCount) = 0;
  virtual bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;

protected:
  tBlockPadding() = default;

  iBlockEncryptor* fBlockEncryptor = nullptr;
  iCipherMAC* fCipher = nullptr;
  bool fOwnedCipher = false;
  bool fMustInitialize = false;
};

/// A padding with a cache of held-back input.
class tCustomBlockPadding : public tBlockPadding {
public:
  bool GetHasCachedInput() override { return fCacheIndex != 0; }
  /// False also empties the cache.
  void SetMustInitialize(bool aValue) override;
  std::int32_t BlockLength() const override { return fBlockLength; }

protected:
  /// A cache of `aLength` bytes; the previous one is wiped and freed.
  void AllocateCache(std::int32_t aLength);

  // The wiping allocator wipes the cache whenever it is given up.
  tBytes fCache;
  std::int32_t fCacheIndex = 0;
  std::int32_t fBlockLength = 0;
  bool fRecursion = false;
};

/// No padding: pass-through in the stream modes, whole blocks gathered in
/// the others.
class tBlockPaddingNone : public tCustomBlockPadding {
public:
  static const tBlockPaddingClassOf<tBlockPaddingNone> Class;
  const tBlockPaddingClassDescriptor* ClassType() const override { return &Class; }
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmNone; }
  static std::string_view ModeName() { return "None"; }
  static bool SupportsCipherMode(tCipherMode aMode) {
    return aMode != tCipherMode::cmCCM && aMode != tCipherMode::cmEAX;
  }

  void Create(iBlockEncryptor* aBlockEncryptor) override;
  /// 0, or -1 while bytes are cached.
  std::int32_t GetFinalLen() override { return fCacheIndex != 0 ? -1 : 0; }
  bool BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  bool BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  bool BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) override;
  /// ePaddingError "Unable to process pending input" while bytes are cached.
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  /// True when the input decrypts and nothing is left in the cache.
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

protected:
  // Pass-through, or the gathering of whole blocks; `aDecrypt` chooses the
  // cipher operation for a completed cached block. With `aKeepLast` the
  // last block of the input stays in the cache even when it is whole.
  bool Gather(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst, std::int32_t& aDstCount,
              bool aDecrypt, bool aKeepLast = false);
};

template <class T>
tBlockPadding* tBlockPaddingClassOf<T>::Create(iBlockEncryptor* aBlockEncryptor) const {
  T* padding = new T();
  try {
    padding->Create(aBlockEncryptor);
  } catch (...) {
    delete padding;
    throw;
  }
  return padding;
}

/// The engine of every block cipher. A concrete class points fIV at its
/// vector array in its C++ constructor and supplies the block transform,
/// the key schedule and its class functions.
class tBlockCipher : public tCipherMAC,
                     public virtual iGenerateKeyStream,
                     public virtual iSetPadding,
                     public virtual iBlockEncryptor {
public:
  // Class functions.
  static std::int32_t BlockVectorSize() { return -1; }
  template <class T>
  static std::int32_t IVLengthOf() {
    return T::BlockSize() * T::BlockVectorSize();
  }
  std::int32_t IVLength() const { return ClassType()->IVLength(); }

  bool CanDecrypt() override;
  bool CanEncrypt() override;
  void CleanUp() override;
  /// The key schedule (one operation for tCipher and iBlockEncryptor).
  void SetUp(const void* aKey, std::int32_t aCount) override = 0;
  tBytes GetState() override;
  void SetState(const tBytes& aValue) override;
  void Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) override;

  /// Raw, in place: whole blocks in ECB, CBC and ABC, the full count in
  /// CFB, OFB and CTR; False in every other mode and while refused.
  bool Decrypt(void* aBuf, std::int32_t& aCount) override;
  bool Encrypt(void* aBuf, std::int32_t& aCount) override;
  /// Through the padding, then the mode.
  bool DecryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  bool EncryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  /// The current state, at most IVLength bytes.
  void GetVectorBuf(void* aIV, std::int32_t aCount) override;
  bool Reset(std::int64_t aPosition, bool aOverride) override;
  /// Sets the state from any number of bytes; always True.
  bool SetVectorBuf(const void* aIV, std::int32_t aCount) override;

  tBytes GetFinal() override;
  std::int32_t GetFinalLen() override;
  bool VerifyFinal(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  bool EncryptToNil(const void* aBuf, std::int32_t aCount) override;
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;

  // Mode routines: source, count, destination count, destination. A nil
  // destination runs the MAC state only.
  virtual void DecryptABC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void DecryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void DecryptCFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void EncryptABC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void EncryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void EncryptCFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void CryptCTR(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void CryptOFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  /// SSH counter mode: the caller only XORs key streams prepared ahead by
  /// the key-stream thread. eAbort when none is prepared and no request
  /// for one is pending.
  virtual void CryptSSHCTR(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount,
                           std::uint8_t* aDst);
  // CCM: counter block A, CBC-MAC X, buffer T (the key stream, then the
  // plaintext of a partial block). The MAC takes the plaintext.
  virtual void DecryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void EncryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  // EAX: counter N, OMAC state X, buffer T (the last cipher block, which
  // enters the MAC only when the next block starts).
  virtual void DecryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  virtual void EncryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst);
  /// The SSH counter mode's key stream: each block encrypted before the
  /// counter moves, so the first block is E(vector).
  virtual void FillCTRKeyStream(std::uint8_t* aDst, std::int32_t aCount);

  // Block transform: each pair is written in terms of the other; a concrete
  // class overrides at least one of each.
  void DecryptBlock(void* aBlock) override;
  void DecryptBlock(void* aDst, const void* aSrc) override;
  void EncryptBlock(void* aBlock) override;
  void EncryptBlock(void* aDst, const void* aSrc) override;

  /// The segment length of CFB, OFB and CTR: 1 to BlockSize − 1 as given,
  /// else BlockSize (half of it in PCFB).
  virtual void SetModeRatio(std::int32_t aValue);
  std::int32_t ModeRatio() const { return fModeRatio; }
  /// Keys the cipher; with `aSetIV` the material is the vector followed by
  /// the key. eException when the material cannot hold both.
  virtual void TestSecureSetUp(const void* aKey, std::int32_t aCount, bool aSetIV);

  // iSetPadding
  void SetPadding(tBlockPadding* aPadding) override;
  void ReleasePadding(tBlockPadding* aPadding) override;
  tBlockPaddingMode GetBlockPaddingMode() override;
  void SetBlockPaddingMode(tBlockPaddingMode aMode) override;
  /// The padding, created on first need.
  tBlockPadding& Padding();

  // iGenerateKeyStream
  /// Runs on the key-stream thread as well: excludes SetState and CleanUp.
  tRef<iSecretKey> GenerateKeyStream(std::uint32_t aLength) override;
  /// The prepared key streams not yet taken.
  std::size_t PendingKeyStreams() const { return std::size_t(fNextKeyStreams->Count()); }
  /// The thread that prepares the key streams: the process-wide one unless
  /// another was given first; nil when none exists (any more).
  std::shared_ptr<tKeyStreamGenerator> KeyStreamGenerator();
  /// Takes effect only while no generator has been taken.
  void SetKeyStreamGenerator(const std::shared_ptr<tKeyStreamGenerator>& aGenerator);

  // iBlockEncryptor
  tRef<iBlockEncryptor> CreateBlockEncryptor(const void* aKey, std::int32_t aCount, bool aSetIV) override;
  std::int32_t GetBlockSize() override { return ClassType()->BlockSize(); }
  tCipherMode GetMode() override { return ClassType()->Mode(); }

protected:
  tBlockCipher() = default;
  /// Frees the padding before the base destruction.
  void BeforeDestruction() override;
  // Sets the state from `aCount` bytes (see SetState).
  void SetVector(const std::uint8_t* aValue, std::size_t aCount);
  // Drops the current and the prepared key streams; under fKeyStreamLock.
  void DropKeyStreams();

  std::int32_t fModeRatio = 0;
  std::uint8_t* fIV = nullptr;
  std::int32_t fFBIndex = 0;
  tBlockPadding* fPadding = nullptr;
  tRef<iSecretKey> fKeyStream;
  std::int32_t fKeyStreamPos = 0;
  std::unique_ptr<tThreadSafeInterfaceQueue> fNextKeyStreams = std::make_unique<tThreadSafeInterfaceQueue>();
  // Not owned: the generator's queue holds the cipher.
  std::weak_ptr<tKeyStreamGenerator> fKeyStreamGenerator;
  bool fKeyStreamGeneratorTaken = false;
  // The vector area, fFBIndex, the prepared-stream queue and the vector's
  // generation: shared with the key-stream thread.
  std::mutex fKeyStreamLock;
  // Changed with every new vector; a prepared stream carries the one it
  // was made from.
  std::uint32_t fVectorGeneration = 0;

private:
  std::int32_t Segment() const;
  // The mode's routine over whole input already let through by the padding.
  bool RunMode(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst,
               bool aDecrypt);
  bool RawCrypt(void* aBuf, std::int32_t& aCount, bool aDecrypt);
  bool BufCrypt(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount, bool aDecrypt);
  // Adds `aValue` to the counter block at `aCounter`.
  void AddCounter(std::uint8_t* aCounter, std::uint32_t aValue);
  // Asks the key-stream thread for one more stream, where it will serve.
  void RequestKeyStream();
  // The next prepared stream of the current vector, waited for or made
  // here when no thread will make it.
  tRef<iSecretKey> NextKeyStream();
  tRef<iSecretKey> TakePreparedKeyStream();
  void CryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst, bool aDecrypt);
  void CryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst, bool aDecrypt);
};

/// The identity cipher of the SSH mode.
class tBlockCipherNoneSSH : public tBlockCipher {
  KVARN_CIPHER_CLASS(tBlockCipherNoneSSH)
public:
  static tCipherAlg Algorithm() { return tCipherAlg::caUnknown; }
  static std::string_view AlgorithmName() { return "none"; }
  static tCipherMode Mode() { return tCipherMode::cmSSH; }
  static std::int32_t BlockSize() { return 8; }
  static std::int32_t BlockVectorSize() { return 1; }
  static std::int32_t MinKeySize() { return 0; }
  static std::int32_t MaxKeySize() { return 0; }

  void SetUp(const void*, std::int32_t) override {}
  void CleanUp() override {}
  void DecryptBlock(void*) override {}
  void DecryptBlock(void* aDst, const void* aSrc) override;
  void EncryptBlock(void*) override {}
  void EncryptBlock(void* aDst, const void* aSrc) override;
  void EncryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst) override;
  void DecryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst) override;

protected:
  tBlockCipherNoneSSH() { fIV = IV; }
  std::uint8_t IV[16] = {};
};

namespace detail {
/// The unit's start-up: the padding and cipher classes of the engine,
/// unless the module is a provider module.
void StartUpBlockCipher();
void ShutDownBlockCipher(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
