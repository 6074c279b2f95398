/*
 * Byte helpers for the cipher units: fills, hexadecimal text, checked moves and atomic counters.
 * They keep no state; offsets and counts come in as signed 32-bit values, and the range sums are
 * done in 64 bits.
 */
#include "stByteUtils.h"

#include "stExceptions.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Kvarn::inline SecureStorage {

tBytes FilledBytes(std::int32_t aCount, std::uint8_t aValue) { return tBytes(std::size_t(std::max(aCount, 0)), aValue); }

std::string BytesToHex(std::span<const std::uint8_t> aBytes, std::int32_t aStart, std::int32_t aCount, bool aCompact) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::int64_t size = std::int64_t(aBytes.size());
  const std::int64_t first = std::clamp<std::int64_t>(aStart, 0, size);
  // A negative start still uses up part of the count: start -2 with count 5 on ten bytes gives
  // first 0 and last 3, so three bytes are printed.
  const std::int64_t last = std::clamp<std::int64_t>(std::int64_t(aStart) + std::max(aCount, 0), first, size);
  std::string text;
  for (std::int64_t i = first; i < last; ++i) {
    if (!aCompact && i > first) text += ' ';
    text += kDigits[aBytes[std::size_t(i)] >> 4];
    text += kDigits[aBytes[std::size_t(i)] & 0x0F];
  }
  return text;
}

std::string BytesToHex(std::span<const std::uint8_t> aBytes, bool aCompact) {
  return BytesToHex(aBytes, 0, std::int32_t(aBytes.size()), aCompact);
}

void MoveBytes(std::span<const std::uint8_t> aSource, std::int32_t aSourceOffset, std::span<std::uint8_t> aDestination,
               std::int32_t aCount, std::int32_t aDestinationOffset) {
  if (aCount <= 0) return;
  // An offset near the 32-bit limit plus the count would overflow in 32 bits, so the sums are
  // widened before they are compared.
  if (aSourceOffset < 0 || aDestinationOffset < 0 || std::int64_t(aSourceOffset) + aCount > std::int64_t(aSource.size()) ||
      std::int64_t(aDestinationOffset) + aCount > std::int64_t(aDestination.size()))
    throw eException("MoveBytes: Access Violation");
  std::memmove(aDestination.data() + aDestinationOffset, aSource.data() + aSourceOffset, std::size_t(aCount));
}

// fetch_add gives the old value, hence the added 1.
std::int32_t AtomicIncrement(std::int32_t& aCounter) noexcept { return std::atomic_ref(aCounter).fetch_add(1) + 1; }

std::int32_t AtomicDecrement(std::int32_t& aCounter) noexcept { return std::atomic_ref(aCounter).fetch_sub(1) - 1; }

}  // namespace Kvarn::SecureStorage
