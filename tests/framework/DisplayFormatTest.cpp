/*
 * Checks how numbers and dates are written from a picture, in the French of Canada and of France,
 * whose separators differ. The tests take the locale as a parameter and run once for each one
 * listed at the end. Expected numbers hold the marks {g} and {d}, which WithSeparators replaces by
 * the locale's own separators just before the comparison, so one table serves both.
 */
#include "VeskDisplayFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kvarn;

namespace {

const QLocale kFrCA(QLocale::French, QLocale::Canada);
const QLocale kFrFR(QLocale::French, QLocale::France);

// "{g}" and "{d}" of `pattern` replaced by the locale's thousands and
// decimal separators.
QString WithSeparators(QString pattern, const QLocale& locale) {
  // `pattern` is a copy, so changing it in place leaves the caller's text alone.
  return pattern.replace(QStringLiteral("{g}"), locale.groupSeparator())
      .replace(QStringLiteral("{d}"), locale.decimalPoint());
}

class DisplayFormat : public ::testing::TestWithParam<QLocale> {};

}  // namespace

// Rounding works on the decimal value and takes halves away from zero: 2.5 gives "3", -2.5 gives
// "-3", and 1.005 gives 1.01 although the nearest double lies slightly below it. A result that
// rounds to zero loses its sign, as -0.004 does.
TEST_P(DisplayFormat, NumbersByPicture) {
  const QLocale& locale = GetParam();
  struct Case {
    const char16_t* format;
    double value;
    const char* expected;
  };
  // Sections are separated by ";" for positive, negative and zero. An empty negative section falls
  // back to the first with a minus sign, so -3 gives "-3{d}00". With a third section, 0.001 rounds
  // to zero and is written as "zéro". A ";" between quotes is plain text.
  const Case cases[] = {
      // Amounts of the grids and reports.
      {u",#0.00 $", 1234.5, "1{g}234{d}50 $"},
      {u",#0.00 $", 0, "0{d}00 $"},
      {u",#0.00 $", -1234.5, "-1{g}234{d}50 $"},
      {u",#0.00$", 1234567.891, "1{g}234{g}567{d}89$"},
      {u"#,##0", 1234567.4, "1{g}234{g}567"},
      {u"#,##0", 999.5, "1{g}000"},
      {u"#,##0", 12, "12"},
      {u"#,##0.00", -1234.567, "-1{g}234{d}57"},
      {u"#,##0.00", 2.5, "2{d}50"},
      {u"#,##0.00", -0.004, "0{d}00"},
      {u"#,##0.00", 1.005, "1{d}01"},
      {u"#,##0.00", 0.125, "0{d}13"},
      // Rates: the negative section writes the magnitude in parentheses; a
      // rate that rounds to zero takes the first section.
      {u",0.0000 $;(,0.0000 $)", 0.05, "0{d}0500 $"},
      {u",0.0000 $;(,0.0000 $)", -0.12345, "(0{d}1235 $)"},
      {u",0.0000 $;(,0.0000 $)", -1234.5, "(1{g}234{d}5000 $)"},
      {u",0.0000 $;(,0.0000 $)", -0.00004, "0{d}0000 $"},
      // The numeric edit: ",#0." and its decimals, "####0" unformatted.
      {u",#0.", 1234.5, "1{g}235"},
      {u",#0.0", 1234.5, "1{g}234{d}5"},
      {u",#0.00", 1234.5, "1{g}234{d}50"},
      {u",#0.", 999999, "999{g}999"},
      {u",#0.", 1e20, "100{g}000{g}000{g}000{g}000{g}000{g}000"},
      {u"####0", 1234.5, "1235"},
      {u"####0", 2.5, "3"},
      {u"####0", -2.5, "-3"},
      {u"####0", -0.004, "0"},
      {u"####0", 0.4, "0"},
      // Optional decimals, a zero section, literal text.
      {u"0.##", 1.5, "1{d}5"},
      {u"0.##", 1, "1"},
      {u"#.##", 0.5, "{d}5"},
      {u"0.00;-0.00;'zéro'", 0.001, "zéro"},
      {u"0.00;;'zéro'", -3, "-3{d}00"},
      {u"'Total ; '#,##0\" $\"", 1500, "Total ; 1{g}500 $"},
      {u"000", 7, "007"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VeskFormatFloat(c.format, c.value, locale), WithSeparators(QString::fromUtf8(c.expected), locale))
        << QString::fromUtf16(c.format).toStdString() << " " << c.value;
  // Values that are not finite ignore the picture and the locale.
  EXPECT_EQ(VeskFormatFloat(u",#0.00", std::nan(""), locale), u"NAN");
  EXPECT_EQ(VeskFormatFloat(u",#0.00", -INFINITY, locale), u"-INF");
}

TEST_P(DisplayFormat, DatesWithTheLocaleMonthNames) {
  const QLocale& locale = GetParam();
  const char* const months[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  for (int month = 1; month <= 12; ++month) {
    // One day of a single digit and one of two, to show that "d" does not pad while "dd" does.
    for (int day : {1, 22}) {
      const QDateTime value(QDate(2024, month, day), QTime(9, 5, 7, 30));
      const QString name = QString::fromUtf8(months[month - 1]);
      EXPECT_EQ(VeskFormatDateTime(u"d mmmm yyyy", value, locale), QStringLiteral("%1 %2 2024").arg(day).arg(name));
      EXPECT_EQ(VeskFormatDateTime(u"yyyy-mm-dd", value, locale),
                QStringLiteral("2024-%1-%2").arg(month, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0')));
      // "yyy" writes the year in full, like "yyyy". The short month name is taken from QLocale,
      // unlike the full names, which are spelled out above.
      EXPECT_EQ(VeskFormatDateTime(u"d mmm yyy @ hh:nn", value, locale),
                QStringLiteral("%1 %2 2024 @ 09:05").arg(day).arg(locale.monthName(month, QLocale::ShortFormat)));
    }
  }
  const QDateTime value(QDate(2019, 11, 18), QTime(14, 3, 9, 7));
  // "/" is the date separator of the locale's short dates: "2019-11-18" in
  // Canada, "18/11/2019" in France.
  const QString separator = locale.country() == QLocale::Canada ? QStringLiteral("-") : QStringLiteral("/");
  // "mm" is the month after "dd/" but the minutes after "h:", so the same letters give 11 first
  // and 03 later.
  EXPECT_EQ(VeskFormatDateTime(u"dd/mm/yy h:mm:ss.zzz", value, locale),
            QStringLiteral("18") + separator + QStringLiteral("11") + separator + QStringLiteral("19 14:03:09.007"));
  // Letters of the picture work in either case, and text between single or double quotes is copied
  // as it is. 18 November 2019 is a Monday, day 1 for QLocale.
  EXPECT_EQ(VeskFormatDateTime(u"dddd d MMMM YYYY 'à' hh\"h\"nn", value, locale),
            QStringLiteral("%1 18 novembre 2019 à 14h03").arg(locale.dayName(1)));
}

// Names each run after its locale, such as fr_CA; GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(French, DisplayFormat, ::testing::Values(kFrCA, kFrFR),
                         [](const auto& info) { return info.param.name().toStdString(); });
