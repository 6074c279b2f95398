/*
 * Converts booleans, integers, reals and date-times to and from their XML text, with formats that
 * do not follow the user's locale. Reading rests on two parsers, ReadInteger and ReadReal, which
 * report failure by returning false; the public functions turn that into an EsdConvertError or the
 * caller's default. A date-time is a double counting days from kEpoch with the time as its
 * fraction, and both directions must agree on how that fraction runs before the epoch.
 */
#include "VeskXmlValues.h"

#include "VeskXmlErrors.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace Kvarn::inline Framework {

namespace {

// Being noreturn lets XmlTextToBool end in this call without a return value.
[[noreturn]] void RaiseNotA(const char* what, QByteArrayView text) {
  throw EsdConvertError(QStringLiteral("'%1' is not a valid %2")
                            .arg(QString::fromUtf8(text.data(), text.size()), QLatin1String(what)));
}

bool SameTextIgnoringCase(QByteArrayView text, const char* word) {
  return text.compare(QByteArrayView(word), Qt::CaseInsensitive) == 0;
}

// Reads an optional sign, then decimal digits or "$" and hexadecimal digits;
// the hexadecimal form is the two's complement of a `Bits`-bit value.
template <typename Int>
bool ReadInteger(QByteArrayView text, Int& result) {
  using Unsigned = std::make_unsigned_t<Int>;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text = text.sliced(1);
  }
  const bool hex = !text.isEmpty() && text[0] == '$';
  if (hex) text = text.sliced(1);
  // One sign has been taken already, so "+-5" and "$-5" are refused here.
  if (text.isEmpty() || text[0] == '-' || text[0] == '+') return false;
  Unsigned magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (hex) {
    // For 32 bits "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1. More digits than the type holds have
    // already failed in from_chars.
    const Int value = static_cast<Int>(magnitude);
    result = negative ? static_cast<Int>(Unsigned(0) - Unsigned(value)) : value;
    return true;
  }
  // The negative range reaches one further: "-2147483648" passes for 32 bits and "2147483648" does
  // not. Negating in the unsigned type avoids signed overflow at that limit.
  const Unsigned limit = Unsigned(std::numeric_limits<Int>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  result = negative ? static_cast<Int>(Unsigned(0) - magnitude) : static_cast<Int>(magnitude);
  return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool ReadReal(QByteArrayView text, double& result) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  // from_chars takes no leading plus sign, so it is removed here.
  if (!text.isEmpty() && text[0] == '+') text = text.sliced(1);
  if (text.isEmpty() || text[0] == '+') return false;
  // from_chars reads "inf", "nan" and hexadecimal reals, which are no real
  // texts of a document.
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
    if (!allowed) return false;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The character filter still lets "1-2" through, where parsing stops at the second sign, so the
  // end must be checked. On failure the result is left untouched.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  result = value;
  return true;
}

// Pads 7 to "07" for width 2; a number already wider is not cut.
QByteArray Padded(int value, int width) {
  QByteArray digits = QByteArray::number(value);
  if (digits.size() < width) digits.prepend(QByteArray(width - digits.size(), '0'));
  return digits;
}

// Day 0 is 30 December 1899, so day 2 is 1 January 1900.
constexpr std::chrono::sys_days kEpoch = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
constexpr std::int64_t kMsPerDay = 86400000;

// The integer at 1-based `position` of `length` characters, as the run-time
// library's copy gives it (shorter at the end of the text).
bool FieldAt(QByteArrayView text, qsizetype position, qsizetype length, int& value) {
  // A position beyond the text reads as an empty field, which fails; slicing there would be out of
  // range.
  if (position > text.size()) return ReadInteger<int>(QByteArrayView(), value);
  return ReadInteger<int>(text.sliced(position - 1, std::min(length, text.size() - position + 1)), value);
}

// Makes no difference between a field that is absent and one that is malformed.
int FieldOr(QByteArrayView text, qsizetype position, qsizetype length, int fallback) {
  int value = 0;
  return FieldAt(text, position, length, value) ? value : fallback;
}

int RequiredField(QByteArrayView text, qsizetype position, qsizetype length) {
  int value = 0;
  if (!FieldAt(text, position, length, value)) {
    const QByteArrayView field = position > text.size()
                                     ? QByteArrayView()
                                     : text.sliced(position - 1, std::min(length, text.size() - position + 1));
    RaiseNotA("integer value", field);
  }
  return value;
}

}  // namespace

TsdFormatSettings BuildInvariantFormatSettings() { return TsdFormatSettings{}; }

const TsdFormatSettings& InvariantFormatSettings() {
  static const TsdFormatSettings settings = BuildInvariantFormatSettings();
  return settings;
}

QByteArray BoolToXmlText(bool value) { return value ? QByteArray("true") : QByteArray("false"); }

// The words are tried first, in any letter case, then a number: "2" is true and "0.0" is false.
// ReadReal drops surrounding blanks while the words are compared as they stand, so " 1 " is read
// and " true " raises.
bool XmlTextToBool(QByteArrayView text) {
  if (SameTextIgnoringCase(text, "true")) return true;
  if (SameTextIgnoringCase(text, "false")) return false;
  double number = 0;
  if (ReadReal(text, number)) return number != 0;
  RaiseNotA("boolean value", text);
}

bool XmlTextToBoolDef(QByteArrayView text, bool defaultValue) {
  try {
    return XmlTextToBool(text);
  } catch (const EsdConvertError&) {
    return defaultValue;
  }
}

QByteArray IntToXmlText(std::int32_t value) { return QByteArray::number(value); }

QByteArray Int64ToXmlText(std::int64_t value) { return QByteArray::number(qint64(value)); }

namespace {

template <typename Int>
Int IntegerOrRaise(QByteArrayView text) {
  Int value = 0;
  // Blanks are not trimmed for integers, so " 5" fails here although XmlTextToFloat reads it.
  if (!ReadInteger(text, value)) RaiseNotA("integer value", text);
  return value;
}

template <typename Int>
Int IntegerOr(QByteArrayView text, Int defaultValue) {
  Int value = 0;
  return ReadInteger(text, value) ? value : defaultValue;
}

}  // namespace

std::int32_t XmlTextToInt(QByteArrayView text) { return IntegerOrRaise<std::int32_t>(text); }

std::int32_t XmlTextToIntDef(QByteArrayView text, std::int32_t defaultValue) { return IntegerOr(text, defaultValue); }

std::int64_t XmlTextToInt64(QByteArrayView text) { return IntegerOrRaise<std::int64_t>(text); }

std::int64_t XmlTextToInt64Def(QByteArrayView text, std::int64_t defaultValue) { return IntegerOr(text, defaultValue); }

// Scales the value to a whole number of d digits, while n tracks how many of them stand before the
// point. 1234.5 with six digits becomes 123450 with n = 4; dropping the final zero leaves 12345
// and d = 5, and the point after the fourth digit gives "1234.5".
QByteArray FloatToXmlText(double value, int significantDigits, bool allowScientific) {
  int d = significantDigits;
  if (d < 1 || d > 9) throw EsdXmlError(QStringLiteral("significant digits out of range"));
  // The scaling loops below never end on an infinity.
  if (!std::isfinite(value)) throw EsdXmlError(QStringLiteral("value is not a finite number"));
  // Zero would never leave the first scaling loop, as multiplying by ten does not change it.
  if (value == 0) return "0";
  QByteArray result;
  double x = value;
  if (x < 0) {
    result.append('-');
    x = -x;
  }
  // The scaling is done in steps of ten on doubles, as texts written before
  // have always been: 9.9999995 gives "10" with six digits.
  const double p = std::pow(10.0, d);
  int n = d;
  while (x < p / 10) {
    x = x * 10;
    --n;
  }
  while (x >= p) {
    x = x * 0.1;
    ++n;
  }
  double rounded = std::nearbyint(x);  // ties to even in the default rounding mode
  // Rounding can carry into one digit too many, such as 999999.95 to 1000000 with six digits.
  // Dividing by ten restores d digits and n takes the carry.
  if (rounded == p) {
    ++n;
    rounded = rounded / 10;
  }
  auto v = static_cast<std::int64_t>(rounded);
  // Drops zeros just while d > n, that is, after the point. Zeros before it belong to the value,
  // so 100 stays "100".
  while (v % 10 == 0 && d > n) {
    v /= 10;
    --d;
  }
  int e = 0;
  if (allowScientific) {
    // Chosen for values below 0.01 and for those with more than d + 2 digits before the point.
    // With six digits 1E7 has n = 8 and is written "10000000", while 1E8 has n = 9 and is written
    // "1E8".
    if (n < -1 || d + 2 < n) {
      e = n - 1;
      n = 1;
      // The zeros kept above stood before the point; after the first digit
      // they are fraction digits like those dropped, so 1E300 is not
      // written 1.00000E300.
      while (v % 10 == 0 && d > n) {
        v /= 10;
        --d;
      }
    }
  }
  QByteArray s = QByteArray::number(qint64(v));
  // Digits beyond the precision are filled with zeros up to the point: 12345678 with six digits
  // gives "12345700".
  while (d < n) {
    s.append('0');
    ++d;
  }
  // A negative n counts the zeros between the point and the first digit: 0.01 has n = -1 and
  // becomes ".01", with no zero before the point.
  while (n < 0) {
    s.prepend('0');
    ++n;
  }
  if (n == 0) {
    s.prepend('.');
  } else if (n < d) {
    s.insert(n, '.');
  }
  result.append(s);
  // An exponent of 0 cannot arise from the scientific branch, since n is below -1 or above 3
  // there, so 0 can mean plain notation.
  if (e != 0) {
    result.append('E');
    result.append(QByteArray::number(e));
  }
  return result;
}

double XmlTextToFloat(QByteArrayView text) {
  double value = 0;
  if (!ReadReal(text, value)) RaiseNotA("floating point value", text);
  return value;
}

double XmlTextToFloatDef(QByteArrayView text, double defaultValue) {
  double value = 0;
  return ReadReal(text, value) ? value : defaultValue;
}

QByteArray DateTimeToXmlText(TsdDateTime value, bool withDate, bool withTime, int splitSecondDigits,
                             bool useLocalBias) {
  if (!std::isfinite(value)) throw EsdXmlError(QStringLiteral("value is not a finite number"));
  // Days count from the epoch; before it the fraction still runs forward
  // from midnight (-1.25 is 29 December 1899 at 06:00).
  std::int64_t days = 0;
  std::int64_t ms = 0;
  if (value >= 0) {
    // Rounding the whole value, not the fraction alone, lets a time just short of midnight carry
    // into the next day instead of giving 24:00:00.
    const auto total = std::llround(value * double(kMsPerDay));
    days = total / kMsPerDay;
    ms = total % kMsPerDay;
  } else {
    days = static_cast<std::int64_t>(std::trunc(value));
    // Capped at the last millisecond, so that rounding up cannot give 24:00:00 on the same day.
    ms = std::min<std::int64_t>(std::llround((double(days) - value) * double(kMsPerDay)), kMsPerDay - 1);
  }
  QByteArray out;
  if (withDate) {
    const std::chrono::year_month_day date{kEpoch + std::chrono::days(days)};
    out += Padded(int(date.year()), 4) + '-' + Padded(int(unsigned(date.month())), 2) + '-' +
           Padded(int(unsigned(date.day())), 2);
    if (withTime) out += 'T';
  }
  if (withTime) {
    out += Padded(int(ms / 3600000), 2) + ':' + Padded(int(ms / 60000 % 60), 2) + ':' +
           Padded(int(ms / 1000 % 60), 2);
    if (splitSecondDigits > 0) {
      // Milliseconds are cut, not rounded, and give three digits at most: 987 with two digits is
      // ".98".
      out += '.' + Padded(int(ms % 1000), 3).left(std::min(splitSecondDigits, 3));
    }
    if (useLocalBias) {
      const int bias = LocalTimeBias();
      const int magnitude = std::abs(bias);
      // The bias is what must be added to local time to reach UTC, so its sign is the reverse of
      // the written one: -330 gives "+05:30". The time itself is not shifted, here or before "Z".
      out += (bias <= 0 ? '+' : '-') + Padded(magnitude / 60, 2) + ':' + Padded(magnitude % 60, 2);
    } else {
      out += 'Z';
    }
  }
  return out;
}

// Reads fields at fixed positions, as in "2024-01-02T10:00:00.000+01:00", without checking the
// separators. Date, hour and minute must be numbers; seconds and milliseconds fall back to 0. A
// date alone, with 10 characters, means midnight.
TsdDateTime XmlTextToDateTime(QByteArrayView text, bool useLocalBias) {
  const int year = RequiredField(text, 1, 4);
  const int month = RequiredField(text, 6, 2);
  const int day = RequiredField(text, 9, 2);
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (text.size() > 16) {
    hour = RequiredField(text, 12, 2);
    minute = RequiredField(text, 15, 2);
    second = FieldOr(text, 18, 2, 0);
    millisecond = FieldOr(text, 21, 3, 0);
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
  // The integers are checked as well as the date, because the chrono types store them in narrower
  // fields where a wrong value could wrap into a valid one. ok() then refuses dates such as 30
  // February.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || !date.ok())
    throw EsdConvertError(QStringLiteral("invalid date: %1").arg(QString::fromUtf8(text.data(), text.size())));
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    throw EsdConvertError(QStringLiteral("invalid time: %1").arg(QString::fromUtf8(text.data(), text.size())));
  const double days = double((std::chrono::sys_days(date) - kEpoch).count());
  const double time = double(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / double(kMsPerDay);
  // Before the epoch the time is subtracted, matching DateTimeToXmlText: 29 December 1899 at 06:00
  // is -1 - 0.25 = -1.25.
  TsdDateTime result = days >= 0 ? days + time : days - time;
  // Goes through UTC to the host's local time. At UTC+2 the bias is -120, so 10:00 with "+01:00"
  // becomes 09:00 UTC and then 11:00. A text without an offset is taken as UTC; without this flag
  // an offset is ignored.
  if (useLocalBias) {
    if (text.size() > 24) {
      // An offset that is no number counts as 0, as the seconds do: a text
      // with a zone but no fraction is read, not refused.
      int offset = FieldOr(text, 25, 2, 0) * 60 + FieldOr(text, 28, 2, 0);
      // Index 23 is the sign of the zone, after three fraction digits. Time ahead of UTC must be
      // moved back to reach it.
      if (text[23] == '+') offset = -offset;
      result += offset / 1440.0;
    }
    result -= LocalTimeBias() / 1440.0;
  }
  return result;
}

TsdDateTime XmlTextToDateTimeDef(QByteArrayView text, bool useLocalBias, TsdDateTime defaultValue) {
  try {
    // Just conversion errors give the default; any other exception passes through.
    return XmlTextToDateTime(text, useLocalBias);
  } catch (const EsdConvertError&) {
    return defaultValue;
  }
}

// Minutes to add to local time to get UTC, so one hour ahead is -60. It is the offset in force
// now, whatever date is being converted, and 0 if the clock or zone cannot be read.
int LocalTimeBias() {
  // localtime_r is not required to pick up the time zone setting itself, so it is loaded first.
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || !localtime_r(&now, &local)) return 0;
  return int(-local.tm_gmtoff / 60);
}

}  // namespace Kvarn::Framework
