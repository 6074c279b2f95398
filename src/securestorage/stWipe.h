#pragma once

// Wiping, and the memory that secrets live in.
//
// Invariant: key bytes, secure-string texts and secure stream blocks are
// allocated only through tWipingAllocator, which wipes a block over its
// whole size (its capacity, not the part in use) before freeing it. So no
// reallocation and no release leaves a copy of a secret in freed memory.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Kvarn::inline SecureStorage {

/// Overwrites `aCount` bytes at `aAddress` with 0xFF, 0xAA, 0x55 and last
/// 0x00. Nothing when `aCount` is 0 or less. The writes are never dropped
/// by the optimiser, also on memory about to be freed.
void WipeMemory(void* aAddress, std::ptrdiff_t aCount) noexcept;

namespace detail {
/// Wipes a block, tells the release hook of stTestHooks.h, and frees it.
void WipeAndFree(void* aBlock, std::size_t aBytes) noexcept;
/// A block of `aBytes` bytes; std::bad_alloc when there is none, or when
/// the tests make allocations fail.
void* Allocate(std::size_t aBytes);
}  // namespace detail

/// A standard allocator whose deallocate wipes the whole block first.
template <class T>
struct tWipingAllocator {
  using value_type = T;
  tWipingAllocator() noexcept = default;
  template <class U>
  tWipingAllocator(const tWipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t aCount) {
    if (aCount > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(detail::Allocate(aCount * sizeof(T)));
  }
  void deallocate(T* aBlock, std::size_t aCount) noexcept { detail::WipeAndFree(aBlock, aCount * sizeof(T)); }

  template <class U>
  friend bool operator==(const tWipingAllocator&, const tWipingAllocator<U>&) noexcept {
    return true;
  }
};

/// The library's byte array: wiped whenever its memory is given up.
using tBytes = std::vector<std::uint8_t, tWipingAllocator<std::uint8_t>>;

/// WipeMemory over the array's whole block, its capacity included.
void WipeBytes(tBytes& aBytes) noexcept;
/// WipeMemory over the text's whole buffer, its capacity included.
void WipeBytes(std::string& aText) noexcept;

/// Destination byte i := destination byte i XOR source byte i, for i from
/// 0 up; the buffers may be the same.
void XorBlock(void* aDestination, const void* aSource, std::ptrdiff_t aCount) noexcept;
/// Destination byte i := source 1 byte i XOR source 2 byte i.
void XorBlocks(void* aDestination, const void* aSource1, const void* aSource2, std::ptrdiff_t aCount) noexcept;

/// Adds `aValue` to the big-endian number of `aWords` 32-bit words at
/// `aSource` (most significant word and byte first) and writes the sum to
/// `aDestination`; the carry out of the first word is dropped. The two may
/// be the same buffer.
void AddBigEndian(void* aDestination, const void* aSource, std::int32_t aWords, std::uint32_t aValue) noexcept;

}  // namespace Kvarn::SecureStorage
