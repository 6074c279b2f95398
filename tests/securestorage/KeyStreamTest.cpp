// The key-stream thread and SSH counter mode: streams prepared on the
// thread against OpenSSL's Blowfish over the counter blocks, new vectors in
// mid-stream, and the owner's ways out when no thread will serve it.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "stKeyStreamGenerator.h"
#include "stLifecycle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

const tBytes kStreamKey = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");

// The SSH counter key stream of `aVector` over `aCount` bytes: Blowfish
// ECB over the counter blocks, the first being the vector itself.
tBytes CounterKeyStream(const tBytes& aVector, std::size_t aCount) {
  std::uint64_t counter = 0;
  for (std::uint8_t byte : aVector) counter = counter << 8 | byte;
  tBytes blocks;
  blocks.reserve(aCount + 8);
  while (blocks.size() < aCount) {
    for (int k = 7; k >= 0; --k) blocks.push_back(std::uint8_t(counter >> (8 * k)));
    ++counter;
  }
  tBytes stream = OpenSSLBlowfish("BF-ECB", kStreamKey, {}, blocks, true);
  stream.resize(aCount);
  return stream;
}

tBytes XorBytes(tBytes a, const tBytes& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

// Through EncryptToBuf in pieces of 1 to 9,000 bytes; the None padding
// lets whole blocks out.
tBytes EncryptInPieces(iCipher& aCipher, const tBytes& aPlain, std::uint32_t aSeed) {
  std::mt19937 rng(aSeed);
  tBytes out, piece;
  out.reserve(aPlain.size());
  for (std::size_t at = 0; at < aPlain.size();) {
    const std::size_t n = std::min<std::size_t>(aPlain.size() - at, rng() % 9000 + 1);
    piece.resize(n + 8);
    std::int32_t room = std::int32_t(piece.size());
    EXPECT_TRUE(aCipher.EncryptToBuf(aPlain.data() + at, std::int32_t(n), piece.data(), room));
    out.insert(out.end(), piece.begin(), piece.begin() + room);
    at += n;
  }
  return out;
}

bool Eventually(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 10000; ++i) {
    if (aCondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return aCondition();
}

// The system's ids of the process's threads (as ThreadId gives them).
std::set<long> ThreadsOfProcess() {
  std::set<long> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(std::stol(entry.path().filename().string()));
  return ids;
}

// What the thread calls: counts, remembers and may raise.
class tStreamRequest : public tInterfacedObject, public virtual iGenerateKeyStream {
public:
  explicit tStreamRequest(bool aRaises = false) : fRaises(aRaises) {}
  tRef<iSecretKey> GenerateKeyStream(std::uint32_t aLength) override {
    Length = aLength;
    Thread = std::this_thread::get_id();
    if (fRaises) throw eException("key stream refused");
    ++Calls;
    return nullptr;
  }
  std::atomic<int> Calls{0};
  std::atomic<std::uint32_t> Length{0};
  std::thread::id Thread;

private:
  const bool fRaises;
};

// An SSH counter cipher whose requests the thread serves without ever
// delivering a stream.
class tStreamlessSSHCTR : public tBlowFish_SSHCTR {
  KVARN_CIPHER_CLASS(tStreamlessSSHCTR)
public:
  tStreamlessSSHCTR() = default;
  tRef<iSecretKey> GenerateKeyStream(std::uint32_t) override {
    ++Calls;
    return nullptr;
  }
  std::atomic<int> Calls{0};
};
const tCipherClassOf<tStreamlessSSHCTR> tStreamlessSSHCTR::Class("tStreamlessSSHCTR");

// An SSH counter cipher whose feedback index can be read as the key-stream
// thread leaves it.
class tObservedSSHCTR : public tBlowFish_SSHCTR {
  KVARN_CIPHER_CLASS(tObservedSSHCTR)
public:
  tObservedSSHCTR() = default;
  std::int32_t FeedbackIndex() {
    const std::lock_guard lock(fKeyStreamLock);
    return fFBIndex;
  }
};
const tCipherClassOf<tObservedSSHCTR> tObservedSSHCTR::Class("tObservedSSHCTR");

tBytes CounterBlock(std::uint64_t aValue) {
  tBytes block(8);
  for (int k = 7; k >= 0; --k, aValue >>= 8) block[std::size_t(k)] = std::uint8_t(aValue);
  return block;
}

std::uint64_t CounterOf(const tBytes& aBlock) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : aBlock) value = value << 8 | byte;
  return value;
}

enum class tGeneratorState { Running, None, Stopped, EndedByException };

std::shared_ptr<tKeyStreamGenerator> GeneratorIn(tGeneratorState aState) {
  if (aState == tGeneratorState::None) return nullptr;
  auto generator = std::make_shared<tKeyStreamGenerator>();
  if (aState == tGeneratorState::Stopped) generator->Stop();
  if (aState == tGeneratorState::EndedByException) {
    tRef<tStreamRequest> raising(new tStreamRequest(true));
    generator->Enqueue(raising.Get());
    EXPECT_TRUE(Eventually([&] { return !generator->Serving(); }));
  }
  return generator;
}

TEST(KeyStreamGeneratorTest, TheThreadServesQueuedCiphersWith64KiBAndStopsForGood) {
  auto generator = std::make_shared<tKeyStreamGenerator>();
  EXPECT_TRUE(generator->Serving());
  EXPECT_NE(generator->ThreadId(), 0);
  tRef<tStreamRequest> request(new tStreamRequest);
  generator->Enqueue(request.Get());
  generator->Enqueue(request.Get());
  ASSERT_TRUE(Eventually([&] { return request->Calls == 2 && request->RefCount() == 1; }));
  EXPECT_EQ(request->Length, 65536u);
  EXPECT_NE(request->Thread, std::this_thread::get_id());

  generator->Stop();
  EXPECT_FALSE(generator->Serving());
  generator->Enqueue(request.Get());
  EXPECT_EQ(generator->Pending(), 0);
  EXPECT_EQ(request->RefCount(), 1);
}

TEST(KeyStreamGeneratorTest, AnExceptionEndsTheLoopAndTheStopReleasesWhatIsStillQueued) {
  auto generator = GeneratorIn(tGeneratorState::EndedByException);
  EXPECT_FALSE(generator->Serving());
  tRef<tStreamRequest> late(new tStreamRequest);
  generator->Enqueue(late.Get());
  EXPECT_EQ(late->RefCount(), 2);
  generator->Stop();
  EXPECT_EQ(late->RefCount(), 1);
  EXPECT_EQ(late->Calls, 0);
}

TEST(KeyStreamGeneratorTest, TheStartUpRunsOneThreadThatTheShutDownEnds) {
  ASSERT_FALSE(ProcessKeyStreamGenerator());
  // The threads are told by their ids, not counted: threads of earlier
  // tests may still be ending meanwhile.
  const std::set<long> before = ThreadsOfProcess();
  long thread = 0;
  tRef<tBlowFish_SSHCTR> cipher;
  {
    tSecureStorageGuard guard;
    ASSERT_TRUE(ProcessKeyStreamGenerator());
    EXPECT_TRUE(ProcessKeyStreamGenerator()->Serving());
    thread = ProcessKeyStreamGenerator()->ThreadId();
    std::set<long> started;
    std::ranges::set_difference(ThreadsOfProcess(), before, std::inserter(started, started.end()));
    EXPECT_EQ(started, std::set<long>{thread});
    cipher = Make<tBlowFish_SSHCTR>(kStreamKey);
    EXPECT_EQ(cipher->KeyStreamGenerator(), ProcessKeyStreamGenerator());
    cipher->SetState(tBytes(8, 0));
  }
  EXPECT_FALSE(ProcessKeyStreamGenerator());
  EXPECT_TRUE(Eventually([&] { return !ThreadsOfProcess().contains(thread); }));
  EXPECT_FALSE(cipher->KeyStreamGenerator());
  // The cipher outlives the thread and makes its streams itself.
  const tBytes plain = RandomBytes(3 * 65536, 7);
  EXPECT_EQ(EncryptInPieces(*cipher, plain, 7), XorBytes(plain, CounterKeyStream(tBytes(8, 0), plain.size())));
}

TEST(SSHCounterModeTest, OneMebibyteInPiecesEqualsECBOverTheCounterBlocks) {
  struct tCase {
    const char* Name;
    tGeneratorState Generator;
    bool RefCounted;
  };
  const tCase cases[] = {
      {"on the thread", tGeneratorState::Running, true},
      {"no thread", tGeneratorState::None, true},
      {"stopped thread", tGeneratorState::Stopped, true},
      {"thread ended by an exception", tGeneratorState::EndedByException, true},
      {"not reference-counted", tGeneratorState::Running, false},
  };
  const tBytes vector = FromHex("00000001FFFFFFF0");
  const tBytes plain = RandomBytes(1 << 20, 3);
  const tBytes expected = XorBytes(plain, CounterKeyStream(vector, plain.size()));
  std::uint32_t seed = 10;
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto generator = GeneratorIn(c.Generator);
    tCipher* raw = tBlowFish_SSHCTR::Class.Create(kStreamKey.data(), std::int32_t(kStreamKey.size()), false,
                                                  c.RefCounted);
    tRef<tBlowFish_SSHCTR> cipher(dynamic_cast<tBlowFish_SSHCTR*>(raw));
    cipher->SetKeyStreamGenerator(generator);
    cipher->SetState(vector);
    EXPECT_EQ(EncryptInPieces(*cipher, plain, ++seed), expected);
    // The thread never saw a cipher it would take for freed.
    if (!c.RefCounted) {
      EXPECT_EQ(generator->Rounds(), 0u);
    }
    cipher = nullptr;
    if (!c.RefCounted) raw->Free();
  }
}

TEST(SSHCounterModeTest, ANewVectorInMidStreamContinuesAsAFreshCipher) {
  const auto generator = GeneratorIn(tGeneratorState::Running);
  const tBytes second = FromHex("FEDCBA9876543210");
  const tBytes plain = RandomBytes(3 * 65536 + 40, 5);
  const tBytes expected = XorBytes(plain, CounterKeyStream(second, plain.size()));
  tRef<tBlowFish_SSHCTR> cipher = Make<tBlowFish_SSHCTR>(kStreamKey);
  cipher->SetKeyStreamGenerator(generator);
  std::mt19937 rng(9);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    cipher->SetState(FromHex("0000000000000100"));
    // Some bytes, some key streams used up: the thread is at work on the
    // cipher when the new vector comes.
    tBytes head = RandomBytes(8 * (rng() % 20000 + 1), std::uint32_t(round));
    EncryptInPieces(*cipher, head, std::uint32_t(round));
    cipher->SetState(second);
    ASSERT_EQ(EncryptInPieces(*cipher, plain, std::uint32_t(round)), expected);
  }
}

// A new vector sends each cipher twice to the thread, which fills 64 KiB of
// key stream (8,192 counter blocks) each time. Clones and resets made while
// it does so see the counter and the index between two fills, never inside
// one.
TEST(SSHCounterModeTest, ClonesAndResetsDuringTheFillsSeeTheCounterBetweenTwoFills) {
  const auto generator = GeneratorIn(tGeneratorState::Running);
  constexpr std::uint64_t kFill = 65536 / 8;
  std::vector<tRef<tObservedSSHCTR>> ciphers;
  for (int i = 0; i < 4; ++i) {
    ciphers.push_back(Make<tObservedSSHCTR>(kStreamKey));
    ciphers.back()->SetKeyStreamGenerator(generator);
  }
  for (std::uint64_t round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t start = 0x00000001FFFF0000 + round * 0x100000;
    for (const auto& cipher : ciphers) cipher->SetState(CounterBlock(start));
    for (std::size_t i = 0; i < ciphers.size(); ++i) {
      tObservedSSHCTR& cipher = *ciphers[i];
      if ((i + round) % 2 == 0) {
        while (cipher.PendingKeyStreams() < 2) {
          tRef<iCipher> clone = cipher.Clone();
          const std::uint64_t moved = CounterOf(clone->GetState()) - start;
          ASSERT_TRUE(moved == 0 || moved == kFill || moved == 2 * kFill) << moved;
        }
      } else {
        std::int64_t position = 0;
        while (cipher.PendingKeyStreams() < 2) cipher.Reset(++position, true);
        EXPECT_EQ(cipher.FeedbackIndex(), position % 8);
      }
      EXPECT_EQ(CounterOf(cipher.GetState()), start + 2 * kFill);
    }
  }
}

TEST(SSHCounterModeTest, NoStreamAndNoRequestPendingEndsInTheSilentAbort) {
  const auto generator = GeneratorIn(tGeneratorState::Running);
  tRef<tStreamlessSSHCTR> cipher = Make<tStreamlessSSHCTR>(kStreamKey);
  cipher->SetKeyStreamGenerator(generator);
  cipher->SetState(tBytes(8, 0));
  const tBytes plain(16, 1);
  tBytes out(16);
  std::int32_t room = 16;
  EXPECT_THROW(cipher->EncryptToBuf(plain.data(), 16, out.data(), room), eAbort);
  // The two requests of the vector and the one of the empty stream.
  EXPECT_EQ(cipher->Calls, 3);
  EXPECT_EQ(cipher->RefCount(), 1);
}

}  // namespace
