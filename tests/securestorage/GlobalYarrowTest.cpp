// The process-wide generator as the library's start-up and the class
// registrations drive it, and RandomBits.

#include <gtest/gtest.h>

#include "YarrowTestSupport.h"
#include "stGlobalYarrow.h"
#include "stTestHooks.h"

#include <cinttypes>
#include <cstdio>
#include <string>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Gives the failure's message, or an empty string when the bits were delivered. The 8 bytes hold
// 64 bits, the most that the tests ask for through it.
std::string MessageOfRandomBits(std::uint32_t aHighBit) {
  std::uint8_t buf[8];
  try {
    RandomBits(buf, aHighBit);
  } catch (const eException& e) {
    return e.what();
  }
  return {};
}

// The class's name and its descriptor's address in hexadecimal, at least 8 digits, as the
// generator's message prints them. The address tells classes of one name apart.
std::string Identity(const tClassDescriptor& aClass) {
  char text[64];
  std::snprintf(text, sizeof text, " (%8.8" PRIxPTR ")", reinterpret_cast<std::uintptr_t>(&aClass));
  return std::string(aClass.ClassName()) + text;
}

TEST(GlobalYarrowTest, AsTheProgramRunsItNoGeneratorExists) {
  tSecureStorageGuard guard;
  EXPECT_FALSE(tYarrow::CanCreate());
  EXPECT_EQ(GlobalYarrow(), nullptr);
  EXPECT_EQ(RandomBitsHook(), nullptr);
  EXPECT_EQ(MessageOfRandomBits(8), "Must call CreateGlobalYarrow.");
  // The bit count is checked ahead of the generator; otherwise this call would give the same
  // message as the one above.
  EXPECT_EQ(MessageOfRandomBits(0), "HighBit must be non-zero.");
}

TEST(GlobalYarrowTest, AHashClassRunsThePendingObjectsAndItsRemovalUndoesThem) {
  tSecureStorageGuard guard;
  // Both objects were left pending by the start-up: the registration runs them.
  TestHooks::RegisterHashClass(&kTestSHA1);
  ASSERT_TRUE(tYarrow::CanCreate());
  ASSERT_NE(GlobalYarrow(), nullptr);
  EXPECT_EQ(RandomBitsHook(), &RandomBits);
  // The first reseed runs in the background.
  EXPECT_TRUE(WaitFor([] { return GlobalYarrowReseeded(); }));
  // The empty string means that no exception came.
  EXPECT_EQ(MessageOfRandomBits(64), "");

  TestHooks::UnregisterHashClass(&kTestSHA1);
  EXPECT_FALSE(tYarrow::CanCreate());
  EXPECT_EQ(GlobalYarrow(), nullptr);
  EXPECT_FALSE(GlobalYarrowReseeded());
  EXPECT_EQ(RandomBitsHook(), nullptr);
  EXPECT_EQ(tYarrow::CannotCreateMessage(), "Yarrow was initialized with a class that got unregistered");
  // The stored reason replaces the advice to call CreateGlobalYarrow once a selection has failed.
  EXPECT_EQ(MessageOfRandomBits(8), "Yarrow was initialized with a class that got unregistered");
}

TEST(GlobalYarrowTest, AnotherClassFoundLaterStopsTheGeneratorWithBothIdentities) {
  tSecureStorageGuard guard;
  TestHooks::RegisterHashClass(&kTestSHA1);
  // Takes the slot; the registry asks the finalizations only at a removal.
  TestHooks::RegisterHashClass(&kOtherTestSHA1);
  EXPECT_TRUE(tYarrow::CanCreate());
  // Removing the first class makes the generator look again, and it now finds the other one. It
  // stops instead of changing over.
  TestHooks::UnregisterHashClass(&kTestSHA1);
  EXPECT_FALSE(tYarrow::CanCreate());
  EXPECT_EQ(GlobalYarrow(), nullptr);
  EXPECT_EQ(tYarrow::CannotCreateMessage(),
            "Yarrow initialized itself with " + Identity(kTestSHA1) + " but later found " + Identity(kOtherTestSHA1) +
                ". Change the order of the items in your uses clauses to fix.");
}

TEST(GlobalYarrowTest, TheShutDownFreesTheGeneratorAndForgetsTheSelection) {
  {
    // The end of this scope is the shut-down under test.
    tStartedWithSHA1 started;
    ASSERT_NE(GlobalYarrow(), nullptr);
  }
  EXPECT_EQ(GlobalYarrow(), nullptr);
  EXPECT_FALSE(tYarrow::CanCreate());
  // No reason is left behind, unlike after the removal of a class.
  EXPECT_EQ(tYarrow::CannotCreateMessage(), "");
}

TEST(GlobalYarrowTest, RandomBitsKeepsOnlyTheBitsAsked) {
  tStartedWithSHA1 started;
  struct tCase {
    std::uint32_t HighBit;
    int Bytes;
    unsigned FirstByteBound;
  };
  // 12 bits take 2 bytes and leave 12 - 8 = 4 bits for the first, so it stays below 16. With 63
  // bits the first of 8 bytes keeps 7 and stays below 128.
  for (const tCase& c : {tCase{12, 2, 16}, tCase{1, 1, 2}, tCase{16, 2, 256}, tCase{63, 8, 128}}) {
    SCOPED_TRACE(c.HighBit);
    unsigned highest = 0;
    for (int i = 0; i < 64; ++i) {
      // One byte more than the longest number, so the byte after it can be checked in each case.
      std::uint8_t buf[9];
      std::fill(std::begin(buf), std::end(buf), 0xEE);
      RandomBits(buf, c.HighBit);
      EXPECT_LT(buf[0], c.FirstByteBound);
      highest = std::max<unsigned>(highest, buf[0]);
      EXPECT_EQ(buf[c.Bytes], 0xEE) << "written past the number";
    }
    // The mask keeps the top bits it may: they do show up.
    EXPECT_GE(highest, c.FirstByteBound / 2);
  }
}

}  // namespace
