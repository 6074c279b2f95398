// Wiping and the block arithmetic of the cipher units.

#include <gtest/gtest.h>

#include "FreedMemoryWatch.h"
#include "stTestHooks.h"
#include "stWipe.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

std::vector<std::uint8_t> gPasses;
// Once false it stays false, so a single bad pass is still seen after the last one.
bool gPassFilledTheRange = true;

// Runs after each pass, while the range still holds that pass's pattern. The end result could not
// tell four passes from one, since only the last pattern remains.
void OnPass(const void* aAddress, std::ptrdiff_t aCount, std::uint8_t aPattern) {
  const auto* bytes = static_cast<const std::uint8_t*>(aAddress);
  gPasses.push_back(aPattern);
  gPassFilledTheRange = gPassFilledTheRange && std::all_of(bytes, bytes + aCount, [&](std::uint8_t b) { return b == aPattern; });
}

TEST(WipeMemoryTest, FourPassesEachOverTheWholeRange) {
  std::array<std::uint8_t, 35> buffer;
  buffer.fill(0x3C);
  gPasses.clear();
  TestHooks::SetWipePassHook(&OnPass);
  // The range starts one byte into the buffer and has an odd length, so neither end need fall on a
  // word boundary. The bytes at 0 and 34 are guards against a wipe that reaches too far.
  WipeMemory(buffer.data() + 1, 33);
  TestHooks::SetWipePassHook(nullptr);
  EXPECT_EQ(gPasses, (std::vector<std::uint8_t>{0xFF, 0xAA, 0x55, 0x00}));
  EXPECT_TRUE(gPassFilledTheRange);
  EXPECT_EQ(buffer.front(), 0x3C);
  EXPECT_EQ(buffer.back(), 0x3C);
  EXPECT_TRUE(std::all_of(buffer.begin() + 1, buffer.end() - 1, [](std::uint8_t b) { return b == 0; }));
}

TEST(WipeMemoryTest, ACountOfZeroOrLessTouchesNothing) {
  std::array<std::uint8_t, 4> buffer{1, 2, 3, 4};
  // The count is signed; taken as unsigned, -1 would become an enormous length.
  for (std::ptrdiff_t count : {0, -1, -100}) WipeMemory(buffer.data(), count);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(WipeMemoryTest, ByteArraysAreWipedOverTheirCapacity) {
  const std::string secret = "grown-and-shrunk-secret!";
  tFreedMemoryWatch watch(secret);
  {
    tBytes bytes(secret.begin(), secret.end());
    for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), secret.begin(), secret.end());  // reallocations
    // Shrinking the size leaves the old text in the block behind the three bytes, so the wipe must
    // cover the capacity when the block goes.
    bytes.resize(3);
    bytes.shrink_to_fit();
  }
  watch.Stop();
  // A lower bound only, because the growth steps belong to the standard library's vector.
  EXPECT_GE(watch.WipedBlocks(), 3);
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

TEST(XorTest, TheBytewiseRuleOverAnyLength) {
  std::vector<std::uint8_t> a(11), b(11);
  for (int i = 0; i < 11; ++i) {
    a[i] = std::uint8_t(i * 37 + 1);
    b[i] = std::uint8_t(i * 91 + 7);
  }
  // The counts lie below, on and above a multiple of 4, so whole words and left-over bytes are
  // both tried: 11 is two words and three bytes.
  for (int count : {0, 1, 3, 4, 7, 11}) {
    // Bytes past the count must keep what they had: the source's in the first array, the filler
    // 0xEE in the second.
    std::vector<std::uint8_t> d(a), d2(11, 0xEE);
    XorBlock(d.data(), b.data(), count);
    XorBlocks(d2.data(), a.data(), b.data(), count);
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(d[i], i < count ? a[i] ^ b[i] : a[i]) << count << " " << i;
      EXPECT_EQ(d2[i], i < count ? a[i] ^ b[i] : 0xEE) << count << " " << i;
    }
  }
  std::vector<std::uint8_t> same(a);
  // Source and target may be the same memory; a value combined with itself gives 0.
  XorBlock(same.data(), same.data(), 11);
  EXPECT_EQ(same, std::vector<std::uint8_t>(11, 0));
}

TEST(AddBigEndianTest, CarriesAcrossWordsAndWrapsAround) {
  using Words = std::vector<std::uint8_t>;
  struct Case {
    Words source;
    std::uint32_t value;
    Words sum;
  };
  // The value is added to the last 32-bit word, high byte first, and the carry moves towards the
  // front. In the fourth case 0xFFFFFFFE + 0xFFFFFFFF leaves 0xFFFFFFFD and carries 1, turning the
  // first word from 1 into 2. A carry out of the first word is dropped.
  for (const Case& c : {
           Case{{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0, 0, 0, 1, 0, 0, 0, 0}},
           Case{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
           Case{{0x12, 0x34, 0x56, 0x78}, 0x01020304, {0x13, 0x36, 0x59, 0x7C}},
           Case{{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFF, {0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFD}},
           Case{{0xAB, 0, 0, 0}, 0, {0xAB, 0, 0, 0}},
       }) {
    Words out(c.source.size(), 0xEE), inPlace(c.source);
    // The length is passed in 32-bit words, not in bytes.
    const auto words = std::int32_t(c.source.size() / 4);
    AddBigEndian(out.data(), c.source.data(), words, c.value);
    AddBigEndian(inPlace.data(), inPlace.data(), words, c.value);
    EXPECT_EQ(out, c.sum) << c.value;
    EXPECT_EQ(inPlace, c.sum) << c.value;
  }
}

}  // namespace
