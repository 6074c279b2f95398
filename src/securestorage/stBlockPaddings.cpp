/*
 * Finishes messages for the block-cipher engine: it pads or steals the last blocks, computes OMAC
 * and XCBC tags and runs the framing of the CCM and EAX modes. The Before operations keep bytes in
 * fCache or only count them, the engine's mode then runs over what is left, and GetFinalBuf or
 * VerifyFinalBuf settles the rest and calls SetMustInitialize(true). Code here that pushes bytes
 * through fCipher itself holds fRecursion set, or the nested Before call would cache or count them
 * again. The chaining state stays in the cipher and is exchanged through GetVectorBuf and
 * SetVectorBuf. CCM and EAX need StartMessage first, then additional data through EncryptToNil,
 * then the message, then the final call.
 */
#include "stBlockPaddings.h"

#include "stByteUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Kvarn::inline SecureStorage {
namespace {

// The largest block of the paddings' own scratch areas.
constexpr std::int32_t kMaxBlock = 64;

// A few blocks on the stack, wiped before the scope ends.
class tScratch {
public:
  ~tScratch() { WipeMemory(Bytes, sizeof Bytes); }
  // Three blocks hold the longest cipher vector read or written here. The zero start matters:
  // StartStream and BlockMAC callers use untouched bytes as a zero state or as zero padding.
  std::uint8_t Bytes[3 * kMaxBlock] = {};
};

void XorInto(std::uint8_t* aDst, const std::uint8_t* aSrc, std::int32_t aCount) {
  for (std::int32_t i = 0; i < aCount; ++i) aDst[i] ^= aSrc[i];
}

// Sets a flag for the padding's own calls through the cipher.
class tRecursionScope {
public:
  // Keeps the old value instead of assuming false, so that a nested scope does not clear the flag
  // while the outer one still needs it. The destructor restores it when an exception passes as
  // well.
  explicit tRecursionScope(bool& aFlag) : fFlag(aFlag), fOld(aFlag) { fFlag = true; }
  ~tRecursionScope() { fFlag = fOld; }

private:
  bool& fFlag;
  bool fOld;
};

// Returns the error for the caller to throw; 96 bytes hold the text with two numbers of the
// longest 32-bit form.
ePaddingError FinalBufferTooSmall(std::int32_t aHave, std::int32_t aNeed) {
  char message[96];
  std::snprintf(message, sizeof message, "Final buffer too small - %d / %d", aHave, aNeed);
  return ePaddingError(message);
}

// Multiplication by u in GF(2^(8b)), the block read big-endian.
void Double(std::uint8_t* aBlock, std::int32_t b) {
  // Must be read before the shift, which pushes the top bit out of the block.
  const bool carry = (aBlock[0] & 0x80) != 0;
  for (std::int32_t i = 0; i + 1 < b; ++i) aBlock[i] = std::uint8_t((aBlock[i] << 1) | (aBlock[i + 1] >> 7));
  aBlock[b - 1] = std::uint8_t(aBlock[b - 1] << 1);
  if (!carry) return;
  if (b == 8) aBlock[7] ^= 0x1B;
  if (b == 16) aBlock[15] ^= 0x87;
  if (b == 32) aBlock[31] ^= 0x01;
}

// The OMAC 1 key block: L·u for a whole last block, else L·u² with the
// 0x80 of the padding at `aLast`.
void OMACKeyBlock(iBlockEncryptor& aEncryptor, std::uint8_t* aKey, std::int32_t aLast) {
  // L is the encryption of the zero block. It comes from the bare block transform, so the cipher's
  // chaining state is not disturbed.
  const std::int32_t b = aEncryptor.GetBlockSize();
  std::memset(aKey, 0, std::size_t(b));
  aEncryptor.EncryptBlock(aKey);
  Double(aKey, b);
  // A short last block doubles a second time, which keeps a padded message apart from a whole one
  // holding the same bytes. With aLast = 0, the empty message, the 0x80 lands on the first byte.
  if (aLast < b) {
    Double(aKey, b);
    aKey[aLast] ^= 0x80;
  }
}

// The XCBC key block: K2 = E(02…) for a whole last block, else K3 = E(03…)
// with the 0x80 of the padding at `aLast`.
void XCBCKeyBlock(iBlockEncryptor& aEncryptor, std::uint8_t* aKey, std::int32_t aLast) {
  const std::int32_t b = aEncryptor.GetBlockSize();
  // The fill byte alone separates the two cases: for b = 16, 16 last bytes encrypt a block of 2s
  // and 5 last bytes a block of 3s, with 0x80 then XORed in at index 5.
  std::memset(aKey, aLast == b ? 2 : 3, std::size_t(b));
  aEncryptor.EncryptBlock(aKey);
  if (aLast < b) aKey[aLast] ^= 0x80;
}

// The XCBC chaining cipher: the same class keyed with K1 = E(01…).
tRef<iBlockEncryptor> XCBCChainCipher(iBlockEncryptor& aEncryptor) {
  const std::int32_t b = aEncryptor.GetBlockSize();
  // The derived key is one block long, so the cipher class has to accept a key of its own block
  // length.
  tBytes key = FilledBytes(b, 1);
  aEncryptor.EncryptBlock(key.data());
  return aEncryptor.CreateBlockEncryptor(key.data(), b, false);
}

bool Overlap(const std::uint8_t* a, std::int64_t aCount, const std::uint8_t* b, std::int64_t bCount) {
  // Both ranges are half-open, so buffers that merely touch end to end do not overlap.
  return a < b + bCount && b < a + aCount;
}

}  // namespace

// Differences are gathered over the full count without an early exit, so the running time does not
// tell where the first mismatch lies. The volatile accumulator keeps the compiler from cutting the
// loop short. A count of 0 gives true.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::int32_t aCount) noexcept {
  volatile std::uint8_t difference = 0;
  for (std::int32_t i = 0; i < aCount; ++i) difference = std::uint8_t(difference | (a[i] ^ b[i]));
  return difference == 0;
}

// aState is both input and output: it brings the chaining value in and leaves as the full MAC
// block, of which at most aMacCount bytes are copied out. A start from zero needs a zeroed state.
// The bare block transform is used, so the cipher's own vector is left alone.
void BlockMAC(iBlockEncryptor& aEncryptor, const std::uint8_t* aData, std::int32_t aCount, std::uint8_t* aState,
              tMACRule aRule, std::uint8_t* aMac, std::int32_t aMacCount) {
  const std::int32_t b = aEncryptor.GetBlockSize();
  if (b <= 0 || b > kMaxBlock || aCount < 0) throw ePaddingError("Internal error");
  tRef<iBlockEncryptor> k1;
  iBlockEncryptor* chain = &aEncryptor;
  if (aRule == tMACRule::mrXCBC) {
    k1 = XCBCChainCipher(aEncryptor);
    chain = k1.Get();
  }
  // The last block is held out of the loop even when it is whole, because the rule treats it
  // differently. With b = 16, 32 bytes give whole = 16 and last = 16, 33 bytes give 32 and 1, and
  // 0 bytes give 0 and 0.
  const std::int32_t whole = aCount > 0 ? (aCount - 1) / b * b : 0;
  for (std::int32_t i = 0; i < whole; i += b) {
    XorInto(aState, aData + i, b);
    chain->EncryptBlock(aState);
  }
  const std::int32_t last = aCount - whole;
  // Only the bytes present are XORed in, so under mrPlain a short last block counts as if filled
  // up with zeros.
  XorInto(aState, aData + whole, last);
  tScratch key;
  switch (aRule) {
    case tMACRule::mrPlain:
      break;
    case tMACRule::mrPad80:
      // A whole last block gets no marker and no extra block under this rule.
      if (last < b) aState[last] ^= 0x80;
      break;
    case tMACRule::mrOMAC:
      OMACKeyBlock(aEncryptor, key.Bytes, last);
      XorInto(aState, key.Bytes, b);
      break;
    case tMACRule::mrXCBC:
      XCBCKeyBlock(aEncryptor, key.Bytes, last);
      XorInto(aState, key.Bytes, b);
      break;
  }
  chain->EncryptBlock(aState);
  if (aMacCount > 0) std::memcpy(aMac, aState, std::size_t(std::min(aMacCount, b)));
}

// -- Quorvel -------------------------------------------------------------------

const tBlockPaddingClassOf<tBlockPaddingQuorvel> tBlockPaddingQuorvel::Class("tBlockPaddingQuorvel");

// Turns the cached tail into output by XOR with one encrypted block made from the current vector.
// XOR is its own inverse, so both directions use the same routine, and both call EncryptBlock. The
// whole blocks must have gone through the cipher first, since the vector has to be the one they
// left behind.
void tBlockPaddingQuorvel::CryptTail(std::uint8_t* aDst) {
  const std::int32_t b = fBlockEncryptor->GetBlockSize();
  tScratch v;
  switch (fBlockEncryptor->GetMode()) {
    case tCipherMode::cmCBC:
      fCipher->GetVectorBuf(v.Bytes, b);
      break;
    case tCipherMode::cmPipedPCFB:
    case tCipherMode::cmABC:
      fCipher->GetVectorBuf(v.Bytes, 2 * b);
      // These modes keep two blocks of state; their XOR is folded into the first block, which is
      // then the one encrypted.
      XorInto(v.Bytes, v.Bytes + b, b);
      break;
    default:
      throw ePaddingError("Mode not supported for Quorvel padding");
  }
  fBlockEncryptor->EncryptBlock(v.Bytes);
  for (std::int32_t i = 0; i < fCacheIndex; ++i) aDst[i] = fCache[std::size_t(i)] ^ v.Bytes[i];
}

// Writes exactly the cached tail, so the output is as long as the input. With an empty cache aMac
// is not touched and may have any length.
void tBlockPaddingQuorvel::GetFinalBuf(void* aMac, std::int32_t aCount) {
  const std::int32_t r = fCacheIndex;
  if (r > 0) {
    if (aCount < r) throw FinalBufferTooSmall(aCount, r);
    CryptTail(static_cast<std::uint8_t*>(aMac));
  }
  SetMustInitialize(true);
}

bool tBlockPaddingQuorvel::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst,
                                          std::int32_t& aDstCount) {
  // Bytes left from earlier calls refuse the call before anything is decrypted.
  if (fCacheIndex != 0) return false;
  const std::int32_t room = aDstCount;
  // The call replaces aDstCount by the bytes written and may leave a tail in the cache. The first
  // capacity is therefore kept in room: with room 20, 16 bytes written and a tail of 4, the tail
  // just fits and the count ends at 20.
  if (!fCipher->DecryptToBuf(aSrc, aSrcCount, aDst, aDstCount)) return false;
  const std::int32_t r = fCacheIndex;
  if (r > 0) {
    if (room - aDstCount < r) throw FinalBufferTooSmall(room - aDstCount, r);
    CryptTail(static_cast<std::uint8_t*>(aDst) + aDstCount);
    aDstCount += r;
  }
  SetMustInitialize(true);
  return true;
}

// -- Last-block paddings ------------------------------------------------------

void tAbstractLastBlockPadding::Create(iBlockEncryptor* aBlockEncryptor) {
  // Has to come first: it refuses a nil encryptor, which the next line dereferences.
  tCustomBlockPadding::Create(aBlockEncryptor);
  fBlockLength = aBlockEncryptor->GetBlockSize();
  AllocateCache(fBlockLength);
}

bool tAbstractLastBlockPadding::BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                                              std::int32_t& aDstCount) {
  // The last argument keeps the final whole block in the cache. It may be the one with the
  // padding, and only VerifyFinalBuf knows that no more input follows.
  return Gather(aSrc, aSrcCount, aDst, aDstCount, true, true);
}

// Emits one whole block whatever the cache holds, so a message that already ends on a block
// boundary grows by a full block of padding.
void tAbstractLastBlockPadding::GetFinalBuf(void* aMac, std::int32_t aCount) {
  const std::int32_t b = fBlockLength;
  if (aCount < b) throw FinalBufferTooSmall(aCount, fCacheIndex);
  PadBlock();
  std::int32_t count = b;
  bool done;
  {
    // The padded block goes through the mode, so it chains on from the blocks before it. The scope
    // makes the padding let it pass instead of caching it again.
    tRecursionScope scope(fRecursion);
    done = fCipher->EncryptToBuf(fCache.data(), b, aMac, count);
  }
  // The message is closed before the result is looked at, so a refused encryption also leaves the
  // cache empty and a new start required.
  fCacheIndex = 0;
  SetMustInitialize(true);
  if (!done) throw ePaddingError("Internal error");
}

// Accepts the remaining ciphertext here or all of it in earlier calls (aSrcCount = 0). On bad
// padding it returns false with aDstCount set to the bytes already written from the blocks before
// the last.
bool tAbstractLastBlockPadding::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst,
                                               std::int32_t& aDstCount) {
  const std::int32_t b = fBlockLength;
  const std::int32_t room = aDstCount;
  std::int32_t written = 0;
  if (aSrcCount > 0) {
    std::int32_t count = room;
    if (!fCipher->DecryptToBuf(aSrc, aSrcCount, aDst, count)) return false;
    written = count;
  }
  // Anything but one whole held-back block means that the ciphertext was empty or not a multiple
  // of the block length.
  if (fCacheIndex != b) return false;
  std::int32_t count = b;
  bool done;
  {
    tRecursionScope scope(fRecursion);
    done = fCipher->DecryptToBuf(fCache.data(), b, fCache.data(), count);
  }
  SetMustInitialize(true);
  aDstCount = written;
  // UnpadBlock leaves the plaintext length in fCacheIndex, which is read below as the number of
  // bytes to hand out.
  if (!done || !UnpadBlock()) {
    WipeMemory(fCache.data(), b);
    fCacheIndex = 0;
    return false;
  }
  const std::int32_t length = fCacheIndex;
  // Only the unpadded length has to fit, so the destination needs room for the plaintext and not
  // for the padding.
  if (room - written < length) throw ePaddingError("Buffer too small");
  if (length > 0) std::memcpy(static_cast<std::uint8_t*>(aDst) + written, fCache.data(), std::size_t(length));
  WipeMemory(fCache.data(), b);
  fCacheIndex = 0;
  aDstCount = written + length;
  return true;
}

const tBlockPaddingClassOf<tBlockPaddingPKCS5> tBlockPaddingPKCS5::Class("tBlockPaddingPKCS5");

// Fills the block with the number of bytes added: with b = 8 and 5 cached, three bytes of 3
// follow. An empty cache gives eight bytes of 8.
void tBlockPaddingPKCS5::PadBlock() {
  const std::int32_t pad = fBlockLength - fCacheIndex;
  std::memset(fCache.data() + fCacheIndex, pad, std::size_t(pad));
  fCacheIndex = fBlockLength;
}

bool tBlockPaddingPKCS5::UnpadBlock() {
  const std::int32_t b = fBlockLength;
  const std::int32_t v = fCache[std::size_t(b - 1)];
  // The range check comes before the loop and keeps its start index from going below 0. A value of
  // 0 is refused because at least one byte is added when padding.
  if (v < 1 || v > b) return false;
  for (std::int32_t i = b - v; i < b; ++i)
    if (fCache[std::size_t(i)] != v) return false;
  fCacheIndex = b - v;
  return true;
}

const tBlockPaddingClassOf<tBlockPaddingZeroes> tBlockPaddingZeroes::Class("tBlockPaddingZeroes");

// An empty cache becomes a full block of zeros, so there is at least one zero to find on the way
// back.
void tBlockPaddingZeroes::PadBlock() {
  std::memset(fCache.data() + fCacheIndex, 0, std::size_t(fBlockLength - fCacheIndex));
  fCacheIndex = fBlockLength;
}

// Strips the whole run of zeros at the end of the block. Zeros that closed the data in this block
// go with it: 41 00 followed by six padding zeros comes back as 41 alone. A block of zeros gives
// length 0.
bool tBlockPaddingZeroes::UnpadBlock() {
  std::int32_t length = fBlockLength;
  if (fCache[std::size_t(length - 1)] != 0) return false;
  while (length > 0 && fCache[std::size_t(length - 1)] == 0) --length;
  fCacheIndex = length;
  return true;
}

const tBlockPaddingClassOf<tBlockPadding10s> tBlockPadding10s::Class("tBlockPadding10s");

void tBlockPadding10s::PadBlock() {
  // Needs fCacheIndex below the block length, as the marker takes one byte. With 7 of 8 bytes
  // cached the marker is the whole padding and the memset has length 0.
  fCache[std::size_t(fCacheIndex)] = 0x80;
  std::memset(fCache.data() + fCacheIndex + 1, 0, std::size_t(fBlockLength - fCacheIndex - 1));
  fCacheIndex = fBlockLength;
}

// Walks back over the zeros to the last other byte, which must be the marker. Data that itself
// ends in 80 00 survives, since the later marker is met first: 41 80 00 80 00 00 00 00 gives
// length 3.
bool tBlockPadding10s::UnpadBlock() {
  std::int32_t i = fBlockLength - 1;
  while (i >= 0 && fCache[std::size_t(i)] == 0) --i;
  if (i < 0 || fCache[std::size_t(i)] != 0x80) return false;
  fCacheIndex = i;
  return true;
}

const tBlockPaddingClassOf<tBlockPaddingSSL3> tBlockPaddingSSL3::Class("tBlockPaddingSSL3");

// Every added byte holds the count less one: with b = 8 and 5 cached, three bytes of 2 are
// written, and with an empty cache eight bytes of 7.
void tBlockPaddingSSL3::PadBlock() {
  const std::int32_t pad = fBlockLength - fCacheIndex;
  std::memset(fCache.data() + fCacheIndex, pad - 1, std::size_t(pad));
  fCacheIndex = fBlockLength;
}

bool tBlockPaddingSSL3::UnpadBlock() {
  const std::int32_t b = fBlockLength;
  const std::int32_t v = fCache[std::size_t(b - 1)];
  // The value v stands for v + 1 bytes, so b - 1 is the largest that fits and yields an empty
  // rest. The bound also keeps the loop from starting below 0.
  if (v >= b) return false;
  // The length byte is checked along with the v bytes before it: v = 2 and b = 8 look at indices 5
  // to 7 and give length 5.
  for (std::int32_t i = b - v - 1; i < b; ++i)
    if (fCache[std::size_t(i)] != v) return false;
  fCacheIndex = b - v - 1;
  return true;
}

// -- CTS -----------------------------------------------------------------------

const tBlockPaddingClassOf<tBlockPaddingCTS> tBlockPaddingCTS::Class("tBlockPaddingCTS");

void tBlockPaddingCTS::Create(iBlockEncryptor* aBlockEncryptor) {
  tCustomBlockPadding::Create(aBlockEncryptor);
  fBlockLength = aBlockEncryptor->GetBlockSize();
  // The last two blocks are finished together, so up to two blocks have to be held until the end
  // of the message is known.
  AllocateCache(2 * fBlockLength);
}

// Once more than two blocks have come in, keeps between b and 2b - 1 bytes back and releases the
// rest, or b to 2b while the cache has just filled. Output comes in two parts: blocks flushed from
// the cache are written here, and the middle of the input is left to the engine through the moved
// addresses and aSrcCount. aDstCount covers both parts.
bool tBlockPaddingCTS::Steal(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                             std::int32_t& aDstCount, bool aDecrypt) {
  if (fRecursion) return true;
  if (fMustInitialize || aSrcCount < 0) return false;
  const std::int32_t b = fBlockLength;
  const std::int32_t cached = fCacheIndex;
  const std::int32_t n = aSrcCount;
  if (n < 2 * b - cached) {
    if (n > 0) std::memcpy(fCache.data() + cached, aSrc, std::size_t(n));
    fCacheIndex += n;
    aSrc += n;
    aSrcCount = 0;
    aDstCount = 0;
    return true;
  }
  // The plan first, so that a refusal changes nothing.
  const std::int32_t top = 2 * b - cached;
  // With b = 16, an empty cache and n = 70: top = 32, rest = 38, flushed = 32, kept = 0, d = 22, k
  // = 22 and middle = 16. So 48 bytes are produced and 22 stay cached.
  const std::int32_t rest = n - top;
  std::int32_t flushed = 0;
  std::int32_t kept = 2 * b;
  if (rest > 0) {
    // Fewer than b new bytes cannot fill the reserve alone, so the second cached block stays;
    // otherwise both blocks can go.
    flushed = rest < b ? b : 2 * b;
    kept = 2 * b - flushed;
  }
  const std::int32_t d = b + rest % b - kept;
  std::int32_t k;
  if (rest < d)
    k = rest;
  else if (d != 0)
    k = std::max(d, 0);
  else
    k = rest >= b ? b : 0;
  const std::int32_t middle = rest - k;
  const std::int64_t produced = std::int64_t(flushed) + middle;
  if (aDstCount < produced || (produced > 0 && !aDst)) return false;
  // The flushed blocks are written before the rest of aSrc is read, so an overlapping destination
  // would destroy input still needed.
  if (flushed > 0 && Overlap(aDst, produced, aSrc, n)) return false;
  if (top > 0) std::memcpy(fCache.data() + cached, aSrc, std::size_t(top));
  aSrc += top;
  std::int32_t written = 0;
  if (flushed > 0) {
    std::int32_t count = flushed;
    bool done;
    {
      tRecursionScope scope(fRecursion);
      done = aDecrypt ? fCipher->DecryptToBuf(fCache.data(), flushed, aDst, count)
                      : fCipher->EncryptToBuf(fCache.data(), flushed, aDst, count);
    }
    if (!done) return false;
    // The block that stays moves to the front, where the kept bytes are expected before the new
    // tail is appended.
    if (kept > 0) std::memmove(fCache.data(), fCache.data() + b, std::size_t(b));
    aDst += flushed;
    written = flushed;
  }
  if (k > 0) std::memcpy(fCache.data() + kept, aSrc + middle, std::size_t(k));
  fCacheIndex = kept + k;
  aSrcCount = middle;
  aDstCount = middle + written;
  return true;
}

bool tBlockPaddingCTS::BeforeDecrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                                     std::int32_t& aDstCount) {
  return Steal(aSrc, aSrcCount, aDst, aDstCount, true);
}

bool tBlockPaddingCTS::BeforeEncrypt(const std::uint8_t*& aSrc, std::int32_t& aSrcCount, std::uint8_t*& aDst,
                                     std::int32_t& aDstCount) {
  return Steal(aSrc, aSrcCount, aDst, aDstCount, false);
}

// With b + r cached (0 ≤ r < b), X = the first block through the cipher:
// the output is X[0..r) followed by E(X[r..b) ‖ tail XOR X[0..r)), which the
// cache holds in that order once X is in place.
void tBlockPaddingCTS::GetFinalBuf(void* aMac, std::int32_t aCount) {
  const std::int32_t b = fBlockLength;
  const std::int32_t cached = fCacheIndex;
  // Stealing needs at least one whole block; a shorter message cannot be finished.
  if (cached < b) throw ePaddingError("Too little input for CTS padding");
  if (aCount < cached) throw ePaddingError("Buffer too small");
  std::uint8_t* cache = fCache.data();
  // Exactly two cached blocks need no stealing and go through the mode as they are, as does a
  // single whole block.
  const std::int32_t whole = cached == 2 * b ? 2 * b : b;
  std::int32_t count = whole;
  bool done;
  {
    tRecursionScope scope(fRecursion);
    done = fCipher->EncryptToBuf(cache, whole, cache, count);
  }
  if (!done) throw ePaddingError("Internal error");
  const std::int32_t r = cached - b;
  // With b = 16 and 22 cached, r = 6: the six tail bytes are XORed with the first six of X, and
  // the block starting at offset 6 is then encrypted by the bare transform. The output stays 22
  // bytes long.
  if (r > 0 && r < b) {
    XorInto(cache + b, cache, r);
    fBlockEncryptor->EncryptBlock(cache + r);
  }
  std::memcpy(aMac, cache, std::size_t(cached));
  WipeMemory(cache, 2 * b);
  fCacheIndex = 0;
  SetMustInitialize(true);
}

bool tBlockPaddingCTS::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  const std::int32_t b = fBlockLength;
  const std::int32_t room = aDstCount;
  std::int32_t written = 0;
  if (aSrcCount > 0) {
    std::int32_t count = room;
    if (!fCipher->DecryptToBuf(aSrc, aSrcCount, aDst, count)) return false;
    written = count;
  }
  const std::int32_t cached = fCacheIndex;
  if (cached < b) return false;
  if (room - written < cached) throw ePaddingError("Buffer too small");
  std::uint8_t* cache = fCache.data();
  const std::int32_t r = cached - b;
  if (r > 0 && r < b) {
    // Undoes the final step in reverse order. Decrypting the block at offset r brings back
    // X[r..b), which completes X at the front, and the tail still XORed with X[0..r). Only after
    // both lines is the first block ready for the mode.
    fBlockEncryptor->DecryptBlock(cache + r);
    XorInto(cache + b, cache, r);
  }
  const std::int32_t whole = cached == 2 * b ? 2 * b : b;
  std::int32_t count = whole;
  bool done;
  {
    tRecursionScope scope(fRecursion);
    done = fCipher->DecryptToBuf(cache, whole, cache, count);
  }
  SetMustInitialize(true);
  aDstCount = written;
  // On a refusal aDstCount keeps only what the earlier part wrote; the cache is wiped in either
  // case.
  if (done) {
    std::memcpy(static_cast<std::uint8_t*>(aDst) + written, cache, std::size_t(cached));
    aDstCount += cached;
  }
  WipeMemory(cache, 2 * b);
  fCacheIndex = 0;
  return done;
}

// -- MAC paddings ----------------------------------------------------------------

void tAbstractBlockPaddingMAC::Create(iBlockEncryptor* aBlockEncryptor) {
  tCustomBlockPadding::Create(aBlockEncryptor);
  fBlockLength = aBlockEncryptor->GetBlockSize();
  // While verifying, the cache has to hold the received MAC, one block, together with the last
  // data block in front of it.
  AllocateCache(2 * fBlockLength);
}

// Sends whole blocks into the MAC state and, once more than two blocks have come in, leaves b + 1
// to 2b bytes cached. That way at least one data byte remains in front of a trailing MAC, and the
// last data block can still be treated apart.
bool tAbstractBlockPaddingMAC::Feed(const std::uint8_t* aBuf, std::int32_t aCount) {
  const std::int32_t b = fBlockLength;
  auto chain = [this](const std::uint8_t* aBytes, std::int32_t aCountOf) {
    tRecursionScope scope(fRecursion);
    return fCipher->EncryptToNil(aBytes, aCountOf);
  };
  std::int32_t cached = fCacheIndex;
  const std::int32_t top = std::min(aCount, 2 * b - cached);
  if (top > 0) std::memcpy(fCache.data() + cached, aBuf, std::size_t(top));
  cached += top;
  fCacheIndex = cached;
  aBuf += top;
  std::int32_t n = aCount - top;
  if (n > 0) {
    // More than one block to come can refill the reserve alone, so both cached blocks go;
    // otherwise the second one has to stay.
    if (n > b) {
      if (!chain(fCache.data(), 2 * b)) return false;
      cached = 0;
    } else {
      if (!chain(fCache.data(), b)) return false;
      std::memmove(fCache.data(), fCache.data() + b, std::size_t(b));
      cached = b;
    }
    fCacheIndex = cached;
  }
  // The last block, whole or not, stays in the cache for the finish.
  std::int32_t k = n % b;
  while (n >= k + b && k + cached <= b) k += b;
  // With b = 16, an empty cache and 72 bytes: 32 are chained from the cache, k grows from 8 to 24,
  // 16 more are chained straight from the input and 24 stay cached.
  if (n - k > 0 && !chain(aBuf, n - k)) return false;
  if (k > 0) std::memcpy(fCache.data() + cached, aBuf + (n - k), std::size_t(k));
  fCacheIndex = cached + k;
  return true;
}

bool tAbstractBlockPaddingMAC::BeforeEncryptToNil(const std::uint8_t*& aBuf, std::int32_t& aCount) {
  if (fRecursion) return true;
  if (fMustInitialize || aCount < 0) return false;
  if (!Feed(aBuf, aCount)) return false;
  // Reports the input as used up, so the engine does not run the same bytes through the MAC state
  // itself.
  aBuf += aCount;
  aCount = 0;
  return true;
}

// Takes aCount of 0 to 2b cached bytes. The key block, with any padding marker in it, is XORed
// with the last data bytes first and then encrypted through the chain, so one cipher call adds
// both and yields the MAC.
void tAbstractBlockPaddingMAC::MacOfCache(std::int32_t aCount, std::uint8_t* aMac) {
  const std::int32_t b = fBlockLength;
  std::int32_t first = 0;
  if (aCount > b) {
    tRecursionScope scope(fRecursion);
    if (!fCipher->EncryptToNil(fCache.data(), b)) throw ePaddingError("Internal error");
    first = b;
  }
  const std::int32_t last = aCount - first;
  tScratch key;
  KeyBlock(key.Bytes, last);
  XorInto(key.Bytes, fCache.data() + first, last);
  std::int32_t count = b;
  tRecursionScope scope(fRecursion);
  if (!fCipher->EncryptToBuf(key.Bytes, b, aMac, count)) throw ePaddingError("Internal error");
}

void tAbstractBlockPaddingMAC::FinishMAC() {
  MacOfCache(fCacheIndex, fCache.data());
  fCacheIndex = fBlockLength;
}

bool tAbstractBlockPaddingMAC::CheckMAC() {
  const std::int32_t b = fBlockLength;
  // The last b cached bytes are the received MAC, so it is expected at full block length; what
  // stands before them is the last data. Needs at least b bytes cached, which VerifyFinalBuf
  // checks.
  const std::int32_t data = fCacheIndex - b;
  tScratch mac;
  MacOfCache(data, mac.Bytes);
  return SameBytes(mac.Bytes, fCache.data() + data, b);
}

// A count below the block length gets the leading bytes of the MAC. With a count of 0 nothing is
// written, but the message is closed all the same.
void tAbstractBlockPaddingMAC::GetFinalBuf(void* aMac, std::int32_t aCount) {
  FinishMAC();
  if (aCount > 0) std::memcpy(aMac, fCache.data(), std::size_t(std::min(aCount, fBlockLength)));
  WipeMemory(fCache.data(), 2 * fBlockLength);
  fCacheIndex = 0;
  SetMustInitialize(true);
}

// The input is data followed by the MAC, in pieces split anywhere. No plaintext is produced, hence
// the count of 0.
bool tAbstractBlockPaddingMAC::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void*,
                                              std::int32_t& aDstCount) {
  aDstCount = 0;
  if (fMustInitialize || aSrcCount < 0) return false;
  if (!Feed(static_cast<const std::uint8_t*>(aSrc), aSrcCount)) return false;
  if (fCacheIndex < fBlockLength) return false;
  const bool same = CheckMAC();
  WipeMemory(fCache.data(), 2 * fBlockLength);
  fCacheIndex = 0;
  SetMustInitialize(true);
  return same;
}

const tBlockPaddingClassOf<tBlockPaddingOMAC> tBlockPaddingOMAC::Class("tBlockPaddingOMAC");

void tBlockPaddingOMAC::KeyBlock(std::uint8_t* aKey, std::int32_t aLast) {
  OMACKeyBlock(*fBlockEncryptor, aKey, aLast);
}

const tBlockPaddingClassOf<tBlockPaddingXCBCMAC> tBlockPaddingXCBCMAC::Class("tBlockPaddingXCBCMAC");

void tBlockPaddingXCBCMAC::Create(iBlockEncryptor* aBlockEncryptor) {
  if (aBlockEncryptor && aBlockEncryptor->GetBlockSize() != 16)
    throw ePaddingError("Block Transform not supported by XCBC MAC");
  // Runs before the second cipher is made, since it refuses a nil encryptor that the next line
  // would dereference.
  tAbstractBlockPaddingMAC::Create(aBlockEncryptor);
  tRef<iBlockEncryptor> chain = XCBCChainCipher(*aBlockEncryptor);
  auto* cipher = dynamic_cast<tCipher*>(chain.Get());
  if (!cipher) throw ePaddingError("Internal error");
  // Counted, because the local reference ends with this method while the padding goes on chaining
  // through the second cipher.
  AttachCipher(cipher, true);
  // With the second cipher now owned, this call copies the first cipher's state into it.
  SetMustInitialize(false);
}

// Once the second cipher is owned, only the block transform that yields K2 and K3 is replaced;
// fCipher has to stay on the cipher keyed with K1.
void tBlockPaddingXCBCMAC::ChangeCipher(iBlockEncryptor* aBlockEncryptor) {
  if (!fOwnedCipher) {
    tAbstractBlockPaddingMAC::ChangeCipher(aBlockEncryptor);
    return;
  }
  fBlockEncryptor = aBlockEncryptor;
}

void tBlockPaddingXCBCMAC::SetMustInitialize(bool aValue) {
  tAbstractBlockPaddingMAC::SetMustInitialize(aValue);
  // Only a change to ready copies state. A vector set on the first cipher would otherwise not
  // reach the second one, which does the chaining.
  if (aValue || fRecursion || !fOwnedCipher || !fCipher) return;
  auto* first = dynamic_cast<iCipher*>(fBlockEncryptor);
  if (!first) return;
  // The second cipher's SetState comes back here; the flag stops it.
  tRecursionScope scope(fRecursion);
  tBytes state = first->GetState();
  fCipher->SetState(state);
}

void tBlockPaddingXCBCMAC::KeyBlock(std::uint8_t* aKey, std::int32_t aLast) {
  XCBCKeyBlock(*fBlockEncryptor, aKey, aLast);
}

// -- Compound modes ----------------------------------------------------------------

tBytes tBlockPaddingCompoundMode::Nonce() const {
  tBytes nonce(std::size_t(std::max(fMessageCounterLength, 0)));
  std::uint64_t counter = std::uint64_t(fMessageCounter);
  for (std::size_t i = nonce.size(); i > 0 && counter != 0; --i, counter >>= 8) nonce[i - 1] = std::uint8_t(counter);
  nonce.insert(nonce.end(), fN.begin(), fN.end());
  return nonce;
}

bool tBlockPaddingCompoundMode::BeforeDecrypt(const std::uint8_t*&, std::int32_t& aSrcCount, std::uint8_t*&,
                                              std::int32_t& aDstCount) {
  // The addresses stay as they are: these modes take any length, so the padding only checks and
  // counts, and the engine processes the input itself.
  return fRecursion || BeforeMessage(aSrcCount, aDstCount);
}

bool tBlockPaddingCompoundMode::BeforeEncrypt(const std::uint8_t*&, std::int32_t& aSrcCount, std::uint8_t*&,
                                              std::int32_t& aDstCount) {
  return fRecursion || BeforeMessage(aSrcCount, aDstCount);
}

// Every True moves the counter on: the final call's, and a NewMessage's
// after it once more.
void tBlockPaddingCompoundMode::SetMustInitialize(bool aValue) {
  tCustomBlockPadding::SetMustInitialize(aValue);
  if (aValue) AdvanceCounter(fMessageCounterLength);
}

void tBlockPaddingCompoundMode::AdvanceCounter(std::int32_t aFitBytes) {
  const std::uint64_t next = std::uint64_t(fMessageCounter) + 1;
  // Tests whether the next value still fits the counter field. With one byte 254 moves to 255, but
  // 255 would need 256 and does not fit. The test for 8 bytes avoids a shift by 64, and next != 0
  // catches the wrap of the full 64 bits.
  const bool fits = next != 0 && (aFitBytes >= 8 || next < (std::uint64_t(1) << (8 * std::max(aFitBytes, 0))));
  if (fits) {
    fMessageCounter = std::int64_t(next);
    return;
  }
  // The counter would repeat from here, so the nonce part is dropped with it. With fNLength above
  // 0, StartMessage throws until SetN supplies a new one. A counter length of 0 comes here after
  // each message, so each then needs its own N.
  fMessageCounter = 0;
  WipeBytes(fN);
  fN.clear();
}

// -- CCM ----------------------------------------------------------------------------

const tBlockPaddingClassOf<tBlockPaddingCCM> tBlockPaddingCCM::Class("tBlockPaddingCCM");

void tBlockPaddingCCM::Create(iBlockEncryptor* aBlockEncryptor) {
  // A0 and E(B0) fill two blocks of 16 bytes; the formatting has no other
  // block length.
  if (aBlockEncryptor && aBlockEncryptor->GetBlockSize() != 16)
    throw ePaddingError("Block Transform not supported by CCM");
  tBlockPaddingCompoundMode::Create(aBlockEncryptor);
  fBlockLength = 16;
  // Together with the length field of 8 and no nonce part this fills the 15 bytes behind the flags
  // byte.
  fMessageCounterLength = 7;
  fLengthLength = 8;
  fNLength = 0;
  fMACLength = 16;
}

void tBlockPaddingCCM::SetMACLength(std::int32_t aValue) {
  // Other values are ignored without an error and the old length stays. The flags byte of B0
  // stores (length - 2) / 2 and so has no form for odd lengths.
  if (aValue >= 4 && aValue <= 16 && aValue % 2 == 0) fMACLength = aValue;
}

// Counter, nonce part and length field fill 15 bytes: `aOther` takes what
// `aFixed` and the length field leave, or the length field gives way.
void tBlockPaddingCCM::Rebalance(std::int32_t aFixed, std::int32_t& aOther) {
  // A fixed part of 5 with a length field of 8 leaves 2 for the other. A fixed part of 12 would
  // leave -5, so the other becomes 0 and the length field shrinks to 3. Callers limit aFixed to
  // 13, which leaves at least 2 bytes for the length.
  aOther = 15 - aFixed - fLengthLength;
  if (aOther < 0) {
    aOther = 0;
    fLengthLength = 15 - aFixed;
  }
}

void tBlockPaddingCCM::SetMessageCounterLength(std::int32_t aValue) {
  if (aValue < 0 || aValue > 13) return;
  fMessageCounterLength = aValue;
  Rebalance(aValue, fNLength);
}

void tBlockPaddingCCM::SetNLength(std::int32_t aValue) {
  if (aValue < 0 || aValue > 13) return;
  fNLength = aValue;
  Rebalance(aValue, fMessageCounterLength);
}

void tBlockPaddingCCM::SetLengthLength(std::int32_t aValue) {
  // Above 8 bytes the message length has nothing left to fill, and above 13
  // the counter length goes negative into the flags of B0.
  if (aValue < 2 || aValue > 8) return;
  fLengthLength = aValue;
  if (fNLength == 0) {
    fMessageCounterLength = 15 - aValue;
    return;
  }
  fMessageCounterLength = 15 - fNLength - aValue;
  // The counter gives way first and the nonce part second: a nonce of 12 with a length field of 4
  // gives -1, so the counter drops to 0, the nonce to 11, and fN loses its last byte.
  if (fMessageCounterLength < 0) {
    fMessageCounterLength = 0;
    fNLength = 15 - aValue;
    fN.resize(std::min(fN.size(), std::size_t(fNLength)));
  }
}

void tBlockPaddingCCM::SetN(const tBytes& aValue) {
  SetNLength(std::int32_t(aValue.size()));
  // SetNLength ignores a length above 13; the sizes then differ and the old nonce stays.
  if (std::size_t(fNLength) == aValue.size()) fN = aValue;
}

// Needs the message and additional data lengths beforehand, since B0 carries them into the MAC
// before any data. Leaves A0 and E(B0) in the cipher's vector as counter block and MAC state.
void tBlockPaddingCCM::StartMessage() {
  if (fN.size() != std::size_t(fNLength)) throw ePaddingError("Nonce N is not set");
  const std::int32_t l = fLengthLength;
  const tBytes nonce = Nonce();
  tScratch area;
  std::uint8_t* a0 = area.Bytes;
  std::uint8_t* b0 = area.Bytes + 16;
  a0[0] = std::uint8_t(l - 1);
  std::memcpy(a0 + 1, nonce.data(), nonce.size());
  // The flags byte packs three fields: a 16-byte tag, a length field of 8 and additional data give
  // 64 + 56 + 7 = 127.
  b0[0] = std::uint8_t((fAdditionalDataLength > 0 ? 64 : 0) + 8 * ((fMACLength - 2) / 2) + (l - 1));
  std::memcpy(b0 + 1, nonce.data(), nonce.size());
  std::uint64_t length = std::uint64_t(fMessageLength);
  // Big-endian from the end of the block; it fills the last l bytes, just behind the nonce.
  for (std::int32_t i = 15; i > 15 - l; --i, length >>= 8) b0[i] = std::uint8_t(length);
  // Kept aside for the whole message, because Tag masks the MAC state with it at the end.
  fBlockEncryptor->EncryptBlock(fS0, a0);
  fBlockEncryptor->EncryptBlock(b0);
  fCipher->SetVectorBuf(area.Bytes, 32);
  fStarted = true;
  fMessageIndex = 0;
  fAdditionalDataIndex = 0;
  fAdditionalDataHead = 0;
  fAdditionalDataDone = fAdditionalDataLength <= 0;
  if (fAdditionalDataDone) return;
  std::uint8_t head[10] = {};
  const std::uint64_t a = std::uint64_t(fAdditionalDataLength);
  std::int32_t bytes;
  // The encoding of the length grows with its value: 20 becomes 00 14, and 70000 becomes FF FE 00
  // 01 11 70.
  if (a < 0xFF00) {
    bytes = 2;
  } else if (a < (std::uint64_t(1) << 32)) {
    head[0] = 0xFF;
    head[1] = 0xFE;
    bytes = 4;
  } else {
    head[0] = 0xFF;
    head[1] = 0xFF;
    bytes = 8;
  }
  // The prefix is part of the MAC input, so its 2, 6 or 10 bytes count towards the block alignment
  // checked in BeforeMessage.
  fAdditionalDataHead = bytes == 2 ? 2 : bytes + 2;
  std::uint64_t v = a;
  for (std::int32_t i = fAdditionalDataHead - 1; i >= fAdditionalDataHead - bytes; --i, v >>= 8) head[i] = std::uint8_t(v);
  tRecursionScope scope(fRecursion);
  fCipher->EncryptToNil(head, fAdditionalDataHead);
}

bool tBlockPaddingCCM::BeforeEncryptToNil(const std::uint8_t*&, std::int32_t& aCount) {
  if (fRecursion) return true;
  if (!fStarted || fMustInitialize || fAdditionalDataDone || aCount < 0) return false;
  // The announced length is already bound into the MAC, so bytes beyond it are refused rather than
  // counted.
  if (fAdditionalDataIndex + aCount > fAdditionalDataLength) return false;
  fAdditionalDataIndex += aCount;
  return true;
}

bool tBlockPaddingCCM::BeforeMessage(std::int32_t aSrcCount, std::int32_t& aDstCount) {
  if (!fStarted || fMustInitialize || aSrcCount < 0 || aDstCount < aSrcCount) return false;
  if (!fAdditionalDataDone && aSrcCount > 0 && fAdditionalDataIndex == fAdditionalDataLength) {
    // Zeros fill the additional data to a block boundary: a prefix of 2 and 20 bytes of data make
    // 22, so 10 zeros follow. This has to precede the first message bytes, which start a new MAC
    // block.
    const std::int32_t pad = std::int32_t((16 - (fAdditionalDataHead + fAdditionalDataLength) % 16) % 16);
    const std::uint8_t zeros[16] = {};
    tRecursionScope scope(fRecursion);
    if (pad > 0) fCipher->EncryptToNil(zeros, pad);
    fAdditionalDataDone = true;
  }
  // Refuses message bytes while additional data is still due, or beyond the length written into
  // B0.
  if (!fAdditionalDataDone || fMessageIndex + aSrcCount > fMessageLength) return false;
  fMessageIndex += aSrcCount;
  aDstCount = aSrcCount;
  return true;
}

bool tBlockPaddingCCM::Tag(std::uint8_t* aTag) {
  if (!fStarted || !fAdditionalDataDone || fMessageIndex != fMessageLength) return false;
  const std::int32_t rest = std::int32_t(fMessageIndex % 16);
  // The MAC state moves on only with whole blocks, so a partial last one is filled with zeros: 20
  // message bytes leave 4 and take 12 more. They enter the MAC only and produce no output.
  if (rest > 0) {
    const std::uint8_t zeros[16] = {};
    tRecursionScope scope(fRecursion);
    fCipher->EncryptToNil(zeros, 16 - rest);
  }
  tScratch area;
  fCipher->GetVectorBuf(area.Bytes, 32);
  // The second vector block is the MAC state; XOR with the encrypted A0 gives the tag.
  for (std::int32_t i = 0; i < 16; ++i) aTag[i] = area.Bytes[16 + i] ^ fS0[i];
  return true;
}

void tBlockPaddingCCM::GetFinalBuf(void* aMac, std::int32_t aCount) {
  // The count must match the tag length exactly. It is tested before Tag, which may change the MAC
  // state, so a wrong count leaves the message open.
  if (aCount != fMACLength) throw ePaddingError("Buffer too small");
  tScratch tag;
  if (!Tag(tag.Bytes)) throw ePaddingError("The length of the input data does not match the parameters");
  std::memcpy(aMac, tag.Bytes, std::size_t(fMACLength));
  fStarted = false;
  SetMustInitialize(true);
}

bool tBlockPaddingCCM::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  if (!fStarted || aSrcCount < fMACLength) return false;
  const std::int32_t data = aSrcCount - fMACLength;
  // Checked before decrypting: the data and the tag behind it must complete exactly the announced
  // message.
  if (fMessageIndex + data != fMessageLength) return false;
  // A local count, so that aDstCount reports plaintext only after the tag has matched.
  std::int32_t count = aDstCount;
  if (!fCipher->DecryptToBuf(aSrc, data, aDst, count)) return false;
  tScratch tag;
  const bool same = Tag(tag.Bytes) && SameBytes(tag.Bytes, static_cast<const std::uint8_t*>(aSrc) + data, fMACLength);
  fStarted = false;
  SetMustInitialize(true);
  // Plaintext that fails its tag is not handed out.
  if (!same && count > 0) WipeMemory(aDst, count);
  aDstCount = same ? count : 0;
  return same;
}

// -- EAX ------------------------------------------------------------------------------

const tBlockPaddingClassOf<tBlockPaddingEAX> tBlockPaddingEAX::Class("tBlockPaddingEAX");

void tBlockPaddingEAX::Create(iBlockEncryptor* aBlockEncryptor) {
  // The three MACs of a message are kept in fixed arrays, which limits the block length.
  if (aBlockEncryptor && aBlockEncryptor->GetBlockSize() > std::int32_t(sizeof fNonceMAC))
    throw ePaddingError("Block Transform not supported by EAX");
  tBlockPaddingCompoundMode::Create(aBlockEncryptor);
  fBlockLength = aBlockEncryptor->GetBlockSize();
  fMACLength = fBlockLength;
  fMessageCounterLength = fBlockLength;
  fNLength = 0;
}

void tBlockPaddingEAX::SetMACLength(std::int32_t aValue) {
  if (aValue >= 1 && aValue <= fBlockLength) fMACLength = aValue;
}

// The counter and the nonce part add up to one block, so setting one length sets the other. fN
// keeps its old size; when that no longer matches, StartMessage throws until SetN is called.
void tBlockPaddingEAX::SetMessageCounterLength(std::int32_t aValue) {
  if (aValue < 0 || aValue > fBlockLength) return;
  fMessageCounterLength = aValue;
  fNLength = fBlockLength - aValue;
}

void tBlockPaddingEAX::SetNLength(std::int32_t aValue) {
  if (aValue < 0 || aValue > fBlockLength) return;
  fNLength = aValue;
  fMessageCounterLength = fBlockLength - aValue;
}

void tBlockPaddingEAX::SetN(const tBytes& aValue) {
  SetNLength(std::int32_t(aValue.size()));
  if (std::size_t(fNLength) == aValue.size()) fN = aValue;
}

void tBlockPaddingEAX::StartStream(const std::uint8_t* aCounter, std::uint8_t aTweak) {
  const std::int32_t b = fBlockLength;
  tScratch area;
  std::memcpy(area.Bytes, aCounter, std::size_t(b));
  // The vector is now the counter block, a zero MAC state and a last block of zeros ending in the
  // tweak. That last block counts as pending, which puts the tweak in front of the data in the
  // MAC.
  area.Bytes[3 * b - 1] = aTweak;
  fCipher->SetVectorBuf(area.Bytes, 3 * b);
  fIndex = 0;
}

void tBlockPaddingEAX::StartMessage() {
  if (fN.size() != std::size_t(fNLength)) throw ePaddingError("Nonce N is not set");
  const std::int32_t b = fBlockLength;
  // OMAC⁰(N): the tweak block 0, then the nonce.
  tScratch data, state;
  const tBytes nonce = Nonce();
  // Counter and nonce part fill exactly one block, so the MAC runs over two whole blocks and the
  // first, left at zero, is the tweak block.
  std::memcpy(data.Bytes + b, nonce.data(), nonce.size());
  BlockMAC(*fBlockEncryptor, data.Bytes, 2 * b, state.Bytes, tMACRule::mrOMAC, fNonceMAC, b);
  fNonceMACSet = true;
  fCipherTextMACSet = false;
  fHeaderMACDone = false;
  // The stored header MAC is not dropped here: a message without new header data uses the previous
  // one again.
  fNewHeader = false;
  StartStream(fNonceMAC, 1);
}

// Completes the running OMAC from a copy of the vector: the state in the second block takes in the
// pending third block as the last one, with the OMAC key block added.
void tBlockPaddingEAX::FinishStream(std::uint8_t* aMac) {
  const std::int32_t b = fBlockLength;
  tScratch area;
  fCipher->GetVectorBuf(area.Bytes, 3 * b);
  // T holds the last block: whole when the count is a multiple of b (the
  // tweak block itself when nothing came).
  const std::int32_t last = fIndex == 0 ? b : fIndex;
  BlockMAC(*fBlockEncryptor, area.Bytes + 2 * b, last, area.Bytes + b, tMACRule::mrOMAC, aMac, b);
}

void tBlockPaddingEAX::CloseHeader() {
  if (fHeaderMACDone) return;
  // Computes a MAC when header data came or none was ever stored. In the latter case it covers the
  // tweak block alone, the MAC of an empty header.
  if (fNewHeader || !fHeaderMACSet) {
    FinishStream(fHeaderMAC);
    fHeaderMACSet = true;
  }
  fHeaderMACDone = true;
  // Restarts the vector for the message: the counter begins at the nonce MAC and the ciphertext
  // gets its own MAC under tweak 2. Header data is refused from here on.
  StartStream(fNonceMAC, 2);
}

bool tBlockPaddingEAX::BeforeEncryptToNil(const std::uint8_t*&, std::int32_t& aCount) {
  if (fRecursion) return true;
  if (!fNonceMACSet || fMustInitialize || fHeaderMACDone || aCount < 0) return false;
  // An empty call does not count as a new header, so the stored header MAC stays in use.
  if (aCount > 0) {
    fNewHeader = true;
    fIndex = (fIndex + aCount) % fBlockLength;
  }
  return true;
}

bool tBlockPaddingEAX::BeforeMessage(std::int32_t aSrcCount, std::int32_t& aDstCount) {
  if (!fNonceMACSet || fMustInitialize || aSrcCount < 0 || aDstCount < aSrcCount) return false;
  // The first message call ends the header, even with a count of 0.
  CloseHeader();
  // Follows how full the pending block is, which FinishStream needs: 20 bytes with b = 16 give 4,
  // and 12 more bring it back to 0.
  fIndex = (fIndex + aSrcCount) % fBlockLength;
  aDstCount = aSrcCount;
  return true;
}

void tBlockPaddingEAX::Tag(std::uint8_t* aTag) {
  // Needed for a message without a data call, whose vector would still be that of the header.
  CloseHeader();
  FinishStream(fCipherTextMAC);
  fCipherTextMACSet = true;
  for (std::int32_t i = 0; i < fBlockLength; ++i) aTag[i] = fNonceMAC[i] ^ fHeaderMAC[i] ^ fCipherTextMAC[i];
}

// The final call ends the message as in CCM: the counter moves on and a
// new StartMessage is needed, so that no nonce serves two messages.
void tBlockPaddingEAX::GetFinalBuf(void* aMac, std::int32_t aCount) {
  // A longer buffer is accepted, but only fMACLength bytes are written. Both checks come before
  // Tag, which ends the streams.
  if (aCount < fMACLength) throw ePaddingError("Buffer too small");
  if (!fNonceMACSet) throw ePaddingError("EAX mode not initialized");
  tScratch tag;
  Tag(tag.Bytes);
  std::memcpy(aMac, tag.Bytes, std::size_t(fMACLength));
  fNonceMACSet = false;
  SetMustInitialize(true);
}

bool tBlockPaddingEAX::VerifyFinalBuf(const void* aSrc, std::int32_t aSrcCount, void* aDst, std::int32_t& aDstCount) {
  if (!fNonceMACSet || aSrcCount < fMACLength) return false;
  const std::int32_t data = aSrcCount - fMACLength;
  std::int32_t count = aDstCount;
  // Has to run before Tag, because the MAC covers the ciphertext that passes through here.
  if (!fCipher->DecryptToBuf(aSrc, data, aDst, count)) return false;
  tScratch tag;
  Tag(tag.Bytes);
  const bool same = SameBytes(tag.Bytes, static_cast<const std::uint8_t*>(aSrc) + data, fMACLength);
  fNonceMACSet = false;
  SetMustInitialize(true);
  // Plaintext that fails its tag is not handed out.
  if (!same && count > 0) WipeMemory(aDst, count);
  aDstCount = same ? count : 0;
  return same;
}

}  // namespace Kvarn::SecureStorage
