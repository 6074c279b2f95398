/*
 * Checks the text produced by each format directive, then the exception raised when the arguments
 * do not fit the format. Both tests run over a table, and arguments are matched to directives by
 * position unless an index is given.
 */
#include "VeskException.h"
#include "VeskFormat.h"

#include <gtest/gtest.h>

using namespace Kvarn;

TEST(VeskFormat, FormatsTheDirectivesOfTheMessageTexts) {
  struct Case {
    QString expected;
    QString got;
  };
  // A precision on %d is a minimum number of digits without the sign, so -7 gives "-07". %x and %u
  // read -1 as 32 bits without sign. "%1:s" picks an argument by an index from 0, and "%*s" takes
  // its width from the list.
  const Case cases[] = {
      {"KV ID 42 ", VeskFormat(u"KV ID %d ", {42})},
      {"Dossier (C:\\x) !", VeskFormat(u"Dossier (%s) !", {QStringLiteral("C:\\x")})},
      {"07-05", VeskFormat(u"%.2d-%.2d", {7, 5})},
      {"-07", VeskFormat(u"%.2d", {-7})},
      {"0012", VeskFormat(u"%.4d", {12})},
      {"00ABCDEF", VeskFormat(u"%8.8x", {0xABCDEF})},
      {"FFFFFFFF", VeskFormat(u"%x", {-1})},
      {"12.35", VeskFormat(u"%.2f", {12.345678})},
      {"0.00", VeskFormat(u"%.2f", {-0.001})},  // a zero result has no sign
      {"1,234,567.50", VeskFormat(u"%.2n", {1234567.5})},
      {"1 234 567,50", VeskFormat(u"%.2n", {1234567.5}, {u',', u' '})},
      {"   42|42   |", VeskFormat(u"%5d|%-5d|", {42, 42})},
      {"b a", VeskFormat(u"%1:s %0:s", {"a", "b"})},
      {"  x", VeskFormat(u"%*s", {3, "x"})},
      {"ab", VeskFormat(u"%.2s", {"abc"})},
      {"100%", VeskFormat(u"%d%%", {100})},
      {"1.50000000000000E+003", VeskFormat(u"%e", {1500.0})},
      {"0.1", VeskFormat(u"%g", {0.1})},
      {"4294967295", VeskFormat(u"%u", {-1})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(VeskFormat, RefusesMissingOrMismatchedArguments) {
  // Types are not converted: the integer 3 is refused for %s and for %f alike.
  const std::pair<QString, std::function<QString()>> cases[] = {
      {"%d", [] { return VeskFormat(u"%d", {}); }},
      {"%d", [] { return VeskFormat(u"%d", {"text"}); }},
      {"%s", [] { return VeskFormat(u"%s", {3}); }},
      {"%f", [] { return VeskFormat(u"%f", {3}); }},
      {"%q", [] { return VeskFormat(u"%q", {3}); }},
      {"50%", [] { return VeskFormat(u"50%", {}); }},
  };
  for (const auto& [format, call] : cases) {
    try {
      call();
      // Reached only if the call returned normally.
      ADD_FAILURE() << format.toStdString();
    } catch (const EVeskException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    }
  }
}
