/*
 * Compares the code-page and UTF-8 converters with bytes written out by hand, then feeds the same
 * input in small blocks and expects the same output. UTF-8 is the middle form: code-page bytes are
 * decoded to it and encoded from it. The chunk helpers keep one state or converter object over all
 * blocks, so a line break, character or shift sequence cut by a block edge must come out as if it
 * had not been cut. The remaining tests cover the name tables, the "?" replacement with its flag,
 * and the refusal of pages without a converter.
 */
#include "VeskXmlConvert.h"
#include "VeskXmlErrors.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// Lets a case spell its input as numbers. A string literal would end at the first zero byte and
// would read a hex digit after an escape as part of it. Each value is cut to one byte, so it must
// lie in 0 to 255.
QByteArray Bytes(std::initializer_list<unsigned> values) {
  QByteArray out;
  for (unsigned v : values) out.append(static_cast<char>(v));
  return out;
}

// The UTF-8 of `text` converted in blocks of `chunk` units with one state.
QByteArray WideInChunks(const QString& text, qsizetype chunk) {
  QByteArray out;
  TsdConvertState state;
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < text.size(); i += chunk)
    WideToUtf8(units + i, std::min(chunk, text.size() - i), out, state);
  // Must come once, after the last block: only then is it certain that nothing follows what the
  // state still holds.
  WideToUtf8Finish(out, state);
  return out;
}

// Needs no finishing call: a sequence still open at the end gives no output, as "A" followed by E2
// 82 shows below.
QString Utf8InChunks(const QByteArray& text, qsizetype chunk) {
  QString out;
  TsdConvertState state;
  for (qsizetype i = 0; i < text.size(); i += chunk)
    Utf8ToWide(text.constData() + i, std::min(chunk, text.size() - i), out, state);
  return out;
}

// `input` through a TsdAnsiDecoder or TsdAnsiEncoder in blocks of `chunk` bytes.
template <typename Converter>
QByteArray InChunks(const QByteArray& input, int codepage, qsizetype chunk) {
  // One converter serves all blocks, because a lead byte, a shift state or a CR at the end of a
  // block decides how the next block is read. The chunk must be above 0, or the loop would not
  // advance.
  Converter converter(codepage);
  QByteArray out;
  for (qsizetype i = 0; i < input.size(); i += chunk)
    converter.Convert(input.constData() + i, std::min(chunk, input.size() - i), out);
  converter.Finish(out);
  return out;
}

QByteArray DecodeInChunks(const QByteArray& bytes, int codepage, qsizetype chunk) {
  return InChunks<TsdAnsiDecoder>(bytes, codepage, chunk);
}

QByteArray EncodeInChunks(const QByteArray& utf8, int codepage, qsizetype chunk) {
  return InChunks<TsdAnsiEncoder>(utf8, codepage, chunk);
}

}  // namespace

TEST(XmlConvert, WideToUtf8) {
  struct Case {
    QString wide;
    QByteArray utf8;
  };
  // CR LF and a lone CR each become one LF, so "\r\r\n" gives two. U+1F600 arrives as the pair
  // D83D DE00 and must leave as the four bytes F0 9F 98 80. The last two literals are split before
  // the "a", which would otherwise be read as a hex digit of the escape.
  const Case cases[] = {
      {QStringLiteral("a\rb\r\nc\nd\r\r\ne"), "a\nb\nc\nd\n\ne"},
      {QStringLiteral("\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac"},
      {QStringLiteral("x\U0001F600y"), "x\xf0\x9f\x98\x80y"},
      {QStringLiteral("\U0010FFFF"), "\xf4\x8f\xbf\xbf"},
      // Lone surrogates, high at the end, high before a letter, low alone.
      {QString(QChar(0xD83D)), "\xef\xbf\xbd"},
      {QString(QChar(0xD83D)) + QLatin1Char('a'), "\xef\xbf\xbd" "a"},
      {QString(QChar(0xDE00)) + QLatin1Char('a'), "\xef\xbf\xbd" "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.wide.toStdString();
}

TEST(XmlConvert, Utf8ToWideGivesNothingForIllFormedSequences) {
  struct Case {
    QByteArray utf8;
    QString wide;
  };
  // Unlike the other direction, no U+FFFD is put in for bad input, and CR LF is kept. In C3 41 the
  // lead byte C3 wants a continuation byte, which 41 is not, so C3 is dropped and 41 still gives
  // "A".
  const Case cases[] = {
      {"\xf0\x9f\x98\x80!", QStringLiteral("\U0001F600!")},
      {"a\r\nb", QStringLiteral("a\r\nb")},
      {Bytes({0xC3, 0x41}), QStringLiteral("A")},               // the breaking byte is read again
      {Bytes({0xE2, 0x82, 0x3C, 0x62}), QStringLiteral("<b")},
      {Bytes({0xC0, 0xAF, 0x41}), QStringLiteral("A")},         // overlong
      {Bytes({0xE0, 0x80, 0xAF, 0x41}), QStringLiteral("A")},   // overlong
      {Bytes({0xED, 0xA0, 0x80, 0x41}), QStringLiteral("A")},   // surrogate
      {Bytes({0xF4, 0x90, 0x80, 0x80, 0x41}), QStringLiteral("A")},  // above U+10FFFF
      {Bytes({0x80, 0xBF, 0xFF, 0x41}), QStringLiteral("A")},
      {Bytes({0x41, 0xE2, 0x82}), QStringLiteral("A")},         // cut at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8.toHex().toStdString();
}

TEST(XmlConvert, ChunkedRoundTripOfSupplementaryCharacters) {
  // The fixed seed makes a failure repeatable. The pool holds characters of one to four UTF-8
  // bytes, but no CR, which WideToUtf8 folds into LF and so could not come back.
  QRandomGenerator random(20241216);
  QString text;
  const char32_t pool[] = {U'a', U'<', U'\n', U'\u00e9', U'\u4e2d', U'\U0001F600', U'\U00010348', U'\U0010FFFD'};
  for (int i = 0; i < 3000; ++i) {
    const char32_t code = pool[random.bounded(int(std::size(pool)))];
    text.append(QString::fromUcs4(&code, 1));
  }
  const QByteArray utf8 = WideToUtf8(text);
  EXPECT_EQ(Utf8ToWide(utf8), text);
  for (const qsizetype chunk : {1, 2, 3, 256}) {
    EXPECT_EQ(WideInChunks(text, chunk), utf8) << chunk;
    EXPECT_EQ(Utf8InChunks(utf8, chunk), text) << chunk;
  }
}

TEST(XmlConvert, CrEndingOneChunkAndLfStartingTheNextGiveOneLineBreak) {
  // Blocks of 2 split the text into "a\r" and "\nb". The state must remember that the CR already
  // gave a break, or the result would be "a\n\nb".
  EXPECT_EQ(WideInChunks(QStringLiteral("a\r\nb"), 2), QByteArray("a\nb"));
  EXPECT_EQ(DecodeInChunks("a\r\nb", 1252, 2), QByteArray("a\nb"));
  EXPECT_EQ(DecodeInChunks("a\r\nb", 932, 2), QByteArray("a\nb"));
  EXPECT_EQ(AnsiToUtf8Text("a\r\r\nb\n", 0), QByteArray("a\n\nb\n"));
}

TEST(XmlConvert, CodepageNames) {
  EXPECT_EQ(CodepageByName("UTF-8", 0), 65001);
  EXPECT_EQ(CodepageByName("utf-32", 0), 12000);
  EXPECT_EQ(CodepageByName("Shift_JIS", 0), 932);
  EXPECT_EQ(CodepageByName("bcon v4", 0), 709);
  EXPECT_EQ(CodepageByName("iso-2022-jp", 0), 50220);
  // The second argument is the result for a name the table lacks. The reverse lookup need not
  // return the same name or page: "bcon v4" finds 709, which is named "ASMO-449+", and 50222
  // shares its name with 50220.
  EXPECT_EQ(CodepageByName("latin-9", 4), 4);
  EXPECT_EQ(CodepageName(709), QByteArray("ASMO-449+"));
  EXPECT_EQ(CodepageName(50222), QByteArray("iso-2022-jp"));
  EXPECT_EQ(CodepageName(1200), QByteArray("utf-16"));

  // "utf-32" and "windows-1252" both give Ansi, so a caller also needs the page number to tell
  // them apart. An unknown name falls back to UTF8 instead of failing.
  EXPECT_EQ(EncodingByName("utf-32"), TsdStringEncoding::Ansi);
  EXPECT_EQ(EncodingByName("no such name"), TsdStringEncoding::UTF8);
  EXPECT_EQ(EncodingByName("UTF-16"), TsdStringEncoding::UTF16LE);
  EXPECT_EQ(EncodingByName("unicodefffe"), TsdStringEncoding::UTF16BE);
  EXPECT_EQ(EncodingByName("windows-1252"), TsdStringEncoding::Ansi);

  qsizetype count = 0;
  const TsdCodepageRow* rows = CodepageTable(&count);
  EXPECT_EQ(count, 143);
  EXPECT_STREQ(rows[0].name, "IBM037");
  EXPECT_STREQ(rows[count - 1].name, "utf-8");

  EXPECT_EQ(EncodingName(TsdStringEncoding::UTF16BE), QByteArray("unicodeFFFE"));
  EXPECT_EQ(EncodingCodepage(TsdStringEncoding::UTF16BE), 1201);
  EXPECT_EQ(EncodingName(TsdStringEncoding::EBCDIC), QByteArray("ebcdic"));
  // Here 0 means that the encoding has no page, whereas the converters take 0 as the program's
  // ANSI page.
  EXPECT_EQ(EncodingCodepage(TsdStringEncoding::UCS4_2143), 0);
}

TEST(XmlConvert, SingleBytePages) {
  struct Case {
    int codepage;
    QByteArray bytes;
    QByteArray utf8;
  };
  const Case cases[] = {
      {0, Bytes({0x80, 0x81, 0xE9}), "\xe2\x82\xac\xc2\x81\xc3\xa9"},  // the program's ANSI page keeps C1 bytes
      {1252, Bytes({0x80, 0x92}), "\xe2\x82\xac\xe2\x80\x99"},
      {37, Bytes({0xC1, 0x81, 0x40}), "Aa "},
      {28605, Bytes({0xA4}), "\xe2\x82\xac"},
      {1258, Bytes({0x41, 0xCC}), "A\xcc\x80"},  // a combining mark stays a character of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUtf8Text(c.bytes, c.codepage), c.utf8) << c.codepage;
    // Starts as true so that the check below proves the call clears it.
    bool replaced = true;
    EXPECT_EQ(Utf8ToAnsiText(c.utf8, c.codepage, &replaced), c.bytes) << c.codepage;
    EXPECT_FALSE(replaced) << c.codepage;
  }
  // A byte the page leaves unmapped, and characters it has no byte for: one
  // "?" for each, a supplementary character included.
  EXPECT_EQ(AnsiToUtf8Text(Bytes({0x61, 0x81}), 1252), QByteArray("a?"));
  bool replaced = false;
  EXPECT_EQ(Utf8ToAnsiText("x\xe2\x82\xac\xf0\x9f\x98\x80y", 28591, &replaced), QByteArray("x??y"));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(Utf8ToAnsiText("plain", 28591, &replaced), QByteArray("plain"));
  EXPECT_FALSE(replaced);
}

TEST(XmlConvert, MultiBytePagesRoundTripInChunksCutInsideCharacters) {
  struct Case {
    int codepage;
    QString text;
  };
  const Case cases[] = {
      {932, QStringLiteral("日本語のテキスト、カタカナとｶﾀｶﾅ。\r\n二行目")},
      {54936, QStringLiteral("中文文本，简体字。\U0001F600 与 \u20ac")},
      {50220, QStringLiteral("ABC 日本語 DEF かな")},
      {949, QStringLiteral("한국어 텍스트")},
      {65000, QStringLiteral("a+b \u00e9\u4e2d")},
  };
  for (const Case& c : cases) {
    // The "\r\n" of the first case is already "\n" in this form, so the results are compared with
    // it and not with the case's own text.
    const QByteArray utf8 = WideToUtf8(c.text);
    bool replaced = true;
    const QByteArray bytes = Utf8ToAnsiText(utf8, c.codepage, &replaced);
    EXPECT_FALSE(replaced) << c.codepage;
    EXPECT_GT(bytes.size(), 0);
    // Blocks of 1 cut every multi-byte character and escape sequence. Encoding must match the
    // whole-input bytes exactly, so not even a redundant shift sequence may appear at a block
    // edge.
    for (const qsizetype chunk : {1, 2, 3, 5}) {
      EXPECT_EQ(DecodeInChunks(bytes, c.codepage, chunk), utf8) << c.codepage << " " << chunk;
      EXPECT_EQ(EncodeInChunks(utf8, c.codepage, chunk), bytes) << c.codepage << " " << chunk;
    }
  }
}

TEST(XmlConvert, MultiBytePagesReplaceWhatTheyCannotHold) {
  bool replaced = false;
  // Page 50220 switches between one-byte and two-byte sets. The "?" has to be written in the
  // one-byte set and the shift restored after it, or the last character would not decode.
  const QByteArray jis = Utf8ToAnsiText("\xe6\x97\xa5\xe2\x82\xac\xe6\x9c\xac", 50220, &replaced);  // 日€本
  EXPECT_TRUE(replaced);
  EXPECT_EQ(AnsiToUtf8Text(jis, 50220), QByteArray("\xe6\x97\xa5?\xe6\x9c\xac"));
  // A Shift-JIS lead byte at the end, without its second byte.
  EXPECT_EQ(AnsiToUtf8Text(Bytes({0x41, 0x93}), 932), QByteArray("A?"));
  // A lone surrogate in UTF-16 costs its own unit only.
  EXPECT_EQ(AnsiToUtf8Text(Bytes({0x41, 0x00, 0x00, 0xD8, 0x42, 0x00}), 1200), QByteArray("A?B"));
}

TEST(XmlConvert, PagesWithoutAConverterAreRefused) {
  // Even a plain "a" is refused, in both directions, by an exception and not by replacement text.
  for (const int codepage : {57002, 52936, 29001, 710, 12345}) {
    EXPECT_FALSE(CodepageSupported(codepage)) << codepage;
    EXPECT_THROW(AnsiToUtf8Text("a", codepage), EsdUnsupportedEncoding) << codepage;
    EXPECT_THROW(Utf8ToAnsiText("a", codepage), EsdUnsupportedEncoding) << codepage;
  }
  EXPECT_TRUE(CodepageSupported(0));
  EXPECT_TRUE(CodepageSupported(932));
}
