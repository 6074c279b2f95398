// Blowfish in every mode against OpenSSL's Blowfish (legacy provider, key
// length set through EVP), in pairs in the same process:
//  - 1 MiB in one call, and the same MiB in 64-byte pieces, one call each
//    on a keyed cipher (the per-call path of the engine and its padding);
//  - CTR and ABC, which OpenSSL lacks, against its ECB over the same blocks
//    (one block transform per block, the least either mode can cost);
//  - the key schedule alone (SetUp against OpenSSL's key set-up on a live
//    context), and a whole keyed creation and release (ours locks the
//    object's pages and wipes it; OpenSSL's context is made and freed).
// Every benchmark of this file reports the same counters (the CSV output
// needs it): the medians in ms of one timing, their ratio, and the rates in
// MB/s (0 for the key benchmarks, whose timing is 1,000 set-ups, so that
// their ms are µs per set-up).
#include "stBlowFish.h"

#include "PairedRuns.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kvarn::Bench;

using namespace Kvarn::SecureStorage;

namespace {

constexpr std::int32_t kMessage = 1 << 20;
constexpr std::int32_t kPiece = 64;
constexpr int kKeySetUps = 1000;

std::vector<std::uint8_t> RandomBytes(std::size_t aCount, std::uint32_t aSeed) {
  std::mt19937 generator(aSeed);
  std::vector<std::uint8_t> bytes(aCount);
  for (auto& b : bytes) b = std::uint8_t(generator());
  return bytes;
}

const std::vector<std::uint8_t>& Key() {
  static const std::vector<std::uint8_t> key = RandomBytes(16, 1);
  return key;
}

const std::vector<std::uint8_t>& Vector() {
  static const std::vector<std::uint8_t> iv = RandomBytes(8, 2);
  return iv;
}

struct tCtxFree {
  void operator()(EVP_CIPHER_CTX* aCtx) const { EVP_CIPHER_CTX_free(aCtx); }
};
struct tCipherFree {
  void operator()(EVP_CIPHER* aCipher) const { EVP_CIPHER_free(aCipher); }
};
using tCtx = std::unique_ptr<EVP_CIPHER_CTX, tCtxFree>;
using tEvpCipher = std::unique_ptr<EVP_CIPHER, tCipherFree>;

tEvpCipher Fetch(const char* aName) {
  // Blowfish lives in the legacy provider; the default one stays for the rest.
  static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* const base = OSSL_PROVIDER_load(nullptr, "default");
  if (!legacy || !base) throw std::runtime_error("OpenSSL's legacy provider is missing");
  tEvpCipher cipher(EVP_CIPHER_fetch(nullptr, aName, nullptr));
  if (!cipher) throw std::runtime_error(std::string("OpenSSL has no ") + aName);
  return cipher;
}

// A context keyed with the bench's key, its length set, without padding.
tCtx Keyed(const EVP_CIPHER* aCipher) {
  tCtx ctx(EVP_CIPHER_CTX_new());
  const std::uint8_t* iv = EVP_CIPHER_get_iv_length(aCipher) > 0 ? Vector().data() : nullptr;
  if (!ctx || !EVP_EncryptInit_ex2(ctx.get(), aCipher, nullptr, nullptr, nullptr) ||
      !EVP_CIPHER_CTX_set_key_length(ctx.get(), int(Key().size())) ||
      !EVP_EncryptInit_ex2(ctx.get(), nullptr, Key().data(), iv, nullptr) || !EVP_CIPHER_CTX_set_padding(ctx.get(), 0))
    throw std::runtime_error("OpenSSL refused the key");
  return ctx;
}

struct tCryptBench {
  tRef<tBlockCipher> Ours;
  tEvpCipher PeerCipher;
  tCtx Peer;
  std::vector<std::uint8_t> Src = RandomBytes(kMessage, 3);
  std::vector<std::uint8_t> Dst = std::vector<std::uint8_t>(kMessage);
};

template <class T>
tCryptBench MakeCryptBench(const char* aPeer) {
  tCryptBench bench;
  bench.Ours = tRef<tBlockCipher>(dynamic_cast<tBlockCipher*>(
      T::Class.Create(Key().data(), std::int32_t(Key().size()), false, true)));
  if (!bench.Ours) throw std::runtime_error("no cipher");
  if (T::BlockVectorSize() > 0 && T::Mode() != tCipherMode::cmABC)
    bench.Ours->SetVectorBuf(Vector().data(), std::int32_t(Vector().size()));
  bench.PeerCipher = Fetch(aPeer);
  bench.Peer = Keyed(bench.PeerCipher.get());
  return bench;
}

std::int32_t OursCrypt(tCryptBench& aBench, std::int32_t aPiece) {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < kMessage; i += aPiece) {
    std::int32_t count = aPiece;
    if (!aBench.Ours->EncryptToBuf(aBench.Src.data() + i, aPiece, aBench.Dst.data() + i, count))
      throw std::runtime_error("EncryptToBuf refused");
    total += count;
  }
  return total;
}

std::int32_t PeerCrypt(tCryptBench& aBench, std::int32_t aPiece) {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < kMessage; i += aPiece) {
    int written = 0;
    if (!EVP_EncryptUpdate(aBench.Peer.get(), aBench.Dst.data() + i, &written, aBench.Src.data() + i, aPiece))
      throw std::runtime_error("EVP_EncryptUpdate refused");
    total += written;
  }
  return total;
}

void SetRates(benchmark::State& aState, double aBytes) {
  for (const char* who : {"ours", "openssl"}) {
    const double ms = aState.counters[std::string(who) + "_ms"];
    aState.counters[std::string(who) + "_MBps"] = aBytes > 0 && ms > 0 ? aBytes / 1e6 / (ms / 1e3) : 0;
  }
}

template <class T>
void BM_Crypt(benchmark::State& aState, const char* aPeer, std::int32_t aPiece) {
  PairedRuns::Run(
      aState, "ours", "openssl", [&] { return MakeCryptBench<T>(aPeer); },
      [&](tCryptBench& aBench) { return OursCrypt(aBench, aPiece); },
      [&](tCryptBench& aBench) { return PeerCrypt(aBench, aPiece); });
  SetRates(aState, kMessage);
}

// BM_Crypt/<mode>/<1MiB or 64B>, each mode against its peer.
template <class T>
void RegisterMode(const char* aMode, const char* aPeer) {
  for (const std::int32_t piece : {kMessage, kPiece}) {
    const std::string name = std::string("BM_Crypt/") + aMode + (piece == kMessage ? "/1MiB" : "/64B");
    benchmark::RegisterBenchmark(name.c_str(), BM_Crypt<T>, aPeer, piece)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(31);
  }
}

const bool kRegistered = [] {
  RegisterMode<tBlowFish_ECB>("ECB", "BF-ECB");
  RegisterMode<tBlowFish_CBC>("CBC", "BF-CBC");
  RegisterMode<tBlowFish_CFB>("CFB", "BF-CFB");
  RegisterMode<tBlowFish_OFB>("OFB", "BF-OFB");
  RegisterMode<tBlowFish_CTR>("CTR", "BF-ECB");
  RegisterMode<tBlowFish_ABC>("ABC", "BF-ECB");
  return true;
}();

struct tKeyBench {
  tRef<tBlowFish_ECB> Ours;
  tEvpCipher PeerCipher = Fetch("BF-ECB");
  tCtx Peer;
};

tKeyBench MakeKeyBench() {
  tKeyBench bench;
  bench.Ours = tRef<tBlowFish_ECB>(dynamic_cast<tBlowFish_ECB*>(
      tBlowFish_ECB::Class.Create(Key().data(), std::int32_t(Key().size()), false, true)));
  if (!bench.Ours) throw std::runtime_error("no cipher");
  bench.Peer = Keyed(bench.PeerCipher.get());
  return bench;
}

// The key schedule alone: our SetUp against OpenSSL's key set-up on a
// context whose cipher and key length are set.
void BM_KeySchedule(benchmark::State& aState) {
  PairedRuns::Run(
      aState, "ours", "openssl", MakeKeyBench,
      [](tKeyBench& aBench) {
        for (int i = 0; i < kKeySetUps; ++i) aBench.Ours->SetUp(Key().data(), std::int32_t(Key().size()));
        return aBench.Ours.Get();
      },
      [](tKeyBench& aBench) {
        for (int i = 0; i < kKeySetUps; ++i)
          if (!EVP_EncryptInit_ex2(aBench.Peer.get(), nullptr, Key().data(), nullptr, nullptr))
            throw std::runtime_error("OpenSSL refused the key");
        return aBench.Peer.get();
      });
  SetRates(aState, 0);
}
BENCHMARK(BM_KeySchedule)->Unit(benchmark::kMillisecond)->Iterations(31);

// A whole keyed cipher, made and released: ours locks the object's pages,
// keys it, then wipes and unlocks it; OpenSSL makes a context, sets its
// cipher, key length and key, and frees it.
void BM_KeyedCreation(benchmark::State& aState) {
  PairedRuns::Run(
      aState, "ours", "openssl", MakeKeyBench,
      [](tKeyBench&) {
        std::int32_t blocks = 0;
        for (int i = 0; i < kKeySetUps; ++i) {
          tRef<tBlowFish_ECB> cipher(dynamic_cast<tBlowFish_ECB*>(
              tBlowFish_ECB::Class.Create(Key().data(), std::int32_t(Key().size()), false, true)));
          blocks += cipher->GetBlockSize();
        }
        return blocks;
      },
      [](tKeyBench& aBench) {
        std::int32_t blocks = 0;
        for (int i = 0; i < kKeySetUps; ++i) blocks += EVP_CIPHER_CTX_get_block_size(Keyed(aBench.PeerCipher.get()).get());
        return blocks;
      });
  SetRates(aState, 0);
}
BENCHMARK(BM_KeyedCreation)->Unit(benchmark::kMillisecond)->Iterations(31);

}  // namespace
