// The lock-free interface queue: order under concurrent producers, pages,
// references taken, skipped and released.

#include <gtest/gtest.h>

#include "stThreadSafeQueue.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace Kvarn::SecureStorage;

namespace {

std::atomic<int> gLiveQueueItems{0};

class tQueueItem : public tInterfacedObject {
public:
  tQueueItem(int aProducer, int aSequence) : Producer(aProducer), Sequence(aSequence) { ++gLiveQueueItems; }
  ~tQueueItem() override { --gLiveQueueItems; }
  const int Producer;
  const int Sequence;
};

// An interface no queue item offers.
class iQueueOther : public virtual iInterface {};

class ThreadSafeQueueTest : public ::testing::Test {
protected:
  void SetUp() override { gLiveQueueItems = 0; }
  void TearDown() override { EXPECT_EQ(gLiveQueueItems, 0); }
};

TEST_F(ThreadSafeQueueTest, TheStackHeadsAreOneLockFreeWordAndPagesHoldWholeNodes) {
  EXPECT_TRUE(std::atomic<std::uint64_t>{}.is_lock_free());
  // A link and a reference: 16 bytes here, 256 to a page.
  EXPECT_EQ(tThreadSafeInterfaceQueue::kNodesPerPage, sizeof(void*) == 8 ? 256u : 512u);
  tThreadSafeInterfaceQueue queue;
  EXPECT_EQ(queue.PageCount(), 1u);
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(ThreadSafeQueueTest, ItemsComeOutInOrderWhileProducersAndTheConsumerInterleave) {
  constexpr int kPerProducer = 3000;
  for (int producers : {1, 2, 4, 8}) {
    SCOPED_TRACE(producers);
    tThreadSafeInterfaceQueue queue;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&queue, p] {
        for (int i = 0; i < kPerProducer; ++i) {
          tRef<tQueueItem> item(new tQueueItem(p, i));
          queue.Enqueue(item.Get());
        }
      });
    }
    // The producers alone first, until a second page has to be made while
    // they push; then the consumer joins in.
    while (queue.Count() < int(tThreadSafeInterfaceQueue::kNodesPerPage) + 50) std::this_thread::yield();
    std::vector<int> next(std::size_t(producers), 0);
    int taken = 0, previous = -1;
    bool inOrder = true;
    while (taken < producers * kPerProducer) {
      tRef<tQueueItem> item;
      if (!queue.Dequeue(item, false)) {
        std::this_thread::yield();
        continue;
      }
      ++taken;
      // Each producer's items in its order; one producer's alone in order.
      inOrder = inOrder && item->Sequence == next[std::size_t(item->Producer)]++;
      if (producers == 1) inOrder = inOrder && item->Sequence == previous + 1;
      previous = item->Sequence;
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_GT(queue.PageCount(), 1u);
  }
}

TEST_F(ThreadSafeQueueTest, ASecondPageComesWhenTheFirstIsFullAndTheQueueReleasesWhatIsLeft) {
  tRef<tQueueItem> kept(new tQueueItem(0, 0));
  {
    tThreadSafeInterfaceQueue queue;
    const int n = int(tThreadSafeInterfaceQueue::kNodesPerPage);
    for (int i = 0; i < n; ++i) queue.Enqueue(tRef<tQueueItem>(new tQueueItem(0, i)).Get());
    EXPECT_EQ(queue.PageCount(), 1u);
    queue.Enqueue(kept.Get());
    EXPECT_EQ(queue.PageCount(), 2u);
    EXPECT_EQ(queue.Count(), n + 1);
    EXPECT_EQ(kept->RefCount(), 2);
    // Taking and putting back recycles nodes: no third page.
    tRef<tQueueItem> item;
    for (int i = 0; i < 3 * n; ++i) {
      ASSERT_TRUE(queue.Dequeue(item, false));
      queue.Enqueue(item.Get());
    }
    EXPECT_EQ(queue.PageCount(), 2u);
    EXPECT_EQ(gLiveQueueItems, n + 1);
  }
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_EQ(gLiveQueueItems, 1);
}

TEST_F(ThreadSafeQueueTest, DequeueSkipsReleasesAndRefusesAsAsked) {
  struct tCase {
    const char* Name;
    bool KeepFirst;  // a reference to the first item held outside the queue
    bool Release;
    bool AskOther;  // ask for an interface the items do not offer
    bool Result;
    int Sequence;  // of the item returned
    int CountAfter;
  };
  const tCase cases[] = {
      {"orphan skipped and freed, next taken", false, true, false, true, 1, 0},
      {"held elsewhere: taken", true, true, false, true, 0, 1},
      {"without release an orphan is taken", false, false, false, true, 0, 1},
      {"interface not offered: gone all the same", true, true, true, false, -1, 1},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    tRef<tQueueItem> first(new tQueueItem(0, 0));
    tRef<tQueueItem> second(new tQueueItem(0, 1));
    {
      tThreadSafeInterfaceQueue queue;
      queue.Enqueue(first.Get());
      queue.Enqueue(second.Get());
      if (!c.KeepFirst) first = nullptr;
      const int liveBefore = gLiveQueueItems;
      bool result;
      int sequence = -1, liveAfter;
      if (c.AskOther) {
        tRef<iQueueOther> other;
        result = queue.Dequeue(other, c.Release);
        EXPECT_FALSE(other);
        liveAfter = gLiveQueueItems;
      } else {
        tRef<tQueueItem> item;
        result = queue.Dequeue(item, c.Release);
        if (item) sequence = item->Sequence;
        liveAfter = gLiveQueueItems;
      }
      EXPECT_EQ(result, c.Result);
      EXPECT_EQ(sequence, c.Sequence);
      EXPECT_EQ(queue.Count(), c.CountAfter);
      EXPECT_EQ(liveAfter, liveBefore - (!c.KeepFirst && c.Release ? 1 : 0));
      // The queue's reference is gone with the item.
      if (c.KeepFirst) {
        EXPECT_EQ(first->RefCount(), 1);
      }
    }
    EXPECT_EQ(second->RefCount(), 1);
  }
}

TEST_F(ThreadSafeQueueTest, AnItemReleasedElsewhereWhileItIsTakenIsNeverTouchedAfterItsEnd) {
  // The producer lets go of each item just after queueing it, racing the
  // consumer's release of the queue's reference: under the sanitizers a
  // look at an item freed meanwhile is a fault.
  constexpr int kItems = 20000;
  tThreadSafeInterfaceQueue queue;
  std::atomic<bool> done{false};
  std::thread producer([&queue, &done] {
    for (int i = 0; i < kItems; ++i) {
      tRef<tQueueItem> item(new tQueueItem(0, i));
      queue.Enqueue(item.Get());
    }
    done = true;
  });
  int previous = -1;
  bool inOrder = true;
  for (;;) {
    tRef<tQueueItem> item;
    if (queue.Dequeue(item, true)) {
      inOrder = inOrder && item->Sequence > previous;
      previous = item->Sequence;
    } else if (done && queue.Count() == 0) {
      break;
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_TRUE(inOrder);
}

TEST_F(ThreadSafeQueueTest, AnOnlyItemNoLongerReferencedLeavesTheQueueEmpty) {
  tThreadSafeInterfaceQueue queue;
  queue.Enqueue(tRef<tQueueItem>(new tQueueItem(0, 0)).Get());
  queue.Enqueue(nullptr);
  EXPECT_EQ(queue.Count(), 1);
  tRef<tQueueItem> item;
  EXPECT_FALSE(queue.Dequeue(item, true));
  EXPECT_EQ(gLiveQueueItems, 0);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_FALSE(queue.Dequeue(item, false));
}

}  // namespace
