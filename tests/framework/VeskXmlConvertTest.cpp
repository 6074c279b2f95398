#include "VeskXmlConvert.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Morvex;

namespace {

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
  WideToUtf8Finish(out, state);
  return out;
}

QString Utf8InChunks(const QByteArray& text, qsizetype chunk) {
  QString out;
  TsdConvertState state;
  for (qsizetype i = 0; i < text.size(); i += chunk)
    Utf8ToWide(text.constData() + i, std::min(chunk, text.size() - i), out, state);
  return out;
}

}  // namespace

TEST(XmlConvert, WideToUtf8) {
  struct Case {
    QString wide;
    QByteArray utf8;
  };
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
  EXPECT_EQ(WideInChunks(QStringLiteral("a\r\nb"), 2), QByteArray("a\nb"));
}
