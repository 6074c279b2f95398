#pragma once

// Helpers of the cipher tests: hexadecimal, random data, ciphers made and
// owned by references, and OpenSSL's Blowfish as an independent peer.

#include "stBlowFish.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Kvarn::SecureStorage::Testing {

tBytes FromHex(std::string_view aHex);
std::string ToHex(const tBytes& aBytes);
/// `aCount` bytes of a generator seeded with `aSeed`.
tBytes RandomBytes(std::size_t aCount, std::uint32_t aSeed);

/// A reference-counted cipher of class T keyed with `aKey`.
template <class T>
tRef<T> Make(const tBytes& aKey, bool aSetIV = false) {
  return tRef<T>(dynamic_cast<T*>(T::Class.Create(aKey.data(), std::int32_t(aKey.size()), aSetIV, true)));
}

/// The cipher `aName` ("BF-ECB", "BF-CBC", "BF-CFB", "BF-OFB") of OpenSSL's
/// legacy provider over `aData`, without padding, the key length set to the
/// key's.
tBytes OpenSSLBlowfish(const char* aName, const tBytes& aKey, const tBytes& aIV, const tBytes& aData, bool aEncrypt);

/// Kilobytes of memory locked by the process (VmLck).
long LockedKilobytes();

}  // namespace Kvarn::SecureStorage::Testing
