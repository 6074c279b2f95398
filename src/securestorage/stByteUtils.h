#pragma once

// Small byte utilities of the cipher units.

#include "stWipe.h"

#include <cstdint>
#include <span>
#include <string>

namespace Kvarn::inline SecureStorage {

/// `aCount` bytes (none when negative), each `aValue`.
tBytes FilledBytes(std::int32_t aCount, std::uint8_t aValue);

/// Two upper-case hexadecimal digits for each of the `aCount` bytes from
/// `aStart`, one space between pairs unless `aCompact`. The part of the
/// range outside the array is left out.
std::string BytesToHex(std::span<const std::uint8_t> aBytes, std::int32_t aStart, std::int32_t aCount, bool aCompact);
/// The same for the whole array.
std::string BytesToHex(std::span<const std::uint8_t> aBytes, bool aCompact);

/// Moves `aCount` bytes from `aSource` at `aSourceOffset` to `aDestination`
/// at `aDestinationOffset`; the ranges may overlap. Nothing for a count of 0
/// or less; eException when a range lies outside its array.
void MoveBytes(std::span<const std::uint8_t> aSource, std::int32_t aSourceOffset, std::span<std::uint8_t> aDestination,
               std::int32_t aCount, std::int32_t aDestinationOffset);

/// Atomic increment and decrement of a counter; each gives the new value.
std::int32_t AtomicIncrement(std::int32_t& aCounter) noexcept;
std::int32_t AtomicDecrement(std::int32_t& aCounter) noexcept;

}  // namespace Kvarn::SecureStorage
