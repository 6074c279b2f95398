/*
 * Checks that Ansi::ToUnicode and Ansi::FromUnicode mirror each other over single-byte text, and
 * that a character without a byte of its own becomes a question mark and raises the replaced flag.
 */
#include "AnsiCodec.h"

#include <gtest/gtest.h>

using namespace Kvarn;

TEST(AnsiCodec, MapsTheCodePageTable) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  };
  const Case cases[] = {
      {0x41, u'A'},    {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x8C, u'\u0152'}, {0x92, u'\u2019'},
      {0x96, u'\u2013'}, {0x9F, u'\u0178'}, {0x81, u'\u0081'}, {0x9D, u'\u009D'}, {0xA0, u'\u00A0'},
      {0xAB, u'\u00AB'}, {0xBB, u'\u00BB'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const Case& c : cases) {
    const char byte = static_cast<char>(c.byte);
    EXPECT_EQ(Ansi::ToUnicode(QByteArrayView(&byte, 1)), QString(QChar(c.ch))) << int(c.byte);
    // Starts as true, so the check below fails unless FromUnicode itself clears the flag when
    // nothing was replaced.
    bool replaced = true;
    EXPECT_EQ(Ansi::FromUnicode(QString(QChar(c.ch)), &replaced), QByteArray(1, byte)) << int(c.byte);
    EXPECT_FALSE(replaced);
  }
}

TEST(AnsiCodec, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(Ansi::FromUnicode(Ansi::ToUnicode(all)), all);
}

TEST(AnsiCodec, UnmappableCharactersBecomeOneQuestionMarkEach) {
  bool replaced = false;
  // a with macron, a CJK character, and one character outside the BMP.
  EXPECT_EQ(Ansi::FromUnicode(QStringLiteral("x\u0101\u4E2D\U0001F600y"), &replaced), QByteArray("x???y"));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(Ansi::FromUnicode(QStringLiteral("Erreur d\u2019installation \u00ab\u00a0\u00bb")),
            QByteArray("Erreur d\x92installation \xab\xa0\xbb"));
}
