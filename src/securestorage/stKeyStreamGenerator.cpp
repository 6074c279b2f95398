#include "stKeyStreamGenerator.h"

#include <cerrno>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace Kvarn::inline SecureStorage {
namespace {

std::mutex gProcessGeneratorLock;
std::shared_ptr<tKeyStreamGenerator> gProcessGenerator;

// One step above the process's priority. An ordinary user may not raise a
// thread's priority on Linux: the thread then runs at the normal one.
void RaisePriority(long aThreadId) noexcept {
  const auto who = id_t(aThreadId);
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, who);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, who, nice - 1);
}

}  // namespace

tKeyStreamGenerator::tKeyStreamGenerator() {
  fThread = std::thread([this] {
    const long id = long(gettid());
    RaisePriority(id);
    fThreadId.store(id, std::memory_order_release);
    fThreadId.notify_all();
    Execute();
  });
}

tKeyStreamGenerator::~tKeyStreamGenerator() { Stop(); }

void tKeyStreamGenerator::Enqueue(iGenerateKeyStream* aObj) {
  if (!aObj) return;
  fEnqueuers.fetch_add(1, std::memory_order_seq_cst);
  if (!fTerminated.load(std::memory_order_seq_cst)) {
    try {
      fCipherQueue.Enqueue(aObj);
    } catch (...) {
      fEnqueuers.fetch_sub(1, std::memory_order_seq_cst);
      throw;
    }
    fWork.fetch_add(1, std::memory_order_release);
    fWork.notify_one();
  }
  fEnqueuers.fetch_sub(1, std::memory_order_seq_cst);
  fEnqueuers.notify_all();
}

void tKeyStreamGenerator::Stop() {
  if (fStopped) return;
  fStopped = true;
  fTerminated.store(true, std::memory_order_seq_cst);
  fWork.fetch_add(1, std::memory_order_release);
  fWork.notify_one();
  if (fThread.joinable()) fThread.join();
  // An Enqueue that saw the thread running finishes its push first.
  for (std::int32_t n = fEnqueuers.load(std::memory_order_seq_cst); n != 0;
       n = fEnqueuers.load(std::memory_order_seq_cst))
    fEnqueuers.wait(n, std::memory_order_seq_cst);
  for (;;) {
    try {
      tRef<iInterface> cipher;
      if (!fCipherQueue.Dequeue(cipher, false)) break;
      cipher.Reset();
    } catch (...) {
      // A cipher whose destruction raises must not keep the others queued.
    }
  }
}

void tKeyStreamGenerator::EndRound() noexcept {
  fRounds.fetch_add(1, std::memory_order_release);
  fRounds.notify_all();
}

void tKeyStreamGenerator::Execute() {
  try {
    for (;;) {
      const std::uint32_t seen = fWork.load(std::memory_order_acquire);
      if (fTerminated.load(std::memory_order_acquire)) break;
      if (fCipherQueue.Count() == 0) {
        fWork.wait(seen, std::memory_order_acquire);
        continue;
      }
      // Ciphers whose owners have let go are freed here and skipped.
      tRef<iGenerateKeyStream> cipher;
      if (fCipherQueue.Dequeue(cipher, true)) {
        cipher->GenerateKeyStream(kKeyStreamLength);
        cipher.Reset();
      }
      EndRound();
      std::this_thread::yield();
    }
  } catch (...) {
    // The loop, and so the thread, ends without a message; owners make
    // their streams themselves from now on.
  }
  fLoopEnded.store(true, std::memory_order_release);
  EndRound();
}

std::shared_ptr<tKeyStreamGenerator> ProcessKeyStreamGenerator() {
  const std::lock_guard lock(gProcessGeneratorLock);
  return gProcessGenerator;
}

void detail::StartKeyStreamGenerator() {
  const std::lock_guard lock(gProcessGeneratorLock);
  if (!gProcessGenerator) gProcessGenerator = std::make_shared<tKeyStreamGenerator>();
}

void detail::StopKeyStreamGenerator() {
  std::shared_ptr<tKeyStreamGenerator> generator;
  {
    const std::lock_guard lock(gProcessGeneratorLock);
    generator.swap(gProcessGenerator);
  }
  if (generator) generator->Stop();
}

}  // namespace Kvarn::SecureStorage
