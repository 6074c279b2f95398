/*
 * Checks the conversions between values and their XML text: booleans, integers, reals and
 * date-times. Tables of inputs pin down the accepted forms, and lists of bad texts check that the
 * plain readers raise while the Def variants return the given default. Date-times are day counts
 * with the time as a fraction. Because some results depend on the C library's locale or time zone,
 * those tests set it themselves.
 */
#include "VeskXmlErrors.h"
#include "VeskXmlValues.h"

#include "TestSupport.h"

#include <clocale>
#include <cmath>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// 5 March 2024 14:07:09.123 as a day count.
constexpr double kMarch5 = 45356.0 + (14 * 3600 + 7 * 60 + 9.123) / 86400.0;

// Sets the zone for one test; tzset makes the C library read it again.
class Zone {
public:
  // The member sets the variable before the body runs, so tzset already sees the new zone.
  explicit Zone(const char* tz) : m_tz("TZ", QString::fromLatin1(tz)) { tzset(); }
  ~Zone() { tzset(); }

private:
  Testing::EnvVar m_tz;
};

}  // namespace

TEST(XmlValues, InvariantSettings) {
  const TsdFormatSettings& s = InvariantFormatSettings();
  EXPECT_EQ(s.decimalSeparator, '.');
  EXPECT_EQ(s.thousandSeparator, ',');
  EXPECT_EQ(s.shortDateFormat, QByteArray("m/d/yy"));
  EXPECT_EQ(s.longTimeFormat, QByteArray("h:mm:ss AMPM"));
  EXPECT_EQ(s.currencyString, QByteArray());
}

TEST(XmlValues, Booleans) {
  EXPECT_EQ(BoolToXmlText(true), QByteArray("true"));
  EXPECT_EQ(BoolToXmlText(false), QByteArray("false"));
  struct Case {
    QByteArray text;
    bool value;
  };
  // The words are matched in any letter case. Other texts are read as numbers, where zero in any
  // form is false and the rest is true.
  const Case cases[] = {{"true", true}, {"TRUE", true}, {"False", false}, {"0", false}, {"1", true}, {"-2.5", true}, {"0.0", false}};
  for (const Case& c : cases) EXPECT_EQ(XmlTextToBool(c.text), c.value) << c.text.toStdString();
  for (const QByteArray& bad : {QByteArray("yes"), QByteArray(""), QByteArray("truee")}) {
    EXPECT_THROW(XmlTextToBool(bad), EsdConvertError) << bad.toStdString();
    EXPECT_TRUE(XmlTextToBoolDef(bad, true));
  }
}

TEST(XmlValues, Integers) {
  EXPECT_EQ(IntToXmlText(-42), QByteArray("-42"));
  EXPECT_EQ(IntToXmlText(std::numeric_limits<std::int32_t>::min()), QByteArray("-2147483648"));
  EXPECT_EQ(Int64ToXmlText(std::numeric_limits<std::int64_t>::max()), QByteArray("9223372036854775807"));
  struct Case {
    QByteArray text;
    std::int64_t value;
  };
  // A dollar sign marks hexadecimal, with the minus sign in front of it. Eight digits fill the 32
  // bits as a pattern, so $FFFFFFFF is -1 here, while the 64-bit reader below gives 4294967295.
  const Case cases[] = {
      {"123", 123}, {"-123", -123}, {"+7", 7}, {"$1F", 31}, {"$ff", 255}, {"-$10", -16},
      {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483648LL},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlTextToInt(c.text), c.value) << c.text.toStdString();
  EXPECT_EQ(XmlTextToInt64("$FFFFFFFF"), 0xFFFFFFFFLL);
  EXPECT_EQ(XmlTextToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // The decimal 2147483648 is one too many for 32 bits, and $1FFFFFFFF needs 33.
  for (const QByteArray& bad : {QByteArray("2147483648"), QByteArray("12a"), QByteArray(""), QByteArray("$"),
                                QByteArray("1.5"), QByteArray("--1"), QByteArray("$1FFFFFFFF")}) {
    EXPECT_THROW(XmlTextToInt(bad), EsdConvertError) << bad.toStdString();
    EXPECT_EQ(XmlTextToIntDef(bad, 9), 9) << bad.toStdString();
  }
  EXPECT_EQ(XmlTextToInt64Def("x", -3), -3);
}

TEST(XmlValues, FloatToXmlText) {
  struct Case {
    double value;
    int digits;
    bool scientific;
    QByteArray text;
  };
  // The digits argument counts significant digits, not decimals: at 6 digits 123456789 keeps
  // 123457 and fills up with zeros or an exponent. Trailing zeros and the zero before the point
  // are dropped. Rounding may carry into a new digit, as 9.9999995 does when it becomes 10.
  const Case cases[] = {
      {3.14159265, 6, true, "3.14159"},
      {0.5, 6, true, ".5"},
      {1000000, 6, true, "1000000"},
      {123456789, 6, true, "1.23457E8"},
      {123456789, 6, false, "123457000"},
      {0.001, 6, true, "1E-3"},
      {0.001, 6, false, ".001"},
      {0.01, 6, true, ".01"},
      {-2, 6, true, "-2"},
      {0, 6, true, "0"},
      {1.5e-5, 6, true, "1.5E-5"},
      {9.9999995, 6, true, "10"},
      {2.5, 1, true, "2"},  // ties to even
      {3.5, 1, true, "4"},
      {0.25, 1, false, ".2"},
      {1e-300, 6, true, "1E-300"},
      {1e300, 6, true, "1E300"},
      {1e10, 6, true, "1E10"},
      {1.5e10, 6, true, "1.5E10"},
      {1e10, 6, false, "10000000000"},
      {-123.456, 9, true, "-123.456"},
      {0.1, 9, true, ".1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToXmlText(c.value, c.digits, c.scientific), c.text) << c.value << " " << c.digits;

  // The accepted range is 1 to 9; these values lie just outside it or below zero.
  for (const int digits : {0, 10, -1})
    EXPECT_EQ(Testing::MessageOf([&] { FloatToXmlText(1, digits, true); }),
              QStringLiteral("significant digits out of range"));
  for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(FloatToXmlText(value, 6, true), EsdXmlError);
}

TEST(XmlValues, RealsAreReadWithAPointUnderAnyLocale) {
  // A French locale for the C library, as the Qt application sets it from
  // the environment; nothing may follow it.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  const std::string saved = previous ? previous : "C";
  const bool french = std::setlocale(LC_ALL, "fr_CA.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
  EXPECT_DOUBLE_EQ(XmlTextToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(XmlTextToFloat(" -2.5E3 "), -2500);
  EXPECT_DOUBLE_EQ(XmlTextToFloat(".25"), 0.25);
  EXPECT_EQ(FloatToXmlText(1.5, 6, true), QByteArray("1.5"));
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line and the
  // locale does not leak into other tests.
  std::setlocale(LC_ALL, saved.c_str());
  if (!french) GTEST_LOG_(INFO) << "no French locale installed; read under the C locale only";

  // The C function strtod would take "inf", "nan" and "0x10"; this reader must refuse them, along
  // with a value too large for a double.
  for (const QByteArray& bad : {QByteArray("1,5"), QByteArray("inf"), QByteArray("nan"), QByteArray("0x10"),
                                QByteArray(""), QByteArray("1e999"), QByteArray("1.5x")}) {
    EXPECT_THROW(XmlTextToFloat(bad), EsdConvertError) << bad.toStdString();
    EXPECT_DOUBLE_EQ(XmlTextToFloatDef(bad, 7), 7) << bad.toStdString();
  }
}

TEST(XmlValues, DateTimeToXmlText) {
  struct Case {
    bool withDate, withTime;
    int splitSecondDigits;
    QByteArray text;
  };
  // Fractions stop at milliseconds, so asking for 5 digits gives 3. A date without a time carries
  // no zone mark.
  const Case cases[] = {
      {true, true, 0, "2024-03-05T14:07:09Z"},
      {true, true, 2, "2024-03-05T14:07:09.12Z"},
      {true, true, 1, "2024-03-05T14:07:09.1Z"},
      {true, true, 3, "2024-03-05T14:07:09.123Z"},
      {true, true, 5, "2024-03-05T14:07:09.123Z"},
      {true, false, 0, "2024-03-05"},
      {false, true, 0, "14:07:09Z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateTimeToXmlText(kMarch5, c.withDate, c.withTime, c.splitSecondDigits, false), c.text);
  EXPECT_EQ(DateTimeToXmlText(0, true, true, 0, false), QByteArray("1899-12-30T00:00:00Z"));
  // The time fraction counts forward from its day even below zero: -1 is 29 December and .25 is
  // 06:00 on it.
  EXPECT_EQ(DateTimeToXmlText(-1.25, true, true, 0, false), QByteArray("1899-12-29T06:00:00Z"));
}

TEST(XmlValues, LocalBiasFollowsTheZone) {
  {
    // In a TZ string a positive number lies west of Greenwich. The bias is the minutes to add to
    // local time to get UTC, so it is 300 here, and the written offset has the opposite sign.
    const Zone zone("XYZ5");  // five hours behind UTC, no daylight saving
    EXPECT_EQ(LocalTimeBias(), 300);
    EXPECT_EQ(DateTimeToXmlText(kMarch5, true, true, 0, true), QByteArray("2024-03-05T14:07:09-05:00"));
    // The offset of the text and the local bias both apply.
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T14:07:09.123+05:30", true), kMarch5 - (330 + 300) / 1440.0, 1e-9);
    // Five hours are added for the offset in the text and five subtracted for the local bias, so
    // the value comes out unchanged.
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T14:07:09.123-05:00", true), kMarch5, 1e-9);
    // Without three fraction digits the zone text is not read.
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T14:07:09+05:30", true), kMarch5 - 0.123 / 86400 - 300 / 1440.0, 1e-9);
  }
  {
    const Zone zone("ABC-5:30");
    EXPECT_EQ(LocalTimeBias(), -330);
    EXPECT_EQ(DateTimeToXmlText(kMarch5, true, true, 3, true), QByteArray("2024-03-05T14:07:09.123+05:30"));
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T14:07:09.123+05:30", true), kMarch5, 1e-9);
  }
  {
    const Zone zone("UTC0");
    // With a bias of zero the local form still writes a numeric offset, not Z.
    EXPECT_EQ(DateTimeToXmlText(kMarch5, true, true, 0, true), QByteArray("2024-03-05T14:07:09+00:00"));
  }
}

TEST(XmlValues, XmlTextToDateTime) {
  struct Case {
    QByteArray text;
    double value;
  };
  // Unreadable seconds count as zero, so "14:07:xx" still gives 14:07, whereas a text that stops
  // after the minutes loses its time altogether.
  const Case cases[] = {
      {"2024-03-05T14:07:09.123Z", kMarch5},
      {"2024-03-05T14:07:09Z", kMarch5 - 0.123 / 86400},
      {"2024-03-05T14:07", 45356.0},  // 16 characters: midnight
      {"2024-03-05", 45356.0},
      {"2024-03-05T14:07:xx", 45356.0 + (14 * 60 + 7) / 1440.0},
      {"1899-12-29T06:00:00Z", -1.25},
  };
  // The tolerance of 1e-9 day is about 0.09 milliseconds, tight enough to notice a single lost
  // millisecond.
  for (const Case& c : cases) EXPECT_NEAR(XmlTextToDateTime(c.text, false), c.value, 1e-9) << c.text.toStdString();
  // Three fraction digits are needed here; with fewer the .123 would not survive the way back.
  const double round = XmlTextToDateTime(DateTimeToXmlText(kMarch5, true, true, 3, false), false);
  EXPECT_NEAR(round, kMarch5, 1e-9);

  // Days are checked against the month and the leap year. Letters in the hour are refused, unlike
  // those in the seconds above.
  for (const QByteArray& bad : {QByteArray("2024-02-30"), QByteArray("2023-02-29"), QByteArray("2024-13-01"),
                                QByteArray("2024-03-05T24:00:00Z"), QByteArray("2024-03-05Tab:00:00Z"),
                                QByteArray("20x4-03-05"), QByteArray("2024"), QByteArray("")}) {
    EXPECT_THROW(XmlTextToDateTime(bad, false), EsdConvertError) << bad.toStdString();
    EXPECT_EQ(XmlTextToDateTimeDef(bad, false, 12.5), 12.5) << bad.toStdString();
  }
  // The leap day exists in 2024 and lies five days before 5 March, day 45356.
  EXPECT_NEAR(XmlTextToDateTime("2024-02-29", false), 45351.0, 1e-9);
}
