/*
 * Supplies the shared behaviour of ciphers, MAC ciphers and hashes, leaving the algorithms to
 * derived classes. A descriptor builds a cipher and runs Create, which locks the object's pages,
 * records its identifier and calls SetUp with the key; destruction runs the reverse through
 * BeforeDestruction. The buffer, array, string and key object forms of encryption and decryption
 * all lead to the Encrypt and Decrypt families that a derived class overrides. The hash part wraps
 * a plain hash in an inner and an outer pass when a key is set, so SetUp must precede the data and
 * Done must follow it.
 */
#include "stSecUtils.h"

#include "stByteUtils.h"
#include "stReadStrm.h"

#include <sys/mman.h>
#include <unistd.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace Kvarn::inline SecureStorage {
namespace {

// mlock does not nest: unlocking a page unlocks it for every object on it.
// So each locked page carries the number of live objects on it, and is
// unlocked when the last goes.
class tPageLocks {
public:
  void Lock(const void* aStart, std::size_t aSize) {
    std::lock_guard lock(fMutex);
    ForEachPage(aStart, aSize, [&](std::uintptr_t aPage) {
      // The result of mlock is not checked, and the page is counted either way, so each Unlock
      // still finds the count its Lock made.
      if (fCounts[aPage]++ == 0) mlock(reinterpret_cast<void*>(aPage), PageSize());
    });
  }
  // Must be given the same start and size as the matching Lock, or the counts of the pages no
  // longer balance.
  void Unlock(const void* aStart, std::size_t aSize) {
    std::lock_guard lock(fMutex);
    ForEachPage(aStart, aSize, [&](std::uintptr_t aPage) {
      auto it = fCounts.find(aPage);
      // This return leaves only the lambda, so the walk goes on with the next page. A page still
      // in use by another object keeps its lock.
      if (it == fCounts.end() || --it->second > 0) return;
      fCounts.erase(it);
      munlock(reinterpret_cast<void*>(aPage), PageSize());
    });
  }

private:
  static std::uintptr_t PageSize() {
    static const std::uintptr_t size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
  }
  template <class F>
  static void ForEachPage(const void* aStart, std::size_t aSize, F aDo) {
    const std::uintptr_t page = PageSize();
    // Rounds down to the page start, which relies on the page size being a power of two. With
    // pages of 1000 hex, an object of 20 hex bytes at 1FF0 touches the pages 1000 and 2000.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(aStart) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(aStart) + aSize;
    for (std::uintptr_t p = first; p < end; p += page) aDo(p);
  }
  // Held across mlock and munlock as well, so that a page's count and its real lock state change
  // together.
  std::mutex fMutex;
  std::map<std::uintptr_t, std::int32_t> fCounts;
};

tPageLocks& PageLocks() {
  static tPageLocks locks;
  return locks;
}

// Fills the first "%s" with `a`, then the next one found with `b`. The format must hold both
// marks: replace throws std::out_of_range when find gives npos.
std::string Format(const char* aFormat, std::string_view a, std::string_view b) {
  std::string text(aFormat);
  text.replace(text.find("%s"), 2, a);
  text.replace(text.find("%s"), 2, b);
  return text;
}

}  // namespace

// -- tCipherClassDescriptor --------------------------------------------------

tCipher* tCipherClassDescriptor::CreateBytes(std::span<const std::uint8_t> aKey, std::int32_t aOffset,
                                             std::int32_t aCount, bool aSetIV, bool aRefCounted) const {
  // Negative values are ruled out first, so the widened sum of two 32-bit numbers cannot wrap.
  if (aOffset < 0 || aCount < 0 || std::size_t(aOffset) + std::size_t(aCount) > aKey.size())
    throw eException("Key range outside the array");
  return Create(aKey.data() + aOffset, aCount, aSetIV, aRefCounted);
}

tCipher* tCipherClassDescriptor::CreateIntf(iSecretKey* aSecretKey, bool aSetIV, bool aRefCounted) const {
  const std::int32_t n = aSecretKey->GetKeyLen();
  const std::string algorithm = aSecretKey->GetAlgorithm();
  // Without an algorithm text the caller's `aSetIV` decides. With one, the text decides and
  // `aSetIV` is ignored: a vector of 16 bytes and a key object of 48 are matched against OID(48),
  // then KeyedIVOID(32).
  if (algorithm.empty()) return Create(aSecretKey->GetKey(), n, aSetIV, aRefCounted);
  if (algorithm == OID(n)) return Create(aSecretKey->GetKey(), n, false, aRefCounted);
  // Only a key longer than the vector can carry one.
  const std::int32_t keyLength = n - IVLength();
  const bool keyed = keyLength > 0 && algorithm == KeyedIVOID(keyLength);
  Assert(keyed, "TCipher.CreateIntf: Algorithm mismatch");
  return Create(aSecretKey->GetKey(), n, true, aRefCounted);
}

// -- tCipher -------------------------------------------------------------------

std::int32_t tCipher::_AddRef() noexcept { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

// The acquire-release order lets the thread that drops the last reference see the writes of the
// others before it destroys the object. The count is returned from a local because the object may
// be gone by then.
std::int32_t tCipher::_Release() {
  const std::int32_t count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0 && !fSuppressRefCount) Destroy();
  return count;
}

void tCipher::Free() {
  if (!fSuppressRefCount && RefCount() != 0) throw eException("Invalid pointer operation");
  Destroy();
}

// The cleanup runs before delete because virtual calls made inside a base destructor no longer
// reach the derived class. If it throws, the memory is still released and the exception goes on to
// the caller.
void tCipher::Destroy() {
  try {
    BeforeDestruction();
  } catch (...) {
    delete this;
    throw;
  }
  delete this;
}

tCipher::~tCipher() = default;

void tCipher::BeforeDestruction() {
  // The wipe comes first, while the pages are still locked, so the working state cannot be paged
  // out between the two steps.
  CleanUp();
  UnlockInstance();
}

tBytes tCipher::GetIVector() { return fIVector; }

void tCipher::SetIVector(const tBytes& aValue) {
  fIVector = aValue;
  Reset(0, false);
}

void tCipher::LockInstance() {
  if (fLocked) return;
  // The dynamic_cast gives the start of the most-derived object, which `this` need not be, and so
  // matches InstanceSize. The flag keeps repeated calls from raising the page counts twice.
  PageLocks().Lock(dynamic_cast<const void*>(this), InstanceSize());
  fLocked = true;
}

void tCipher::UnlockInstance() {
  if (!fLocked) return;
  PageLocks().Unlock(dynamic_cast<const void*>(this), InstanceSize());
  fLocked = false;
}

void tCipher::Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) {
  fSuppressRefCount = !aRefCounted;
  // Locking precedes SetUp so that key data written into the object lands in pages already locked.
  LockInstance();
  const tCipherClassDescriptor* cls = ClassType();
  // With a vector in front, the identifier is that of the key alone: 48 bytes with a vector of 16
  // ask for KeyedIVOID(32).
  fCipherOID = aSetIV ? cls->KeyedIVOID(aCount - cls->IVLength()) : cls->OID(aCount);
  SetUp(aKey, aCount);
}

void tCipher::CreateClone(tCipher& aCipher) {
  throw eException(Format("CreateClone not implemented for class %s with source %s", ClassType()->ClassName(),
                          aCipher.ClassType()->ClassName()));
}

// In this class Decrypt and DecryptToBuf are written in terms of each other, as are Encrypt and
// EncryptToBuf. A derived class must override at least one of each pair, or the calls recurse
// without end.
bool tCipher::Decrypt(void* aBuf, std::int32_t& aCount) { return DecryptToBuf(aBuf, aCount, aBuf, aCount); }

bool tCipher::Encrypt(void* aBuf, std::int32_t& aCount) { return EncryptToBuf(aBuf, aCount, aBuf, aCount); }

bool tCipher::DecryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  if (aSrcCount < 0 || aDstCount < aSrcCount) return false;
  // The data is moved to the destination and then processed in place; memmove allows the two
  // buffers to overlap.
  if (aSrc != aDst && aSrcCount > 0) std::memmove(aDst, aSrc, std::size_t(aSrcCount));
  aDstCount = aSrcCount;
  return Decrypt(aDst, aDstCount);
}

bool tCipher::EncryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  if (aSrcCount < 0 || aDstCount < aSrcCount) return false;
  if (aSrc != aDst && aSrcCount > 0) std::memmove(aDst, aSrc, std::size_t(aSrcCount));
  aDstCount = aSrcCount;
  return Encrypt(aDst, aDstCount);
}

namespace {

// The ToBuf operation with a destination 16 bytes longer than the input,
// cut to what it wrote; empty on failure.
template <class F>
tBytes StrFrontEnd(const tBytes& aValue, F aToBuf) {
  tBytes result(aValue.size() + 16);
  std::int32_t count = std::int32_t(result.size());
  if (!aToBuf(aValue.data(), std::int32_t(aValue.size()), result.data(), count)) return {};
  // The count comes from an overridable method, so it is clamped to the array: 20 bytes of input
  // give room for 36, and a reported 24 cuts the result to 24.
  result.resize(std::size_t(std::clamp<std::int32_t>(count, 0, std::int32_t(result.size()))));
  return result;
}

}  // namespace

tBytes tCipher::DecryptStr(const tBytes& aValue) {
  return StrFrontEnd(aValue, [this](auto&&... a) { return DecryptToBuf(a...); });
}

tBytes tCipher::EncryptStr(const tBytes& aValue) {
  return StrFrontEnd(aValue, [this](auto&&... a) { return EncryptToBuf(a...); });
}

void tCipher::GetVectorBuf(void* aIV, std::int32_t aCount) {
  tBytes vector = GetIVector();
  const std::int32_t n = std::min<std::int32_t>(aCount, std::int32_t(vector.size()));
  if (n > 0) std::memcpy(aIV, vector.data(), std::size_t(n));
  // GetIVector returns a copy, so the temporary is wiped here; the object's own vector is
  // untouched.
  WipeBytes(vector);
}

bool tCipher::Reset(std::int64_t aPosition, bool aOverride) {
  // The base can only go back to the start, by loading the vector as the state. Other positions
  // are left to classes that override this.
  if (aPosition != 0 || aOverride) return false;
  SetState(fIVector);
  return true;
}

bool tCipher::SetVectorBuf(const void* aIV, std::int32_t aCount) {
  // The length must match exactly; a shorter vector is refused, not padded.
  if (aCount != ClassType()->IVLength() || aCount < 0) return false;
  tBytes vector(static_cast<const std::uint8_t*>(aIV), static_cast<const std::uint8_t*>(aIV) + aCount);
  SetIVector(vector);
  WipeBytes(vector);
  return true;
}

tRef<iCipher> tCipher::Clone() { return tRef<iCipher>(ClassType()->CreateClone(*this)); }

void tCipher::SetUpIntf(iSecretKey* aSecretKey) {
  const std::string algorithm = aSecretKey->GetAlgorithm();
  // Accepts only a plain key or one without an algorithm text. Unlike CreateIntf it has no case
  // for a vector followed by a key.
  Assert(algorithm.empty() || algorithm == ClassType()->OID(aSecretKey->GetKeyLen()),
         "tCipher.SetUpIntf: Algorithm mismatch");
  SetUp(aSecretKey->GetKey(), aSecretKey->GetKeyLen());
}

namespace {

bool InArray(const tBytes& aBuf, std::int32_t aOffset, std::int32_t aCount) {
  return aOffset >= 0 && aCount >= 0 && std::size_t(aOffset) + std::size_t(aCount) <= aBuf.size();
}

}  // namespace

bool tCipher::DecryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) {
  if (!InArray(aBuf, aOffset, aCount)) return false;
  if (!Decrypt(aBuf.data() + aOffset, aCount)) return false;
  // Moves by the count the cipher reported, which may differ from the count passed in. After a
  // refusal the offset stays where it was.
  aOffset += aCount;
  return true;
}

bool tCipher::EncryptBytes(tBytes& aBuf, std::int32_t& aOffset, std::int32_t& aCount) {
  if (!InArray(aBuf, aOffset, aCount)) return false;
  if (!Encrypt(aBuf.data() + aOffset, aCount)) return false;
  aOffset += aCount;
  return true;
}

bool tCipher::DecryptIntf(iSecretKey* aBuf) {
  std::int32_t count = aBuf->GetKeyLen();
  const bool result = Decrypt(aBuf->GetKey(), count);
  aBuf->TrimLength(count);
  return result;
}

bool tCipher::EncryptIntf(iSecretKey* aBuf) {
  std::int32_t count = aBuf->GetKeyLen();
  if (!Encrypt(aBuf->GetKey(), count)) return false;
  aBuf->TrimLength(count);
  return true;
}

bool tCipher::ClassIsRegistered(const tCipherClassDescriptor* aClass) {
  if (aClass->Algorithm() != tCipherAlg::caUnknown)
    return FindCipherClass(aClass->Algorithm(), aClass->Mode()) == aClass;
  return FindCipherClassByName(aClass->AlgorithmName(), aClass->Mode()) == aClass;
}

// -- tCipherMAC ----------------------------------------------------------------

bool tCipherMAC::EncryptToNil(const void* aBuf, std::int32_t aCount) {
  if (aCount < 0) return false;
  // Leaves room for one block beyond the data: 20 bytes with a block of 16 get 36. A block size of
  // -1, the base value, counts as 0.
  tBytes scratch(std::size_t(std::max(GetBlockSize(), 0) + aCount));
  std::int32_t count = std::int32_t(scratch.size());
  return EncryptToBuf(aBuf, aCount, scratch.data(), count);
}

void tCipherMAC::GetFinalBuf(void* aMac, std::int32_t aCount) {
  tBytes final = GetFinal();
  const std::int32_t n = std::min<std::int32_t>(aCount, std::int32_t(final.size()));
  if (n > 0) std::memcpy(aMac, final.data(), std::size_t(n));
  WipeBytes(final);
}

bool tCipherMAC::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount) {
  std::int32_t count = 0;
  // A null destination with room 0 asks for the check alone, so each VerifyFinal must cope with
  // that pair.
  return VerifyFinal(aSrc, aSrcCount, nullptr, count);
}

bool tCipherMAC::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  return VerifyFinal(aSrc, aSrcCount, aDst, aDstCount);
}

tBytes tCipherMAC::EncryptStr(const tBytes& aValue) {
  const std::int32_t n = std::int32_t(aValue.size());
  const std::int32_t b = GetBlockSize();
  tBytes result;
  // Allows for output growth plus the final bytes: 20 bytes of data get 52 with a block of 16, and
  // 84 with a block of 32.
  NewZeroBytes(b > 16 ? n + 2 * b : n + 32, result);
  std::int32_t count = std::int32_t(result.size());
  if (!EncryptToBuf(aValue.data(), n, result.data(), count)) return {};
  const std::int32_t finalLen = std::max(GetFinalLen(), 0);
  const std::int32_t room = std::int32_t(result.size()) - count;
  // The final bytes are written only where the array has room for them.
  GetFinalBuf(result.data() + count, std::clamp(finalLen, 0, std::max(room, 0)));
  // If 20 bytes were written into an array of 52 and the final length is 16, the room is 32 and
  // the result is 36 bytes long.
  result.resize(std::size_t(count + std::min(finalLen, std::max(room, 0))));
  return result;
}

tBytes tCipherMAC::DecryptStr(const tBytes& aValue) {
  tBytes result(aValue.size());
  std::int32_t count = std::int32_t(result.size());
  if (!VerifyFinalBuf(aValue.data(), std::int32_t(aValue.size()), result.data(), count)) return {};
  result.resize(std::size_t(std::clamp<std::int32_t>(count, 0, std::int32_t(result.size()))));
  return result;
}

// -- tHash ---------------------------------------------------------------------

std::int32_t tHash::KeyBlockLength() const {
  switch (Algorithm()) {
    case tHashAlgorithm::haSHA384:
    case tHashAlgorithm::haSHA512:
      return 128;
    case tHashAlgorithm::haMD2:
      return 16;
    default:
      return 64;
  }
}

void tHash::DoneBytes(tBytes& aDigest) {
  aDigest.assign(std::size_t(std::max(DigestSize(), 0)), 0);
  Done(aDigest.data());
}

void tHash::DoneBytes(tBytes& aBuf, std::int32_t aOffset) {
  if (aOffset < 0 || std::size_t(aOffset) + std::size_t(std::max(DigestSize(), 0)) > aBuf.size())
    throw eException("Digest range outside the array");
  Done(aBuf.data() + aOffset);
}

void tHash::HashBytes(const tBytes& aData) { HashData(aData.data(), std::int64_t(aData.size())); }

void tHash::HashBytes(const tBytes& aData, std::int32_t aOffset, std::int32_t aCount) {
  if (aOffset < 0 || aCount < 0 || std::size_t(aOffset) + std::size_t(aCount) > aData.size())
    throw eException("Hash range outside the array");
  HashData(aData.data() + aOffset, aCount);
}

tBytes tHash::KeyPad(std::uint8_t aPadByte) const {
  tBytes pad = FilledBytes(KeyBlockLength(), aPadByte);
  const std::uint8_t* key = fKey->GetKey();
  const std::size_t n = std::min(pad.size(), std::size_t(fKey->GetKeyLen()));
  // Bytes past the key keep the pad value. With a pad of 36 hex, a key byte 01 becomes 37 under
  // khmHMAC and stays 01 under khmSSL3.
  for (std::size_t i = 0; i < n; ++i) pad[i] = fKeyedHashMethod == tKeyedHashMethod::khmHMAC ? pad[i] ^ key[i] : key[i];
  return pad;
}

void tHash::SetUp() {
  CleanUp();
  Init();
  if (!fKey) return;
  // The inner pad is hashed ahead of the message, so with a key set every later HashData continues
  // the inner pass.
  tBytes pad = KeyPad(0x36);
  HashBytes(pad);
  WipeBytes(pad);
}

void tHash::Done(void* aDigest) {
  if (!fKey) {
    Finish(aDigest);
    return;
  }
  tBytes inner(std::size_t(std::max(DigestSize(), 0)));
  Finish(inner.data());
  tBytes pad = KeyPad(0x5C);
  // Restarts with CleanUp and Init, not with SetUp, which would feed the inner pad again. The
  // outer pass then hashes its own pad followed by the inner digest.
  CleanUp();
  Init();
  HashBytes(pad);
  HashBytes(inner);
  Finish(aDigest);
  WipeBytes(pad);
  WipeBytes(inner);
}

void tHash::SetKey(tRef<iSecretKey> aKey) {
  // Cleared first so that the SetUp and Done below run as a plain hash. Digesting a long key uses
  // this object's own state, so any hash in progress is lost.
  fKey = nullptr;
  if (!aKey) return;
  // A key of exactly the block length is kept as it is. With haSHA512 the limit is 128, so a key
  // of 200 bytes is replaced by its digest of 64.
  if (aKey->GetKeyLen() > KeyBlockLength()) {
    // The digest goes into a new key: the caller's key object stays as it was.
    tBytes digest(std::size_t(std::max(DigestSize(), 0)));
    SetUp();
    HashData(aKey->GetKey(), aKey->GetKeyLen());
    Done(digest.data());
    tRef<iSecretKey> hashed = tSecretKey::Create(aKey->GetAlgorithm());
    hashed->SetKey(digest.data(), std::int32_t(digest.size()), 0);
    aKey = hashed;
  }
  fKey = aKey;
}

std::int64_t tHash::MeasureCompress() {
  // An untimed first run, so that the timed one finds its code and data already in the cache.
  Compress();
  const std::uint64_t start = __rdtsc();
  Compress();
  const std::uint64_t end = __rdtsc();
  (void)__rdtsc();
  return std::int64_t(end - start) - 72;
}

}  // namespace Kvarn::SecureStorage
