/*
 * Pins down comparison, prefix test and hash that fold the ASCII letters alone, so accented
 * letters keep their case, and that agree well enough to serve one hash set.
 */
#include "AsciiCase.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Kvarn;

TEST(AsciiCase, ComparesFoldingOnlyAToZ) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  const Case cases[] = {
      {u"kvarn", u"KVARN", 0},      {u".KVarn", u".kvarn", 0}, {u"abc", u"abd", -1},
      {u"abc", u"ab", 1},           {u"", u"", 0},             {u"\u00e9", u"\u00c9", 1},
      {u"_", u"a", 1},  // "_" (0x5F) sorts after "A" (0x41) once "a" is folded
  };
  for (const Case& c : cases) {
    const int r = CompareTextAscii(QString::fromUtf16(c.a), QString::fromUtf16(c.b));
    // The result is reduced to -1, 0 or 1, because the size of a nonzero result is not part of the
    // contract.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << QString::fromUtf16(c.a).toStdString();
  }
  EXPECT_TRUE(StartsWithTextAscii(u"/vdpath:x", u"/VDPATH"));
  EXPECT_FALSE(StartsWithTextAscii(u"/VD", u"/VDPATH"));
}

TEST(AsciiCase, HashAgreesWithComparison) {
  std::unordered_set<QString, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual> set;
  set.insert(QStringLiteral("RecentDocuments"));
  EXPECT_TRUE(set.contains(QStringLiteral("recentdocuments")));
  EXPECT_FALSE(set.contains(QStringLiteral("recentdocument")));
  // Only the ASCII letters differ here; the "â" is the same in both texts, since folding would
  // leave "Â" distinct.
  EXPECT_EQ(HashTextAscii(u"Bâtiment"), HashTextAscii(u"BâTIMENT"));
}
