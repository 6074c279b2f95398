// The generator, the pools and their reseeds, and the seed file, with the
// test SHA-1 and the library's counter-mode Blowfish.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "YarrowTestSupport.h"
#include "stTestHooks.h"
#include "stYarrow.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// An empty result means that nothing was thrown. Only the library's base exception is caught;
// others escape and fail the test.
template <class F>
std::string YarrowMessageOf(F aCall) {
  try {
    aCall();
  } catch (const eException& e) {
    return e.what();
  }
  return {};
}

// Counter mode combines the data with the key stream, so encrypting zeroes yields the key stream
// itself. Each call makes a fresh cipher, which starts again from the initial vector.
tBytes KeyStream(const tBytes& aKey, std::size_t aCount) {
  tBytes stream(aCount);
  tRef<tBlowFish_CTR> cipher = Make<tBlowFish_CTR>(aKey);
  std::int32_t count = std::int32_t(aCount);
  cipher->Encrypt(stream.data(), count);
  return stream;
}

TEST(YarrowGeneratorTest, AHundredBytesRekeyAfterTheEightiethAndGoOnWithTheNewKey) {
  tStartedWithSHA1 started;
  tGenerator generator(&tBlowFish_CTR::Class);
  const tBytes key = FromHex("0123456789ABCDEF0011223344556677");
  generator.Rekey(key.data(), std::int32_t(key.size()));
  tBytes out(100);
  generator.Generate(out.data(), 100);

  // Ten 8-byte blocks, then the gate takes the next 8 bytes of key stream
  // as the key, and the counter starts again from the vector.
  const tBytes first = KeyStream(key, 88);
  const tBytes newKey = Slice(first, 80, 8);
  // The remaining 100 - 80 = 20 bytes come from the new key alone. It is 8 bytes long, although
  // the first key had 16.
  const tBytes second = KeyStream(newKey, 20);
  EXPECT_EQ(ToHex(Slice(out, 0, 80)), ToHex(Slice(first, 0, 80)));
  EXPECT_EQ(ToHex(Slice(out, 80, 20)), ToHex(second));
  EXPECT_EQ(ToHex(generator.CurrentKey()), ToHex(newKey));
}

TEST(YarrowGeneratorTest, RefusesWhatItCannotServe) {
  tStartedWithSHA1 started;
  tGenerator unkeyed(nullptr);
  std::uint8_t buf[4];
  // Without a cipher class the generator falls back to the counter-mode Blowfish.
  EXPECT_EQ(&unkeyed.CipherClass(), &tBlowFish_CTR::Class);
  EXPECT_EQ(YarrowMessageOf([&] { unkeyed.Generate(buf, 4); }), "Yarrow has not been reseeded");
  EXPECT_EQ(YarrowMessageOf([&] { unkeyed.GenerateSeed(buf, 4); }), "Yarrow has not been reseeded");
  // The mode is checked in the constructor, so no generator with another mode ever comes to exist.
  EXPECT_EQ(YarrowMessageOf([] { tGenerator cbc(&tBlowFish_CBC::Class); }),
            "tGenerator.Create: Cipher mode must be cmCTR.");
}

TEST(YarrowGeneratorTest, TwoGeneratorsMadeInTurnStartApart) {
  tStartedWithSHA1 started;
  tBytes first(32), second(32);
  {
    // Unlike the bare generator above, this one can generate at once, so it gets a key while it is
    // constructed. That key has to differ each time.
    tYarrow yarrow(true);
    yarrow.Generator().Generate(first.data(), 32);
  }
  {
    tYarrow yarrow(true);
    yarrow.Generator().Generate(second.data(), 32);
  }
  EXPECT_NE(ToHex(first), ToHex(second));
}

TEST(YarrowGeneratorTest, MissingClassesAreNamed) {
  tSecureStorageGuard guard;
  // No hash class is registered yet, and the hash is looked for before the cipher, so this message
  // comes first.
  EXPECT_EQ(YarrowMessageOf([] { tYarrow yarrow(true); }),
            "Ran out of acceptable hash algorithms\nAdd either stSHA1, stRipeMD160, stSHA256 or stSHA512 to your project");
  // The start-up selected the counter-mode Blowfish already.
  UnregisterCipherClass(&tBlowFish_CTR::Class);
  // With a hash present the check for it passes and the missing cipher is reached. CanCreate
  // answers the same question without throwing.
  TestHooks::RegisterHashClass(&kTestSHA1);
  EXPECT_FALSE(tYarrow::CanCreate());
  EXPECT_EQ(YarrowMessageOf([] { tYarrow yarrow(true); }), "Ran out of acceptable cipher algorithms");
}

TEST(YarrowEntropyTest, AccumulateChecksTheSourceAndTheEstimate) {
  tStartedWithSHA1 started;
  tYarrow yarrow(true);
  const std::uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct tCase {
    std::uint32_t SrcID, EntrEst;
    std::string Message;
  };
  // Eight bytes hold 64 bits, so 64 is the highest estimate accepted and 65 is refused. With one
  // source the only valid number is 0.
  for (const tCase& c : {tCase{0, 65, "tEntropy.Accumulate: EntrEst 65 is larger than the bit size 64 of Buf"},
                         tCase{0, 64, ""}, tCase{1, 0, "tEntropy.Accumulate: SrcID 1 is too large"}}) {
    EXPECT_EQ(YarrowMessageOf([&] { yarrow.Entropy().Accumulate(buf, 8, c.SrcID, c.EntrEst); }), c.Message);
  }
  // The accepted sample went to the slow pool, the first of the two.
  EXPECT_EQ(yarrow.Entropy().SlowPoolCounter(), 1u);
  // Neither of the two refused samples may count, nor move the turn on to the other pool.
  EXPECT_EQ(yarrow.Entropy().SlowEstimate(0), 64u);
  EXPECT_EQ(yarrow.Entropy().FastPoolCounter(), 0u);
}

TEST(YarrowEntropyTest, ThePoolsReseedAtTheirThresholds) {
  struct tCase {
    const char* Name;
    std::uint32_t Sources;
    int Samples;
    // Source and estimate of sample i (0 first; even samples go to the slow pool).
    std::function<std::pair<std::uint32_t, std::uint32_t>(int)> Sample;
    std::vector<bool> Reseeds;  // Slow flag of each reseed, in order
  };
  const auto none = [](int) { return std::pair<std::uint32_t, std::uint32_t>{0, 0}; };
  const auto slowOnly = [](std::uint32_t aBits, bool aTwoSources) {
    return [=](int i) {
      // Only even samples reach the slow pool, so half of i numbers its samples, and the remainder
      // by 2 gives them to sources 0 and 1 in turn. Odd samples carry no bits, so the fast pool
      // fills by number alone.
      const std::uint32_t source = aTwoSources ? std::uint32_t(i / 2 % 2) : 0;
      return std::pair<std::uint32_t, std::uint32_t>{source, i % 2 == 0 ? aBits : 0};
    };
  };
  // Samples alternate between the pools and a threshold has to be exceeded, not just reached: 200
  // samples put 100 in the fast pool, 202 put 101 there. With two sources each gets three slow
  // samples, and 3 * 54 = 162 passes 160 where 3 * 53 = 159 does not. In the case of 322 samples
  // the fast pool reseeds at its 101st sample and the slow one at its 161st, hence false before
  // true.
  const std::vector<tCase> cases = {
      {"100 fast samples", 1, 200, none, {}},
      {"101 fast samples", 1, 202, none, {false}},
      {"100 fast bits", 1, 3, [](int) { return std::pair<std::uint32_t, std::uint32_t>{0, 50}; }, {}},
      {"101 fast bits", 1, 6, [](int) { return std::pair<std::uint32_t, std::uint32_t>{0, 51}; }, {false}},
      {"two slow sources over 160 bits", 2, 12, slowOnly(54, true), {true}},
      {"one slow source of 160 bits", 2, 12, slowOnly(53, true), {}},
      {"161 slow samples of 161 bits", 1, 322, slowOnly(1, false), {false, true}},
      {"160 slow samples", 1, 320, slowOnly(1, false), {false}},
  };
  const std::uint8_t buf[8] = {};
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    tStartedWithSHA1 started;
    // Built with true, the generator reseeds within the call to Accumulate, so the lists can be
    // compared right after the loop without waiting.
    tYarrow yarrow(true);
    yarrow.Entropy().SetSourceCount(c.Sources);
    std::vector<bool> reseeding, reseeded;
    yarrow.OnReseeding = [&](void* aSender, bool aSlow) {
      EXPECT_EQ(aSender, &yarrow);
      reseeding.push_back(aSlow);
    };
    yarrow.OnReseeded = [&](void*, bool aSlow) { reseeded.push_back(aSlow); };
    const tBytes keyBefore = yarrow.Generator().CurrentKey();
    for (int i = 0; i < c.Samples; ++i) {
      const auto [source, bits] = c.Sample(i);
      yarrow.Entropy().Accumulate(buf, 8, source, bits);
    }
    EXPECT_EQ(reseeding, c.Reseeds);
    EXPECT_EQ(reseeded, c.Reseeds);
    // The key must change exactly when a reseed is expected; events without a new key would fail
    // here.
    EXPECT_EQ(yarrow.Generator().CurrentKey() != keyBefore, !c.Reseeds.empty());
  }
}

TEST(YarrowEntropyTest, ASlowReseedEmptiesBothPoolsCounters) {
  tStartedWithSHA1 started;
  tYarrow yarrow(true);
  const std::uint8_t buf[8] = {};
  for (int i = 0; i < 5; ++i) yarrow.Entropy().Accumulate(buf, 8, 0, 10);
  // Of the five samples, numbers 0, 2 and 4 went to the slow pool and 1 and 3 to the fast one, all
  // far below the thresholds. The reseed comes from the forced call alone.
  ASSERT_EQ(yarrow.Entropy().SlowPoolCounter(), 3u);
  yarrow.Entropy().ForceSlowReseed(buf, 8, 1);
  EXPECT_EQ(yarrow.Entropy().SlowPoolCounter(), 0u);
  EXPECT_EQ(yarrow.Entropy().FastPoolCounter(), 0u);
  EXPECT_EQ(yarrow.Entropy().SlowEstimate(0), 0u);
  EXPECT_EQ(yarrow.Entropy().FastEstimate(0), 0u);
}

// Reseeds in the background: completed through the poster, or dropped when
// the generator goes first.
TEST(YarrowEntropyTest, BackgroundReseedsCompleteThroughThePosterOrAreCancelled) {
  tStartedWithSHA1 started;
  std::mutex lock;
  std::vector<std::function<void()>> posted;
  // The poster is called on the reseed's thread while the test reads the list on its own, so both
  // sides take the lock.
  SetReseedCompletionPoster([&](std::function<void()> aWork) {
    std::lock_guard guard(lock);
    posted.push_back(std::move(aWork));
  });
  const auto postedCount = [&] {
    std::lock_guard guard(lock);
    return posted.size();
  };
  int reseeded = 0;
  {
    tYarrow yarrow(false);
    yarrow.OnReseeded = [&](void*, bool) { ++reseeded; };
    const tBytes keyBefore = yarrow.Generator().CurrentKey();
    yarrow.Entropy().ForceSlowReseed(nullptr, 0, 5);
    ASSERT_TRUE(WaitFor([&] { return postedCount() == 1; }));
    // The calculation is done, but the reseed counts as in progress until the posted work runs.
    // Neither the event nor the new key arrives before that.
    EXPECT_EQ(yarrow.Entropy().ReseedsInProgress(), 1u);
    EXPECT_EQ(reseeded, 0);
    // Runs the completion on this thread, so the plain counter needs no protection. The list is
    // read without the lock because the only reseed started has already posted.
    posted.front()();
    EXPECT_EQ(reseeded, 1);
    EXPECT_EQ(yarrow.Entropy().ReseedsInProgress(), 0u);
    EXPECT_NE(yarrow.Generator().CurrentKey(), keyBefore);
    posted.clear();

    // Cancelled at the destruction, whether they are still running or
    // already waiting for the poster.
    for (int i = 0; i < 8; ++i) yarrow.Entropy().ForceSlowReseed(nullptr, 0, 1000);
  }
  // The poster refers to the lock and the list, both local to this test, so it must be removed
  // before they go.
  SetReseedCompletionPoster({});
  // What a cancelled reseed may still post finds no one.
  std::vector<std::function<void()>> late;
  {
    std::lock_guard guard(lock);
    // The works are moved out under the lock and run after it is released, so none of them runs
    // while the lock is held.
    late.swap(posted);
  }
  // The generator they belonged to is gone. Each work has to notice that and do nothing, so the
  // count stays at 1.
  for (const auto& work : late) work();
  EXPECT_EQ(reseeded, 1);
}

TEST(YarrowEntropyTest, WithoutAPosterTheReseedThreadCompletes) {
  tStartedWithSHA1 started;
  // Atomic because the event is raised on the reseed's thread. It is declared before the
  // generator, so it outlives any handler still running during the destruction.
  std::atomic<int> reseeded{0};
  tYarrow yarrow(false);
  yarrow.OnReseeded = [&](void*, bool aSlow) {
    EXPECT_TRUE(aSlow);
    ++reseeded;
  };
  yarrow.Entropy().ForceSlowReseed(nullptr, 0, 2);
  EXPECT_TRUE(WaitFor([&] { return reseeded.load() == 1; }));
  // Waited for separately, since the event may be raised before the reseed is taken off the count.
  EXPECT_TRUE(WaitFor([&] { return yarrow.Entropy().ReseedsInProgress() == 0; }));
  std::uint8_t buf[16];
  // In background mode another thread may install a new key, so the caller holds the generator's
  // lock while it generates.
  yarrow.Generator().Lock();
  yarrow.Generator().Generate(buf, 16);
  yarrow.Generator().Unlock();
}

// -- The seed file -------------------------------------------------------------

class YarrowSeedFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    fFolder = std::filesystem::temp_directory_path() / ("yarrow-seed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fFolder);
    fPath = (fFolder / "seed.bin").string();
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  void WriteFile(const tBytes& aBytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the method returns.
    std::ofstream(fPath, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
  }
  // A missing file gives an empty array, the same as an empty one.
  tBytes ReadFile() const {
    std::ifstream file(fPath, std::ios::binary);
    return tBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // As a member it is there before SetUp and goes after TearDown, so the library is started for as
  // long as a test body uses a generator.
  tStartedWithSHA1 fStarted;
  std::filesystem::path fFolder;
  std::string fPath;
};

TEST_F(YarrowSeedFileTest, MissingShortAndFullFiles) {
  struct tCase {
    const char* Name;
    bool Exists;
    std::size_t Size;
    int Reseeds;
  };
  // A seed takes 32 bytes. 31 is the largest size that is too short, and 40 leaves 8 bytes behind
  // the seed that must survive.
  for (const tCase& c : {tCase{"missing", false, 0, 0}, tCase{"short", true, 31, 0}, tCase{"full", true, 40, 1}}) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(fPath);
    const tBytes before = RandomBytes(c.Size, 7);
    if (c.Exists) WriteFile(before);
    {
      tYarrow yarrow(true);
      int reseeds = 0;
      // Set before the path, because the reseed from the file takes place within SetSeedFilePath.
      yarrow.OnReseeded = [&](void*, bool aSlow) {
        EXPECT_TRUE(aSlow);
        ++reseeds;
      };
      yarrow.SetSeedFilePath(fPath);
      EXPECT_EQ(yarrow.SeedFilePath(), fPath);
      EXPECT_EQ(reseeds, c.Reseeds);
    }
    const tBytes after = ReadFile();
    // The size stays as it was: a missing or short file is not filled up as long as no reseed
    // happens.
    ASSERT_EQ(after.size(), c.Size);
    // A full file's reseed wrote a new seed over its first 32 bytes only.
    EXPECT_EQ(Slice(after, 0, std::min<std::size_t>(c.Size, 32)) == Slice(before, 0, std::min<std::size_t>(c.Size, 32)),
              c.Reseeds == 0);
    // For files of fewer than 32 bytes both slices are empty and the comparison holds trivially;
    // only the full file is really tested here.
    EXPECT_EQ(Slice(after, std::min<std::size_t>(c.Size, 32), c.Size - std::min<std::size_t>(c.Size, 32)),
              Slice(before, std::min<std::size_t>(c.Size, 32), c.Size - std::min<std::size_t>(c.Size, 32)));
  }
  struct stat status {};
  ASSERT_EQ(::stat(fPath.c_str(), &status), 0);
}

TEST_F(YarrowSeedFileTest, ACreatedFileIsPrivateAndHeldAgainstASecondOpener) {
  tYarrow first(true);
  first.SetSeedFilePath(fPath);
  struct stat status {};
  ASSERT_EQ(::stat(fPath.c_str(), &status), 0);
  // The mask leaves the permission bits alone, and 0600 lets only the owner read and write.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  tYarrow second(true);
  // The hold works between two generators of one process as well. The second gets an exception and
  // does not share the file.
  EXPECT_NE(YarrowMessageOf([&] { second.SetSeedFilePath(fPath); }), "");
  // Given up with a new path, it is free again.
  first.SetSeedFilePath("");
  EXPECT_EQ(YarrowMessageOf([&] { second.SetSeedFilePath(fPath); }), "");
}

TEST_F(YarrowSeedFileTest, EachReseedWritesANewSeed) {
  tYarrow yarrow(true);
  yarrow.SetSeedFilePath(fPath);
  // Setting the path creates the file but writes no seed; that waits for a reseed.
  EXPECT_TRUE(ReadFile().empty());
  yarrow.Entropy().ForceSlowReseed(nullptr, 0, 1);
  // The generator was built with true, so the new seed is in the file when the forced reseed
  // returns.
  const tBytes first = ReadFile();
  ASSERT_EQ(first.size(), 32u);
  yarrow.Entropy().ForceSlowReseed(nullptr, 0, 1);
  // The file must never keep a seed that an earlier reseed wrote, or a restart could begin from
  // the same state again.
  EXPECT_NE(ToHex(ReadFile()), ToHex(first));
}

}  // namespace
