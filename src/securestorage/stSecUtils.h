#pragma once

// The abstract cipher, MAC cipher and hash of the library, and the
// interfaces through which ciphers are used.
//
// A cipher class is known by its descriptor (stRegistries.h), here a
// tCipherClassDescriptor: it answers the class functions and makes
// instances. Construction runs in two steps: the C++ constructor only
// builds the object; the descriptor then runs the virtual constructor
// (Create, CreateClone) on the finished object, so that every virtual call
// of the construction reaches the most-derived class.
//
// Reference counting: an object made by a descriptor has a count of 0 and
// belongs to the first tRef taken on it. One made not reference-counted is
// never freed by its count: its owner calls Free.
//
// Every cipher keeps its own memory locked against paging from its
// construction to its destruction (best effort).

#include "stExceptions.h"
#include "stInterfaces.h"
#include "stRegistries.h"
#include "stSecretKey.h"
#include "stWipe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Kvarn::inline SecureStorage {

/// A padding, CTS or MAC failure of a block padding.
class ePaddingError : public eException {
public:
  using eException::eException;
};

/// A mode that cannot serve the cipher.
class eModeError : public eException {
public:
  using eException::eException;
};

class tCipher;
class tBlockPadding;
class tHash;
class iRawRandom;

/// The class functions and constructors of a cipher class.
class tCipherClassDescriptor : public tCipherDescriptor {
public:
  virtual std::int32_t BlockSize() const = 0;
  /// The object identifier of the cipher with a key of `aKeySize` bytes.
  virtual std::string OID(std::int32_t aKeySize) const = 0;
  /// The object identifier of key material made of a vector followed by a
  /// key of `aKeySize` bytes.
  virtual std::string KeyedIVOID(std::int32_t aKeySize) const = 0;
  virtual std::int32_t IVLength() const = 0;
  virtual std::int32_t MaxKeySize() const = 0;
  virtual std::int32_t MinKeySize() const = 0;

  /// A cipher keyed with `aCount` bytes at `aKey`; with `aSetIV` the bytes
  /// are the vector followed by the key.
  virtual tCipher* Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) const = 0;
  /// The same on the `aCount` bytes of `aKey` from `aOffset`; eException
  /// when that range lies outside the array.
  tCipher* CreateBytes(std::span<const std::uint8_t> aKey, std::int32_t aOffset, std::int32_t aCount, bool aSetIV,
                       bool aRefCounted) const;
  /// A cipher keyed with a key object, whose algorithm text chooses between
  /// a plain key and a vector followed by a key.
  tCipher* CreateIntf(iSecretKey* aSecretKey, bool aSetIV, bool aRefCounted) const;
  /// A reference-counted copy of `aCipher` in its current state.
  virtual tCipher* CreateClone(tCipher& aCipher) const = 0;

protected:
  ~tCipherClassDescriptor() = default;
};

// -- Interfaces ------------------------------------------------------------

class iCipher : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{6494DBB0-70CF-4780-AA90-3EFED809DC3E}";

  virtual bool CanDecrypt() = 0;
  virtual bool CanEncrypt() = 0;
  virtual tBytes GetState() = 0;
  virtual void SetState(const tBytes& aValue) = 0;
  virtual const tCipherClassDescriptor* GetCipherClass() = 0;
  virtual std::string GetAlgorithmName() = 0;
  virtual std::int32_t GetBlockSize() = 0;
  virtual tCipherAlg GetAlgorithm() = 0;
  virtual std::string GetCipherOID() = 0;
  virtual tCipherMode GetMode() = 0;

  /// In place; `aCount` in and out. False when refused.
  virtual bool Decrypt(void* aBuf, std::int32_t& aCount) = 0;
  /// On `aCount` bytes of the array from `aOffset`; on success `aOffset`
  /// moves past them. False, with nothing touched, for a range outside the
  /// array.
  virtual bool DecryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) = 0;
  /// In place on the key's bytes; the key is trimmed to the resulting count
  /// whatever the result.
  virtual bool DecryptIntf(iSecretKey* aBuf) = 0;
  virtual bool DecryptPtr(void* aBuf, std::int32_t& aCount) = 0;
  /// Empty when refused.
  virtual tBytes DecryptStr(const tBytes& aValue) = 0;
  /// `aDstCount` in: the room at `aDst`; out: the bytes written. False
  /// when refused.
  virtual bool DecryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
  virtual bool DecryptToPtr(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
  virtual bool Encrypt(void* aBuf, std::int32_t& aCount) = 0;
  virtual bool EncryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) = 0;
  /// As DecryptIntf; the key is trimmed only on success.
  virtual bool EncryptIntf(iSecretKey* aBuf) = 0;
  virtual bool EncryptPtr(void* aBuf, std::int32_t& aCount) = 0;
  virtual tBytes EncryptStr(const tBytes& aValue) = 0;
  virtual bool EncryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
  virtual bool EncryptToPtr(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
  /// Copies at most `aCount` bytes of the vector to `aIV`.
  virtual void GetVectorBuf(void* aIV, std::int32_t aCount) = 0;
  /// Moves the working state to byte `aPosition` of the message; False
  /// when the cipher cannot.
  virtual bool Reset(std::int64_t aPosition, bool aOverride) = 0;
  virtual bool SetVectorBuf(const void* aIV, std::int32_t aCount) = 0;
};

class iCipherMAC : public virtual iCipher {
public:
  static constexpr std::string_view IID = "{B9604BE4-4A22-4DAE-93DC-9C7E74C18A81}";

  /// The final bytes (padded tail or authentication code) of the message.
  virtual tBytes GetFinal() = 0;
  virtual std::int32_t GetFinalLen() = 0;
  /// Runs data through the chaining or MAC state only.
  virtual bool EncryptToNil(const void* aBuf, std::int32_t aCount) = 0;
  virtual void GetFinalBuf(void* aMac, std::int32_t aCount) = 0;
  /// Checks the final bytes at the end of `aSrc`.
  virtual bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount) = 0;
  /// Checks the final bytes and decrypts the rest to `aDst`.
  virtual bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
};

/// The block transform of a block cipher, as its paddings use it.
class iBlockEncryptor : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{03974C25-68A6-4BBA-8C70-A99D67ED1D81}";

  /// A new reference-counted cipher of the same class with that key.
  virtual tRef<iBlockEncryptor> CreateBlockEncryptor(const void* aKey, std::int32_t aCount, bool aSetIV) = 0;
  virtual std::int32_t GetBlockSize() = 0;
  virtual tCipherMode GetMode() = 0;
  virtual void DecryptBlock(void* aBlock) = 0;
  virtual void DecryptBlock(void* aDst, const void* aSrc) = 0;
  virtual void EncryptBlock(void* aBlock) = 0;
  virtual void EncryptBlock(void* aDst, const void* aSrc) = 0;
  virtual void SetUp(const void* aKey, std::int32_t aCount) = 0;
};

class iSetPadding : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{5CD61036-07B2-45FD-AC8C-76C56AD6205A}";

  /// Forgets the padding when it is the current one (it is being freed).
  virtual void ReleasePadding(tBlockPadding* aPadding) = 0;
  /// Makes it the current padding, freeing the previous one.
  virtual void SetPadding(tBlockPadding* aPadding) = 0;
  virtual tBlockPaddingMode GetBlockPaddingMode() = 0;
  virtual void SetBlockPaddingMode(tBlockPaddingMode aMode) = 0;
};

class iGenerateKeyStream : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{FDCED8F8-4304-47E5-9C33-037A68FF7397}";

  /// The next `aLength` bytes of the cipher's key stream; nil in a mode
  /// without one.
  virtual tRef<iSecretKey> GenerateKeyStream(std::uint32_t aLength) = 0;
};

/// The parameters of an authenticated (compound) mode.
class iCompoundMode : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{EDE18E91-A226-41BD-A3DE-B8D50469AC19}";

  virtual std::int32_t GetMACLength() = 0;
  virtual std::int64_t GetMessageCounter() = 0;
  virtual std::int32_t GetMessageCounterLength() = 0;
  /// The nonce.
  virtual tBytes GetN() = 0;
  virtual std::int32_t GetNLength() = 0;
  virtual void SetMACLength(std::int32_t aValue) = 0;
  virtual void SetMessageCounter(std::int64_t aValue) = 0;
  virtual void SetMessageCounterLength(std::int32_t aValue) = 0;
  virtual void SetN(const tBytes& aValue) = 0;
  virtual void SetNLength(std::int32_t aValue) = 0;
  /// Begins a message at once.
  virtual void StartMessage() = 0;
  /// Begins a message at the next operation.
  virtual void NewMessage() = 0;
};

class iSSHParameters : public virtual iCompoundMode {
public:
  static constexpr std::string_view IID = "{F88C31FE-B8F5-4E42-B817-DBFF02E7FCE8}";

  virtual std::int64_t GetMessageLength() = 0;
  virtual tHashAlgorithm GetHashAlg() = 0;
  virtual tHashClass GetHashClass() = 0;
  virtual tRef<iSecretKey> GetHMACKey() = 0;
  virtual tRef<iRawRandom> GetPRNG() = 0;
  /// -1 in every class of the library.
  virtual std::int32_t GetModeValue() = 0;
  virtual void SetMessageLength(std::int64_t aValue) = 0;
  virtual void SetHashAlg(tHashAlgorithm aValue) = 0;
  virtual void SetHashClass(tHashClass aValue) = 0;
  virtual void SetHMACKey(tRef<iSecretKey> aValue) = 0;
  virtual void SetPRNG(tRef<iRawRandom> aValue) = 0;
};

/// A source of random bytes; nothing in the library implements it.
class iRawRandom : public virtual iInterface {
public:
  static constexpr std::string_view IID = "{F22E71DF-B6E5-49C3-AECA-1D728B78C29A}";

  virtual void GetBytes(void* aBuffer, std::int32_t aCount) = 0;
  virtual void AddBytes(const void* aBuffer, std::int32_t aCount) = 0;
  virtual void Reseed() = 0;
  virtual std::int32_t GetSeedLength() = 0;
  virtual bool GetSeeded() = 0;
  virtual void Clear() = 0;
};

// -- tCipher ---------------------------------------------------------------

/// The abstract keyed cipher with a vector and a state.
///
/// The class functions are static members, hidden by each class that gives
/// its own; the class's descriptor reads them, and instance code reaches
/// them through ClassType(). A concrete class declares its descriptor with
/// KVARN_CIPHER_CLASS.
class tCipher : public virtual iCipher {
public:
  tCipher(const tCipher&) = delete;
  tCipher& operator=(const tCipher&) = delete;

  std::int32_t _AddRef() noexcept override;
  std::int32_t _Release() override;
  std::int32_t RefCount() const noexcept { return fRefCount.load(std::memory_order_relaxed); }
  /// Destroys an object made not reference-counted, or one no reference
  /// holds; eException "Invalid pointer operation" for a counted object
  /// still referenced.
  void Free();

  /// The descriptor of the object's class.
  virtual const tCipherClassDescriptor* ClassType() const = 0;
  /// sizeof the most-derived class: the extent LockInstance locks.
  virtual std::size_t InstanceSize() const = 0;

  // Class functions (base values).
  static std::int32_t BlockSize() { return -1; }
  static tCipherMode Mode() { return tCipherMode::cmNone; }
  static tCipherAlg Algorithm() { return tCipherAlg::caUnknown; }
  static std::string_view AlgorithmName() { return {}; }
  static std::string OID(std::int32_t) { return {}; }
  static std::string KeyedIVOID(std::int32_t) { return {}; }
  template <class T>
  static std::int32_t IVLengthOf() {
    return 0;
  }
  static std::int32_t MaxKeySize() { return -1; }
  static std::int32_t MinKeySize() { return -1; }

  // Slot operations.
  virtual tBytes GetIVector();
  /// Stores the vector, then Reset to 0.
  virtual void SetIVector(const tBytes& aValue);
  bool CanDecrypt() override { return true; }
  bool CanEncrypt() override { return true; }
  /// Wipes the working state; the destruction runs it.
  virtual void CleanUp() = 0;
  tBytes GetState() override = 0;
  void SetState(const tBytes& aValue) override = 0;
  /// Locks the whole most-derived object against paging (best effort).
  virtual void LockInstance();
  virtual void UnlockInstance();
  /// The constructor: keys the cipher (see tCipherClassDescriptor::Create).
  virtual void Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted);
  /// The clone constructor; the base refuses every source.
  virtual void CreateClone(tCipher& aCipher);

  bool Decrypt(void* aBuf, std::int32_t& aCount) override;
  tBytes DecryptStr(const tBytes& aValue) override;
  bool DecryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  bool Encrypt(void* aBuf, std::int32_t& aCount) override;
  tBytes EncryptStr(const tBytes& aValue) override;
  bool EncryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  void GetVectorBuf(void* aIV, std::int32_t aCount) override;
  bool Reset(std::int64_t aPosition, bool aOverride) override;
  /// The key schedule.
  virtual void SetUp(const void* aKey, std::int32_t aCount) = 0;
  bool SetVectorBuf(const void* aIV, std::int32_t aCount) override;

  // Non-virtual operations.
  /// A new cipher of the same class in this one's state.
  tRef<iCipher> Clone();
  /// Keys the cipher with a key object; eAssertionFailed when its algorithm
  /// text names another cipher.
  void SetUpIntf(iSecretKey* aSecretKey);
  bool DecryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) override;
  bool EncryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) override;
  bool DecryptPtr(void* aBuf, std::int32_t& aCount) override { return Decrypt(aBuf, aCount); }
  bool EncryptPtr(void* aBuf, std::int32_t& aCount) override { return Encrypt(aBuf, aCount); }
  bool DecryptToPtr(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override {
    return DecryptToBuf(aSrc, aSrcCount, aDst, aDstCount);
  }
  bool EncryptToPtr(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override {
    return EncryptToBuf(aSrc, aSrcCount, aDst, aDstCount);
  }
  bool DecryptIntf(iSecretKey* aBuf) override;
  bool EncryptIntf(iSecretKey* aBuf) override;

  const tCipherClassDescriptor* GetCipherClass() override { return ClassType(); }
  std::string GetAlgorithmName() override { return std::string(ClassType()->AlgorithmName()); }
  std::int32_t GetBlockSize() override { return ClassType()->BlockSize(); }
  tCipherAlg GetAlgorithm() override { return ClassType()->Algorithm(); }
  std::string GetCipherOID() override { return fCipherOID; }
  tCipherMode GetMode() override { return ClassType()->Mode(); }

  /// Whether the registry finds this very class under its algorithm (or its
  /// algorithm name) and mode.
  static bool ClassIsRegistered(const tCipherClassDescriptor* aClass);

protected:
  tCipher() = default;
  ~tCipher() override;
  /// The destruction's work on the whole object, before its memory goes:
  /// CleanUp, then UnlockInstance. A descendant that overrides it calls it
  /// last.
  virtual void BeforeDestruction();

  std::atomic<std::int32_t> fRefCount{0};
  bool fSuppressRefCount = false;
  std::string fCipherOID;
  tBytes fIVector;

private:
  template <class T>
  friend class tCipherClassOf;
  // Runs BeforeDestruction and deletes the object.
  void Destroy();
  bool fLocked = false;
};

/// The descriptor of the cipher class T, read from T's static class
/// functions.
template <class T>
class tCipherClassOf final : public tCipherClassDescriptor {
public:
  explicit constexpr tCipherClassOf(std::string_view aClassName) : fClassName(aClassName) {}
  std::string_view ClassName() const override { return fClassName; }
  tCipherAlg Algorithm() const override { return T::Algorithm(); }
  tCipherMode Mode() const override { return T::Mode(); }
  std::string_view AlgorithmName() const override { return T::AlgorithmName(); }
  std::int32_t BlockSize() const override { return T::BlockSize(); }
  std::string OID(std::int32_t aKeySize) const override { return T::OID(aKeySize); }
  std::string KeyedIVOID(std::int32_t aKeySize) const override { return T::KeyedIVOID(aKeySize); }
  std::int32_t IVLength() const override { return T::template IVLengthOf<T>(); }
  std::int32_t MaxKeySize() const override { return T::MaxKeySize(); }
  std::int32_t MinKeySize() const override { return T::MinKeySize(); }

  tCipher* Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) const override {
    return Construct([&](T& aCipher) { aCipher.Create(aKey, aCount, aSetIV, aRefCounted); });
  }
  tCipher* CreateClone(tCipher& aCipher) const override {
    return Construct([&](T& aCipher2) { aCipher2.CreateClone(aCipher); });
  }

private:
  // The construction holds one reference, so that references taken and
  // dropped while it runs cannot free the object; the count is 0 after.
  template <class F>
  static tCipher* Construct(F aConstructor) {
    T* cipher = new T();
    cipher->fRefCount.store(1, std::memory_order_relaxed);
    try {
      aConstructor(*cipher);
    } catch (...) {
      cipher->fSuppressRefCount = true;
      cipher->Destroy();
      throw;
    }
    cipher->fRefCount.fetch_sub(1, std::memory_order_acq_rel);
    return cipher;
  }
  std::string_view fClassName;
};

/// In the body of the cipher class T: its descriptor `Class` and the
/// virtual accessors to it. T defines `Class` with its class name.
#define KVARN_CIPHER_CLASS(T)                                                                                   \
public:                                                                                                         \
  static const ::Kvarn::SecureStorage::tCipherClassOf<T> Class;                                                 \
  const ::Kvarn::SecureStorage::tCipherClassDescriptor* ClassType() const override { return &Class; }           \
  std::size_t InstanceSize() const override { return sizeof(T); }                                               \
                                                                                                                \
private:                                                                                                        \
  friend class ::Kvarn::SecureStorage::tCipherClassOf<T>;

// -- tCipherMAC ------------------------------------------------------------

/// A cipher that also gives and checks final bytes after the data.
class tCipherMAC : public tCipher, public virtual iCipherMAC {
public:
  tBytes GetFinal() override = 0;
  std::int32_t GetFinalLen() override { return 0; }
  /// Checks the final bytes at the end of the source and decrypts the rest.
  virtual bool VerifyFinal(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) = 0;
  /// Encrypts into a scratch buffer that is then dropped.
  bool EncryptToNil(const void* aBuf, std::int32_t aCount) override;
  void GetFinalBuf(void* aMac, std::int32_t aCount) override;

  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount) override;
  bool VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) override;
  /// The data followed by its final bytes; empty when refused.
  tBytes EncryptStr(const tBytes& aValue) override;
  /// The checked, decrypted data; empty when refused or the check fails.
  tBytes DecryptStr(const tBytes& aValue) override;

protected:
  tCipherMAC() = default;
};

// -- tHash -----------------------------------------------------------------

enum class tKeyedHashMethod : std::uint8_t { khmHMAC, khmSSL3 };

/// The abstract hash, plain or keyed. A concrete class supplies the
/// compression function, the context and the class functions; it calls
/// SetUp (or one of the hashing constructors' steps) once built.
class tHash {
public:
  virtual ~tHash() = default;
  tHash(const tHash&) = delete;
  tHash& operator=(const tHash&) = delete;

  tBytes Digest() { return GetDigest(); }
  virtual tBytes GetDigest() = 0;
  /// One run of the compression function.
  virtual void Compress() = 0;
  virtual void CleanUp() = 0;
  /// Loads the initial chaining values.
  virtual void Init() = 0;
  /// Completes the hash; writes DigestSize bytes to `aDigest`.
  virtual void Finish(void* aDigest) = 0;

  virtual tHashAlgorithm Algorithm() const = 0;
  virtual const std::uint8_t* DERPrefix() const { return nullptr; }
  virtual std::int32_t DERPrefixLen() const { return 0; }
  virtual std::int32_t DigestSize() const { return -1; }
  std::string OID() const { return std::string(HashAlgorithmOID(Algorithm())); }
  /// The keyed mode's block length.
  std::int32_t KeyBlockLength() const;

  /// The digest into an array sized to DigestSize.
  virtual void DoneBytes(tBytes& aDigest);
  /// The digest into `aBuf` from `aOffset`; eException when it does not fit.
  virtual void DoneBytes(tBytes& aBuf, std::int32_t aOffset);
  virtual void GetContext(void* aContext) = 0;
  virtual void HashData(const void* aData, std::int64_t aCount) = 0;
  virtual void HashBytes(const tBytes& aData);
  /// eException for a range outside the array.
  virtual void HashBytes(const tBytes& aData, std::int32_t aOffset, std::int32_t aCount);
  /// Starts a hash afresh, keyed when a key is set.
  virtual void SetUp();
  virtual void SetUpContext(const void* aContext) = 0;

  /// Completes the hash (the keyed mode's outer pass included) into `aDigest`.
  void Done(void* aDigest);
  tRef<iSecretKey> Key() const { return fKey; }
  /// Sets the key of the keyed mode (nil: plain); a key longer than the
  /// block length is replaced by its digest, made on a copy. Takes effect
  /// at the next SetUp.
  void SetKey(tRef<iSecretKey> aKey);
  tKeyedHashMethod KeyedHashMethod() const { return fKeyedHashMethod; }
  void SetKeyedHashMethod(tKeyedHashMethod aMethod) { fKeyedHashMethod = aMethod; }

  /// Time-stamp counter cycles of one compression of the hash class T.
  template <class T>
  static std::int64_t CyclesOfCompress() {
    T hash(nullptr, 0);
    return hash.MeasureCompress();
  }

protected:
  tHash() = default;
  std::int64_t MeasureCompress();

private:
  // The key mixed into a pad of `aPadByte`.
  tBytes KeyPad(std::uint8_t aPadByte) const;

  tRef<iSecretKey> fKey;
  tKeyedHashMethod fKeyedHashMethod = tKeyedHashMethod::khmHMAC;
};

}  // namespace Kvarn::SecureStorage
