#pragma once

// The key-stream thread: takes ciphers from a lock-free queue and has each
// prepare a key stream of 65,536 bytes, which the cipher appends to its
// own queue of prepared streams.
//
// The thread sleeps until a cipher is queued or it is told to stop; an
// owner waiting for a stream sleeps until the thread has finished with a
// cipher or has stopped. One process-wide instance lives from the library's
// start-up to its shut-down. Ciphers do not keep a generator alive (a
// cipher may be freed on the thread, which must not free its own object):
// once it is gone, its ciphers make their streams themselves.

#include "stSecUtils.h"
#include "stThreadSafeQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace Kvarn::inline SecureStorage {

class tKeyStreamGenerator {
public:
  static constexpr std::uint32_t kKeyStreamLength = 65536;

  /// Starts the thread, at a raised priority where the system allows it.
  tKeyStreamGenerator();
  /// Stop, then the queue's pages.
  ~tKeyStreamGenerator();
  tKeyStreamGenerator(const tKeyStreamGenerator&) = delete;
  tKeyStreamGenerator& operator=(const tKeyStreamGenerator&) = delete;

  /// Queues `aObj` for one key stream, unless the thread has been told to
  /// terminate. Any thread.
  void Enqueue(iGenerateKeyStream* aObj);
  /// Tells the thread to terminate, waits for it and releases the ciphers
  /// still queued. Idempotent.
  void Stop();

  /// True while the thread runs its loop and has not been told to stop: a
  /// queued cipher will be served.
  bool Serving() const noexcept {
    return !fTerminated.load(std::memory_order_acquire) && !fLoopEnded.load(std::memory_order_acquire);
  }
  /// Ciphers waiting for the thread.
  std::int32_t Pending() const noexcept { return fCipherQueue.Count(); }

  /// Rounds finished so far (a cipher served or skipped, or the loop's
  /// end); with AwaitRound, an owner's wait that misses none.
  std::uint32_t Rounds() const noexcept { return fRounds.load(std::memory_order_acquire); }
  /// Returns once Rounds differs from `aSeen`.
  void AwaitRound(std::uint32_t aSeen) const noexcept { fRounds.wait(aSeen, std::memory_order_acquire); }

  /// The system's id of the thread (as in /proc/self/task), once the thread
  /// has begun: the start-up does not wait for it to be scheduled.
  long ThreadId() const noexcept {
    fThreadId.wait(0, std::memory_order_acquire);
    return fThreadId.load(std::memory_order_acquire);
  }

private:
  void Execute();
  void EndRound() noexcept;

  tThreadSafeInterfaceQueue fCipherQueue;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fLoopEnded{false};
  // Enqueue calls between their look at fTerminated and their push; Stop
  // waits for them before it empties the queue.
  std::atomic<std::int32_t> fEnqueuers{0};
  // Changed by every Enqueue and by Stop: what the thread sleeps on.
  std::atomic<std::uint32_t> fWork{0};
  std::atomic<std::uint32_t> fRounds{0};
  std::atomic<long> fThreadId{0};
  bool fStopped = false;
  std::thread fThread;
};

/// The process-wide generator; nil before the start-up and after the
/// shut-down.
std::shared_ptr<tKeyStreamGenerator> ProcessKeyStreamGenerator();

namespace detail {
/// Creates and starts the process-wide generator.
void StartKeyStreamGenerator();
/// Stops it and lets it go.
void StopKeyStreamGenerator();
}  // namespace detail

}  // namespace Kvarn::SecureStorage
