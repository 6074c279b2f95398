/*
 * Produces random bytes from a cipher in counter mode whose key is renewed from samples that
 * callers feed in. tEntropy hashes the samples alternately into a fast and a slow pool and decides
 * when a reseed is due; a tReseedObject then carries the fast pool's digest through extra hash
 * rounds, on its own thread or, for tBlockingEntropy, within the call. ReseedDone mixes the result
 * with the current key, rekeys tGenerator and has tYarrow write a new seed. A completion takes the
 * job's lock before the generator's, and fThreadsLock is not held while either is taken.
 */
#include "stYarrow.h"

#include "stReadStrm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kvarn::inline SecureStorage {

// One reseed in progress. Digests: the fast pool's digest twice, then the
// 32-bit round counter; 132 bytes hold it for a digest of up to 64 bytes.
// Owner is the pools that wait for the completion; nil once they no longer
// do. Lock guards Owner and is held through the completion.
struct tReseedObject {
  static constexpr std::size_t kDigestsSize = 132;
  tBytes Digests = tBytes(kDigestsSize);
  std::size_t DigestSize = 0;
  std::uint32_t Ticks = 0;
  bool Slow = false;
  std::unique_ptr<tHash> Hash;
  std::atomic<bool> Terminated{false};
  std::mutex Lock;
  tEntropy* Owner = nullptr;
  // Set while the reseed thread lives and has not begun its completion.
  bool Running = false;
  pthread_t Thread{};

  // Under Lock. A completion that fails has no one to tell: the generator
  // keeps its key.
  void Complete() noexcept {
    try {
      // Owner is nil after CancelReseeds, so a completion that comes late does nothing.
      if (Owner) Owner->ReseedDone(*this);
    } catch (...) {
    }
  }
};

namespace {

// The hash and cipher classes in use, shared by all generators of the process. A class once chosen
// stays until a check through Select finds that the candidate has changed.
struct tSelection {
  const tHashClassDescriptor* Hash = nullptr;
  std::int32_t DigestWords = 0;
  const tCipherClassDescriptor* Cipher = nullptr;
  std::string Message;
  bool CanCreate = false;
};
constinit tSelection gSelection;

std::mutex gPosterLock;
tCompletionPoster gPoster;

// These limits must be exceeded, not just reached: 100 fast samples do not start a reseed, 101 do.
constexpr std::uint32_t kMinFastSamples = 100;
constexpr std::uint32_t kMinFastBits = 100;
constexpr std::uint32_t kMinSlowSamples = 160;
constexpr std::uint32_t kMinSlowBits = 160;
constexpr std::size_t kSlowDigestBlock = 64;
constexpr int kRoundsPerIteration = 5;
constexpr int kMaxIterations = 4;
constexpr std::int32_t kSeedSize = 32;
constexpr std::int32_t kReseedKeySize = 16;

// The first registered class in this order wins. Registering an earlier one later changes the
// candidate but not a selection already made, which is the difference that Select reports.
const tHashClassDescriptor* HashCandidate() {
  for (const tHashAlgorithm algorithm :
       {tHashAlgorithm::haSHA1, tHashAlgorithm::haRipeMD160, tHashAlgorithm::haSHA256, tHashAlgorithm::haSHA512}) {
    if (const auto* c = dynamic_cast<const tHashClassDescriptor*>(FindHashClass(algorithm))) return c;
  }
  return nullptr;
}

const tCipherClassDescriptor* CipherCandidate() {
  for (const tCipherAlg algorithm :
       {tCipherAlg::caRijndael, tCipherAlg::caTwoFish, tCipherAlg::caDES, tCipherAlg::caBlowFish}) {
    if (const auto* c = dynamic_cast<const tCipherClassDescriptor*>(FindCipherClass(algorithm, tCipherMode::cmCTR)))
      return c;
  }
  return nullptr;
}

std::string ClassIdentity(const tClassDescriptor& aClass) {
  // Two hex digits for each byte of a pointer and the closing zero: 17 characters with 8-byte
  // pointers.
  char address[2 * sizeof(std::uintptr_t) + 1];
  std::snprintf(address, sizeof address, "%8.8" PRIxPTR, reinterpret_cast<std::uintptr_t>(&aClass));
  return std::string(aClass.ClassName()) + " (" + address + ")";
}

template <class C>
bool Select(const C*& aSelected, const C* aCandidate, bool aSelect) {
  // With aSelect an existing choice is kept and the candidate only fills an empty one. Without it
  // the call is a check: the same class as before, or none both times, gives true, and any
  // difference drops the choice so that the next selecting call starts afresh.
  if (aSelect) {
    if (!aSelected) aSelected = aCandidate;
    return aSelected != nullptr;
  }
  if (aCandidate == aSelected) return true;
  if (aSelected && aCandidate) {
    gSelection.Message = "Yarrow initialized itself with " + ClassIdentity(*aSelected) + " but later found " +
                         ClassIdentity(*aCandidate) + ". Change the order of the items in your uses clauses to fix.";
  } else if (aSelected) {
    gSelection.Message = "Yarrow was initialized with a class that got unregistered";
  }
  aSelected = nullptr;
  return false;
}

void Hash(tHash& aHash, std::uint64_t aValue) { aHash.HashData(&aValue, sizeof aValue); }

std::string FormatText(const char* aFormat, long long aFirst, long long aSecond = 0) {
  char text[128];
  std::snprintf(text, sizeof text, aFormat, aFirst, aSecond);
  return text;
}

void SetIdlePriority(pthread_t aThread, bool aIdle) noexcept {
  // Best effort: a thread that keeps its priority still runs correctly.
  const sched_param param{};
  (void)pthread_setschedparam(aThread, aIdle ? SCHED_IDLE : SCHED_OTHER, &param);
}

// Each round hashes the clock, the running digest, the starting digest and the counter, then
// overwrites only the running digest. With a 20-byte digest these three lie at bytes 0, 20 and 40,
// so 44 bytes are hashed. The starting digest therefore enters every round unchanged.
void RunIterations(tReseedObject& aJob) {
  const auto start = std::chrono::steady_clock::now();
  const auto allowed = std::chrono::milliseconds(aJob.Ticks);
  std::uint8_t* digests = aJob.Digests.data();
  const std::size_t hashed = 2 * aJob.DigestSize + sizeof(std::uint32_t);
  for (int iterations = 0;;) {
    for (int round = 0; round < kRoundsPerIteration; ++round) {
      aJob.Hash->SetUp();
      Hash(*aJob.Hash, PerformanceCounter());
      aJob.Hash->HashData(digests, std::int64_t(hashed));
      aJob.Hash->Done(digests);
      std::uint32_t counter;
      std::memcpy(&counter, digests + 2 * aJob.DigestSize, sizeof counter);
      ++counter;
      std::memcpy(digests + 2 * aJob.DigestSize, &counter, sizeof counter);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(aJob.Ticks > 1 ? 1 : 0));
    // The limits are looked at only after five rounds and the sleep, so a job runs at least 5
    // rounds and at most 20, even with Ticks at 0 or after a cancellation.
    if (++iterations >= kMaxIterations || std::chrono::steady_clock::now() - start >= allowed ||
        aJob.Terminated.load(std::memory_order_relaxed))
      break;
  }
}

// The thread of one background reseed; it owns its share of the reseed and
// frees itself when done.
class tReseedThread {
public:
  static void Start(std::shared_ptr<tReseedObject> aJob) { std::thread(&Execute, std::move(aJob)).detach(); }

private:
  static void Execute(std::shared_ptr<tReseedObject> aJob);
};

void tReseedThread::Execute(std::shared_ptr<tReseedObject> aJob) {
  {
    // Thread and Running are set together under Lock, so CancelReseeds touches the priority only
    // of a thread that is known and still alive. A job cancelled before this point never counts as
    // running.
    std::lock_guard lock(aJob->Lock);
    aJob->Thread = pthread_self();
    aJob->Running = !aJob->Terminated.load(std::memory_order_relaxed);
  }
  SetIdlePriority(pthread_self(), true);
  RunIterations(*aJob);
  // Held until the function returns: CancelReseeds cannot clear Owner between the test below and
  // the end of a completion run here.
  std::lock_guard jobLock(aJob->Lock);
  aJob->Running = false;
  if (!aJob->Owner) return;
  tCompletionPoster poster;
  {
    // The poster is copied and then called without gPosterLock, so another thread can replace it
    // meanwhile.
    std::lock_guard posterLock(gPosterLock);
    poster = gPoster;
  }
  if (!poster) {
    aJob->Complete();
    return;
  }
  // The poster has to queue this call and return. Lock is still held here and is not recursive, so
  // a call run in place would wait for itself. The captured pointer keeps the job alive until the
  // call has run, even when its owner is gone by then.
  poster([aJob] {
    std::lock_guard lock(aJob->Lock);
    aJob->Complete();
  });
}

}  // namespace

void SetReseedCompletionPoster(tCompletionPoster aPoster) {
  std::lock_guard lock(gPosterLock);
  gPoster = std::move(aPoster);
}

bool SelectYarrowHash(bool aSelect) {
  const bool result = Select(gSelection.Hash, HashCandidate(), aSelect);
  gSelection.DigestWords = gSelection.Hash ? gSelection.Hash->DigestSize() / 4 : 0;
  return result;
}

bool SelectYarrowCipher(bool aSelect) { return Select(gSelection.Cipher, CipherCandidate(), aSelect); }

const tHashClassDescriptor& YarrowHashClass() {
  if (!SelectYarrowHash(true))
    throw eYarrow(
        "Ran out of acceptable hash algorithms\nAdd either stSHA1, stRipeMD160, stSHA256 or stSHA512 to your project");
  return *gSelection.Hash;
}

const tCipherClassDescriptor& YarrowCipherClass() {
  if (!SelectYarrowCipher(true)) throw eYarrow("Ran out of acceptable cipher algorithms");
  return *gSelection.Cipher;
}

std::uint64_t PerformanceCounter() noexcept {
  timespec now{};
  // The raw monotonic clock is neither set back nor slewed by time synchronisation.
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

// -- tGenerator --------------------------------------------------------------

tGenerator::tGenerator(const tCipherClassDescriptor* aCipherClass)
    : fCipherClass(aCipherClass ? aCipherClass : &YarrowCipherClass()) {
  if (fCipherClass->Mode() != tCipherMode::cmCTR) throw eException("tGenerator.Create: Cipher mode must be cmCTR.");
}

tGenerator::~tGenerator() {
  if (fCipher) fCipher->Free();
}

// Sets the key for all later output and remembers it in fOldKey, which ReseedDone hashes into the
// next key. The cipher object is created by the first call, so a non-empty fOldKey also means that
// fCipher exists.
void tGenerator::Rekey(const void* aKey, std::int32_t aCount) {
  std::lock_guard lock(fLock);
  if (fCipher) {
    // The vector is read before SetUp and put back after it, so the new key goes on from the old
    // counter position.
    tBytes vector = fCipher->GetIVector();
    fCipher->SetUp(aKey, aCount);
    fCipher->SetIVector(vector);
    WipeBytes(vector);
  } else {
    fCipher = fCipherClass->Create(aKey, aCount, false, false);
  }
  const auto* key = static_cast<const std::uint8_t*>(aKey);
  // tBytes wipes the block it gives up when the length changes.
  fOldKey.assign(key, key + aCount);
}

// Replaces the key with the cipher's own next output, so that the key behind earlier output is no
// longer held. Called with fLock held.
void tGenerator::Gate() {
  // The zero bytes encrypt to pure key stream, which becomes the new key. A class that reports a
  // minimum key size of 0 still gets one byte.
  tBytes key(std::size_t(std::max(fCipherClass->MinKeySize(), 1)));
  std::int32_t count = std::int32_t(key.size());
  fCipher->Encrypt(key.data(), count);
  Rekey(key.data(), std::int32_t(key.size()));
  WipeBytes(key);
  fGateCounter = 0;
}

void tGenerator::Generate(void* aBuf, std::int32_t aCount) {
  // Gate takes this lock again through Rekey, and GenerateSeed holds it while calling here, so the
  // mutex has to be recursive.
  std::lock_guard lock(fLock);
  if (fOldKey.empty()) throw eException("Yarrow has not been reseeded");
  if (aCount <= 0) return;
  auto* out = static_cast<std::uint8_t*>(aBuf);
  // Counter mode XORs the key stream onto its input, so encrypting zeros leaves the key stream
  // itself in the buffer.
  std::memset(out, 0, std::size_t(aCount));
  const std::uint32_t block = std::uint32_t(fCipherClass->BlockSize());
  std::int32_t left = aCount;
  while (left > 0) {
    // Bytes that may still be made before the next Gate. With 16-byte blocks, a threshold of 10
    // and a counter of 8, room is 32: a request for 40 bytes gets 32, passes the gate, and gets
    // its last 8 under the new key, which leaves the counter at 1.
    const std::int64_t room = std::int64_t(block) * (fGateThreshold - std::min(fGateCounter, fGateThreshold));
    if (left < room) {
      std::int32_t count = left;
      fCipher->Encrypt(out, count);
      // A partly used block counts as a whole one: 17 bytes of 16-byte blocks add 2.
      fGateCounter += (std::uint32_t(left) + block - 1) / block;
      if (fGateCounter >= fGateThreshold) Gate();
      return;
    }
    // Fits 32 bits, because room is no larger than left on this path.
    std::int32_t count = std::int32_t(room);
    if (count > 0) fCipher->Encrypt(out, count);
    Gate();
    out += room;
    left -= std::int32_t(room);
  }
}

// Moves the cipher to a new vector made from its own output before generating, so the seed does
// not simply continue the stream that callers receive. The lock covers both steps, and no other
// thread's output can fall between them.
void tGenerator::GenerateSeed(void* aBuf, std::int32_t aCount) {
  std::lock_guard lock(fLock);
  if (fOldKey.empty()) throw eException("Yarrow has not been reseeded");
  tBytes vector;
  NewZeroBytes(fCipherClass->IVLength(), vector);
  std::int32_t count = std::int32_t(vector.size());
  fCipher->Encrypt(vector.data(), count);
  fCipher->SetIVector(vector);
  WipeBytes(vector);
  Generate(aBuf, aCount);
}

// -- tEntropy ----------------------------------------------------------------

tEntropy::tEntropy(tYarrow& aOwner)
    : fFastPool(YarrowHashClass().Create()),
      fSlowPool(YarrowHashClass().Create()),
      fFastEntropyCounters(1),
      fSlowEntropyCounters(1),
      fOwner(aOwner) {}

tEntropy::~tEntropy() { tEntropy::CancelReseeds(); }

void tEntropy::SetSourceCount(std::uint32_t aValue) {
  fSourceCount = aValue;
  // Sources that remain keep their estimates, and added ones start at 0.
  fFastEntropyCounters.resize(aValue);
  fSlowEntropyCounters.resize(aValue);
}

std::size_t tEntropy::ReseedsInProgress() {
  std::lock_guard lock(fThreadsLock);
  return fThreads.size();
}

void tEntropy::Accumulate() { Accumulate(nullptr, 0, 0, 0); }

void tEntropy::Accumulate(const void* aBuf, std::int32_t aCount) { Accumulate(aBuf, aCount, 0); }

void tEntropy::Accumulate(const void* aBuf, std::int32_t aCount, std::uint32_t aSrcID) {
  Accumulate(aBuf, aCount, aSrcID, aCount > 0 ? 1 : 0);
}

// Both checks come before any change, so a rejected sample leaves the pools, the counters and the
// alternation as they were.
void tEntropy::Accumulate(const void* aBuf, std::int32_t aCount, std::uint32_t aSrcID, std::uint32_t aEntrEst) {
  if (aSrcID >= fSourceCount) throw eException(FormatText("tEntropy.Accumulate: SrcID %lld is too large", aSrcID));
  // Computed in 64 bits, as eight times a large count would overflow 32. A negative count fails
  // the test below even with an estimate of 0: a count of -1 gives -8 bits.
  const std::int64_t bits = 8 * std::int64_t(aCount);
  if (std::int64_t(aEntrEst) > bits)
    throw eException(FormatText("tEntropy.Accumulate: EntrEst %lld is larger than the bit size %lld of Buf", aEntrEst, bits));
  const bool fast = fNextFast;
  fNextFast = !fNextFast;
  tHash& pool = fast ? *fFastPool : *fSlowPool;
  if (aCount > 0) pool.HashData(aBuf, aCount);
  // The time of the call is hashed even when there is no data, so an empty sample still changes
  // the pool.
  Hash(pool, PerformanceCounter());
  ++(fast ? fFastPoolCounter : fSlowPoolCounter);
  (fast ? fFastEntropyCounters : fSlowEntropyCounters)[aSrcID] += aEntrEst;
  // Only a fast sample leads to a decision, so a slow pool that passes its limit waits for the
  // next call.
  if (fast) ReseedDecision();
}

void tEntropy::ReseedDecision() {
  bool fast = fFastPoolCounter > kMinFastSamples;
  std::uint32_t slowSources = 0;
  for (std::uint32_t source = 0; source < fSourceCount; ++source) {
    if (fFastEntropyCounters[source] > kMinFastBits) fast = true;
    if (fSlowEntropyCounters[source] > kMinSlowBits) ++slowSources;
  }
  // A slow reseed needs either two sources above 160 bits, or one such source and more than 160
  // slow samples. One source at 1 bit a sample therefore reaches it with its 161st slow sample.
  // Slow goes before fast because it takes in the fast pool as well.
  if ((fSlowPoolCounter > kMinSlowSamples && slowSources >= 1) || slowSources >= 2) {
    SlowReseed(fSlowReseedTime);
  } else if (fast) {
    StartReseed(fFastReseedTime, false);
    std::fill(fFastEntropyCounters.begin(), fFastEntropyCounters.end(), 0u);
    fFastPoolCounter = 0;
  }
}

void tEntropy::SlowReseed(std::uint32_t aTicks) {
  // Holds a digest of up to 64 bytes. A shorter one leaves zeros behind it, and the whole block is
  // hashed into the fast pool.
  tBytes digest(kSlowDigestBlock);
  fSlowPool->Done(digest.data());
  fSlowPool->SetUp();
  fFastPool->HashData(digest.data(), std::int64_t(digest.size()));
  WipeBytes(digest);
  // Must follow the hashing above: the job takes its digest from the fast pool, which by now
  // covers both pools.
  StartReseed(aTicks, true);
  std::fill(fFastEntropyCounters.begin(), fFastEntropyCounters.end(), 0u);
  std::fill(fSlowEntropyCounters.begin(), fSlowEntropyCounters.end(), 0u);
  fFastPoolCounter = fSlowPoolCounter = 0;
}

// Skips the decision and its limits. The data goes in without an entropy estimate, and the reseed
// that follows clears all counters anyway.
void tEntropy::ForceSlowReseed(const void* aBuf, std::int32_t aCount, std::uint32_t aTicks) {
  if (aCount > 0) fSlowPool->HashData(aBuf, aCount);
  SlowReseed(aTicks);
}

std::shared_ptr<tReseedObject> tEntropy::NewReseed(std::uint32_t aTicks, bool aSlow) {
  if (OnReseeding) OnReseeding(this, aSlow);
  auto job = std::make_shared<tReseedObject>();
  job->Ticks = aTicks;
  job->Slow = aSlow;
  job->DigestSize = std::size_t(YarrowHashClass().DigestSize());
  job->Hash = YarrowHashClass().Create();
  job->Owner = this;
  // The pool's digest ends its run: it starts again empty.
  fFastPool->Done(job->Digests.data());
  fFastPool->SetUp();
  // The first copy is overwritten in each round and the second stays as the starting value. The
  // counter behind them begins at 0.
  std::memcpy(job->Digests.data() + job->DigestSize, job->Digests.data(), job->DigestSize);
  return job;
}

void tEntropy::StartReseed(std::uint32_t aTicks, bool aSlow) {
  std::shared_ptr<tReseedObject> job = NewReseed(aTicks, aSlow);
  // Held across the start, so a failed start removes this very entry and a quick completion cannot
  // search the list before the start is over.
  std::lock_guard lock(fThreadsLock);
  // Listed before it runs, so that its completion finds it.
  fThreads.push_back(job);
  try {
    tReseedThread::Start(job);
  } catch (...) {
    fThreads.pop_back();
    throw;
  }
}

void tEntropy::ReseedDone(tReseedObject& aJob) {
  std::unique_ptr<tHash> hash = YarrowHashClass().Create();
  // All 132 bytes are hashed, including the unused zeros behind a short digest.
  hash->HashData(aJob.Digests.data(), std::int64_t(aJob.Digests.size()));
  tGenerator& generator = *fOwner.fGenerator;
  {
    // Held from reading the old key to setting the new one; otherwise a Gate on another thread
    // could change the key in between and its change would be missing from the mix.
    std::lock_guard lock(generator.Mutex());
    const tBytes& key = generator.CurrentKey();
    if (!key.empty()) hash->HashData(key.data(), std::int64_t(key.size()));
    hash->Done(aJob.Digests.data());
    // Only the first 16 bytes of the digest become the key.
    generator.Rekey(aJob.Digests.data(), kReseedKeySize);
    WipeBytes(aJob.Digests);
    // Under the lock: the seed file may be changed on another thread.
    fOwner.WriteSeedFile();
  }
  if (OnReseeded) OnReseeded(this, aJob.Slow);
  // Listed to the end: a destruction meanwhile waits for this completion.
  std::lock_guard lock(fThreadsLock);
  std::erase_if(fThreads, [&](const std::shared_ptr<tReseedObject>& j) { return j.get() == &aJob; });
}

void tEntropy::CancelReseeds() {
  std::vector<std::shared_ptr<tReseedObject>> jobs;
  {
    // The list is taken out and its lock released before any job is locked. A completion holds its
    // job's Lock while it waits for fThreadsLock, so holding both here could deadlock.
    std::lock_guard lock(fThreadsLock);
    jobs.swap(fThreads);
  }
  if (jobs.empty()) return;
  for (const auto& job : jobs) {
    // Waits for a completion that is running; after it, none starts.
    std::lock_guard lock(job->Lock);
    job->Owner = nullptr;
    job->Terminated.store(true, std::memory_order_relaxed);
    // A thread at idle priority might hardly run on a busy machine; back at normal priority it
    // reaches the end of its iteration and stops.
    if (job->Running) SetIdlePriority(job->Thread, false);
  }
  // The threads are not joined. One that is still going touches only its job, which it owns a
  // share of.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// -- tBlockingEntropy ----------------------------------------------------------

tBlockingEntropy::~tBlockingEntropy() { tBlockingEntropy::CancelReseeds(); }

// A blocking reseed is over before control comes back: nothing to stop.
void tBlockingEntropy::CancelReseeds() {}

// Runs the rounds on the calling thread and never lists the job, so a failure in ReseedDone
// reaches the caller instead of being swallowed by Complete.
void tBlockingEntropy::StartReseed(std::uint32_t aTicks, bool aSlow) {
  std::shared_ptr<tReseedObject> job = NewReseed(aTicks, aSlow);
  RunIterations(*job);
  ReseedDone(*job);
}

// -- tYarrow -----------------------------------------------------------------

tYarrow::tYarrow(bool aBlocking) {
  fEntropy = aBlocking ? std::unique_ptr<tEntropy>(new tBlockingEntropy(*this)) : std::make_unique<tEntropy>(*this);
  // The entropy object's events are passed on with this object as the sender, and the handler is
  // looked up at each event, so it can be set later.
  fEntropy->OnReseeding = [this](void*, bool aSlow) {
    if (OnReseeding) OnReseeding(this, aSlow);
  };
  fEntropy->OnReseeded = [this](void*, bool aSlow) {
    if (OnReseeded) OnReseeded(this, aSlow);
  };
  fGenerator = std::make_unique<tGenerator>(&YarrowCipherClass());
  // The first key comes from the system, not from the library: output made
  // before the first reseed completes is not predictable.
  tBytes key(kReseedKeySize);
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until the key is full.
  for (std::size_t done = 0; done < key.size();) {
    const ssize_t n = getrandom(key.data() + done, key.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw eException(std::string("The system's random source failed: ") + std::strerror(errno));
    done += std::size_t(n);
  }
  fGenerator->Rekey(key.data(), std::int32_t(key.size()));
  WipeBytes(key);
}

tYarrow::~tYarrow() {
  // The entropy object goes first: its destructor waits for a running completion, which still uses
  // the generator and the seed file.
  fEntropy.reset();
  fGenerator.reset();
  CloseSeedFile();
}

bool tYarrow::CanCreate() { return gSelection.CanCreate; }

std::string tYarrow::CannotCreateMessage() { return gSelection.Message; }

void tYarrow::CloseSeedFile() noexcept {
  if (fSeedFile >= 0) ::close(fSeedFile);
  fSeedFile = -1;
}

void tYarrow::SetSeedFilePath(const std::string& aPath) {
  {
    // A reseed completing on its own thread writes the seed under this lock.
    std::lock_guard lock(fGenerator->Mutex());
    fSeedFilePath = aPath;
    // The old file is closed before the new one is tried, so after a failure there is no seed file
    // and WriteSeedFile does nothing.
    CloseSeedFile();
    if (aPath.empty()) return;
    const int file = ::open(aPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) throw eStreamError("Cannot open file \"" + aPath + "\". " + std::strerror(errno));
    // One open seed file belongs to one generator: without the lock two of them could start from
    // the same seed. LOCK_NB makes a second user fail at once instead of waiting.
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(file);
      throw eStreamError("Cannot open file \"" + aPath + "\". " + std::strerror(error));
    }
    fSeedFile = file;
  }
  const int file = fSeedFile;
  tBytes seed(kSeedSize);
  // A new or short file gives fewer than 32 bytes and is not used; the next completed reseed fills
  // it.
  if (::pread(file, seed.data(), seed.size(), 0) == kSeedSize) fEntropy->ForceSlowReseed(seed.data(), kSeedSize, 1000);
  WipeBytes(seed);
}

// Overwrites the seed in place at offset 0, so the file does not grow. ReseedDone calls it with
// the generator's lock held, which keeps SetSeedFilePath from closing the file meanwhile.
void tYarrow::WriteSeedFile() {
  if (fSeedFile < 0) return;
  tBytes seed(kSeedSize);
  fGenerator->GenerateSeed(seed.data(), kSeedSize);
  const ssize_t written = ::pwrite(fSeedFile, seed.data(), seed.size(), 0);
  WipeBytes(seed);
  if (written != kSeedSize) throw eStreamError("Stream write error");
}

// -- The unit ----------------------------------------------------------------

namespace {

class tYarrowInitialization final : public tInterfacedObject, public iInitialization, public iFinalization {
public:
  bool CanInitialize() override {
    // Both selections are made before the results are combined; a direct && would leave the cipher
    // unselected when no hash is found.
    const bool hash = SelectYarrowHash(true);
    const bool cipher = SelectYarrowCipher(true);
    return hash && cipher;
  }
  std::string UnitName() override { return "stYarrow"; }
  void Initialize() override { gSelection.CanCreate = true; }
  // True once either selected class is no longer the current candidate. Both checks run, so each
  // outdated choice is dropped.
  bool CanFinalize() override {
    const bool hash = SelectYarrowHash(false);
    const bool cipher = SelectYarrowCipher(false);
    return !hash || !cipher;
  }
  void Finalize() override { gSelection.CanCreate = false; }
};

}  // namespace

namespace detail {

void StartUpYarrow() { RegisterInitialization(tRef<iInitialization>(new tYarrowInitialization)); }

void ShutDownYarrow(const std::function<void(const std::string&)>&) {
  UnregisterInitialization("stYarrow");
  // The classes selected may not outlive the registries that are gone by now.
  gSelection = tSelection{};
}

}  // namespace detail

}  // namespace Kvarn::SecureStorage
