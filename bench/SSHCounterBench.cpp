// SSH counter mode, its key streams prepared on the key-stream thread,
// against CTR computed on the caller's thread, in pairs in the same run:
// 16 MiB in calls of 64 KiB, and the first bytes after a new vector (100
// vectors, 8 bytes each).
#include "stBlowFish.h"
#include "stLifecycle.h"

#include "PairedRuns.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Kvarn::Bench;

using namespace Kvarn::SecureStorage;

namespace {

// Both ciphers are built from one key and encrypt the same plaintext, so a timed pair differs only
// in cipher class. Each benchmark sets a cipher's state from the shared vector, then has Run
// encrypt into a common output buffer and return the bytes produced. The throughput case sets the
// state once per run, the first-bytes case before every 8-byte message.
constexpr std::int32_t kMessage = 16 << 20;
constexpr std::int32_t kCall = 64 << 10;
constexpr int kVectors = 100;

// A fixed seed makes the bytes the same on every run; each keeps the low 8 bits of one generator
// draw.
std::vector<std::uint8_t> RandomBytes(std::size_t aCount, std::uint32_t aSeed) {
  std::mt19937 generator(aSeed);
  std::vector<std::uint8_t> bytes(aCount);
  for (auto& b : bytes) b = std::uint8_t(generator());
  return bytes;
}

// Member order matters: the guard is built before the ciphers and destroyed after them, and Make
// reads Key, which must already be filled.
struct tCounterBench {
  std::unique_ptr<tSecureStorageGuard> Guard = std::make_unique<tSecureStorageGuard>();
  std::vector<std::uint8_t> Key = RandomBytes(16, 1);
  tBytes Vector = tBytes(8, 0x5A);
  std::vector<std::uint8_t> Plain = RandomBytes(kMessage, 3);
  // Run offers 8 bytes more room than it encrypts, so its last call may reach kMessage + 8.
  std::vector<std::uint8_t> Out = std::vector<std::uint8_t>(kMessage + 8);
  tRef<iCipher> Ssh = Make(tBlowFish_SSHCTR::Class);
  tRef<iCipher> Ctr = Make(tBlowFish_CTR::Class);

  tRef<iCipher> Make(const tCipherClassDescriptor& aClass) const {
    return tRef<iCipher>(aClass.Create(Key.data(), std::int32_t(Key.size()), false, true));
  }
  // `aBytes` of the message through `aCipher` in calls of `aCall` bytes.
  std::int64_t Run(iCipher& aCipher, std::int32_t aBytes, std::int32_t aCall) {
    // aBytes must be a multiple of aCall, since every call reads a full aCall bytes: 16 MiB by 64
    // KiB gives 256 calls.
    std::int64_t produced = 0;
    for (std::int32_t at = 0; at < aBytes; at += aCall) {
      std::int32_t room = aCall + 8;
      if (!aCipher.EncryptToBuf(Plain.data() + at, aCall, Out.data() + at, room))
        throw std::runtime_error("encryption refused");
      // The call has replaced the capacity in room with the count it wrote.
      produced += room;
    }
    return produced;
  }
  std::int64_t FirstBytes(iCipher& aCipher) {
    std::int64_t produced = 0;
    for (int i = 0; i < kVectors; ++i) {
      // Changing the last byte gives each of the 100 rounds its own vector, 0 to 99.
      Vector[7] = std::uint8_t(i);
      aCipher.SetState(Vector);
      produced += Run(aCipher, 8, 8);
    }
    return produced;
  }
};

void BM_SSHCounterThroughput_OursAndCallersCTR(benchmark::State& state) {
  PairedRuns::Run(
      state, "sshctr", "ctr", [] { return std::make_unique<tCounterBench>(); },
      [](auto& b) {
        b->Ssh->SetState(b->Vector);
        return b->Run(*b->Ssh, kMessage, kCall);
      },
      [](auto& b) {
        b->Ctr->SetState(b->Vector);
        return b->Run(*b->Ctr, kMessage, kCall);
      });
}
BENCHMARK(BM_SSHCounterThroughput_OursAndCallersCTR)->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_SSHCounterFirstBytes_OursAndCallersCTR(benchmark::State& state) {
  PairedRuns::Run(
      state, "sshctr", "ctr", [] { return std::make_unique<tCounterBench>(); },
      [](auto& b) { return b->FirstBytes(*b->Ssh); }, [](auto& b) { return b->FirstBytes(*b->Ctr); });
}
BENCHMARK(BM_SSHCounterFirstBytes_OursAndCallersCTR)->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace
