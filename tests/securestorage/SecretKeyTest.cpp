// Secret keys: their constructors, their arithmetic on key bytes, their
// range checks, and the bytes they give up.

#include <gtest/gtest.h>

#include "FreedMemoryWatch.h"
#include "stExceptions.h"
#include "stSecretKey.h"

#include <functional>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Checks secret keys by comparing their bytes after each operation: creation from text and bytes,
// length changes, and addition, XOR and copying at a position. Most tests build a key from a byte
// list, call one method and compare a copy of the content. Others pin down which bad arguments
// raise and which are ignored. The last test watches freed memory while a key goes through a chain
// of changes, to see that no released block still holds the secret.
std::vector<std::uint8_t> Bytes(iSecretKey& aKey) { return {aKey.GetKeyBytes().begin(), aKey.GetKeyBytes().end()}; }

// The byte list is gone when this returns, so the key must have taken its own copy.
tRef<iSecretKey> Key(std::vector<std::uint8_t> aBytes) { return tSecretKey::CreateBytes(aBytes); }

TEST(SecretKeyTest, TheConstructorsTakeTheirBytes) {
  const std::uint8_t raw[] = {1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    tRef<iSecretKey> key;
    std::vector<std::uint8_t> bytes;
  };
  // A length of -1 reads up to the terminating zero. The BMP form stores two bytes per character,
  // high byte first, and ends with two zero bytes: U+4142 becomes 0x41, 0x42. The row for Create
  // must stay first, since its algorithm is read below through index 0.
  const Case cases[] = {
      {"Create", tSecretKey::Create("1.2.3"), {}},
      {"CreateStr", tSecretKey::CreateStr("abc", 2), {'a', 'b'}},
      {"CreateStr to the zero byte", tSecretKey::CreateStr("abc", -1), {'a', 'b', 'c'}},
      {"CreateStr of nil", tSecretKey::CreateStr(nullptr, 4), {}},
      {"CreateBMPStr", tSecretKey::CreateBMPStr(u"ab", 2), {0, 0x61, 0, 0x62, 0, 0}},
      {"CreateBMPStr to the zero character", tSecretKey::CreateBMPStr(u"\u4142b", -1), {0x41, 0x42, 0, 0x62, 0, 0}},
      {"CreateBytes part", tSecretKey::CreateBytes(raw, 1, 3), {2, 3, 4}},
      {"CreateBytes whole", tSecretKey::CreateBytes(raw), {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(*c.key), c.bytes) << c.what;
    EXPECT_EQ(c.key->GetKeyLen(), std::int32_t(c.bytes.size())) << c.what;
  }
  EXPECT_EQ(cases[0].key->GetAlgorithm(), "1.2.3");
  // The arguments are start and length: three bytes from index 3 would need six, and raw has five.
  EXPECT_THROW(tSecretKey::CreateBytes(raw, 3, 3), eException);
}

TEST(SecretKeyTest, SetKeyStrConvertedGivesTheBMPFormOfTheText) {
  auto key = tSecretKey::Create({});
  key->SetKeyStr("ab", true);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{0, 0x61, 0, 0x62, 0, 0}));
  // Replaces the six converted bytes completely; the unconverted form has no terminator, so two
  // bytes remain.
  key->SetKeyStr("ab", false);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{0x61, 0x62}));
}

TEST(SecretKeyTest, SettingTheLengthWipesAndResetsTheVectorSize) {
  auto key = Key({9, 9, 9});
  key->SetVectorSize(8);
  // Trimming leaves the vector size as it was, whereas SetLength below sets it to 0 and the
  // content to zeros, even though the key grows.
  key->TrimLength(2);
  EXPECT_EQ(key->GetVectorSize(), 8);
  key->SetLength(4);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(key->GetVectorSize(), 0);
  key->SetLength(-1);
  EXPECT_EQ(key->GetKeyLen(), 0);
}

TEST(SecretKeyTest, TrimLengthOnlyShortens) {
  // A length above the present one changes nothing, and a negative one empties the key just as 0
  // does.
  for (const auto& [length, expected] : std::vector<std::pair<int, std::vector<std::uint8_t>>>{
           {3, {1, 2, 3}}, {4, {1, 2, 3}}, {2, {1, 2}}, {0, {}}, {-2, {}}}) {
    auto key = Key({1, 2, 3});
    key->TrimLength(length);
    EXPECT_EQ(Bytes(*key), expected) << length;
  }
}

TEST(SecretKeyTest, SetKeyMayCopyFromTheKeyItself) {
  auto key = Key({1, 2, 3, 4});
  // The source lies inside the key's own buffer, so SetKey must copy the three bytes before it
  // wipes or frees the old one. The last argument is the vector size.
  key->SetKey(key->GetKey() + 1, 3, 5);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{2, 3, 4}));
  EXPECT_EQ(key->GetVectorSize(), 5);
  const std::uint8_t other[] = {7, 8, 9};
  key->SetKey(other, 1, 2, 0);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{8, 9}));
  // Start 2 plus length 2 is 4, past the three bytes of the array.
  EXPECT_THROW(key->SetKey(other, 2, 2, 0), eException);
  EXPECT_THROW(key->SetKey(other, -1, 1, 0), eException);
}

TEST(SecretKeyTest, AddTruncKeyAtCarriesWithinItsRangeOnly) {
  struct Case {
    std::vector<std::uint8_t> key, added;
    int pos;
    std::uint8_t inc;
    std::vector<std::uint8_t> result;
  };
  // The bytes add as big-endian numbers, from the last byte to the first, with inc added at the
  // end. In the third case 0x03 + 0xFE + 1 is 0x102, which leaves 0x02 and carries 1, and 0x02 +
  // 0x10 + 1 is 0x13. In the last case an empty addend at the key's end is allowed, and inc has no
  // effect.
  for (const Case& c : {
           Case{{0xFF, 0xFF}, {0x00}, 1, 1, {0xFF, 0x00}},  // the carry out of the range is dropped
           Case{{0x00, 0xFF, 0xFF}, {0x00, 0x01}, 1, 0, {0x00, 0x00, 0x00}},
           Case{{0x01, 0x02, 0x03}, {0x10, 0xFE}, 1, 1, {0x01, 0x13, 0x02}},
           Case{{0x01, 0x02}, {}, 2, 5, {0x01, 0x02}},
       }) {
    auto key = Key(c.key);
    key->AddTruncKeyAt(Key(c.added).Get(), c.pos, c.inc);
    EXPECT_EQ(Bytes(*key), c.result) << c.pos;
  }
  auto self = Key({0x80, 0x80});
  // A key may be added to itself: 0x80 + 0x80 leaves 0x00 with a carry, then 0x80 + 0x80 + 1
  // leaves 0x01, and the last carry is lost.
  self->AddTruncKeyAt(self.Get(), 0, 0);
  EXPECT_EQ(Bytes(*self), (std::vector<std::uint8_t>{0x01, 0x00}));
}

TEST(SecretKeyTest, XorSetAndTruncatedCopiesWorkAtTheirPositions) {
  auto key = Key({0x0F, 0x0F, 0x0F, 0x0F});
  key->XORKeyAt(Key({0xFF, 0x01}).Get(), 1);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{0x0F, 0xF0, 0x0E, 0x0F}));
  key->SetKeyAt(Key({1, 2}).Get(), 2);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{0x0F, 0xF0, 1, 2}));
  key->SetKeyStrAt("ab", 0);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{'a', 'b', 1, 2}));
  // Only two of the three bytes fit behind position 2, so the 9 is cut off.
  key->SetTruncKeyAt(Key({7, 8, 9}).Get(), 2);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{'a', 'b', 7, 8}));
  // Positions outside the key are ignored here, while SetKeyAt raises for a range that does not
  // fit.
  for (int pos : {-1, 4}) {
    key->SetTruncKeyAt(Key({5}).Get(), pos);
    EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{'a', 'b', 7, 8})) << pos;
  }
}

TEST(SecretKeyTest, EachRangeCheckHasItsOwnMessage) {
  auto key = Key({1, 2, 3});
  auto two = Key({1, 2});
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The texts are compared exactly, including the differing case of the first letter, so they must
  // be kept as they are. Two bytes at position 2 would end at 4 in a key of three.
  const Case cases[] = {
      {[&] { key->AddTruncKeyAt(two.Get(), 2, 0); }, "TSecretKey.AddTruncKeyAt: Access Violation"},
      {[&] { key->AddTruncKeyAt(two.Get(), -1, 0); }, "TSecretKey.AddTruncKeyAt: Access Violation"},
      {[&] { key->SetKeyAt(two.Get(), 2); }, "tSecretKey.SetKeyAt: Access Violation"},
      {[&] { key->SetKeyAt(two.Get(), -1); }, "tSecretKey.SetKeyAt: Access Violation"},
      {[&] { key->SetKeyStrAt("abcd", 0); }, "tSecretKey.SetKeyStrAt: Access Violation"},
      {[&] { key->SetKeyStrAt("a", -1); }, "tSecretKey.SetKeyStrAt: Access Violation"},
      {[&] { key->XORKeyAt(two.Get(), 2); }, "TSecretKey.XORKeyAt: Access Violation"},
      {[&] { key->XORKeyAt(two.Get(), -1); }, "TSecretKey.XORKeyAt: Access Violation"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const eException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A refused call must leave the key untouched, so each check has to come before the first write.
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SecretKeyTest, ANilKeyArgumentDoesNothing) {
  auto key = Key({1, 2, 3});
  // These positions would be out of range for a real key, so the test for nil must come before the
  // range check.
  key->AddTruncKeyAt(nullptr, 5, 1);
  key->SetKeyAt(nullptr, -3);
  key->XORKeyAt(nullptr, 9);
  key->SetTruncKeyAt(nullptr, 0);
  EXPECT_EQ(Bytes(*key), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SecretKeyTest, NoBlockAKeyGivesUpHoldsItsBytes) {
  const std::string secret = "key-bytes-0123456789abcdef";
  tFreedMemoryWatch watch(secret);
  {
    auto key = tSecretKey::CreateStr(secret.c_str(), -1);
    key->SetLength(64);
    key->SetKeyStrAt(secret, 3);
    key->TrimLength(40);
    key->SetKeyStr(secret, true);
    key->SetKey(key->GetKey(), key->GetKeyLen(), 0);
    key->SetKeyStr(secret, false);
  }
  watch.Stop();
  EXPECT_GE(watch.WipedBlocks(), 5);
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

}  // namespace
