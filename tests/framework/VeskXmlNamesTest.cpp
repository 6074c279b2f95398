/*
 * Checks that name equality and name ordering agree with each other under a pinned fr_CA locale:
 * case is ignored, accents are not. Each equality pair is tried in both directions and then
 * against the three-way comparison, which must return 0 for the same pairs. The default locale
 * belongs to the whole process, so each test holds a pin that puts the former one back when it
 * goes out of scope.
 */
#include "VeskXmlNames.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// Pins the default locale, which the comparison follows, for one test.
class LocalePin {
public:
  explicit LocalePin(const char* name) : m_saved(QLocale()) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
  ~LocalePin() { QLocale::setDefault(m_saved); }

private:
  QLocale m_saved;
};

struct NameCase {
  const char* a;
  const char* b;
  bool equal;
};

class XmlNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(XmlNamesTest, EqualityIgnoresCaseButNotAccents) {
  const LocalePin pin("fr_CA");
  const NameCase& c = GetParam();
  EXPECT_EQ(XmlNamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(XmlNamesEqual(c.b, c.a), c.equal);
  EXPECT_EQ(XmlNameCompare(c.a, c.b) == 0, c.equal);
}

// The escapes are UTF-8 bytes: C3 89 is É and C3 A9 is é.
INSTANTIATE_TEST_SUITE_P(Cases, XmlNamesTest,
                         ::testing::Values(NameCase{"ITEM", "item", true}, NameCase{"item", "item", true},
                                           NameCase{"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},
                                           NameCase{"\xC3\x89", "\xC3\xA9", true},
                                           NameCase{"e", "\xC3\xA9", false}, NameCase{"item", "items", false},
                                           NameCase{"", "", true}, NameCase{"a", "", false}));

TEST(XmlNameOrderTest, OrdersByTheLocaleWithoutRegardToCase) {
  const LocalePin pin("fr_CA");
  // By bytes "B" (0x42) comes before "a" (0x61), so both checks would fail under a plain byte
  // comparison.
  EXPECT_LT(XmlNameCompare("apple", "Banana"), 0);
  EXPECT_GT(XmlNameCompare("Banana", "apple"), 0);
  // An accented letter sorts with its base letter, not after "z".
  EXPECT_LT(XmlNameCompare("\xC3\xA9t\xC3\xA9", "zoo"), 0);
}

}  // namespace
