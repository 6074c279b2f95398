#pragma once

// A cryptographic random generator of the Yarrow design.
//
// Entropy goes into a fast and a slow hash pool (tEntropy); a pool that has
// gathered enough starts a reseed: its digest is hashed over and over for a
// bounded time, and the result rekeys the generator (tGenerator), a block
// cipher in counter mode that also rekeys itself from its own key stream
// every fGateThreshold blocks.
//
// The hash and the cipher are the first registered of fixed candidates
// (SelectYarrowHash, SelectYarrowCipher). The unit's initialization object
// waits for both; until it has run, CanCreate is False.
//
// Threads: generation and rekeying run under the generator's lock. A
// non-blocking tEntropy runs each reseed on a thread of idle priority; its
// completion runs through the completion poster (normally on the program's
// main thread) or, when none is set, on the reseed thread itself under the
// reseed's lock and the generator's. The pools are fed from one thread.

#include "stExceptions.h"
#include "stHashClass.h"
#include "stSecUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kvarn::inline SecureStorage {

/// No acceptable hash or cipher class is registered.
class eYarrow : public eException {
public:
  using eException::eException;
};

/// Told before a reseed starts and after it has rekeyed the generator.
using tReseedEvent = std::function<void(void* aSender, bool aSlow)>;

/// Runs a reseed's completion; the program sets one that queues the work
/// for its main thread. Set while no generator exists; empty: the
/// completion runs on the reseed thread.
using tCompletionPoster = std::function<void(std::function<void()> aWork)>;
void SetReseedCompletionPoster(tCompletionPoster aPoster);

/// Selection mode (`aSelect`): keeps the selected class, else selects the
/// first registered candidate; True when one is selected. Verify mode: True
/// when the first registered candidate is still the selected class;
/// otherwise stores the reason for CannotCreateMessage, clears the
/// selection and answers False.
bool SelectYarrowHash(bool aSelect);
bool SelectYarrowCipher(bool aSelect);
/// The selected hash class, selected now when needed; eYarrow when none.
const tHashClassDescriptor& YarrowHashClass();
/// The selected counter-mode cipher class; eYarrow when none.
const tCipherClassDescriptor& YarrowCipherClass();

/// The performance counter hashed with every sample: CLOCK_MONOTONIC_RAW
/// in nanoseconds.
std::uint64_t PerformanceCounter() noexcept;

/// The output half: a counter-mode cipher rekeyed from its own key stream.
class tGenerator {
public:
  /// nil: the selected cipher class. eException for a class whose mode is
  /// not counter mode.
  explicit tGenerator(const tCipherClassDescriptor* aCipherClass = nullptr);
  ~tGenerator();
  tGenerator(const tGenerator&) = delete;
  tGenerator& operator=(const tGenerator&) = delete;

  /// `aCount` random bytes; eException before the first rekey.
  void Generate(void* aBuf, std::int32_t aCount);
  /// As Generate, after moving the counter to a block of key stream, so
  /// that what is written to a seed file is not the next output.
  void GenerateSeed(void* aBuf, std::int32_t aCount);
  /// A new key; the counter goes back to the cipher's vector.
  void Rekey(const void* aKey, std::int32_t aCount);
  /// A copy of the current key; empty before the first rekey. Under Lock.
  const tBytes& CurrentKey() const { return fOldKey; }

  void Lock() { fLock.lock(); }
  void Unlock() { fLock.unlock(); }
  std::recursive_mutex& Mutex() { return fLock; }

  std::uint32_t GateThreshold() const { return fGateThreshold; }
  /// At least 1: the gate needs a block between rekeys.
  void SetGateThreshold(std::uint32_t aValue) { fGateThreshold = aValue > 0 ? aValue : 1; }
  const tCipherClassDescriptor& CipherClass() const { return *fCipherClass; }

private:
  void Gate();

  std::recursive_mutex fLock;
  tCipher* fCipher = nullptr;
  const tCipherClassDescriptor* fCipherClass;
  std::uint32_t fGateCounter = 0;
  std::uint32_t fGateThreshold = 10;
  tBytes fOldKey;
};

class tYarrow;
struct tReseedObject;

/// The input half: two hash pools and the reseed decision.
class tEntropy {
public:
  explicit tEntropy(tYarrow& aOwner);
  /// Stops the reseeds in progress.
  virtual ~tEntropy();
  tEntropy(const tEntropy&) = delete;
  tEntropy& operator=(const tEntropy&) = delete;

  /// A timing sample alone.
  void Accumulate();
  /// From source 0, worth 1 bit when there are bytes.
  void Accumulate(const void* aBuf, std::int32_t aCount);
  void Accumulate(const void* aBuf, std::int32_t aCount, std::uint32_t aSrcID);
  /// eException for a source not below SourceCount or an estimate above
  /// the buffer's bits.
  void Accumulate(const void* aBuf, std::int32_t aCount, std::uint32_t aSrcID, std::uint32_t aEntrEst);
  /// Hashes the bytes into the slow pool and reseeds from it, allowed
  /// `aTicks` milliseconds.
  void ForceSlowReseed(const void* aBuf, std::int32_t aCount, std::uint32_t aTicks);
  /// The reseeds in progress will not complete.
  virtual void CancelReseeds();

  std::uint32_t SourceCount() const { return fSourceCount; }
  void SetSourceCount(std::uint32_t aValue);
  std::uint32_t SlowReseedTime() const { return fSlowReseedTime; }
  void SetSlowReseedTime(std::uint32_t aValue) { fSlowReseedTime = aValue; }
  std::uint32_t FastReseedTime() const { return fFastReseedTime; }
  void SetFastReseedTime(std::uint32_t aValue) { fFastReseedTime = aValue; }
  /// Samples and estimates since the pools' last reseeds.
  std::uint32_t FastPoolCounter() const { return fFastPoolCounter; }
  std::uint32_t SlowPoolCounter() const { return fSlowPoolCounter; }
  std::uint32_t FastEstimate(std::uint32_t aSrcID) const { return fFastEntropyCounters.at(aSrcID); }
  std::uint32_t SlowEstimate(std::uint32_t aSrcID) const { return fSlowEntropyCounters.at(aSrcID); }
  /// Reseeds started and not yet completed or cancelled.
  std::size_t ReseedsInProgress();

  tReseedEvent OnReseeding;
  tReseedEvent OnReseeded;

protected:
  virtual void StartReseed(std::uint32_t aTicks, bool aSlow);
  /// The completion of a reseed: rekeys the owner's generator.
  virtual void ReseedDone(tReseedObject& aJob);
  std::shared_ptr<tReseedObject> NewReseed(std::uint32_t aTicks, bool aSlow);

private:
  friend struct tReseedObject;
  void SlowReseed(std::uint32_t aTicks);
  void ReseedDecision();

  std::unique_ptr<tHash> fFastPool;
  std::unique_ptr<tHash> fSlowPool;
  std::uint32_t fFastPoolCounter = 0;
  std::uint32_t fSlowPoolCounter = 0;
  std::vector<std::uint32_t> fFastEntropyCounters;
  std::vector<std::uint32_t> fSlowEntropyCounters;
  bool fNextFast = false;
  tYarrow& fOwner;
  std::mutex fThreadsLock;
  std::vector<std::shared_ptr<tReseedObject>> fThreads;
  std::uint32_t fSourceCount = 1;
  std::uint32_t fSlowReseedTime = 500;
  std::uint32_t fFastReseedTime = 1;
};

/// Pools whose reseeds run at once on the calling thread.
class tBlockingEntropy : public tEntropy {
public:
  using tEntropy::tEntropy;
  ~tBlockingEntropy() override;
  void CancelReseeds() override;

protected:
  void StartReseed(std::uint32_t aTicks, bool aSlow) override;
};

/// The generator: pools, output and an optional seed file.
class tYarrow {
public:
  /// eYarrow when no hash or cipher class can be selected; eException when
  /// the system's random source gives no first key.
  explicit tYarrow(bool aBlocking);
  virtual ~tYarrow();
  tYarrow(const tYarrow&) = delete;
  tYarrow& operator=(const tYarrow&) = delete;

  /// Whether a generator can be made (the unit's initialization has run).
  static bool CanCreate();
  /// Why not, when the classes it was made with went away.
  static std::string CannotCreateMessage();

  tEntropy& Entropy() { return *fEntropy; }
  tGenerator& Generator() { return *fGenerator; }
  const std::string& SeedFilePath() const { return fSeedFilePath; }
  /// Closes the open seed file and opens this one (empty: none), private to
  /// the user and locked against every other opener; created empty when
  /// missing, else its first 32 bytes, when it has them, force a slow
  /// reseed. eStreamError when it cannot be opened or locked.
  void SetSeedFilePath(const std::string& aPath);

  tReseedEvent OnReseeding;
  tReseedEvent OnReseeded;

private:
  friend class tEntropy;
  void CloseSeedFile() noexcept;
  void WriteSeedFile();

  // Declared in this order so that the pools, whose reseeds use the
  // generator and the seed file, go first.
  int fSeedFile = -1;
  std::string fSeedFilePath;
  std::unique_ptr<tGenerator> fGenerator;
  std::unique_ptr<tEntropy> fEntropy;
};

namespace detail {
/// The unit stYarrow: registers and unregisters its initialization object.
void StartUpYarrow();
void ShutDownYarrow(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
