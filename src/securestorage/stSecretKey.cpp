/*
 * Builds keys and edits their bytes. The factories start from an empty key and fill it through the
 * setters that callers use too. SetKey and SetLength swap in a new block, whereas the methods
 * ending in At write into the existing bytes and never change the length, so the key must be sized
 * first. When the source does not fit, SetTruncKeyAt copies only the part that does, and the
 * others throw eException before changing a byte.
 */
#include "stSecretKey.h"

#include "stByteUtils.h"
#include "stExceptions.h"

#include <cstring>

namespace Kvarn::inline SecureStorage {

tRef<iSecretKey> tSecretKey::Create(std::string_view aAlgorithm) { return tRef<iSecretKey>(new tSecretKey(aAlgorithm)); }

tRef<iSecretKey> tSecretKey::CreateStr(const char* aValue, std::int32_t aLen) {
  tRef<iSecretKey> key = Create({});
  // A null pointer gives an empty key, whatever aLen says.
  if (!aValue) return key;
  const std::size_t length = aLen < 0 ? std::strlen(aValue) : std::size_t(aLen);
  key->SetKey(aValue, std::int32_t(length), 0);
  return key;
}

tRef<iSecretKey> tSecretKey::CreateBMPStr(const char16_t* aValue, std::int32_t aLen) {
  tRef<iSecretKey> key = Create({});
  if (!aValue) return key;
  std::size_t length = 0;
  if (aLen < 0) {
    while (aValue[length] != 0) ++length;
  } else {
    length = std::size_t(aLen);
  }
  // SetLength zero-fills, so the closing two zero bytes are already in place and the loop writes
  // only characters: u"A" becomes 00 41 00 00.
  key->SetLength(std::int32_t(2 * length + 2));
  std::uint8_t* bytes = key->GetKey();
  for (std::size_t i = 0; i < length; ++i) {
    bytes[2 * i] = std::uint8_t(aValue[i] >> 8);
    bytes[2 * i + 1] = std::uint8_t(aValue[i]);
  }
  return key;
}

tRef<iSecretKey> tSecretKey::CreateBytes(std::span<const std::uint8_t> aValue, std::int32_t aOffset,
                                         std::int32_t aCount) {
  tRef<iSecretKey> key = Create({});
  key->SetKey(aValue, aOffset, aCount, 0);
  return key;
}

tRef<iSecretKey> tSecretKey::CreateBytes(std::span<const std::uint8_t> aValue) {
  return CreateBytes(aValue, 0, std::int32_t(aValue.size()));
}

void tSecretKey::CheckRange(std::int32_t aPos, std::int64_t aCount, const char* aMessage) const {
  // aCount is 64 bits wide, so the sum cannot wrap for a position near the 32-bit maximum. An
  // empty range exactly at the end passes.
  if (aPos < 0 || aPos + aCount > std::int64_t(fKey.size())) throw eException(aMessage);
}

void tSecretKey::AddTruncKeyAt(iSecretKey* aKey, std::int32_t aPos, std::uint8_t aIncVal) {
  if (!aKey) return;
  const std::int32_t count = aKey->GetKeyLen();
  CheckRange(aPos, count, "TSecretKey.AddTruncKeyAt: Access Violation");
  // From the last byte up: a byte of aKey is read before any byte below its
  // own position is written, so aKey may be this very key.
  const std::uint8_t* source = aKey->GetKey();
  unsigned carry = aIncVal;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    // With key byte FF, source byte 01 and carry 01 the sum is 101 hex: 01 is stored and 1 carries
    // to the byte before. Bytes below aPos never receive a carry.
    const unsigned sum = unsigned(fKey[std::size_t(aPos + i)]) + source[i] + carry;
    fKey[std::size_t(aPos + i)] = std::uint8_t(sum);
    carry = sum >> 8;
  }
}

void tSecretKey::SetKey(const void* aKey, std::int32_t aKeyLen, std::int32_t aVectorSize) {
  // A new block first: the source may lie in the block that is wiped.
  tBytes bytes(std::size_t(std::max(aKeyLen, 0)));
  if (!bytes.empty()) std::memcpy(bytes.data(), aKey, bytes.size());
  // The old bytes move into the local and are given up on return, after the copy is done.
  fKey.swap(bytes);
  fVectorSize = aVectorSize;
}

void tSecretKey::SetKey(std::span<const std::uint8_t> aKey, std::int32_t aKeyOffset, std::int32_t aKeyLen,
                        std::int32_t aVectorSize) {
  if (aKeyOffset < 0 || aKeyLen < 0 || std::int64_t(aKeyOffset) + aKeyLen > std::int64_t(aKey.size()))
    throw eException("tSecretKey.SetKey: Access Violation");
  SetKey(aKey.data() + aKeyOffset, aKeyLen, aVectorSize);
}

void tSecretKey::SetKeyAt(iSecretKey* aKey, std::int32_t aPos) {
  if (!aKey) return;
  CheckRange(aPos, aKey->GetKeyLen(), "tSecretKey.SetKeyAt: Access Violation");
  MoveBytes(aKey->GetKeyBytes(), 0, fKey, aKey->GetKeyLen(), aPos);
}

void tSecretKey::SetKeyStr(std::string_view aKeyStr, bool aConvertToBMPStr) {
  if (!aConvertToBMPStr) {
    SetKey(aKeyStr.data(), std::int32_t(aKeyStr.size()), 0);
    return;
  }
  SetLength(std::int32_t(2 * aKeyStr.size() + 2));
  // Only odd offsets are written, since SetLength has already zeroed the high bytes and the
  // terminator.
  for (std::size_t i = 0; i < aKeyStr.size(); ++i) fKey[2 * i + 1] = std::uint8_t(aKeyStr[i]);
}

void tSecretKey::SetKeyStrAt(std::string_view aKeyStr, std::int32_t aPos) {
  CheckRange(aPos, std::int64_t(aKeyStr.size()), "tSecretKey.SetKeyStrAt: Access Violation");
  if (!aKeyStr.empty()) std::memmove(fKey.data() + aPos, aKeyStr.data(), aKeyStr.size());
}

void tSecretKey::SetLength(std::int32_t aKeyLen) {
  tBytes zeroes(std::size_t(std::max(aKeyLen, 0)));
  fKey.swap(zeroes);
  fVectorSize = 0;
}

void tSecretKey::SetTruncKeyAt(iSecretKey* aKey, std::int32_t aPos) {
  if (!aKey || aPos < 0 || aPos >= GetKeyLen()) return;
  // A 10-byte key with aPos 6 has room for 4 bytes, so an 8-byte source gives only its first 4.
  const std::int32_t count = std::min(aKey->GetKeyLen(), GetKeyLen() - aPos);
  MoveBytes(aKey->GetKeyBytes(), 0, fKey, count, aPos);
}

void tSecretKey::TrimLength(std::int32_t aKeyLen) {
  const std::size_t length = std::size_t(std::max(aKeyLen, 0));
  if (length >= fKey.size()) return;
  // Shrinking with resize keeps the same block, so the dropped tail has to be wiped while it still
  // counts as part of the key.
  WipeMemory(fKey.data() + length, std::ptrdiff_t(fKey.size() - length));
  fKey.resize(length);
}

void tSecretKey::XORKeyAt(iSecretKey* aKey, std::int32_t aPos) {
  if (!aKey) return;
  CheckRange(aPos, aKey->GetKeyLen(), "TSecretKey.XORKeyAt: Access Violation");
  XorBlock(fKey.data() + aPos, aKey->GetKey(), aKey->GetKeyLen());
}

}  // namespace Kvarn::SecureStorage
