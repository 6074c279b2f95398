#pragma once

// The final-block paddings beyond None: the last-block paddings, the
// stream-like Quorvel tail, ciphertext stealing, the two CBC MACs and the
// authenticated modes CCM and EAX.
//
// Every failed check of padding bytes, MAC or tag is a False result, never
// an exception; MACs and tags are compared in constant time.

#include "stBlockCipher.h"

namespace Kvarn::inline SecureStorage {

/// The finishing rule of the last block of BlockMAC.
enum class tMACRule : std::uint8_t {
  /// The last block as it is.
  mrPlain,
  /// 0x80 after a partial last block.
  mrPad80,
  /// OMAC 1 (CMAC): the subkeys L·u and L·u².
  mrOMAC,
  /// XCBC MAC: the chaining under K1, the subkeys K2 and K3.
  mrXCBC
};

/// The CBC-MAC of `aCount` bytes with the block transform, from the chaining
/// state `aState` (one block, updated): the whole blocks before the last go
/// through the chaining, the last (1 to b bytes, or none) is finished by the
/// rule. The first `aMacCount` bytes (at most a block) go to `aMac`.
void BlockMAC(iBlockEncryptor& aEncryptor, const std::uint8_t* aData, std::int32_t aCount, std::uint8_t* aState,
              tMACRule aRule, std::uint8_t* aMac, std::int32_t aMacCount);

/// Constant-time equality of two byte ranges of the same length.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::int32_t aCount) noexcept;

// In the body of a padding class T: its descriptor and the accessor to it.
#define KVARN_PADDING_CLASS(T)                                                     \
public:                                                                            \
  static const ::Kvarn::SecureStorage::tBlockPaddingClassOf<T> Class;              \
  const tBlockPaddingClassDescriptor* ClassType() const override { return &Class; }

/// The final partial block encrypted as a stream: no expansion.
class tBlockPaddingQuorvel : public tBlockPaddingNone {
  KVARN_PADDING_CLASS(tBlockPaddingQuorvel)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmQuorvel; }
  static std::string_view ModeName() { return "Quorvel"; }
  static bool SupportsCipherMode(tCipherMode aMode) {
    return aMode == tCipherMode::cmCBC || aMode == tCipherMode::cmPipedPCFB || aMode == tCipherMode::cmABC;
  }

  /// The cached byte count.
  std::int32_t GetFinalLen() override { return fCacheIndex; }
  /// ePaddingError "Final buffer too small - %d / %d" or "Mode not
  /// supported for Quorvel padding".
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

private:
  // The cached bytes XOR the key stream made from the chaining value.
  void CryptTail(std::uint8_t* aDst);
};

/// A padding of the last block, checked and stripped on decryption.
class tAbstractLastBlockPadding : public tBlockPaddingNone {
public:
  static bool SupportsCipherMode(tCipherMode aMode) {
    return aMode == tCipherMode::cmECB || aMode == tCipherMode::cmCBC || aMode == tCipherMode::cmABC;
  }

  void Create(iBlockEncryptor* aBlockEncryptor) override;
  /// Keeps the last block of the input, whole or not, in the cache.
  bool BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  std::int32_t GetFinalLen() override { return fBlockLength; }
  /// ePaddingError "Final buffer too small - %d / %d".
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  /// False for a wrong pad; ePaddingError "Buffer too small" when the data
  /// do not fit.
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

protected:
  /// Fills the cache from fCacheIndex to the block end.
  virtual void PadBlock() = 0;
  /// Checks the decrypted last block; sets fCacheIndex to the data length.
  virtual bool UnpadBlock() = 0;
};

class tBlockPaddingPKCS5 : public tAbstractLastBlockPadding {
  KVARN_PADDING_CLASS(tBlockPaddingPKCS5)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmPKCS5; }
  static std::string_view ModeName() { return "PKCS#5"; }

protected:
  void PadBlock() override;
  bool UnpadBlock() override;
};

class tBlockPaddingZeroes : public tAbstractLastBlockPadding {
  KVARN_PADDING_CLASS(tBlockPaddingZeroes)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmZeroes; }
  static std::string_view ModeName() { return "Zeroes"; }

protected:
  void PadBlock() override;
  bool UnpadBlock() override;
};

class tBlockPadding10s : public tAbstractLastBlockPadding {
  KVARN_PADDING_CLASS(tBlockPadding10s)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpm10s; }
  static std::string_view ModeName() { return "10s"; }

protected:
  void PadBlock() override;
  bool UnpadBlock() override;
};

class tBlockPaddingSSL3 : public tAbstractLastBlockPadding {
  KVARN_PADDING_CLASS(tBlockPaddingSSL3)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmSSL3; }
  static std::string_view ModeName() { return "SSL 3.0"; }

protected:
  void PadBlock() override;
  bool UnpadBlock() override;
};

/// Ciphertext stealing: no expansion for a message of at least one block.
class tBlockPaddingCTS : public tCustomBlockPadding {
  KVARN_PADDING_CLASS(tBlockPaddingCTS)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmCTS; }
  static std::string_view ModeName() { return "CTS"; }
  static bool SupportsCipherMode(tCipherMode aMode) {
    return aMode != tCipherMode::cmCCM && aMode != tCipherMode::cmEAX && aMode != tCipherMode::cmSSH &&
           aMode != tCipherMode::cmSSHCTR;
  }

  void Create(iBlockEncryptor* aBlockEncryptor) override;
  /// -1 with less than a block cached, else the cached count.
  std::int32_t GetFinalLen() override { return fCacheIndex < fBlockLength ? -1 : fCacheIndex; }
  bool BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  bool BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  bool BeforeEncryptToNil(const std::uint8_t*&, std::int32_t&) override { return false; }
  /// ePaddingError "Too little input for CTS padding" or "Buffer too small".
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

private:
  bool Steal(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst, std::int32_t& aDstCount,
             bool aDecrypt);
};

/// A CBC MAC computed with the cipher (CBC or ABC) as the chaining engine;
/// the data come through EncryptToNil, the last block stays in the cache.
class tAbstractBlockPaddingMAC : public tCustomBlockPadding {
public:
  static bool SupportsCipherMode(tCipherMode aMode) {
    return aMode == tCipherMode::cmCBC || aMode == tCipherMode::cmABC;
  }

  void Create(iBlockEncryptor* aBlockEncryptor) override;
  std::int32_t GetFinalLen() override { return fBlockLength; }
  bool BeforeDecrypt(const std::uint8_t*&, std::int32_t&, std::uint8_t*&, std::int32_t&) override { return false; }
  bool BeforeEncrypt(const std::uint8_t*&, std::int32_t&, std::uint8_t*&, std::int32_t&) override {
    return fRecursion;
  }
  bool BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) override;
  /// The first bytes of the MAC.
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  /// The data followed by the MAC of a whole block; nothing is written.
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

protected:
  /// The MAC of the cached data into the cache. ePaddingError "Internal
  /// error" when the cipher refuses.
  virtual void FinishMAC();
  /// The MAC of the cached data before the last block, compared with it.
  virtual bool CheckMAC();
  /// The key block for a last block of `aLast` bytes.
  virtual void KeyBlock(std::uint8_t* aKey, std::int32_t aLast) = 0;

private:
  // The MAC over the first `aCount` cached bytes (after a possible first
  // block) into `aMac`.
  void MacOfCache(std::int32_t aCount, std::uint8_t* aMac);
  // Feeds the bytes: all but the last (partial or whole) block go through
  // the chaining; False when the cipher refuses.
  bool Feed(const std::uint8_t* aBuf, std::int32_t aCount);
};

/// OMAC 1 (CMAC).
class tBlockPaddingOMAC : public tAbstractBlockPaddingMAC {
  KVARN_PADDING_CLASS(tBlockPaddingOMAC)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmOMAC; }
  static std::string_view ModeName() { return "OMAC 1"; }

protected:
  void KeyBlock(std::uint8_t* aKey, std::int32_t aLast) override;
};

/// XCBC MAC, for 16-byte blocks: the chaining runs on a second cipher of the
/// same class keyed with K1.
class tBlockPaddingXCBCMAC : public tAbstractBlockPaddingMAC {
  KVARN_PADDING_CLASS(tBlockPaddingXCBCMAC)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmXCBCMAC; }
  static std::string_view ModeName() { return "XCBC MAC"; }

  /// ePaddingError "Block Transform not supported by XCBC MAC" for a block
  /// other than 16 bytes.
  void Create(iBlockEncryptor* aBlockEncryptor) override;
  /// False also copies the first cipher's state into the second.
  void SetMustInitialize(bool aValue) override;
  /// The second cipher stays with the padding.
  void ChangeCipher(iBlockEncryptor* aBlockEncryptor) override;

protected:
  void KeyBlock(std::uint8_t* aKey, std::int32_t aLast) override;
};

/// The parameters of an authenticated mode, as the cipher's iCompoundMode
/// and iSSHParameters read and write them.
class tBlockPaddingCompoundMode : public tCustomBlockPadding {
public:
  std::int32_t GetMACLength() const { return fMACLength; }
  std::int64_t GetMessageCounter() const { return fMessageCounter; }
  std::int32_t GetMessageCounterLength() const { return fMessageCounterLength; }
  const tBytes& GetN() const { return fN; }
  std::int32_t GetNLength() const { return fNLength; }
  std::int64_t GetMessageLength() const { return fMessageLength; }
  std::int32_t GetLengthLength() const { return fLengthLength; }
  tHashAlgorithm GetHashAlg() const { return fHashAlg; }
  tHashClass GetHashClass() const { return fHashClass; }
  tRef<iSecretKey> GetHMACKey() const { return fHMACKey; }
  tRef<iRawRandom> GetPRNG() const { return fPRNG; }
  void SetHashAlg(tHashAlgorithm aValue) { fHashAlg = aValue; }
  void SetHashClass(tHashClass aValue) { fHashClass = aValue; }
  void SetHMACKey(tRef<iSecretKey> aValue) { fHMACKey = std::move(aValue); }
  void SetPRNG(tRef<iRawRandom> aValue) { fPRNG = std::move(aValue); }

  virtual void SetMACLength(std::int32_t aValue) { fMACLength = aValue; }
  virtual void SetMessageCounter(std::int64_t aValue) { fMessageCounter = aValue; }
  virtual void SetMessageCounterLength(std::int32_t aValue) { fMessageCounterLength = aValue; }
  virtual void SetMessageLength(std::int64_t aValue) { fMessageLength = aValue; }
  virtual void SetN(const tBytes& aValue) { fN = aValue; }
  virtual void SetNLength(std::int32_t aValue) { fNLength = aValue; }
  virtual void SetLengthLength(std::int32_t aValue) { fLengthLength = aValue; }
  virtual std::int32_t GetModeValue() { return -1; }
  virtual void StartMessage() = 0;
  /// True also advances the message counter.
  void SetMustInitialize(bool aValue) override;

  /// The message bytes, counted by BeforeMessage.
  bool BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;
  bool BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                     std::int32_t& aDstCount) override;

protected:
  /// Accepts `aSrcCount` message bytes with a destination of `aDstCount`,
  /// which becomes the source count.
  virtual bool BeforeMessage(std::int32_t aSrcCount, std::int32_t& aDstCount) = 0;
  /// The nonce: the message counter (big-endian) followed by fN.
  tBytes Nonce() const;
  /// Moves the counter on; a counter that no longer fits in `aFitBytes`
  /// bytes wraps to 0 and clears fN, so that a new nonce must be set.
  void AdvanceCounter(std::int32_t aFitBytes);

  std::int32_t fMACLength = 0;
  std::int64_t fMessageCounter = 0;
  std::int32_t fMessageCounterLength = 0;
  tBytes fN;
  std::int32_t fNLength = 0;
  std::int64_t fAdditionalDataLength = 0;
  std::int32_t fLengthLength = 0;
  std::int64_t fMessageLength = 0;
  tHashAlgorithm fHashAlg = tHashAlgorithm::haSHA1;
  tHashClass fHashClass = nullptr;
  tRef<iSecretKey> fHMACKey;
  tRef<iRawRandom> fPRNG;
};

/// CCM (counter with CBC-MAC) for 16-byte blocks.
class tBlockPaddingCCM : public tBlockPaddingCompoundMode {
  KVARN_PADDING_CLASS(tBlockPaddingCCM)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmCCM; }
  static std::string_view ModeName() { return "CCM"; }
  static bool SupportsCipherMode(tCipherMode aMode) { return aMode == tCipherMode::cmCCM; }

  /// ePaddingError "Block Transform not supported by CCM" for a block other
  /// than 16 bytes.
  void Create(iBlockEncryptor* aBlockEncryptor) override;
  std::int32_t GetFinalLen() override { return fMACLength; }

  /// 4, 6, … 16; other values are ignored.
  void SetMACLength(std::int32_t aValue) override;
  /// 0 to 13; the nonce part takes what the length field leaves.
  void SetMessageCounterLength(std::int32_t aValue) override;
  /// The nonce length is set to the text's; the text is kept when it fits.
  void SetN(const tBytes& aValue) override;
  /// 0 to 13; the counter takes what the length field leaves.
  void SetNLength(std::int32_t aValue) override;
  /// 2 to 8.
  void SetLengthLength(std::int32_t aValue) override;
  /// ePaddingError "Nonce N is not set".
  void StartMessage() override;

  bool BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) override;
  /// ePaddingError "Buffer too small" or "The length of the input data does
  /// not match the parameters".
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  /// The message followed by the tag.
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

protected:
  // fAdditionalDataLength is set by nothing in the library; a descendant may.
  std::int64_t fAdditionalDataIndex = 0;
  std::int64_t fMessageIndex = 0;
  std::uint8_t fS0[16] = {};

protected:
  bool BeforeMessage(std::int32_t aSrcCount, std::int32_t& aDstCount) override;

private:
  // The tag of the message so far; False when the lengths do not match.
  bool Tag(std::uint8_t* aTag);
  void Rebalance(std::int32_t aFixed, std::int32_t& aOther);

  bool fStarted = false;
  bool fAdditionalDataDone = false;
  std::int32_t fAdditionalDataHead = 0;
};

/// EAX: tag = OMAC⁰(N) XOR OMAC¹(H) XOR OMAC²(C).
class tBlockPaddingEAX : public tBlockPaddingCompoundMode {
  KVARN_PADDING_CLASS(tBlockPaddingEAX)
  static tBlockPaddingMode Mode() { return tBlockPaddingMode::bpmEAX; }
  static std::string_view ModeName() { return "EAX"; }
  static bool SupportsCipherMode(tCipherMode aMode) { return aMode == tCipherMode::cmEAX; }

  void Create(iBlockEncryptor* aBlockEncryptor) override;
  std::int32_t GetFinalLen() override { return fMACLength; }

  /// 1 to the block length.
  void SetMACLength(std::int32_t aValue) override;
  /// 0 to the block length; the nonce part takes the rest.
  void SetMessageCounterLength(std::int32_t aValue) override;
  void SetN(const tBytes& aValue) override;
  /// 0 to the block length; the counter takes the rest.
  void SetNLength(std::int32_t aValue) override;
  /// ePaddingError "Nonce N is not set".
  void StartMessage() override;

  /// The header.
  bool BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) override;
  /// ePaddingError "Buffer too small" or "EAX mode not initialized".
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;

protected:
  bool BeforeMessage(std::int32_t aSrcCount, std::int32_t& aDstCount) override;

private:
  // Finishes the OMAC running in the vector area into `aMac`.
  void FinishStream(std::uint8_t* aMac);
  // Sets the vector area to [counter, zero state, tweak block].
  void StartStream(const std::uint8_t* aCounter, std::uint8_t aTweak);
  void CloseHeader();
  void Tag(std::uint8_t* aTag);

  std::uint8_t fHeaderMAC[32] = {};
  std::uint8_t fNonceMAC[32] = {};
  std::uint8_t fCipherTextMAC[32] = {};
  bool fNonceMACSet = false;
  bool fCipherTextMACSet = false;
  bool fHeaderMACSet = false;
  bool fHeaderMACDone = false;
  bool fNewHeader = false;
  std::int32_t fIndex = 0;
};

/// The iCompoundMode and iSSHParameters operations of a cipher, served by
/// its padding taken as a compound-mode padding (std::bad_cast otherwise).
template <class Base>
class tCompoundModeCipher : public Base, public virtual iSSHParameters {
public:
  std::int32_t GetMACLength() override { return Compound().GetMACLength(); }
  std::int64_t GetMessageCounter() override { return Compound().GetMessageCounter(); }
  std::int32_t GetMessageCounterLength() override { return Compound().GetMessageCounterLength(); }
  tBytes GetN() override { return Compound().GetN(); }
  std::int32_t GetNLength() override { return Compound().GetNLength(); }
  void SetMACLength(std::int32_t aValue) override { Compound().SetMACLength(aValue); }
  void SetMessageCounter(std::int64_t aValue) override { Compound().SetMessageCounter(aValue); }
  void SetMessageCounterLength(std::int32_t aValue) override { Compound().SetMessageCounterLength(aValue); }
  void SetN(const tBytes& aValue) override { Compound().SetN(aValue); }
  void SetNLength(std::int32_t aValue) override { Compound().SetNLength(aValue); }
  void StartMessage() override { Compound().StartMessage(); }
  void NewMessage() override { Compound().SetMustInitialize(true); }

  std::int64_t GetMessageLength() override { return Compound().GetMessageLength(); }
  tHashAlgorithm GetHashAlg() override { return Compound().GetHashAlg(); }
  tHashClass GetHashClass() override { return Compound().GetHashClass(); }
  tRef<iSecretKey> GetHMACKey() override { return Compound().GetHMACKey(); }
  tRef<iRawRandom> GetPRNG() override { return Compound().GetPRNG(); }
  std::int32_t GetModeValue() override { return Compound().GetModeValue(); }
  void SetMessageLength(std::int64_t aValue) override { Compound().SetMessageLength(aValue); }
  void SetHashAlg(tHashAlgorithm aValue) override { Compound().SetHashAlg(aValue); }
  void SetHashClass(tHashClass aValue) override { Compound().SetHashClass(aValue); }
  void SetHMACKey(tRef<iSecretKey> aValue) override { Compound().SetHMACKey(std::move(aValue)); }
  void SetPRNG(tRef<iRawRandom> aValue) override { Compound().SetPRNG(std::move(aValue)); }

protected:
  tCompoundModeCipher() = default;
  tBlockPaddingCompoundMode& Compound() { return dynamic_cast<tBlockPaddingCompoundMode&>(this->Padding()); }
};

}  // namespace Kvarn::SecureStorage
