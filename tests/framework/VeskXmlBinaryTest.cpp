/*
 * Tests the low-level codecs below the binary XML format: Base64, BinHex, line breaking,
 * variable-length cardinals and counted texts in streams. Encoders and decoders are checked
 * against fixed bytes as well as against each other, so an error made alike on both sides still
 * shows. The failing inputs matter as much: some raise an exception, while others return a short
 * count or clear a flag, and callers have to handle each in its own way.
 */
#include "VeskXmlBinary.h"
#include "VeskXmlErrors.h"
#include "VeskXmlStreams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Kvarn;

TEST(XmlBinary, Base64) {
  struct Case {
    QByteArray bytes;
    QByteArray text;
  };
  // The lengths cover each remainder modulo three: one byte left over gives two padding signs, two
  // give one, none gives no padding. The last case reaches the characters + and / and starts with
  // a zero byte, hence the explicit length.
  const Case cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
      {QByteArray("\x00\xff\xfe\x80", 4), "AP/+gA=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64Buffer(c.bytes), c.text);
    EXPECT_EQ(EncodeBase64Text(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64Text(c.text), c.bytes) << c.text.toStdString();
  }
  // White space is skipped wherever it stands, even between the two padding signs. In the check
  // after this one, Y, a zero and J, j give the bits 011000 000000 001001 100011, which regroup to
  // the bytes 60 02 63.
  EXPECT_EQ(DecodeBase64Text(" YW\r\nJj\tZA= =\n"), QByteArray("abcd"));
  // A character outside the alphabet counts as zero bits.
  EXPECT_EQ(DecodeBase64Text("Y*Jj"), QByteArray("`\x02\x63", 3));
  // Three characters are no whole group of four, so the decoded length cannot be worked out.
  EXPECT_EQ(Testing::MessageOf([] { DecodeBase64Text("YWI"); }), QStringLiteral("error while calculating streamlength"));
  EXPECT_THROW(DecodeBase64Text("YWI"), EsdFileFormatError);

  char buffer[8] = {};
  // The count limits what is written: the text holds four bytes, two are stored, and the third
  // byte of the buffer stays zero. Asking for more than the text holds raises an exception
  // instead, as the next check shows.
  DecodeBase64Buffer("YWJjZA==", buffer, 2);
  EXPECT_EQ(QByteArray(buffer, 3), QByteArray("ab\0", 3));
  EXPECT_EQ(Testing::MessageOf([&] { DecodeBase64Buffer("YWJj", buffer, 4); }),
            QStringLiteral("missing data in binary stream"));
  EXPECT_THROW(DecodeBase64Buffer("YWJj", buffer, 4), EsdFileFormatError);
}

TEST(XmlBinary, BinHex) {
  char buffer[8] = {};
  EXPECT_EQ(DecodeBinHex("00ff7Ac1", buffer, 4), 4);
  EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\x00\xff\x7a\xc1", 4));
  EXPECT_EQ(DecodeBinHex("414243", buffer, 3), 3);  // an odd byte count
  EXPECT_EQ(QByteArray(buffer, 3), QByteArray("ABC"));
  // An invalid digit ends the decoding without an exception, so the returned count is the one sign
  // that half of the data is missing. An odd number of digits does raise one.
  EXPECT_EQ(DecodeBinHex("4142zz43", buffer, 4), 2);
  EXPECT_EQ(DecodeBinHex("41424344", buffer, 2), 2);
  EXPECT_EQ(Testing::MessageOf([&] { DecodeBinHex("414", buffer, 2); }),
            QStringLiteral("error while calculating streamlength"));
}

TEST(XmlBinary, InsertControlChars) {
  const QByteArray eol = "\r\n";
  // The break is written before the text and after each piece, and an empty text gives a single
  // one. A last line that is exactly full gets no second break.
  EXPECT_EQ(InsertControlChars("", eol, 76), eol);
  const QByteArray line(76, 'A');
  EXPECT_EQ(InsertControlChars(line, eol, 76), eol + line + eol);
  EXPECT_EQ(InsertControlChars(line + 'B', eol, 76), eol + line + eol + "B" + eol);
  EXPECT_EQ(InsertControlChars("abcde", "|", 2), QByteArray("|ab|cd|e|"));
  EXPECT_EQ(InsertControlChars("abc", "", 2), QByteArray("abc"));
  // A width of zero returns the text unchanged, as does an empty break.
  EXPECT_EQ(InsertControlChars("abc", "|", 0), QByteArray("abc"));
}

TEST(XmlBinary, Cardinals) {
  struct Case {
    std::uint32_t value;
    QByteArray bytes;
  };
  // Seven bits go into each byte, lowest first, and the high bit says that more follow. 300 is 2 *
  // 128 + 44, so the first byte is 44 with the high bit set, AC, and the second is 02.
  const Case cases[] = {
      {0, QByteArray("\x00", 1)},
      {127, "\x7f"},
      {128, "\x80\x01"},
      {300, "\xac\x02"},
      {0x12345678, "\xf8\xac\xd1\x91\x01"},
      {0xFFFFFFFF, "\xff\xff\xff\xff\x0f"},
  };
  for (const Case& c : cases) {
    TsdFastMemStream stream;
    WriteCardinal(stream, c.value);
    EXPECT_EQ(QByteArray(stream.Memory(), qsizetype(stream.Size())), c.bytes) << c.value;
    stream.Seek(0, TsdStream::SeekOrigin::Beginning);
    bool complete = false;
    EXPECT_EQ(ReadCardinal(stream, &complete), c.value);
    EXPECT_TRUE(complete);
    EXPECT_EQ(stream.Position(), c.bytes.size());
  }
  // Six bytes: the reader stops after the fifth and says so.
  TsdStringStream six(QByteArray("\xff\xff\xff\xff\xff\x01"));
  // Starts as true so that the check below proves the reader clears it.
  bool complete = true;
  EXPECT_EQ(ReadCardinal(six, &complete), 0xFFFFFFFFu);
  EXPECT_FALSE(complete);
  EXPECT_EQ(six.Position(), 5);
  // The stream ends inside the value.
  TsdStringStream cut(QByteArray("\xac"));
  // The value read so far is still returned: AC without its high bit is 2C. Callers must look at
  // the flag, since the number alone seems valid.
  EXPECT_EQ(ReadCardinal(cut, &complete), 0x2Cu);
  EXPECT_FALSE(complete);
  TsdStringStream empty;
  EXPECT_EQ(ReadCardinal(empty, &complete), 0u);
  EXPECT_FALSE(complete);
}

TEST(XmlBinary, StreamTexts) {
  TsdFastMemStream stream;
  WriteStreamText(stream, "");
  EXPECT_EQ(stream.Size(), 0);
  WriteStreamText(stream, "caf\xc3\xa9!");
  stream.Seek(0, TsdStream::SeekOrigin::Beginning);
  // The count is in bytes, not characters: the accented letter takes two, so four characters need
  // five. No length is stored in the stream, and one byte remains, which is why asking for two
  // fails below.
  EXPECT_EQ(ReadStreamText(stream, 5), QByteArray("caf\xc3\xa9"));
  EXPECT_EQ(ReadStreamText(stream, 0), QByteArray());
  EXPECT_EQ(Testing::MessageOf([&] { ReadStreamText(stream, 2); }), QStringLiteral("missing data in binary stream"));
  // A corrupt count far beyond the data asks for no memory.
  stream.Seek(0, TsdStream::SeekOrigin::Beginning);
  EXPECT_THROW(ReadStreamText(stream, std::int64_t(1) << 50), EsdFileFormatError);
}
