/*
 * Checks the text helpers for XML: escaping and resolving references, line breaks, and blanks.
 * Most tests feed a short text to one function and compare the whole result. Related functions run
 * on the same inputs, so that their answers must agree with each other. Entity is a fixed name and
 * value pair that stands in for a declaration.
 */
#include "VeskXmlText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;

namespace {

class Entity : public IsdDtdEntityRef {
public:
  Entity(QByteArray name, QByteArray value) : m_name(std::move(name)), m_value(std::move(value)) {}
  QByteArray EntityName() const override { return m_name; }
  QByteArray EntityValue() const override { return m_value; }

private:
  QByteArray m_name;
  QByteArray m_value;
};

}  // namespace

TEST(XmlText, EscapeText) {
  EXPECT_EQ(EscapeText("a<b&c"), QByteArray("a&lt;b&amp;c"));
  // Escaping does not look for existing references, so applying it twice changes the text again:
  // "&amp;" becomes "&amp;amp;".
  EXPECT_EQ(EscapeText("x>'\"&amp;"), QByteArray("x&gt;&apos;&quot;&amp;amp;"));
  EXPECT_EQ(EscapeText("plain \xc3\xa9"), QByteArray("plain \xc3\xa9"));
}

TEST(XmlText, UnescapeText) {
  struct Case {
    QByteArray text;
    QByteArray result;
    bool nonStandard;
  };
  // What cannot be resolved stays as written. Code points end at 1114111 (hex 10FFFF), and
  // surrogates such as D800 are refused. A carriage return reference becomes a line feed, and
  // together with a following line feed reference it gives just one. An ampersand without a
  // closing semicolon does not count as a non-standard reference.
  const Case cases[] = {
      {"&lt;&#65;&#x42;&amp;", "<AB&", false},
      {"a&b", "a&b", false},
      {"&foo;", "&foo;", true},
      {"&#13;", "\n", false},
      {"a&#13;&#10;b", "a\nb", false},
      {"&a&b;", "&a&b;", true},
      {"&#zz;", "&#zz;", true},
      {"&#x1F600;", "\xf0\x9f\x98\x80", false},
      {"&#1114111;", "\xf4\x8f\xbf\xbf", false},
      {"&#x110000;", "&#x110000;", true},
      {"&#xD800;", "&#xD800;", true},
      {"&#;&#x;&#-5;", "&#;&#x;&#-5;", true},
      {"&#X41;&Amp;", "A&Amp;", true},
      {"no reference", "no reference", false},
      {"trailing &", "trailing &", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnescapeText(c.text), c.result) << c.text.toStdString();
    EXPECT_EQ(HasNonStandardRefs(c.text), c.nonStandard) << c.text.toStdString();
  }
}

TEST(XmlText, EntityReferencesTakeTheFirstDeclarationWithAValue) {
  const Entity empty("blank", "");
  const Entity first("org", "Velor-Maudin");
  const Entity second("org", "other");
  const std::vector<const IsdDtdEntityRef*> entities{&empty, &first, &second};
  bool nonStandard = false;
  // An entity with an empty value is treated like an undeclared one: its reference stays and sets
  // the flag.
  EXPECT_EQ(ReplaceReferences("&org; &blank; &none; &lt;", entities, &nonStandard),
            QByteArray("Velor-Maudin &blank; &none; <"));
  EXPECT_TRUE(nonStandard);
}

TEST(XmlText, LineBreaks) {
  EXPECT_EQ(NormaliseLineBreaks("a\nb\r\nc\rd"), QByteArray("a\nb\nc\nd"));
  // Read as CR, CR LF, LF: three breaks, because the pair counts once.
  EXPECT_EQ(NormaliseLineBreaks("\r\r\n\n"), QByteArray("\n\n\n"));
  EXPECT_EQ(ApplyEolStyle("a\nb", TsdEolStyle::CRLF), QByteArray("a\r\nb"));
  EXPECT_EQ(ApplyEolStyle("a\nb", TsdEolStyle::LF), QByteArray("a\nb"));
  EXPECT_EQ(ApplyEolStyle("a\nb\n", TsdEolStyle::CR), QByteArray("a\rb\r"));
}

TEST(XmlText, Blanks) {
  struct Case {
    QByteArray text, leading, core, trailing;
  };
  // A text of blanks alone goes wholly into the leading part, so the three parts still add up to
  // the input.
  const Case cases[] = {
      {" \t a b\r\n", " \t ", "a b", "\r\n"},
      {"ab", "", "ab", ""},
      {" \x01\n", " \x01\n", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const TsdSplitBlanks split = SplitBlanks(c.text);
    EXPECT_EQ(split.leading, c.leading);
    EXPECT_EQ(split.core, c.core);
    EXPECT_EQ(split.trailing, c.trailing);
    bool shorter = false;
    EXPECT_EQ(TrimBlanksFlag(c.text, shorter), c.core);
    EXPECT_EQ(shorter, c.core.size() < c.text.size());
    EXPECT_EQ(TrimBlanks(c.text), c.core);
  }
  // Here the control character 1 stays, although SplitBlanks and TrimBlanks treat it as blank.
  EXPECT_EQ(RemoveBlanks(" Y W\tJ\r\nj\x01"), QByteArray("YWJj\x01"));
  EXPECT_EQ(CommaToPoint("1,5;2,25"), QByteArray("1.5;2.25"));
}
