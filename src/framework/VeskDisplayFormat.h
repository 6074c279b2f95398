#pragma once

// The display formats of numbers and dates that the program's grids, reports
// and numeric edits share, written as pictures ("#,##0.00 $", "d mmmm yyyy").

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace Kvarn::inline Framework {

/// `value` written by the picture `format`, with the separators of `locale`:
///   0        a digit, always written (leading or trailing zero)
///   #        a digit, written only when significant
///   .        the decimal separator (the first one), written only when a
///            decimal digit follows it
///   ,        anywhere in a section: thousands separators in the whole part
///   "x" 'x'  literal text; any other character is literal too
///   ;        sections "positive;negative;zero": the negative one writes the
///            magnitude (its own signs are literals), the zero one serves a
///            value that rounds to zero. A missing or empty section falls back
///            on the first, with a leading "-" for a negative value.
/// The value is rounded half away from zero to the decimals of its section,
/// reading it to 15 significant digits; a value that rounds to zero carries
/// no minus sign. An empty picture writes the shortest form of the value; a
/// value that is not finite writes "NAN", "INF" or "-INF".
QString VeskFormatFloat(QStringView format, double value, const QLocale& locale = QLocale());

/// `value` rounded half away from zero to `decimals` (0 to 18), read to 15
/// significant digits as VeskFormatFloat reads it; not-finite values are
/// returned as they are.
double VeskRoundHalfAway(double value, int decimals);

/// `value` written by the picture `format`, with the names of `locale`:
///   d dd       the day (dd: two digits); ddd dddd its short and long name
///   m mm       the month (mm: two digits); mmm mmmm its short and long name;
///              right after an hour, m and mm are the minutes
///   y yy       the year on two digits; yyy and more: on four
///   h hh       the hour (0 to 23); n nn the minutes; s ss the seconds
///   z zzz      the milliseconds
///   /          the locale's date separator
///   "x" 'x'    literal text; any other character is literal too
/// The letters are read without regard to case.
QString VeskFormatDateTime(QStringView format, const QDateTime& value, const QLocale& locale = QLocale());

}  // namespace Kvarn::Framework
