/*
 * Moves nodes between two lock-free stacks, one of free nodes and one of filled ones, so that a
 * page once allocated serves the queue until it is destroyed. Enqueue pops a free node, fills it
 * and pushes it on the filled stack; TakeOldest detaches that whole stack, turns it round into a
 * private tail and gives each emptied node back. NodeAt relies on pages staying where they are
 * until the destructor. TakeOldest changes fListTail without synchronisation, so only one thread
 * may run it, and the destructor needs all producers to have finished.
 */
#include "stThreadSafeQueue.h"

#include <new>
#include <utility>

namespace Kvarn::inline SecureStorage {
namespace {

// Index 5 with sequence 2 packs to 0x0000000200000005.
constexpr std::uint64_t Pack(std::uint32_t aIndex, std::uint32_t aSequence) noexcept {
  return std::uint64_t(aSequence) << 32 | aIndex;
}
constexpr std::uint32_t IndexOf(std::uint64_t aHead) noexcept { return std::uint32_t(aHead); }
constexpr std::uint32_t SequenceOf(std::uint64_t aHead) noexcept { return std::uint32_t(aHead >> 32); }

}  // namespace

tThreadSafeInterfaceQueue::tThreadSafeInterfaceQueue() { AllocatePage(); }

tThreadSafeInterfaceQueue::~tThreadSafeInterfaceQueue() {
  while (iInterface* item = TakeOldest()) {
    try {
      item->_Release();
    } catch (...) {
      // A destructor that raises must not keep the others alive.
    }
  }
  for (auto& directory : fDirectories) {
    std::atomic<tPage*>* pages = directory.load(std::memory_order_acquire);
    if (!pages) continue;
    for (std::uint32_t i = 0; i < kPagesPerDirectory; ++i) delete pages[i].load(std::memory_order_acquire);
    delete[] pages;
  }
}

// aIndex must not be 0, as the subtraction would wrap round. With 256 nodes a page, index 262,401
// is node 0 of page 1,025, found in directory 1 at slot 1.
tThreadSafeInterfaceQueue::tNode& tThreadSafeInterfaceQueue::NodeAt(std::uint32_t aIndex) const noexcept {
  const std::uint32_t page = (aIndex - 1) / kNodesPerPage;
  std::atomic<tPage*>* pages = fDirectories[page / kPagesPerDirectory].load(std::memory_order_acquire);
  return pages[page % kPagesPerDirectory].load(std::memory_order_acquire)->Nodes[(aIndex - 1) % kNodesPerPage];
}

void tThreadSafeInterfaceQueue::AllocatePage() {
  // The increment reserves a page number, so threads that allocate at the same time fill different
  // pages.
  const std::uint32_t page = fPageCount.fetch_add(1, std::memory_order_acq_rel);
  if (page >= kDirectories * kPagesPerDirectory) {
    fPageCount.fetch_sub(1, std::memory_order_acq_rel);
    throw std::bad_alloc();
  }
  std::atomic<std::atomic<tPage*>*>& slot = fDirectories[page / kPagesPerDirectory];
  std::atomic<tPage*>* pages = slot.load(std::memory_order_acquire);
  if (!pages) {
    auto* made = new std::atomic<tPage*>[kPagesPerDirectory]();
    // Two threads may both find the directory missing. The loser's failed exchange loads the
    // winner's pointer into pages, and its own array is deleted.
    if (slot.compare_exchange_strong(pages, made, std::memory_order_acq_rel, std::memory_order_acquire))
      pages = made;
    else
      delete[] made;
  }
  tPage* nodes = new tPage();
  // Published before any of its nodes can be popped.
  pages[page % kPagesPerDirectory].store(nodes, std::memory_order_release);
  // With 256 nodes a page, page 1 covers indexes 257 to 512; PushChain links 512 to the old free
  // head.
  const std::uint32_t first = page * kNodesPerPage + 1;
  for (std::uint32_t i = 0; i + 1 < kNodesPerPage; ++i)
    nodes->Nodes[i].Next.store(first + i + 1, std::memory_order_relaxed);
  PushChain(fFreeHead, nodes->Nodes[kNodesPerPage - 1], first);
}

void tThreadSafeInterfaceQueue::PushChain(std::atomic<std::uint64_t>& aHead, tNode& aLast,
                                          std::uint32_t aFirst) noexcept {
  std::uint64_t head = aHead.load(std::memory_order_relaxed);
  do {
    // Repeated after each failed exchange, which reloads head: the last node must link to the very
    // head being replaced.
    aLast.Next.store(IndexOf(head), std::memory_order_relaxed);
  } while (!aHead.compare_exchange_weak(head, Pack(aFirst, SequenceOf(head) + 1), std::memory_order_release,
                                        std::memory_order_relaxed));
}

std::uint32_t tThreadSafeInterfaceQueue::PopFree() noexcept {
  std::uint64_t head = fFreeHead.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t first = IndexOf(head);
    if (first == 0) return 0;
    // May read a node another thread has popped meanwhile: the sequence
    // then fails the exchange and the value is never used.
    const std::uint32_t next = NodeAt(first).Next.load(std::memory_order_relaxed);
    if (fFreeHead.compare_exchange_weak(head, Pack(next, SequenceOf(head) + 1), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
      return first;
  }
}

void tThreadSafeInterfaceQueue::Enqueue(iInterface* aObj) {
  if (!aObj) return;
  std::uint32_t index = PopFree();
  // Other threads may take every node of a fresh page before this one pops again.
  while (index == 0) {
    AllocatePage();
    index = PopFree();
  }
  tNode& node = NodeAt(index);
  // Reference and Item are set before the push, whose release order makes them visible to the
  // consumer.
  aObj->_AddRef();
  node.Item = aObj;
  PushChain(fListHead, node, index);
  // After the node is published: a non-zero count always has a node.
  fCount.fetch_add(1, std::memory_order_release);
}

iInterface* tThreadSafeInterfaceQueue::TakeOldest() noexcept {
  if (fCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::uint32_t index = fListTail;
  if (index != 0) {
    fListTail = NodeAt(index).Next.load(std::memory_order_relaxed);
  } else {
    std::uint64_t head = fListHead.load(std::memory_order_acquire);
    while (IndexOf(head) != 0 && !fListHead.compare_exchange_weak(head, Pack(0, SequenceOf(head) + 1),
                                                                   std::memory_order_acq_rel,
                                                                   std::memory_order_acquire)) {
    }
    index = IndexOf(head);
    if (index == 0) return nullptr;
    // Newest first: all but the oldest go onto the tail, which so holds
    // them oldest first.
    for (;;) {
      tNode& node = NodeAt(index);
      const std::uint32_t next = node.Next.load(std::memory_order_relaxed);
      if (next == 0) break;
      // The tail is empty on entry. A stack of C, B, A leaves A in hand and B, then C on the tail.
      node.Next.store(fListTail, std::memory_order_relaxed);
      fListTail = index;
      index = next;
    }
  }
  tNode& node = NodeAt(index);
  // Emptied before the push, after which a producer may fill the node at once.
  iInterface* item = std::exchange(node.Item, nullptr);
  PushChain(fFreeHead, node, index);
  fCount.fetch_sub(1, std::memory_order_release);
  return item;
}

}  // namespace Kvarn::SecureStorage
