// The byte utilities: filled arrays, hexadecimal texts, moves and counters.

#include <gtest/gtest.h>

#include "stByteUtils.h"
#include "stExceptions.h"

#include <vector>

using namespace Kvarn::SecureStorage;

namespace {

TEST(ByteUtilsTest, FilledBytes) {
  EXPECT_EQ(FilledBytes(3, 0x5A), (tBytes{0x5A, 0x5A, 0x5A}));
  EXPECT_TRUE(FilledBytes(0, 1).empty());
  EXPECT_TRUE(FilledBytes(-4, 1).empty());
}

TEST(ByteUtilsTest, HexadecimalTextsCompactAndSpaced) {
  const std::vector<std::uint8_t> bytes{0x00, 0x0F, 0xA5, 0xFF};
  struct Case {
    int start, count;
    bool compact;
    const char* text;
  };
  // The range is cut to the array, not shifted into it: from -1, two positions cover -1 and 0, and
  // only byte 0 exists, so the text is "00" and not "000F". From 3, five positions leave just the
  // last byte.
  for (const Case& c : {Case{0, 4, true, "000FA5FF"}, Case{0, 4, false, "00 0F A5 FF"}, Case{1, 2, false, "0F A5"},
                        Case{3, 1, false, "FF"}, Case{2, 0, false, ""}, Case{3, 5, true, "FF"}, Case{-1, 2, true, "00"},
                        Case{9, 1, true, ""}}) {
    EXPECT_EQ(BytesToHex(bytes, c.start, c.count, c.compact), c.text) << c.start << "+" << c.count;
  }
  EXPECT_EQ(BytesToHex(bytes, false), "00 0F A5 FF");
  EXPECT_EQ(BytesToHex({}, false), "");
}

TEST(ByteUtilsTest, MoveBytesWithinAndBetweenArrays) {
  std::vector<std::uint8_t> a{1, 2, 3, 4, 5}, b(3, 0);
  // The last two arguments are the count and the destination's start: a[1] and a[2] go to b[1] and
  // b[2].
  MoveBytes(a, 1, b, 2, 1);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0, 2, 3}));
  // A plain forward copy would read bytes it had just written and give five ones.
  MoveBytes(a, 0, a, 4, 1);  // overlapping
  EXPECT_EQ(a, (std::vector<std::uint8_t>{1, 1, 2, 3, 4}));
  // With a count of zero, even starts beyond both arrays are accepted.
  MoveBytes(a, 9, b, 0, 9);  // nothing to move
  EXPECT_THROW(MoveBytes(a, 3, b, 3, 0), eException);
  EXPECT_THROW(MoveBytes(a, 0, b, 2, 2), eException);
  EXPECT_THROW(MoveBytes(a, -1, b, 1, 0), eException);
}

TEST(ByteUtilsTest, AtomicCountersGiveTheNewValue) {
  std::int32_t counter = 0;
  EXPECT_EQ(AtomicIncrement(counter), 1);
  EXPECT_EQ(AtomicIncrement(counter), 2);
  EXPECT_EQ(AtomicDecrement(counter), 1);
  EXPECT_EQ(AtomicDecrement(counter), 0);
  // The counter is signed and goes below zero without stopping or wrapping.
  EXPECT_EQ(AtomicDecrement(counter), -1);
}

}  // namespace
