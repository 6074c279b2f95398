/*
 * Overwrites memory with fixed patterns, supplies the allocate and free steps of the wiping
 * allocator, and does XOR and big-endian addition on raw buffers. A block released through
 * WipeAndFree goes through WipeMemory first. Three atomic globals, set through TestHooks, let
 * tests watch the passes and releases or make Allocate throw.
 */
#include "stWipe.h"

#include "stTestHooks.h"

#include <atomic>
#include <cstring>

namespace Kvarn::inline SecureStorage {
namespace {

std::atomic<TestHooks::tReleaseHook> gReleaseHook{nullptr};
std::atomic<TestHooks::tWipePassHook> gWipePassHook{nullptr};
std::atomic<bool> gAllocationsFail{false};

}  // namespace

void WipeMemory(void* aAddress, std::ptrdiff_t aCount) noexcept {
  if (aCount <= 0 || !aAddress) return;
  const auto passHook = gWipePassHook.load(std::memory_order_relaxed);
  for (const std::uint8_t pattern : {0xFF, 0xAA, 0x55, 0x00}) {
    std::memset(aAddress, pattern, std::size_t(aCount));
    // The empty statement may read all memory: every pass has to be written,
    // even into a block that is freed right after.
    asm volatile("" : : "r"(aAddress) : "memory");
    if (passHook) passHook(aAddress, aCount, pattern);
  }
}

namespace detail {

void WipeAndFree(void* aBlock, std::size_t aBytes) noexcept {
  if (!aBlock) return;
  WipeMemory(aBlock, std::ptrdiff_t(aBytes));
  // Runs between the wipe and the free, so the hook can still read the block and finds it zeroed.
  if (const auto hook = gReleaseHook.load(std::memory_order_relaxed)) hook(aBlock, aBytes);
  ::operator delete(aBlock);
}

void* Allocate(std::size_t aBytes) {
  if (gAllocationsFail.load(std::memory_order_relaxed)) throw std::bad_alloc();
  return ::operator new(aBytes);
}

}  // namespace detail

// An array that has shrunk may still hold old bytes between its size and its capacity.
void WipeBytes(tBytes& aBytes) noexcept { WipeMemory(aBytes.data(), std::ptrdiff_t(aBytes.capacity())); }

void WipeBytes(std::string& aText) noexcept { WipeMemory(aText.data(), std::ptrdiff_t(aText.capacity())); }

void XorBlock(void* aDestination, const void* aSource, std::ptrdiff_t aCount) noexcept {
  auto* d = static_cast<std::uint8_t*>(aDestination);
  const auto* s = static_cast<const std::uint8_t*>(aSource);
  for (std::ptrdiff_t i = 0; i < aCount; ++i) d[i] ^= s[i];
}

void XorBlocks(void* aDestination, const void* aSource1, const void* aSource2, std::ptrdiff_t aCount) noexcept {
  auto* d = static_cast<std::uint8_t*>(aDestination);
  const auto* s1 = static_cast<const std::uint8_t*>(aSource1);
  const auto* s2 = static_cast<const std::uint8_t*>(aSource2);
  for (std::ptrdiff_t i = 0; i < aCount; ++i) d[i] = s1[i] ^ s2[i];
}

void AddBigEndian(void* aDestination, const void* aSource, std::int32_t aWords, std::uint32_t aValue) noexcept {
  auto* d = static_cast<std::uint8_t*>(aDestination);
  const auto* s = static_cast<const std::uint8_t*>(aSource);
  // Only the last word gets aValue itself; from the next word on the carry is 0 or 1.
  std::uint32_t carry = aValue;
  for (std::int32_t w = aWords - 1; w >= 0; --w) {
    const std::uint8_t* in = s + 4 * w;
    // The word is read whole before any byte of it is written, which is what lets both pointers
    // name one buffer.
    const std::uint32_t word = std::uint32_t(in[0]) << 24 | std::uint32_t(in[1]) << 16 | std::uint32_t(in[2]) << 8 | in[3];
    const std::uint32_t sum = word + carry;
    // An unsigned sum that wrapped is smaller than its operand. Adding 1 to the words 00000000
    // FFFFFFFF turns the last into 00000000 with carry 1, and the first into 00000001.
    carry = sum < word ? 1 : 0;
    std::uint8_t* out = d + 4 * w;
    out[0] = std::uint8_t(sum >> 24);
    out[1] = std::uint8_t(sum >> 16);
    out[2] = std::uint8_t(sum >> 8);
    out[3] = std::uint8_t(sum);
  }
}

namespace TestHooks {

void SetReleaseHook(tReleaseHook aHook) noexcept { gReleaseHook.store(aHook); }
void SetWipePassHook(tWipePassHook aHook) noexcept { gWipePassHook.store(aHook); }
// Stays in force until it is called again with false.
void SetAllocationsFail(bool aFail) noexcept { gAllocationsFail.store(aFail); }

}  // namespace TestHooks
}  // namespace Kvarn::SecureStorage
