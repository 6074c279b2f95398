#include "CompareSansAccents.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

int Signe(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
  const char16_t* a;
  const char16_t* b;
  int signe;
};

}  // namespace

TEST(CompareSansAccentsTest, OrdersWithoutCaseOrAccents) {
  const CompareCase cases[] = {
      {u"École", u"ecole", 0},
      {u"ÉCOLE", u"école", 0},
      {u"Eau", u"Électricité", -1},
      {u"Électricité", u"Gaz", -1},
      {u"Gaz", u"Eau", 1},
      {u"Eau", u"Eaux", -1},  // a prefix sorts first
      {u"", u"a", -1},
      {u"ça", u"CA", 0},
      {u"À la carte", u"a la carte", 0},
      {u"œuvre", u"?uvre", 0},  // œ has no ASCII equivalent
      {u"œuvre", u"oeuvre", -1},
      {u"Æ", u"?", 0},
      {u"a\u00A0b", u"a?b", 0},    // nor has a non-breaking space
      {u"x\U0001F600", u"x?", 0},  // a surrogate pair is one character
      {u"ǖ", u"U", 0},             // nested decompositions reach the base letter
      {u"Z", u"_", -1},            // ordinal after upper-casing: '_' (0x5F) follows 'Z'
      {u"z", u"_", -1},
      {u"A B", u"AZ", -1},  // the blank sorts before letters
  };
  for (const CompareCase& c : cases) {
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    EXPECT_EQ(Signe(CompareTextSansAccents(a, b)), c.signe) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(Signe(CompareTextSansAccents(b, a)), -c.signe) << b.toStdString() << " / " << a.toStdString();
  }
}

TEST(CompareSansAccentsTest, KeyIsTheFoldedAsciiText) {
  EXPECT_EQ(CleSansAccents(u"Électricité – œ"), QByteArray("ELECTRICITE ? ?"));
}
