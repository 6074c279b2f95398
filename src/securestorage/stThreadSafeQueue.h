#pragma once

// A first-in first-out queue of interface references that any number of
// threads fill without locks and exactly one thread empties.
//
// Nodes live in pages of 4,096 bytes that stay until the queue goes; a
// node is named by its index (1-based, 0 is nil) so that a stack head is
// one 64-bit word {index, sequence} that one compare-exchange updates: the
// sequence makes a pop fail when another thread popped and pushed the same
// node in between. Producers push onto a stack (newest first); the
// consumer takes the whole stack at once and keeps the reversed remainder
// as its own tail, oldest first.

#include "stInterfaces.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kvarn::inline SecureStorage {

class tThreadSafeInterfaceQueue {
  struct tNode {
    std::atomic<std::uint32_t> Next{0};
    // One counted reference, owned by whichever thread holds the node.
    iInterface* Item = nullptr;
  };

public:
  static constexpr std::size_t kPageBytes = 4096;
  static constexpr std::uint32_t kNodesPerPage = std::uint32_t(kPageBytes / sizeof(tNode));

  /// An empty queue with one page of free nodes.
  tThreadSafeInterfaceQueue();
  /// Releases every item left, then frees the pages.
  ~tThreadSafeInterfaceQueue();
  tThreadSafeInterfaceQueue(const tThreadSafeInterfaceQueue&) = delete;
  tThreadSafeInterfaceQueue& operator=(const tThreadSafeInterfaceQueue&) = delete;

  /// Appends one counted reference to `aObj`; nil does nothing. Any thread.
  void Enqueue(iInterface* aObj);

  /// Consumer only. True with `aObj` holding the oldest item as `I`; False
  /// when the queue is empty or the item does not offer `I` (it is taken
  /// either way). With `aRelease`, an item that nothing but the queue still
  /// referenced is freed here and skipped, and the next one taken.
  template <class I>
  bool Dequeue(tRef<I>& aObj, bool aRelease) {
    aObj = nullptr;
    while (iInterface* item = TakeOldest()) {
      // Ours first: once the queue's reference is dropped, another thread
      // may drop the last one of its own.
      tRef<iInterface> own(item);
      const std::int32_t left = item->_Release();
      if (aRelease && left <= 1) {
        own.Reset();
        continue;
      }
      aObj = Supports<I>(own);
      return bool(aObj);
    }
    return false;
  }

  /// Items queued and not yet taken.
  std::int32_t Count() const noexcept { return fCount.load(std::memory_order_acquire); }
  /// Pages allocated so far.
  std::uint32_t PageCount() const noexcept { return fPageCount.load(std::memory_order_acquire); }

private:
  // 64 directories of 1,024 pages: 16 million nodes at most.
  static constexpr std::uint32_t kPagesPerDirectory = 1024;
  static constexpr std::uint32_t kDirectories = 64;
  struct tPage {
    tNode Nodes[kNodesPerPage];
  };
  static_assert(sizeof(tPage) <= kPageBytes);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
                "the stack heads need a lock-free 64-bit compare-exchange");

  tNode& NodeAt(std::uint32_t aIndex) const noexcept;
  void AllocatePage();
  std::uint32_t PopFree() noexcept;
  // Pushes the chain first .. last (already linked) onto `aHead`.
  static void PushChain(std::atomic<std::uint64_t>& aHead, tNode& aLast, std::uint32_t aFirst) noexcept;
  // The queue's reference to the oldest item; nil when none is counted.
  iInterface* TakeOldest() noexcept;

  std::atomic<std::int32_t> fCount{0};
  std::atomic<std::uint64_t> fFreeHead{0};
  std::atomic<std::uint64_t> fListHead{0};
  // The consumer's own: taken-over nodes, oldest first.
  std::uint32_t fListTail = 0;
  std::atomic<std::uint32_t> fPageCount{0};
  std::array<std::atomic<std::atomic<tPage*>*>, kDirectories> fDirectories{};
};

}  // namespace Kvarn::SecureStorage
