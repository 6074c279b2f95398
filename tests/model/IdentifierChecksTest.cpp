/*
 * Checks the TKVARNUtils validators for account, contract, meter and enterprise numbers against
 * tables of input and expected verdict, then the text, digit-sum and screen-scale helpers. Each
 * validator test runs through its table in one loop and reports the input with a failure, so the
 * failing row can be found. The tests share no state except the pixel density source, which the
 * last one replaces.
 */
#include "ARNUtils.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// The flag has an expected value in refused rows too: "29" is invalid, yet grosClient must come
// back true.
struct CompteCase {
  const char16_t* numero;
  bool valide;
  bool grosClient;
};

struct NumeroCase {
  const char16_t* numero;
  bool valide;
};


}  // namespace

TEST(IdentifierChecksTest, AccountNumber) {
  const CompteCase cases[] = {
      {u"123 456 789 012", true, true},
      {u"299 456 789 012", true, false},
      {u"1234567890123", true, true},     // 13 digits hold a run of 12
      {u"12345678901", false, true},      // 11 digits
      {u"ab123456789012cd", true, true},  // the run may stand anywhere
      {u"123\u00A0456 789 012", false, true},  // a non-breaking space stays and breaks the run
      {u"123\t456789012", false, true},
      {u" 299 456 789 012", true, true},  // the flag reads the first three characters as typed
      {u"29", false, true},
      {u"", false, true},
      {u"12345678901\u0663", false, true},  // an Arabic-Indic digit is not a digit here
      {u"\uFF11\uFF12\uFF13456789012", false, true},  // nor a full-width one
  };
  for (const CompteCase& c : cases) {
    SCOPED_TRACE(Q(c.numero).toStdString());
    // Starts at the opposite of the expected flag, so a call that returns without writing it fails
    // the row.
    bool grosClient = !c.grosClient;
    EXPECT_EQ(TKVARNUtils::KVNoCompteValide(Q(c.numero), grosClient), c.valide);
    EXPECT_EQ(grosClient, c.grosClient);
  }
}

TEST(IdentifierChecksTest, ContractNumber) {
  // The 17-digit row starts with 2 but passes, because nine digits beginning with 3 are found
  // further in.
  const NumeroCase cases[] = {
      {u"312345678", true},   {u"3 1234 5678", true},   {u"x312345678y", true}, {u"212345678", false},
      {u"31234567", false},   {u"3123\u00A045678", false}, {u"23456789312345678", true}, {u"", false},
  };
  for (const NumeroCase& c : cases) EXPECT_EQ(TKVARNUtils::KVNoContratValide(Q(c.numero)), c.valide) << Q(c.numero).toStdString();
}

TEST(IdentifierChecksTest, MeterNumber) {
  const NumeroCase cases[] = {
      {u"123 456 789 01", true}, {u"ABCDEFGHIJK", true},   {u"1234567890", false},
      {u"123456789012", false},  {u"1234567890\u00A0", true},  // a non-breaking space counts as a character
      {u"   ", false},
  };
  for (const NumeroCase& c : cases) EXPECT_EQ(TKVARNUtils::KVNoCompteurValide(Q(c.numero)), c.valide) << Q(c.numero).toStdString();
}

TEST(IdentifierChecksTest, EnterpriseNumber) {
  // In 1234567891 the 3rd, 5th, 7th and 9th digits are doubled (6, 10 gives 1, 14 gives 5, 18
  // gives 9) and 4, 6, 8 are added as they stand; 39 needs a last digit of 1 to reach 40.
  const NumeroCase cases[] = {
      {u"1100000000", true},  {u"1100000001", false},  // S = 0
      {u"1100000091", true},  {u"1100000090", false},  // position 9 doubled: 18 gives 9
      {u"9999999999", true},  {u"0000000000", true},
      {u"1234567891", true},  {u"1234567892", false},  // S = 6+4+1+6+5+8+9 = 39
      {u"110000009", false},  {u"11000000910", false},
      {u"11000 0000", false}, {u"110000000A", false}, {u"\uFF11100000000", false},
  };
  for (const NumeroCase& c : cases) EXPECT_EQ(TKVARNUtils::NumeroNEQValide(Q(c.numero)), c.valide) << Q(c.numero).toStdString();
}

TEST(IdentifierChecksTest, SupportingOperations) {
  EXPECT_EQ(TKVARNUtils::SansEspaces(u" a b\u00A0c\td "), QStringLiteral("ab\u00A0c\td"));
  EXPECT_EQ(TKVARNUtils::SommeChiffres(0), 0);
  EXPECT_EQ(TKVARNUtils::SommeChiffres(18), 9);
  EXPECT_EQ(TKVARNUtils::SommeChiffres(98765), 35);
}

TEST(IdentifierChecksTest, ScreenScale) {
  EXPECT_EQ(TKVARNUtils::ScreenFontScaleFor(96), 100);
  EXPECT_EQ(TKVARNUtils::ScreenFontScaleFor(120), 125);
  EXPECT_EQ(TKVARNUtils::ScreenFontScaleFor(144), 150);
  // 97 * 100 / 96 is 101.04, which must come out as the whole number 101.
  EXPECT_EQ(TKVARNUtils::ScreenFontScaleFor(97), 101);
  EXPECT_EQ(TKVARNUtils::ScreenFontScale(), 100);
  TKVARNUtils::SetScreenPixelsPerInchSource([] { return 120; });
  EXPECT_EQ(TKVARNUtils::ScreenFontScale(), 125);
  // Takes the source out again, or the 120 would reach tests that run later in the same process.
  TKVARNUtils::SetScreenPixelsPerInchSource({});
}
