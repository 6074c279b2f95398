/*
 * Puts OpenSSL's SHA-1 behind the hash-class interface, with the whole running state in one
 * `SHA_CTX`. Two descriptors are built over that same class, differing only in name. Constructing
 * `tStartedWithSHA1` registers the first of them, then polls through `WaitFor` until the
 * process-wide generator reports its reseed.
 */
#include "YarrowTestSupport.h"

#include "stGlobalYarrow.h"
#include "stTestHooks.h"

#include <cstring>
#include <thread>

// The low-level SHA-1 calls give the compression function on its own.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace Kvarn::Testing {
namespace {

class tOpenSSLSHA1 final : public tHash {
public:
  tOpenSSLSHA1() { SetUp(); }
  ~tOpenSSLSHA1() override { CleanUp(); }

  tBytes GetDigest() override {
    tBytes digest(SHA_DIGEST_LENGTH);
    Done(digest.data());
    return digest;
  }
  // Mixes one all-zero block straight into the chaining state. `SHA1_Transform` leaves the
  // context's bit count alone, so a digest finished later does not count this block in its length.
  void Compress() override {
    const std::uint8_t block[SHA_CBLOCK] = {};
    SHA1_Transform(&fContext, block);
  }
  void CleanUp() override { OPENSSL_cleanse(&fContext, sizeof fContext); }
  void Init() override { SHA1_Init(&fContext); }
  void Finish(void* aDigest) override { SHA1_Final(static_cast<unsigned char*>(aDigest), &fContext); }
  tHashAlgorithm Algorithm() const override { return tHashAlgorithm::haSHA1; }
  std::int32_t DigestSize() const override { return SHA_DIGEST_LENGTH; }
  // A flat copy is enough because `SHA_CTX` holds no pointers; the buffer must hold
  // `sizeof(SHA_CTX)` bytes.
  void GetContext(void* aContext) override { std::memcpy(aContext, &fContext, sizeof fContext); }
  void HashData(const void* aData, std::int64_t aCount) override {
    // The count is signed: cast to `size_t`, -1 would become a huge length.
    if (aCount > 0) SHA1_Update(&fContext, aData, std::size_t(aCount));
  }
  void SetUpContext(const void* aContext) override { std::memcpy(&fContext, aContext, sizeof fContext); }

private:
  SHA_CTX fContext{};
};

const tHashClassOf<tOpenSSLSHA1> kSHA1Class("tSHA1", tHashAlgorithm::haSHA1, SHA_DIGEST_LENGTH);
const tHashClassOf<tOpenSSLSHA1> kOtherSHA1Class("tOtherSHA1", tHashAlgorithm::haSHA1, SHA_DIGEST_LENGTH);

}  // namespace

const tHashClassDescriptor& kTestSHA1 = kSHA1Class;
const tHashClassDescriptor& kOtherTestSHA1 = kOtherSHA1Class;

tStartedWithSHA1::tStartedWithSHA1() {
  TestHooks::RegisterHashClass(&kTestSHA1);
  // The process-wide generator's first reseed runs in the background: done
  // before the test, it cannot reach a completion poster the test sets.
  WaitFor([] { return GlobalYarrowReseeded(); });
}

bool WaitFor(const std::function<bool()>& aDone, std::chrono::milliseconds aLimit) {
  const auto end = std::chrono::steady_clock::now() + aLimit;
  while (!aDone()) {
    // Asks once more, so a condition met during the last sleep still counts.
    if (std::chrono::steady_clock::now() >= end) return aDone();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace Kvarn::Testing
