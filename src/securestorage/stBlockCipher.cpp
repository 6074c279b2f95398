/*
 * Runs block ciphers in their chaining, counter and authenticated modes. Input first passes the
 * padding object, which gathers whole blocks where the mode needs them; RunMode then hands the
 * rest to the routine of the mode, built on EncryptBlock and DecryptBlock. The chaining state
 * lives in fIV, up to three blocks wide, and fFBIndex tells how much of the current block is used,
 * so a message may come in pieces. SetVector starts a message and readies the padding. In SSH
 * counter mode a generator thread can prepare key streams ahead, which is why fKeyStreamLock
 * guards the vector.
 */
#include "stBlockCipher.h"

#include "stKeyStreamGenerator.h"
#include "stBlockPaddings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Kvarn::inline SecureStorage {
namespace {

// The largest block of the library's classes; scratch blocks live on the
// stack and are wiped before the call returns.
constexpr std::int32_t kMaxBlock = 64;

class tScratch {
public:
  ~tScratch() { WipeMemory(Bytes, sizeof Bytes); }
  // Left uninitialised: the mode routines write a block before they read it. A cipher with a block
  // above kMaxBlock would run past the end.
  std::uint8_t Bytes[kMaxBlock];
};

// The block XORs of the mode routines, a 32-bit word at a time where the
// count allows; the buffers may be the same.
inline void XorTo(std::uint8_t* aDst, const std::uint8_t* aSrc1, const std::uint8_t* aSrc2, std::int32_t aCount) {
  // memcpy moves the words because the buffers need not be aligned. Both sources are read before
  // the store, so aDst may be one of them, but not a buffer that overlaps them at a small offset.
  std::int32_t i = 0;
  for (; i + 4 <= aCount; i += 4) {
    std::uint32_t a, b;
    std::memcpy(&a, aSrc1 + i, 4);
    std::memcpy(&b, aSrc2 + i, 4);
    a ^= b;
    std::memcpy(aDst + i, &a, 4);
  }
  for (; i < aCount; ++i) aDst[i] = aSrc1[i] ^ aSrc2[i];
}

inline void XorInto(std::uint8_t* aDst, const std::uint8_t* aSrc, std::int32_t aCount) {
  XorTo(aDst, aDst, aSrc, aCount);
}

inline void CopyBlock(std::uint8_t* aDst, const std::uint8_t* aSrc, std::int32_t aCount) {
  std::int32_t i = 0;
  for (; i + 4 <= aCount; i += 4) {
    std::uint32_t v;
    std::memcpy(&v, aSrc + i, 4);
    std::memcpy(aDst + i, &v, 4);
  }
  for (; i < aCount; ++i) aDst[i] = aSrc[i];
}

// Adds 1 to the block of `aBytes` bytes as one big-endian number, a word at
// a time (the block transform then reads it by words).
inline void IncrementCounter(std::uint8_t* aCounter, std::int32_t aBytes) {
  // Starts at the last word and goes left only while a word wraps to zero: 00 00 00 01 FF FF FF FF
  // becomes 00 00 00 02 00 00 00 00 in two turns. A counter of all ones wraps to zero. aBytes must
  // be a multiple of 4, and the byte swaps presume a little-endian machine.
  for (std::int32_t w = aBytes - 4; w >= 0; w -= 4) {
    std::uint32_t word;
    std::memcpy(&word, aCounter + w, 4);
    word = __builtin_bswap32(__builtin_bswap32(word) + 1);
    std::memcpy(aCounter + w, &word, 4);
    if (word != 0) return;
  }
}

// A key stream prepared for SSH counter mode, with the generation of the
// vector it was made from.
class tPreparedKeyStream final : public tInterfacedObject {
public:
  tPreparedKeyStream(tRef<iSecretKey> aStream, std::uint32_t aGeneration)
      : Stream(std::move(aStream)), Generation(aGeneration) {}
  const tRef<iSecretKey> Stream;
  // Compared with fVectorGeneration when the stream is taken: one made from an earlier vector
  // holds the wrong key bytes, and TakePreparedKeyStream drops it.
  const std::uint32_t Generation;
};

// Clears a flag on every way out of a scope.
class tRecursionScope {
public:
  // Raised while a padding sends its gathered block through the cipher. The cipher asks the same
  // padding again, and with the flag up Gather and BeforeEncryptToNil let the block pass instead
  // of gathering it once more.
  explicit tRecursionScope(bool& aFlag) : fFlag(aFlag) { fFlag = true; }
  ~tRecursionScope() { fFlag = false; }

private:
  bool& fFlag;
};

}  // namespace

// -- tBlockPadding -------------------------------------------------------------

tBlockPadding::~tBlockPadding() {
  // The link is still set only when the padding goes first. A cipher that deletes its padding
  // calls ChangeCipher(nullptr) beforehand, so that this destructor does not call back into it.
  if (fBlockEncryptor) {
    if (auto* cipher = dynamic_cast<iSetPadding*>(fBlockEncryptor)) cipher->ReleasePadding(this);
  }
  if (fOwnedCipher && fCipher) {
    // Detached before the release: giving up the reference may end the cipher, which would
    // otherwise delete this padding a second time.
    if (auto* cipher = dynamic_cast<iSetPadding*>(fCipher)) cipher->ReleasePadding(this);
    fCipher->_Release();
  }
}

// The checks come first, so a refused mode leaves the cipher with the padding it had. After
// SetPadding the cipher owns this object and deletes it when it is replaced or when the cipher
// goes.
void tBlockPadding::Create(iBlockEncryptor* aBlockEncryptor) {
  if (!aBlockEncryptor) throw ePaddingError("BlockEncryptor must be assigned");
  if (!ClassType()->SupportsCipherMode(aBlockEncryptor->GetMode())) throw ePaddingError("Unsupported mode");
  ChangeCipher(aBlockEncryptor);
  if (auto* cipher = dynamic_cast<iSetPadding*>(aBlockEncryptor)) cipher->SetPadding(this);
}

void tBlockPadding::ChangeCipher(iBlockEncryptor* aBlockEncryptor) {
  // Both pointers are views of one cipher and change together; null clears both, and fCipher is
  // also null when the encryptor offers no iCipherMAC.
  fBlockEncryptor = aBlockEncryptor;
  fCipher = dynamic_cast<iCipherMAC*>(aBlockEncryptor);
}

void tBlockPadding::AttachCipher(tCipher* aCipher, bool aOwned) {
  if (fOwnedCipher && fCipher) fCipher->_Release();
  fCipher = dynamic_cast<iCipherMAC*>(aCipher);
  // Ownership is recorded only when the cast succeeded, so that the reference taken next is
  // matched by one release, here on the next attach or in the destructor.
  fOwnedCipher = aOwned && fCipher;
  if (fOwnedCipher) fCipher->_AddRef();
  if (auto* cipher = dynamic_cast<iSetPadding*>(aCipher)) cipher->SetPadding(this);
}

// -- tCustomBlockPadding -------------------------------------------------------

void tCustomBlockPadding::SetMustInitialize(bool aValue) {
  tBlockPadding::SetMustInitialize(aValue);
  // A new vector begins a new message, so input still waiting for the rest of its block is
  // forgotten.
  if (!aValue) fCacheIndex = 0;
}

void tCustomBlockPadding::AllocateCache(std::int32_t aLength) {
  // Swapping with a fresh vector replaces the storage instead of resizing it, so nothing of the
  // old content is carried over. A negative length counts as 0.
  tBytes(std::size_t(std::max(aLength, 0))).swap(fCache);
  fCacheIndex = 0;
}

// -- tBlockPaddingNone ---------------------------------------------------------

const tBlockPaddingClassOf<tBlockPaddingNone> tBlockPaddingNone::Class("tBlockPaddingNone");

void tBlockPaddingNone::Create(iBlockEncryptor* aBlockEncryptor) {
  tCustomBlockPadding::Create(aBlockEncryptor);
  const tCipherMode mode = aBlockEncryptor->GetMode();
  const std::int32_t b = aBlockEncryptor->GetBlockSize();
  // These modes take input of arbitrary length, so nothing is gathered and a block length of 0
  // makes Gather pass the data through. A block of one byte has nothing to gather either. The
  // remaining modes get a cache of one block.
  if (mode == tCipherMode::cmCFB || mode == tCipherMode::cmOFB || mode == tCipherMode::cmCTR || b == 1) {
    fBlockLength = 0;
  } else {
    fBlockLength = b;
    AllocateCache(b);
  }
}

bool tBlockPaddingNone::Gather(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                               std::int32_t& aDstCount, bool aDecrypt, bool aKeepLast) {
  // The nested call from below: the block is already whole and goes on unchanged.
  if (fRecursion) return true;
  // fMustInitialize stays in force until SetVector clears it; until then data is refused.
  if (fMustInitialize || aSrcCount < 0) return false;
  if (fBlockLength <= 0) {
    // aDstCount comes in as the room in the destination and leaves as the number of bytes
    // produced.
    if (aDstCount < aSrcCount) return false;
    aDstCount = aSrcCount;
    return true;
  }
  const std::int32_t b = fBlockLength;
  const std::int32_t cached = fCacheIndex;
  std::int32_t n = aSrcCount;
  // Added in 64 bits, as the cache and a count near INT32_MAX would overflow 32. With b = 16, 5
  // bytes cached and 30 new, total is 35: 3 bytes stay and 32 are produced. aKeepLast holds back a
  // full last block: a total of 32 then keeps 16 and produces 16, where it would otherwise keep 0.
  const std::int64_t total = std::int64_t(cached) + n;
  // The bytes left in the cache: the partial block, or the last block.
  const std::int32_t rest = std::int32_t(aKeepLast ? (total > 0 ? (total - 1) % b + 1 : 0) : total % b);
  const std::int64_t produced = total - rest;
  // Nothing to put out: cached and new bytes together fit the cache. With both counts at 0,
  // BufCrypt stops after this and reports success.
  if (produced == 0) {
    if (n > 0) std::memcpy(fCache.data() + cached, aSrc, std::size_t(n));
    fCacheIndex += n;
    aSrc += n;
    aSrcCount = 0;
    aDstCount = 0;
    return true;
  }
  // Tested before anything is changed, so a caller refused for want of room can come again with a
  // larger buffer and the cache intact.
  if (aDstCount < produced || !aDst) return false;
  // The completed block goes out ahead of the source bytes still to read:
  // over the source itself it would overwrite them.
  if (cached > 0 && aDst < aSrc + aSrcCount && aSrc < aDst + produced) return false;
  std::int32_t written = 0;
  if (cached > 0) {
    // Fills the cached bytes up to one block: in the example above, 11 of the 30. Since produced
    // is at least b here, the source holds at least the missing bytes and the rest. With aKeepLast
    // the cache may already be full, and missing is then 0.
    const std::int32_t missing = b - cached;
    std::memcpy(fCache.data() + cached, aSrc, std::size_t(missing));
    aSrc += missing;
    n -= missing;
    std::int32_t count = b;
    bool done;
    {
      tRecursionScope scope(fRecursion);
      done = aDecrypt ? fCipher->DecryptToBuf(fCache.data(), b, aDst, count)
                      : fCipher->EncryptToBuf(fCache.data(), b, aDst, count);
    }
    if (!done) return false;
    fCacheIndex = 0;
    aDst += b;
    written = b;
  }
  // Only now is the cache free for the tail, as the joined block went out from the same buffer.
  if (rest > 0) std::memcpy(fCache.data(), aSrc + (n - rest), std::size_t(rest));
  fCacheIndex = rest;
  // Leaves the whole blocks between the joined block and the tail to the caller's RunMode. In the
  // example 19 bytes remain, 3 are cached, aSrcCount is 16, and aDstCount is 32 because it also
  // counts the block already written.
  aSrcCount = n - rest;
  aDstCount = aSrcCount + written;
  return true;
}

bool tBlockPaddingNone::BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                                      std::int32_t& aDstCount) {
  return Gather(aSrc, aSrcCount, aDst, aDstCount, true);
}

bool tBlockPaddingNone::BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                                      std::int32_t& aDstCount) {
  return Gather(aSrc, aSrcCount, aDst, aDstCount, false);
}

// The counterpart of Gather for input that is only authenticated, so there is no destination to
// size or to check for overlap. A block is processed as soon as it is full: with b = 16 and 5
// cached, 11 new bytes complete it and leave aCount at 0.
bool tBlockPaddingNone::BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) {
  if (fRecursion) return true;
  if (fMustInitialize || aCount < 0) return false;
  if (fBlockLength <= 0) return true;
  const std::int32_t b = fBlockLength;
  const std::int32_t cached = fCacheIndex;
  std::int32_t n = aCount;
  if (n < b - cached) {
    if (n > 0) std::memcpy(fCache.data() + cached, aBuf, std::size_t(n));
    fCacheIndex += n;
    aBuf += n;
    aCount = 0;
    return true;
  }
  if (cached > 0) {
    const std::int32_t missing = b - cached;
    std::memcpy(fCache.data() + cached, aBuf, std::size_t(missing));
    aBuf += missing;
    n -= missing;
    bool done;
    {
      tRecursionScope scope(fRecursion);
      done = fCipher->EncryptToNil(fCache.data(), b);
    }
    if (!done) return false;
    fCacheIndex = 0;
  }
  // The tail waits in the cache and aCount is cut to whole blocks, which EncryptToNil then runs
  // through the mode.
  const std::int32_t rest = n % b;
  if (rest > 0) std::memcpy(fCache.data(), aBuf + (n - rest), std::size_t(rest));
  fCacheIndex = rest;
  aCount = n - rest;
  return true;
}

void tBlockPaddingNone::GetFinalBuf(void*, std::int32_t) {
  // Without padding a message must end on a block boundary: leftover bytes can be neither
  // processed nor dropped unnoticed.
  if (fCacheIndex != 0) throw ePaddingError("Unable to process pending input");
}

bool tBlockPaddingNone::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst,
                                       std::int32_t& aDstCount) {
  // There is no padding to remove, so the final piece is simply decrypted. A result of false also
  // covers a message that left part of a block in the cache, though whole blocks may already be in
  // aDst.
  return fCipher->DecryptToBuf(aSrc, aSrcCount, aDst, aDstCount) && fCacheIndex == 0;
}

// -- tBlockCipher: construction, state and padding -------------------------------

void tBlockCipher::Create(const void* aKey, std::int32_t aCount, bool aSetIV, bool aRefCounted) {
  // Also read by RequestKeyStream, which leaves a cipher without reference counting to make its
  // own streams.
  fSuppressRefCount = !aRefCounted;
  LockInstance();
  TestSecureSetUp(aKey, aCount, aSetIV);
}

void tBlockCipher::TestSecureSetUp(const void* aKey, std::int32_t aCount, bool aSetIV) {
  const tCipherClassDescriptor* cls = ClassType();
  if (!aSetIV) {
    SetUp(aKey, aCount);
    fCipherOID = cls->OID(aCount);
    return;
  }
  const std::int32_t n = cls->IVLength();
  char message[256];
  const std::string name(cls->ClassName());
  // With aSetIV the buffer holds the vector first and the key behind it: for a 16-byte vector and
  // 48 bytes in all, the key is the last 32. This check makes sure some key is left, the next one
  // that it is long enough.
  if (n >= aCount) {
    std::snprintf(message, sizeof message,
                  "The IVLength for %s is %d bytes and the key is %d bytes. Cannot initialize.", name.c_str(), n,
                  aCount);
    throw eException(message);
  }
  if (aCount < n + cls->MinKeySize()) {
    std::snprintf(message, sizeof message, "The minimum key and IV size for %s is %d bytes.", name.c_str(),
                  n + cls->MinKeySize());
    throw eException(message);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(aKey);
  SetUp(bytes + n, aCount - n);
  std::memcpy(fIV, bytes, std::size_t(n));
  // The vector that came with the key is the one Reset returns to; left
  // empty, Reset would zero it and position every stream mode wrongly.
  fIVector.assign(bytes, bytes + n);
  // The identifier depends on the key's length alone, so the vector's bytes are taken off.
  fCipherOID = cls->KeyedIVOID(aCount - n);
}

void tBlockCipher::BeforeDestruction() {
  // A release during the destruction must not start a second one.
  _AddRef();
  // Unhooked and detached before it is deleted, so that its destructor has no cipher left to call.
  if (tBlockPadding* padding = std::exchange(fPadding, nullptr)) {
    padding->ChangeCipher(nullptr);
    delete padding;
  }
  tCipherMAC::BeforeDestruction();
}

void tBlockCipher::CleanUp() {
  // The lock keeps the wipe apart from a key stream being made, which reads and moves the vector.
  const std::lock_guard lock(fKeyStreamLock);
  WipeMemory(fIV, IVLength());
  DropKeyStreams();
}

// To be called with fKeyStreamLock held, as CleanUp and SetVector do. GenerateKeyStream stamps its
// streams under the same lock, so a stream belongs either to the old queue and generation or to
// the new ones.
void tBlockCipher::DropKeyStreams() {
  fKeyStream = nullptr;
  fKeyStreamPos = 0;
  fNextKeyStreams = std::make_unique<tThreadSafeInterfaceQueue>();
  ++fVectorGeneration;
}

// In-place calls bypass the gathering, so they are allowed only when no partial block is waiting,
// whose bytes they would skip, and once a vector has been set.
bool tBlockCipher::CanDecrypt() {
  tBlockPadding& padding = Padding();
  return !padding.GetHasCachedInput() && !padding.MustInitialize();
}

bool tBlockCipher::CanEncrypt() { return CanDecrypt(); }

tBytes tBlockCipher::GetState() {
  // The key-stream thread may be moving the counter; the lock yields a vector from one moment.
  const std::lock_guard lock(fKeyStreamLock);
  return tBytes(fIV, fIV + IVLength());
}

void tBlockCipher::SetState(const tBytes& aValue) { SetVector(aValue.data(), aValue.size()); }

bool tBlockCipher::SetVectorBuf(const void* aIV, std::int32_t aCount) {
  // A negative count is taken as 0, which sets a vector of zeros.
  SetVector(static_cast<const std::uint8_t*>(aIV), std::size_t(std::max(aCount, 0)));
  return true;
}

void tBlockCipher::SetVector(const std::uint8_t* aValue, std::size_t aCount) {
  const std::size_t n = std::size_t(std::max(IVLength(), 0));
  const bool sshCounter = GetMode() == tCipherMode::cmSSHCTR;
  {
    const std::lock_guard lock(fKeyStreamLock);
    // A longer vector is cut and a shorter one filled with zeros: for a length of 16, 12 given
    // bytes are followed by 4 zero bytes.
    if (aCount >= n) {
      if (n > 0) std::memmove(fIV, aValue, n);
    } else {
      WipeMemory(fIV, std::ptrdiff_t(n));
      if (aCount > 0) std::memmove(fIV, aValue, aCount);
    }
    if (sshCounter) {
      DropKeyStreams();
    } else {
      fKeyStream = nullptr;
      fKeyStreamPos = 0;
    }
    // Only the first vector is remembered, for Reset to return to; later ones do not replace it.
    if (fIVector.empty()) fIVector.assign(fIV, fIV + n);
    fFBIndex = 0;
  }
  // Done after the lock is released, since the thread needs it to make the streams. CryptSSHCTR
  // asks for another whenever it takes one, which keeps the supply up.
  if (sshCounter) {
    // Two streams prepared ahead.
    RequestKeyStream();
    RequestKeyStream();
  }
  // Ends the wait for a vector and drops input cached under the previous one.
  Padding().SetMustInitialize(false);
}

void tBlockCipher::GetVectorBuf(void* aIV, std::int32_t aCount) {
  const std::lock_guard lock(fKeyStreamLock);
  // Copies no more than the vector holds; if aCount is larger, the end of aIV is left as it was.
  const std::int32_t n = std::min(aCount, IVLength());
  if (n > 0) std::memcpy(aIV, fIV, std::size_t(n));
}

std::int32_t tBlockCipher::Segment() const {
  // The number of bytes fed back or used per block transform: the whole block unless SetModeRatio
  // chose fewer.
  return fModeRatio > 0 ? fModeRatio : ClassType()->BlockSize();
}

void tBlockCipher::SetModeRatio(std::int32_t aValue) {
  const std::int32_t b = ClassType()->BlockSize();
  // Only 1 to b - 1 is taken as given; other values select the default, half a block for cmPCFB
  // and a whole one otherwise. For b = 16, a value of 1 gives byte-wise feedback and 0 gives 16.
  if (aValue >= 1 && aValue <= b - 1)
    fModeRatio = aValue;
  else
    fModeRatio = GetMode() == tCipherMode::cmPCFB ? b / 2 : b;
}

// Lets Reset move a counter over many blocks in one step instead of incrementing it for each.
void tBlockCipher::AddCounter(std::uint8_t* aCounter, std::uint32_t aValue) {
  AddBigEndian(aCounter, aCounter, ClassType()->BlockSize() / 4, aValue);
}

bool tBlockCipher::Reset(std::int64_t aPosition, bool aOverride) {
  const std::int32_t b = ClassType()->BlockSize();
  if (aOverride) {
    {
      // The key-stream thread moves the index with the counter.
      const std::lock_guard lock(fKeyStreamLock);
      // Override sets just the offset within the block; the vector is left alone, so it must
      // already fit the position.
      fFBIndex = std::int32_t(aPosition % b);
    }
    Padding().SetMustInitialize(false);
    return true;
  }
  // Jumping to a position is done here only for modes without gathered blocks; position 0 and the
  // rest are left to the inherited Reset.
  if (Padding().BlockLength() != 0 || aPosition == 0) return tCipherMAC::Reset(aPosition, false);
  const tCipherMode mode = GetMode();
  if (aPosition < 0 || (mode != tCipherMode::cmOFB && mode != tCipherMode::cmCTR))
    return tCipherMAC::Reset(aPosition, false);
  // Goes back to the first vector, from which the position is counted. With b = 16, position 35
  // gives 2 whole blocks and a rest of 3.
  SetState(fIVector);
  const std::int64_t blocks = aPosition / b;
  const std::int32_t rest = std::int32_t(aPosition % b);
  if (mode == tCipherMode::cmOFB) {
    // OFB has no shortcut: the vector is encrypted once per block passed. For position 35 that is
    // 3 times, leaving the third key block in fIV with 3 bytes used; for 32 it is 2, as CryptOFB
    // makes the next block itself.
    for (std::int64_t i = blocks + (rest != 0 ? 1 : 0); i > 0; --i) EncryptBlock(fIV);
  } else if (rest != 0) {
    // CryptCTR increments before it encrypts, so the first block uses the vector plus 1. Position
    // 35 lies in the third block: the counter moves by 3 and its key block is made now, to be
    // entered at byte 3. At position 32 the counter moves by 2 and CryptCTR adds the last 1.
    AddCounter(fIV, std::uint32_t(blocks + 1));
    EncryptBlock(fIV + b, fIV);
  } else {
    AddCounter(fIV, std::uint32_t(blocks));
  }
  fFBIndex = rest;
  return true;
}

// Makes the padding on first use, so a cipher always has one when data arrives. CCM, EAX and SSH
// modes need a class of their own; the rest start with tBlockPaddingNone.
tBlockPadding& tBlockCipher::Padding() {
  if (fPadding) return *fPadding;
  tBlockPaddingClass cls = &tBlockPaddingNone::Class;
  switch (GetMode()) {
    case tCipherMode::cmCCM:
      cls = MustFindBlockPaddingClass(tBlockPaddingMode::bpmCCM);
      break;
    case tCipherMode::cmEAX:
      cls = MustFindBlockPaddingClass(tBlockPaddingMode::bpmEAX);
      break;
    case tCipherMode::cmSSH:
      cls = MustFindBlockPaddingClass(tBlockPaddingMode::bpmSSH);
      break;
    default:
      break;
  }
  const auto* padding = dynamic_cast<const tBlockPaddingClassDescriptor*>(cls);
  if (!padding) throw eClassRegistration("Unable to find required padding class");
  // Create ends in SetPadding, which is what fills fPadding for the return below.
  padding->Create(this);
  return *fPadding;
}

void tBlockCipher::SetPadding(tBlockPadding* aPadding) {
  // Setting the current padding again must do nothing, or it would be deleted and then kept.
  if (aPadding == fPadding) return;
  if (tBlockPadding* old = std::exchange(fPadding, nullptr)) {
    old->ChangeCipher(nullptr);
    delete old;
  }
  fPadding = aPadding;
}

void tBlockCipher::ReleasePadding(tBlockPadding* aPadding) {
  // A padding that has already been replaced must not clear its successor.
  if (aPadding == fPadding) fPadding = nullptr;
}

tBlockPaddingMode tBlockCipher::GetBlockPaddingMode() {
  // Only reports: it does not make the padding, so it says bpmNone until one exists, whatever the
  // mode.
  return fPadding ? fPadding->ClassType()->Mode() : tBlockPaddingMode::bpmNone;
}

void tBlockCipher::SetBlockPaddingMode(tBlockPaddingMode aMode) {
  // An unchanged mode keeps the present padding together with its cached input. A mode with no
  // registered class is passed over, leaving the present padding in place.
  if (fPadding && fPadding->ClassType()->Mode() == aMode) return;
  if (const auto* cls = dynamic_cast<const tBlockPaddingClassDescriptor*>(FindBlockPaddingClass(aMode)))
    cls->Create(this);
}

// Makes the next aLength bytes of key stream and moves the vector past them, so successive streams
// join without a gap. The result is null for other modes and for lengths above INT32_MAX.
tRef<iSecretKey> tBlockCipher::GenerateKeyStream(std::uint32_t aLength) {
  const tCipherMode mode = GetMode();
  if (aLength > std::uint32_t(INT32_MAX) ||
      (mode != tCipherMode::cmOFB && mode != tCipherMode::cmCTR && mode != tCipherMode::cmSSHCTR))
    return nullptr;
  const std::int32_t n = std::int32_t(aLength);
  tRef<iSecretKey> stream = tSecretKey::Create({});
  stream->SetLength(n);
  std::uint8_t* bytes = stream->GetKey();
  // Held while the vector and fFBIndex move, and until the stream is queued, so that streams enter
  // the queue in the order of the counter.
  const std::lock_guard lock(fKeyStreamLock);
  if (mode == tCipherMode::cmOFB) {
    // Source and destination are the same buffer: the key stream is XORed onto its content, so it
    // comes out bare only over zero bytes.
    CryptOFB(bytes, n, n, bytes);
  } else if (mode == tCipherMode::cmCTR) {
    CryptCTR(bytes, n, n, bytes);
  } else {
    FillCTRKeyStream(bytes, n);
    // Only SSH counter mode takes prepared streams; elsewhere they would
    // pile up unwiped until the cipher goes.
    tRef<tPreparedKeyStream> prepared(new tPreparedKeyStream(stream, fVectorGeneration));
    fNextKeyStreams->Enqueue(prepared.Get());
  }
  return stream;
}

std::shared_ptr<tKeyStreamGenerator> tBlockCipher::KeyStreamGenerator() {
  // Once a generator has been taken it is not exchanged; the weak pointer gives null after it has
  // gone, and callers then make their streams themselves.
  if (fKeyStreamGeneratorTaken) return fKeyStreamGenerator.lock();
  std::shared_ptr<tKeyStreamGenerator> generator = ProcessKeyStreamGenerator();
  SetKeyStreamGenerator(generator);
  return generator;
}

void tBlockCipher::SetKeyStreamGenerator(const std::shared_ptr<tKeyStreamGenerator>& aGenerator) {
  // The first generator wins. A null one is not recorded, so KeyStreamGenerator asks for the
  // process's generator again next time.
  if (fKeyStreamGeneratorTaken || !aGenerator) return;
  fKeyStreamGenerator = aGenerator;
  fKeyStreamGeneratorTaken = true;
}

void tBlockCipher::RequestKeyStream() {
  // A cipher that is not reference-counted would look freed to the thread
  // and be skipped: its owner makes its streams itself.
  if (fSuppressRefCount) return;
  const std::shared_ptr<tKeyStreamGenerator> generator = KeyStreamGenerator();
  if (generator && generator->Serving()) generator->Enqueue(this);
}

tRef<iSecretKey> tBlockCipher::TakePreparedKeyStream() {
  tRef<tPreparedKeyStream> prepared;
  // Skips over streams stamped before the last change of vector until one fits or the queue is
  // empty.
  while (fNextKeyStreams->Dequeue(prepared, false)) {
    if (prepared->Generation == fVectorGeneration) return prepared->Stream;
  }
  return nullptr;
}

// Returns a stream from the queue, made by the generator's thread or, failing that, by this one.
// It is for cmSSHCTR only: in other modes GenerateKeyStream queues nothing, so a stream made here
// would not be found.
tRef<iSecretKey> tBlockCipher::NextKeyStream() {
  for (;;) {
    const std::shared_ptr<tKeyStreamGenerator> generator = KeyStreamGenerator();
    // Read before the queue is looked at: a round that ends after the look
    // ends the wait below.
    const std::uint32_t round = generator ? generator->Rounds() : 0;
    if (tRef<iSecretKey> stream = TakePreparedKeyStream()) return stream;
    if (fSuppressRefCount || !generator || !generator->Serving()) {
      // The result is ignored because the stream was also queued; the next turn takes it from
      // there, behind streams already waiting.
      GenerateKeyStream(tKeyStreamGenerator::kKeyStreamLength);
      continue;
    }
    if (fRefCount.load(std::memory_order_acquire) < 2) {
      // Nothing but the caller holds the cipher, so no request for it is
      // pending; a stream delivered just before the look is still used.
      if (tRef<iSecretKey> stream = TakePreparedKeyStream()) return stream;
      std::this_thread::yield();
      throw eAbort();
    }
    generator->AwaitRound(round);
  }
}

void tBlockCipher::CryptSSHCTR(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  std::int32_t pos = 0;
  while (pos < aCount) {
    // The stream and the position in it outlast the call, so the next piece of data goes on where
    // this one stopped. With 100 bytes left in a stream and 150 to process, 100 come from it and
    // 50 from the next.
    if (fKeyStream && fKeyStreamPos >= fKeyStream->GetKeyLen()) {
      fKeyStream = nullptr;
      fKeyStreamPos = 0;
    }
    if (!fKeyStream) {
      // Asked for before NextKeyStream, which may have to wait for the generator's thread to
      // finish a round.
      RequestKeyStream();
      fKeyStream = NextKeyStream();
    }
    const std::int32_t n = std::min(fKeyStream->GetKeyLen() - fKeyStreamPos, aCount - pos);
    XorTo(aDst + pos, aSrc + pos, fKeyStream->GetKey() + fKeyStreamPos, n);
    fKeyStreamPos += n;
    pos += n;
  }
}

tRef<iBlockEncryptor> tBlockCipher::CreateBlockEncryptor(const void* aKey, std::int32_t aCount, bool aSetIV) {
  // Gives an independent cipher of the same class, reference-counted whatever this one is; this
  // cipher's vector and padding are not passed on.
  return tRef<iBlockEncryptor>(dynamic_cast<iBlockEncryptor*>(ClassType()->Create(aKey, aCount, aSetIV, true)));
}

// -- tBlockCipher: byte operations -----------------------------------------------

bool tBlockCipher::RunMode(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount, std::uint8_t* aDst,
                           bool aDecrypt) {
  const std::int32_t b = GetBlockSize();
  switch (GetMode()) {
    case tCipherMode::cmECB:
      // Blocks are independent here and the vector is not touched. A tail shorter than a block is
      // left out; the padding has normally removed it already.
      for (std::int32_t i = 0; i + b <= aCount; i += b) {
        if (aDecrypt)
          DecryptBlock(aDst + i, aSrc + i);
        else
          EncryptBlock(aDst + i, aSrc + i);
      }
      return true;
    // cmSSH chains as CBC does; what differs is the padding that Padding() picks for it.
    case tCipherMode::cmCBC:
    case tCipherMode::cmSSH:
      aDecrypt ? DecryptCBC(aSrc, aCount, aDstCount, aDst) : EncryptCBC(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmABC:
      aDecrypt ? DecryptABC(aSrc, aCount, aDstCount, aDst) : EncryptABC(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmCFB:
      aDecrypt ? DecryptCFB(aSrc, aCount, aDstCount, aDst) : EncryptCFB(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmOFB:
      // OFB and both counter modes XOR with a key stream, so one routine serves both directions.
      CryptOFB(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmCTR:
      CryptCTR(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmSSHCTR:
      CryptSSHCTR(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmCCM:
      aDecrypt ? DecryptCCM(aSrc, aCount, aDstCount, aDst) : EncryptCCM(aSrc, aCount, aDstCount, aDst);
      return true;
    case tCipherMode::cmEAX:
      aDecrypt ? DecryptEAX(aSrc, aCount, aDstCount, aDst) : EncryptEAX(aSrc, aCount, aDstCount, aDst);
      return true;
    default:
      return false;
  }
}

// Works in place on the caller's buffer, past the gathering. aCount returns the bytes processed:
// in ECB, CBC and ABC it is cut to whole blocks, so with b = 16 a count of 35 becomes 32 and the
// last 3 bytes stay as they were.
bool tBlockCipher::RawCrypt(void* aBuf, std::int32_t& aCount, bool aDecrypt) {
  if (aCount < 0 || !(aDecrypt ? CanDecrypt() : CanEncrypt())) return false;
  auto* buf = static_cast<std::uint8_t*>(aBuf);
  switch (GetMode()) {
    case tCipherMode::cmECB:
    case tCipherMode::cmCBC:
    case tCipherMode::cmABC:
      aCount -= aCount % GetBlockSize();
      break;
    case tCipherMode::cmCFB:
    case tCipherMode::cmOFB:
    case tCipherMode::cmCTR:
      break;
    case tCipherMode::cmCCM:
    case tCipherMode::cmEAX: {
      // The authenticated modes count every byte through their padding.
      std::int32_t count = aCount;
      if (!BufCrypt(buf, aCount, buf, count, aDecrypt)) return false;
      aCount = count;
      return true;
    }
    default:
      return false;
  }
  return RunMode(buf, aCount, aCount, buf, aDecrypt);
}

bool tBlockCipher::Encrypt(void* aBuf, std::int32_t& aCount) { return RawCrypt(aBuf, aCount, false); }

bool tBlockCipher::Decrypt(void* aBuf, std::int32_t& aCount) { return RawCrypt(aBuf, aCount, true); }

bool tBlockCipher::BufCrypt(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount,
                            bool aDecrypt) {
  if (aSrcCount < 0) return false;
  const auto* src = static_cast<const std::uint8_t*>(aSrc);
  auto* dst = static_cast<std::uint8_t*>(aDst);
  tBlockPadding& padding = Padding();
  // The padding may move both pointers and both counts: it can have written a first block itself
  // and kept back a tail. From here on they describe only what is left for the mode routine,
  // except that aDstCount is the total for the caller.
  if (!(aDecrypt ? padding.BeforeDecrypt(src, aSrcCount, dst, aDstCount)
                 : padding.BeforeEncrypt(src, aSrcCount, dst, aDstCount)))
    return false;
  // The input went entirely into the cache or out through the padding, which is a success.
  if (aDstCount <= 0 || aSrcCount <= 0) return true;
  return RunMode(src, aSrcCount, aDstCount, dst, aDecrypt);
}

bool tBlockCipher::EncryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  return BufCrypt(aSrc, aSrcCount, aDst, aDstCount, false);
}

bool tBlockCipher::DecryptToBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  return BufCrypt(aSrc, aSrcCount, aDst, aDstCount, true);
}

// Feeds bytes into the chaining state without output, as for a MAC. Only modes that carry the data
// into their state can do this; in the others the call is refused.
bool tBlockCipher::EncryptToNil(const void* aBuf, std::int32_t aCount) {
  if (aCount < 0) return false;
  const auto* buf = static_cast<const std::uint8_t*>(aBuf);
  if (!Padding().BeforeEncryptToNil(buf, aCount)) return false;
  if (aCount <= 0) return true;
  switch (GetMode()) {
    case tCipherMode::cmCBC:
      EncryptCBC(buf, aCount, 0, nullptr);
      return true;
    case tCipherMode::cmABC:
      EncryptABC(buf, aCount, 0, nullptr);
      return true;
    case tCipherMode::cmCCM:
      EncryptCCM(buf, aCount, 0, nullptr);
      return true;
    case tCipherMode::cmEAX:
      EncryptEAX(buf, aCount, 0, nullptr);
      return true;
    default:
      return false;
  }
}

tBytes tBlockCipher::GetFinal() {
  // A length below 0 from the padding gives an empty result.
  tBytes final(std::size_t(std::max(Padding().GetFinalLen(), 0)));
  GetFinalBuf(final.data(), std::int32_t(final.size()));
  return final;
}

std::int32_t tBlockCipher::GetFinalLen() { return Padding().GetFinalLen(); }

void tBlockCipher::GetFinalBuf(void* aMac, std::int32_t aCount) { Padding().GetFinalBuf(aMac, aCount); }

bool tBlockCipher::VerifyFinal(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  return Padding().VerifyFinalBuf(aSrc, aSrcCount, aDst, aDstCount);
}

// -- tBlockCipher: block transform ------------------------------------------------

void tBlockCipher::DecryptBlock(void* aBlock) { DecryptBlock(aBlock, aBlock); }

// The forms with one and with two arguments are written in terms of each other, so a cipher class
// must override at least one of them; with neither, the calls would not end. The same holds for
// EncryptBlock. The buffers are either the same or apart, as memcpy requires.
void tBlockCipher::DecryptBlock(void* aDst, const void* aSrc) {
  if (aDst != aSrc) std::memcpy(aDst, aSrc, std::size_t(GetBlockSize()));
  DecryptBlock(aDst);
}

void tBlockCipher::EncryptBlock(void* aBlock) { EncryptBlock(aBlock, aBlock); }

void tBlockCipher::EncryptBlock(void* aDst, const void* aSrc) {
  if (aDst != aSrc) std::memcpy(aDst, aSrc, std::size_t(GetBlockSize()));
  EncryptBlock(aDst);
}

// -- tBlockCipher: mode routines ----------------------------------------------------

void tBlockCipher::EncryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t b = GetBlockSize();
  if (!aDst) {
    // Without a destination the chaining runs in fIV itself, which ends as the last cipher block,
    // the value a CBC MAC is taken from.
    for (std::int32_t i = 0; i + b <= aCount; i += b) {
      XorInto(fIV, aSrc + i, b);
      EncryptBlock(fIV);
    }
    return;
  }
  // Points at the last cipher block where it lies in the output, which saves a copy per block;
  // only the final one is stored in fIV for the next call.
  const std::uint8_t* previous = fIV;
  std::int32_t i = 0;
  for (; i + b <= aCount; i += b) {
    XorTo(aDst + i, aSrc + i, previous, b);
    EncryptBlock(aDst + i);
    previous = aDst + i;
  }
  // With no whole block processed, previous is still fIV and there is nothing to store.
  if (i > 0) std::memcpy(fIV, previous, std::size_t(b));
}

void tBlockCipher::DecryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t b = GetBlockSize();
  tScratch saved;
  std::int32_t i = 0;
  // Two blocks a round: the first input block is saved, the second becomes
  // the chaining block before its output overwrites it.
  for (; i + 2 * b <= aCount; i += 2 * b) {
    const std::uint8_t* in1 = aSrc + i;
    const std::uint8_t* in2 = in1 + b;
    std::uint8_t* out1 = aDst + i;
    std::uint8_t* out2 = out1 + b;
    CopyBlock(saved.Bytes, in1, b);
    DecryptBlock(out1, in1);
    // Uses the old chaining block before the next line replaces it with the second input block.
    // For C1 and C2 this gives P1 = D(C1) ^ fIV and P2 = D(C2) ^ C1, with C2 left in fIV.
    XorInto(out1, fIV, b);
    CopyBlock(fIV, in2, b);
    DecryptBlock(out2, in2);
    XorInto(out2, saved.Bytes, b);
  }
  // The odd block out: of three blocks, two go through the loop and the third comes here.
  if (i + b <= aCount) {
    CopyBlock(saved.Bytes, aSrc + i, b);
    DecryptBlock(aDst + i, aSrc + i);
    XorInto(aDst + i, fIV, b);
    CopyBlock(fIV, saved.Bytes, b);
  }
}

namespace {

// The CFB walk, whole-block and in segments: R is the vector area's first
// block, its last s bytes the current segment's key stream or cipher bytes.
template <bool Decrypting, class Encrypt>
void CfbWalk(std::uint8_t* aR, std::int32_t b, std::int32_t s, std::int32_t& aIndex, const std::uint8_t* aSrc,
             std::int32_t aCount, std::uint8_t* aDst, Encrypt aEncrypt) {
  std::int32_t pos = 0;
  const std::int32_t base = b - s;
  // Finishes a segment begun by an earlier call. Its unused key bytes wait in R, and each is
  // replaced by the cipher byte at its position, so that a full segment leaves just the cipher
  // bytes to be fed back.
  if (aIndex > 0 && aCount > 0) {
    const std::int32_t f = aIndex;
    const std::int32_t n = std::min(aCount, s - f);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t in = aSrc[i];
      const std::uint8_t out = in ^ aR[base + f + i];
      aDst[i] = out;
      aR[base + f + i] = Decrypting ? in : out;
    }
    // A completed segment wraps to 0, so the next byte starts a new transform.
    aIndex = (f + n) % s;
    pos = n;
  }
  tScratch key;
  for (; pos + s <= aCount; pos += s) {
    // The key comes from R as it stands, before the shift drops its oldest s bytes to make room
    // for the new cipher bytes. With s = b there is nothing to shift and R is replaced entirely.
    aEncrypt(key.Bytes, aR);
    if (s < b) std::memmove(aR, aR + s, std::size_t(b - s));
    for (std::int32_t i = 0; i < s; ++i) {
      // Read before the output is written, since in place the cipher byte to feed back would be
      // lost when decrypting.
      const std::uint8_t in = aSrc[pos + i];
      const std::uint8_t out = in ^ key.Bytes[i];
      aDst[pos + i] = out;
      aR[base + i] = Decrypting ? in : out;
    }
    aIndex = 0;
  }
  const std::int32_t r = aCount - pos;
  if (r > 0) {
    aEncrypt(key.Bytes, aR);
    if (s < b) std::memmove(aR, aR + s, std::size_t(b - s));
    for (std::int32_t i = 0; i < r; ++i) {
      const std::uint8_t in = aSrc[pos + i];
      const std::uint8_t out = in ^ key.Bytes[i];
      aDst[pos + i] = out;
      aR[base + i] = Decrypting ? in : out;
    }
    // Keeps the rest of the key for the next call. With b = s = 16 and 20 bytes, the last 4 leave
    // cipher bytes in R[0..3], key bytes in R[4..15] and an index of 4; 12 more bytes bring it
    // back to 0.
    std::memcpy(aR + base + r, key.Bytes + r, std::size_t(s - r));
    aIndex = r;
  }
}

}  // namespace

void tBlockCipher::EncryptCFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CfbWalk<false>(fIV, GetBlockSize(), Segment(), fFBIndex, aSrc, aCount, aDst,
                 [this](std::uint8_t* aOut, const std::uint8_t* aIn) { EncryptBlock(aOut, aIn); });
}

// Decrypting also uses EncryptBlock: CFB makes its key by encrypting earlier cipher bytes, and
// only the bytes fed back differ.
void tBlockCipher::DecryptCFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CfbWalk<true>(fIV, GetBlockSize(), Segment(), fFBIndex, aSrc, aCount, aDst,
                [this](std::uint8_t* aOut, const std::uint8_t* aIn) { EncryptBlock(aOut, aIn); });
}

void tBlockCipher::CryptOFB(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t s = Segment();
  std::int32_t pos = 0;
  if (fFBIndex > 0 && aCount > 0) {
    // fIV is both the feedback and the current key block, so bytes left over from the last call
    // are still there at fFBIndex.
    const std::int32_t n = std::min(aCount, s - fFBIndex);
    XorTo(aDst, aSrc, fIV + fFBIndex, n);
    fFBIndex = (fFBIndex + n) % s;
    pos = n;
  }
  for (; pos + s <= aCount; pos += s) {
    // The whole block is encrypted again even when a segment uses only its first s bytes. After 20
    // bytes with s = 16 the index is 4, and the next call goes on at the fifth byte of this key
    // block.
    EncryptBlock(fIV);
    XorTo(aDst + pos, aSrc + pos, fIV, s);
    fFBIndex = 0;
  }
  if (pos < aCount) {
    EncryptBlock(fIV);
    XorTo(aDst + pos, aSrc + pos, fIV, aCount - pos);
    fFBIndex = aCount - pos;
  }
}

void tBlockCipher::CryptCTR(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t b = GetBlockSize();
  const std::int32_t s = Segment();
  std::uint8_t* counter = fIV;
  // The key block is kept behind the counter in the vector area, so a partly used one survives
  // until the next call.
  std::uint8_t* key = fIV + b;
  std::int32_t pos = 0;
  if (fFBIndex > 0 && aCount > 0) {
    const std::int32_t n = std::min(aCount, s - fFBIndex);
    XorTo(aDst, aSrc, key + fFBIndex, n);
    fFBIndex = (fFBIndex + n) % s;
    pos = n;
  }
  for (; pos + s <= aCount; pos += s) {
    // Incremented first: the first key block comes from the vector plus 1. Reset counts on this
    // when it positions the counter.
    IncrementCounter(counter, b);
    EncryptBlock(key, counter);
    XorTo(aDst + pos, aSrc + pos, key, s);
    fFBIndex = 0;
  }
  if (pos < aCount) {
    IncrementCounter(counter, b);
    EncryptBlock(key, counter);
    XorTo(aDst + pos, aSrc + pos, key, aCount - pos);
    fFBIndex = aCount - pos;
  }
}

// Writes bare key stream, with the same handling of partial blocks as CryptCTR. The difference is
// the order: the counter is encrypted before it is incremented, so the first block comes from the
// vector itself. Exchanging the two steps would shift the whole stream by one block.
void tBlockCipher::FillCTRKeyStream(std::uint8_t* aDst, std::int32_t aCount) {
  const std::int32_t b = GetBlockSize();
  const std::int32_t s = Segment();
  std::uint8_t* counter = fIV;
  std::uint8_t* key = fIV + b;
  std::int32_t pos = 0;
  if (fFBIndex > 0 && aCount > 0) {
    const std::int32_t n = std::min(aCount, s - fFBIndex);
    std::memcpy(aDst, key + fFBIndex, std::size_t(n));
    fFBIndex = (fFBIndex + n) % s;
    pos = n;
  }
  for (; pos + s <= aCount; pos += s) {
    EncryptBlock(key, counter);
    IncrementCounter(counter, b);
    std::memcpy(aDst + pos, key, std::size_t(s));
    fFBIndex = 0;
  }
  if (pos < aCount) {
    EncryptBlock(key, counter);
    IncrementCounter(counter, b);
    std::memcpy(aDst + pos, key, std::size_t(aCount - pos));
    fFBIndex = aCount - pos;
  }
}

namespace {

// The ABC walk over whole blocks of B bytes. H, G and the saved H are the
// vector area's three blocks; they are loaded once and stored once a call,
// so that the chaining stays in registers between block transforms. The
// copies on the stack are wiped before the call returns.
template <std::int32_t B>
struct tAbcBlock {
  // Counted in 64-bit words, so B has to be a multiple of 8.
  static constexpr std::int32_t kWords = B / 8;
  std::uint64_t W[kWords];
  void Load(const std::uint8_t* aSrc) { std::memcpy(W, aSrc, B); }
  void Store(std::uint8_t* aDst) const { std::memcpy(aDst, W, B); }
  void Xor(const tAbcBlock& aOther) {
    for (std::int32_t i = 0; i < kWords; ++i) W[i] ^= aOther.W[i];
  }
};

template <std::int32_t B>
struct tAbcState {
  tAbcBlock<B> H, G, S, T;
  explicit tAbcState(const std::uint8_t* aIV) {
    H.Load(aIV);
    G.Load(aIV + B);
    S.Load(aIV + 2 * B);
  }
  void Store(std::uint8_t* aIV) const {
    H.Store(aIV);
    G.Store(aIV + B);
    S.Store(aIV + 2 * B);
  }
  // Runs when a block transform throws as well, so the copies do not stay on the stack.
  ~tAbcState() { WipeMemory(this, sizeof *this); }
};

// With G as the previous cipher block, a round computes H' = H ^ P and then C = E(G ^ H') ^ H,
// where S holds the old H. C becomes the new G. A null aDst runs the chaining without output.
template <std::int32_t B, class Encrypt>
void AbcEncryptWalk(std::uint8_t* aIV, const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst,
                    Encrypt aEncrypt) {
  tAbcState<B> st(aIV);
  for (std::int32_t i = 0; i + B <= aCount; i += B) {
    st.S = st.H;
    st.T.Load(aSrc + i);
    st.H.Xor(st.T);
    st.G.Xor(st.H);
    aEncrypt(st.G.W);
    st.G.Xor(st.S);
    if (aDst) st.G.Store(aDst + i);
  }
  st.Store(aIV);
}

// Undoes the encrypting round: H' = D(C ^ H) ^ G, then P = H' ^ H, with S again the old H. G
// serves briefly to build the plaintext and is then set to the cipher block saved in T, ready for
// the next round.
template <std::int32_t B, class Decrypt>
void AbcDecryptWalk(std::uint8_t* aIV, const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst,
                    Decrypt aDecrypt) {
  tAbcState<B> st(aIV);
  for (std::int32_t i = 0; i + B <= aCount; i += B) {
    // The cipher block is kept: in place, the output overwrites it.
    st.T.Load(aSrc + i);
    st.S = st.H;
    st.H.Xor(st.T);
    aDecrypt(st.H.W);
    st.H.Xor(st.G);
    st.G = st.H;
    st.G.Xor(st.S);
    st.G.Store(aDst + i);
    st.G = st.T;
  }
  st.Store(aIV);
}

}  // namespace

void tBlockCipher::EncryptABC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t b = GetBlockSize();
  auto encrypt = [this](void* aBlock) { EncryptBlock(aBlock); };
  if (b == 8) return AbcEncryptWalk<8>(fIV, aSrc, aCount, aDst, encrypt);
  if (b == 16) return AbcEncryptWalk<16>(fIV, aSrc, aCount, aDst, encrypt);
  // Other block sizes take the same steps directly in the vector area.
  std::uint8_t* h = fIV;
  std::uint8_t* g = fIV + b;
  std::uint8_t* s = fIV + 2 * b;
  for (std::int32_t i = 0; i + b <= aCount; i += b) {
    CopyBlock(s, h, b);
    XorInto(h, aSrc + i, b);
    XorInto(g, h, b);
    EncryptBlock(g);
    XorInto(g, s, b);
    if (aDst) CopyBlock(aDst + i, g, b);
  }
}

void tBlockCipher::DecryptABC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  const std::int32_t b = GetBlockSize();
  auto decrypt = [this](void* aBlock) { DecryptBlock(aBlock); };
  if (b == 8) return AbcDecryptWalk<8>(fIV, aSrc, aCount, aDst, decrypt);
  if (b == 16) return AbcDecryptWalk<16>(fIV, aSrc, aCount, aDst, decrypt);
  // Decrypting exists for blocks of 8 and 16 bytes only; other sizes are refused instead of giving
  // wrong output.
  throw eModeError("Block length not supported by ABC mode");
}

// Keeps three blocks in the vector area: A the counter block, X the running CBC MAC and T the
// block in progress. The MAC covers the plaintext in both directions. fFBIndex counts the bytes of
// T already processed, so a block may be spread over several calls.
void tBlockCipher::CryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst, bool aDecrypt) {
  const std::int32_t b = GetBlockSize();
  std::uint8_t* a = fIV;
  std::uint8_t* x = fIV + b;
  std::uint8_t* t = fIV + 2 * b;
  std::int32_t pos = 0;
  if (!aDst) {
    // MAC only: the bytes are gathered in T, whole blocks go straight in.
    if (fFBIndex > 0 && aCount > 0) {
      const std::int32_t n = std::min(aCount, b - fFBIndex);
      std::memcpy(t + fFBIndex, aSrc, std::size_t(n));
      fFBIndex = (fFBIndex + n) % b;
      pos = n;
      // T is full: it goes into the MAC now, and the index is back at 0 for the next block.
      if (fFBIndex == 0) {
        XorInto(x, t, b);
        EncryptBlock(x);
      }
    }
    for (; pos + b <= aCount; pos += b) {
      XorInto(x, aSrc + pos, b);
      EncryptBlock(x);
    }
    if (pos < aCount) {
      std::memcpy(t, aSrc + pos, std::size_t(aCount - pos));
      fFBIndex = aCount - pos;
    }
    return;
  }
  // Each plaintext byte is read before its output may overwrite it.
  auto cryptBytes = [&](std::int32_t aAt, std::int32_t aFrom, std::int32_t aCountOf) {
    for (std::int32_t i = 0; i < aCountOf; ++i) {
      const std::uint8_t in = aSrc[aFrom + i];
      const std::uint8_t out = in ^ t[aAt + i];
      aDst[aFrom + i] = out;
      // Each key byte used is replaced by its plaintext byte, so a finished T holds the block the
      // MAC needs. Past fFBIndex, T still holds key stream.
      t[aAt + i] = aDecrypt ? out : in;
    }
  };
  if (fFBIndex > 0 && aCount > 0) {
    const std::int32_t n = std::min(aCount, b - fFBIndex);
    cryptBytes(fFBIndex, 0, n);
    fFBIndex = (fFBIndex + n) % b;
    pos = n;
    if (fFBIndex == 0) {
      XorInto(x, t, b);
      EncryptBlock(x);
    }
  }
  for (; pos + b <= aCount; pos += b) {
    // Only the last 8 bytes of A count; a carry out of them is dropped and the bytes before stay
    // fixed.
    IncrementCounter(a + b - 8, 8);
    EncryptBlock(t, a);
    // The order differs because the MAC needs the plaintext: it exists only after the XOR when
    // decrypting, and in place it is gone after the XOR when encrypting.
    if (aDecrypt) {
      XorTo(aDst + pos, aSrc + pos, t, b);
      XorInto(x, aDst + pos, b);
    } else {
      XorInto(x, aSrc + pos, b);
      XorTo(aDst + pos, aSrc + pos, t, b);
    }
    EncryptBlock(x);
    fFBIndex = 0;
  }
  if (pos < aCount) {
    IncrementCounter(a + b - 8, 8);
    EncryptBlock(t, a);
    // With b = 16 and 20 bytes, the last 4 come here: T gets 4 plaintext bytes before 12 unused
    // key bytes, and the next 12 bytes of input complete the block above.
    cryptBytes(0, pos, aCount - pos);
    fFBIndex = aCount - pos;
  }
}

void tBlockCipher::EncryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CryptCCM(aSrc, aCount, aDst, false);
}

void tBlockCipher::DecryptCCM(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CryptCCM(aSrc, aCount, aDst, true);
}

// Keeps the counter, the MAC block X and the block in progress T in the vector area. Unlike CCM,
// the MAC covers the cipher bytes, and a block enters it only when the next one begins, so the
// last block of a message is still in T when the data ends.
void tBlockCipher::CryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::uint8_t* aDst, bool aDecrypt) {
  const std::int32_t b = GetBlockSize();
  std::uint8_t* counter = fIV;
  std::uint8_t* x = fIV + b;
  std::uint8_t* t = fIV + 2 * b;
  // The cipher bytes: the output when encrypting, the input otherwise (and
  // the input alone without a destination).
  auto cryptBytes = [&](std::int32_t aAt, std::int32_t aFrom, std::int32_t aCountOf) {
    for (std::int32_t i = 0; i < aCountOf; ++i) {
      const std::uint8_t in = aSrc[aFrom + i];
      if (!aDst) {
        t[aAt + i] = in;
        continue;
      }
      const std::uint8_t out = in ^ t[aAt + i];
      aDst[aFrom + i] = out;
      t[aAt + i] = aDecrypt ? in : out;
    }
  };
  // Absorbs the finished T and refills it with key stream. The counter is encrypted before it is
  // incremented, so the first key block comes from the counter as it was set. Without a
  // destination no key is needed and the counter stays where it is.
  auto nextBlock = [&] {
    XorInto(x, t, b);
    EncryptBlock(x);
    if (aDst) {
      EncryptBlock(t, counter);
      IncrementCounter(counter, b);
    }
  };
  std::int32_t pos = 0;
  if (fFBIndex > 0 && aCount > 0) {
    const std::int32_t n = std::min(aCount, b - fFBIndex);
    cryptBytes(fFBIndex, 0, n);
    // An index of 0 here means that T is full but not yet absorbed; nextBlock does that if more
    // data follows.
    fFBIndex = (fFBIndex + n) % b;
    pos = n;
  }
  for (; pos + b <= aCount; pos += b) {
    nextBlock();
    cryptBytes(0, pos, b);
    fFBIndex = 0;
  }
  if (pos < aCount) {
    nextBlock();
    cryptBytes(0, pos, aCount - pos);
    fFBIndex = aCount - pos;
  }
}

void tBlockCipher::EncryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CryptEAX(aSrc, aCount, aDst, false);
}

void tBlockCipher::DecryptEAX(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t, std::uint8_t* aDst) {
  CryptEAX(aSrc, aCount, aDst, true);
}

// -- tBlockCipherNoneSSH -----------------------------------------------------------

const tCipherClassOf<tBlockCipherNoneSSH> tBlockCipherNoneSSH::Class("tBlockCipherNoneSSH");

// The transform is the identity on 8-byte blocks. Overriding the form with two arguments is
// enough, as the one with a single argument calls it.
void tBlockCipherNoneSSH::DecryptBlock(void* aDst, const void* aSrc) { std::memmove(aDst, aSrc, 8); }

void tBlockCipherNoneSSH::EncryptBlock(void* aDst, const void* aSrc) { std::memmove(aDst, aSrc, 8); }

// Copies without chaining, so data passes unchanged and fIV is not used. The smaller of the two
// counts limits the copy, a negative one copies nothing, and memmove allows overlapping buffers.
void tBlockCipherNoneSSH::EncryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount,
                                     std::uint8_t* aDst) {
  if (aDst) std::memmove(aDst, aSrc, std::size_t(std::max(std::min(aCount, aDstCount), 0)));
}

void tBlockCipherNoneSSH::DecryptCBC(const std::uint8_t* aSrc, std::int32_t aCount, std::int32_t aDstCount,
                                     std::uint8_t* aDst) {
  if (aDst) std::memmove(aDst, aSrc, std::size_t(std::max(std::min(aCount, aDstCount), 0)));
}

// -- Unit start-up -------------------------------------------------------------------

namespace {

// In registration order; the slot of bpmSSH stays empty.
const tBlockPaddingClass kPaddingClasses[] = {
    &tBlockPaddingNone::Class,  &tBlockPaddingQuorvel::Class, &tBlockPaddingPKCS5::Class,
    &tBlockPaddingSSL3::Class,  &tBlockPaddingZeroes::Class,  &tBlockPadding10s::Class,
    &tBlockPaddingCTS::Class,   &tBlockPaddingXCBCMAC::Class, &tBlockPaddingOMAC::Class,
    &tBlockPaddingCCM::Class,   &tBlockPaddingEAX::Class};

}  // namespace

void detail::StartUpBlockCipher() {
  // Started in a provider module too, whereas the classes below are registered only outside one.
  StartKeyStreamGenerator();
  if (IsProviderModule()) return;
  for (tBlockPaddingClass cls : kPaddingClasses) RegisterBlockPaddingClass(cls);
  RegisterCipherClass(&tBlockCipherNoneSSH::Class);
}

// Stops the generator before the classes are withdrawn, the same order in which start-up brought
// them in.
void detail::ShutDownBlockCipher(const std::function<void(const std::string&)>&) {
  StopKeyStreamGenerator();
  for (tBlockPaddingClass cls : kPaddingClasses) UnregisterBlockPaddingClass(cls);
  UnregisterCipherClass(&tBlockCipherNoneSSH::Class);
}

}  // namespace Kvarn::SecureStorage
