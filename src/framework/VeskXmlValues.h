#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace Kvarn::inline Framework {

// The text forms of values in XML documents. They never depend on the C
// locale: a program started under a French locale still writes and reads
// "1.5". Readers without a default raise EsdConvertError; the `Def` forms
// give their default instead.

/// `TsdFormatSettings`: the invariant format settings every real of the
/// model is read with.
struct TsdFormatSettings {
  QByteArray currencyString;
  int currencyFormat = 0;
  int negCurrFormat = 0;
  int currencyDecimals = 0;
  char thousandSeparator = ',';
  char decimalSeparator = '.';
  char dateSeparator = '/';
  QByteArray shortDateFormat = "m/d/yy";
  QByteArray longDateFormat = "mmmm d, yyyy";
  char timeSeparator = ':';
  QByteArray timeAMString = "am";
  QByteArray timePMString = "pm";
  QByteArray shortTimeFormat = "h:mm AMPM";
  QByteArray longTimeFormat = "h:mm:ss AMPM";
  char listSeparator = ',';
};
TsdFormatSettings BuildInvariantFormatSettings();
/// The process-wide invariant settings.
const TsdFormatSettings& InvariantFormatSettings();

QByteArray BoolToXmlText(bool value);
/// true and false in any letter case, or a number: 0 is false, any other true.
bool XmlTextToBool(QByteArrayView text);
bool XmlTextToBoolDef(QByteArrayView text, bool defaultValue);

QByteArray IntToXmlText(std::int32_t value);
QByteArray Int64ToXmlText(std::int64_t value);
/// Decimal, or hexadecimal after "$" (of up to 8 or 16 digits, read as the
/// two's complement of the type), with an optional sign before either.
std::int32_t XmlTextToInt(QByteArrayView text);
std::int32_t XmlTextToIntDef(QByteArrayView text, std::int32_t defaultValue);
std::int64_t XmlTextToInt64(QByteArrayView text);
std::int64_t XmlTextToInt64Def(QByteArrayView text, std::int64_t defaultValue);

/// A real with at most `significantDigits` (1 to 9) significant digits, no
/// leading zero before the point (".5"), in scientific form ("1.5E-5") when
/// allowed and shorter. Raises EsdXmlError for digits out of range or a value
/// that is not finite.
QByteArray FloatToXmlText(double value, int significantDigits, bool allowScientific);
/// A real with the invariant settings: point as decimal separator, optional
/// exponent, blanks around allowed.
double XmlTextToFloat(QByteArrayView text);
double XmlTextToFloatDef(QByteArrayView text, double defaultValue);

/// Date-times are days since 1899-12-30, the fraction being the time of day,
/// as the program's other dates.
using TsdDateTime = double;

/// "2024-03-05T14:07:09Z": with `splitSecondDigits` > 0 the milliseconds
/// follow the seconds, cut to that many digits (at most 3); with
/// `useLocalBias` the zone is the platform's offset ("+01:00") instead of "Z".
/// The clock value is written unchanged either way.
QByteArray DateTimeToXmlText(TsdDateTime value, bool withDate, bool withTime, int splitSecondDigits,
                             bool useLocalBias);
/// Reads the form above by fixed positions. A text of 16 characters or fewer
/// is a date at midnight; a zone is taken into account only after three
/// fraction digits. Raises EsdConvertError for a text or a date that does not
/// convert.
TsdDateTime XmlTextToDateTime(QByteArrayView text, bool useLocalBias);
TsdDateTime XmlTextToDateTimeDef(QByteArrayView text, bool useLocalBias, TsdDateTime defaultValue);

/// UTC minus local time, in minutes, of the zone in effect now (daylight
/// saving included); 0 when the platform cannot tell.
int LocalTimeBias();

}  // namespace Kvarn::Framework
