#include "FreedMemoryWatch.h"

#include "stTestHooks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <thread>

namespace {

// One watch at a time, of the thread that made it: the allocation functions
// run on every thread, and a block another thread frees meanwhile (a thread
// of an earlier test ending late) is none of the watched code's. The other
// globals are that thread's alone.
std::atomic<std::thread::id> gWatcher{};
bool Watching() noexcept { return gWatcher.load(std::memory_order_acquire) == std::this_thread::get_id(); }
std::string_view gSecret;
int gWipedBlocks = 0;
int gUnwipedBlocks = 0;
std::size_t gWipedBytes = 0;
int gHoldingTheSecret = 0;

void OnWipedBlock(const void* aBlock, std::size_t aBytes) {
  if (!Watching()) return;
  const auto* bytes = static_cast<const unsigned char*>(aBlock);
  ++gWipedBlocks;
  gWipedBytes += aBytes;
  if (std::any_of(bytes, bytes + aBytes, [](unsigned char b) { return b != 0; })) ++gUnwipedBlocks;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
namespace {

void ScanFreedBlock(void* aBlock) {
  if (!aBlock || !Watching() || gSecret.empty()) return;
  const auto* bytes = static_cast<const char*>(aBlock);
  const std::size_t size = malloc_usable_size(aBlock);
  if (std::search(bytes, bytes + size, gSecret.begin(), gSecret.end()) != bytes + size) ++gHoldingTheSecret;
}

}  // namespace

void operator delete(void* aBlock) noexcept {
  ScanFreedBlock(aBlock);
  std::free(aBlock);
}
void operator delete(void* aBlock, std::size_t) noexcept { operator delete(aBlock); }
void operator delete[](void* aBlock) noexcept { operator delete(aBlock); }
void operator delete[](void* aBlock, std::size_t) noexcept { operator delete(aBlock); }
#endif

namespace Kvarn::Testing {

tFreedMemoryWatch::tFreedMemoryWatch(std::string_view aSecret) {
  gSecret = aSecret;
  gWipedBlocks = gUnwipedBlocks = gHoldingTheSecret = 0;
  gWipedBytes = 0;
  Kvarn::SecureStorage::TestHooks::SetReleaseHook(&OnWipedBlock);
  gWatcher.store(std::this_thread::get_id(), std::memory_order_release);
}

tFreedMemoryWatch::~tFreedMemoryWatch() { Stop(); }

void tFreedMemoryWatch::Stop() {
  gWatcher.store(std::thread::id(), std::memory_order_release);
  Kvarn::SecureStorage::TestHooks::SetReleaseHook(nullptr);
}

int tFreedMemoryWatch::WipedBlocks() const { return gWipedBlocks; }
int tFreedMemoryWatch::UnwipedBlocks() const { return gUnwipedBlocks; }
std::size_t tFreedMemoryWatch::WipedBytes() const { return gWipedBytes; }
int tFreedMemoryWatch::BlocksHoldingTheSecret() const { return gHoldingTheSecret; }

}  // namespace Kvarn::Testing
