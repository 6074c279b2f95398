/*
 * Formats numbers and dates from picture strings, and rounds doubles half away from zero. A
 * number's picture is split at its semicolons and the section for the value's sign is analysed;
 * Round then produces the digits for the decimals that section asks for, and Render walks the
 * section again to place them. Digits must therefore be rounded for the very section they are
 * rendered with. VeskRoundHalfAway shares Round, so both follow one rounding rule. Dates take a
 * separate single pass, and no state is kept between calls.
 */
#include "VeskDisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace Kvarn::inline Framework {
namespace {

// A picture section: its text and what its placeholders ask for.
struct TSection {
  // A view into the caller's format string, which must outlive the section.
  QStringView text;
  int wholePlaceholders = 0;  // "0" and "#" before the decimal point
  int wholeMinimum = 0;       // of them, from the first "0" on
  int decimals = 0;           // "0" and "#" after it
  int decimalsMinimum = 0;    // up to the last "0" after it
  bool thousands = false;
};

// Calls `visit(i, ch)` for each character of `text` outside quotes, and
// `literal(s)` for each quoted text.
template <typename Visit, typename Literal>
void Walk(QStringView text, Visit visit, Literal literal) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch == u'"' || ch == u'\'') {
      // A quote without its partner makes the rest of the text literal. Otherwise `i` lands on the
      // closing quote and the loop's increment steps over it.
      const qsizetype end = text.indexOf(ch, i + 1);
      const qsizetype stop = end < 0 ? text.size() : end;
      literal(text.mid(i + 1, stop - i - 1));
      i = stop;
      continue;
    }
    visit(i, ch);
  }
}

// Cuts at semicolons outside quotes and keeps empty sections, so positions stay meaningful: "0;;x"
// gives "0", an empty section and "x". There is always at least one section, on which
// VeskFormatFloat relies.
std::vector<QStringView> SplitSections(QStringView format) {
  std::vector<QStringView> sections;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar ch = format[i];
    if (ch == u'"' || ch == u'\'') {
      const qsizetype end = format.indexOf(ch, i + 1);
      i = end < 0 ? format.size() : end + 1;
      continue;
    }
    if (ch == u';') {
      sections.push_back(format.mid(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  sections.push_back(format.mid(start));
  return sections;
}

// Counts the placeholders before any digit is placed. For "#,##0.0#" that gives 4 whole
// placeholders with a minimum of 1, 2 decimals with a minimum of 1, and thousands on.
TSection Analyse(QStringView text) {
  TSection s;
  s.text = text;
  bool afterPoint = false;
  bool zeroSeen = false;
  Walk(
      text,
      [&](qsizetype, QChar ch) {
        if (ch == u'.') {
          afterPoint = true;
        } else if (ch == u',') {
          s.thousands = true;
        } else if (ch == u'0' || ch == u'#') {
          if (afterPoint) {
            ++s.decimals;
            if (ch == u'0') s.decimalsMinimum = s.decimals;
          } else {
            ++s.wholePlaceholders;
            if (ch == u'0') zeroSeen = true;
            // Once a "0" has been seen, a later "#" also counts as required: "0##" shows at least
            // three digits.
            if (zeroSeen) ++s.wholeMinimum;
          }
        }
      },
      [](QStringView) {});
  return s;
}

// The magnitude of `value` rounded half away from zero to `decimals`, as its
// whole digits (no leading zero; empty for zero) and exactly `decimals`
// decimal digits. Rounding works on the value's 15 significant digits, so
// that 1.005 rounds as written rather than as stored.
struct TDigits {
  QString whole;
  QString fraction;
  // With no decimals the fraction is empty and only the whole part decides.
  bool IsZero() const {
    return whole.isEmpty() && std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
  }
};

TDigits Round(double value, int decimals) {
  char buf[64];
  // The buffer holds one digit, the point, 14 digits, "e" and the exponent, hence the offsets 2
  // and 17. The point is skipped by position, whatever character stands there.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf: "d.dddddddddddddde±x"
  QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, 14);
  int exponent = std::atoi(buf + 17);
  if (digits == u"000000000000000") exponent = 0;
  // The number is 0.<digits> × 10^(exponent + 1); `point` digits are whole.
  int point = exponent + 1;
  // The number of leading digits that survive. When it is negative, the value is below a tenth of
  // the last decimal place and rounds to zero: 0.004 to one decimal gives -1.
  const int kept = point + decimals;
  if (kept < 0) return {QString(), QString(decimals, u'0')};
  if (kept < digits.size()) {
    // Only the first dropped digit decides. For 1.005 to two decimals, three digits are kept, the
    // next is 5, and "100" becomes "101", read as 1.01.
    const bool up = digits[kept] >= u'5';
    digits.truncate(kept);
    if (up) {
      int i = kept - 1;
      for (; i >= 0; --i) {
        if (digits[i] == u'9') {
          digits[i] = u'0';
        } else {
          digits[i] = QChar(digits[i].unicode() + 1);
          break;
        }
      }
      // The carry ran past the first digit: 9.996 to two decimals goes from "999" to "000", then
      // "1000" with two whole digits, giving 10.00. With no digits kept, as for 0.05 to one
      // decimal, the same step yields 0.1.
      if (i < 0) {
        digits.prepend(u'1');
        ++point;
      }
    }
  }
  // Zeros between the decimal point and the first digit are made explicit: 0.0012 has `point` at
  // -2 and gets two zeros in front.
  if (point < 0) {
    digits.prepend(QString(-point, u'0'));
    point = 0;
  }
  while (digits.size() < point + decimals) digits.append(u'0');
  TDigits out;
  out.whole = digits.left(point);
  out.fraction = digits.mid(point, decimals);
  while (out.whole.startsWith(u'0')) out.whole.remove(0, 1);
  return out;
}

// Places digits already rounded to `s.decimals`. Zeros are added up to the required whole digits,
// and trailing decimal zeros are removed down to the required decimals.
QString Render(const TSection& s, const TDigits& d, const QLocale& locale) {
  QString whole = d.whole;
  if (whole.size() < s.wholeMinimum) whole.prepend(QString(s.wholeMinimum - whole.size(), u'0'));
  QString fraction = d.fraction;
  while (fraction.size() > s.decimalsMinimum && fraction.endsWith(u'0')) fraction.chop(1);

  const QString group = locale.groupSeparator();
  const QString decimal = locale.decimalPoint();
  QString out;
  // Whole digit at `pos` counted from the right, with its separator.
  auto emitWhole = [&](qsizetype pos) {
    out.append(whole[whole.size() - 1 - pos]);
    if (s.thousands && pos > 0 && pos % 3 == 0) out.append(group);
  };
  int wholeSeen = 0;
  int decimalSeen = 0;
  bool afterPoint = false;
  Walk(
      s.text,
      [&](qsizetype, QChar ch) {
        if (ch == u',') return;
        if (ch == u'.') {
          // The point appears only if decimals are left after trimming, so "0.##" shows 5 as "5".
          if (!afterPoint && !fraction.isEmpty()) out.append(decimal);
          afterPoint = true;
          return;
        }
        if (ch == u'0' || ch == u'#') {
          if (afterPoint) {
            if (decimalSeen < fraction.size()) out.append(fraction[decimalSeen]);
            ++decimalSeen;
            return;
          }
          // Placeholders stand for digits counted from the right; the first
          // one takes every digit beyond them.
          const qsizetype pos = s.wholePlaceholders - 1 - wholeSeen;
          // For 1234567 under "#,##0" the first placeholder stands at position 3, so positions 6
          // to 4 are written before it. Separators follow positions 6 and 3, wherever the comma
          // stands in the picture.
          if (wholeSeen == 0) {
            for (qsizetype p = whole.size() - 1; p > pos; --p) emitWhole(p);
          }
          if (pos < whole.size()) emitWhole(pos);
          ++wholeSeen;
          return;
        }
        out.append(ch);
      },
      [&](QStringView literal) { out.append(literal); });
  return out;
}

}  // namespace

QString VeskFormatFloat(QStringView format, double value, const QLocale& locale) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (format.isEmpty()) {
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', locale.decimalPoint());
    return s;
  }
  const std::vector<QStringView> sections = SplitSections(format);
  // A missing section and an empty one both count as absent, which sends the value back to the
  // first section.
  auto section = [&](std::size_t i) -> std::optional<TSection> {
    if (i >= sections.size() || sections[i].isEmpty()) return std::nullopt;
    return Analyse(sections[i]);
  };
  const TSection positive = Analyse(sections[0]);
  const std::optional<TSection> negative = value < 0 ? section(1) : std::nullopt;
  const TSection& chosen = negative ? *negative : positive;
  const TDigits digits = Round(value, chosen.decimals);
  // Zero is judged after rounding: -0.004 under "0.00" shows "0.00" without a sign. The digits are
  // rounded again because the section now used may ask for a different number of decimals.
  if (digits.IsZero()) {
    if (const std::optional<TSection> zero = section(2)) return Render(*zero, Round(0, zero->decimals), locale);
    return Render(positive, Round(0, positive.decimals), locale);
  }
  // The sign is added only when the first section stands in for the negative one. A negative
  // section supplies its own marking: -5 under "0;(0)" gives "(5)".
  if (value < 0 && !negative) return QStringLiteral("-") + Render(positive, digits, locale);
  return Render(chosen, digits, locale);
}

// Rounds through decimal text and parses it back in the C locale, independent of the user's
// settings. Digits beyond the 15th significant one are lost even when `decimals` asks for more.
// NaN and infinities come back unchanged.
double VeskRoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  decimals = std::clamp(decimals, 0, 18);
  const TDigits d = Round(value, decimals);
  QString text = value < 0 ? QStringLiteral("-") : QString();
  text += d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
  if (decimals > 0) text += u'.' + d.fraction;
  const double rounded = QLocale::c().toDouble(text);
  // Turns a negative zero, as from -0.004 to two decimals, into plain 0.
  return rounded == 0 ? 0.0 : rounded;
}

namespace {

QString Padded(int v, int width) { return QString::number(v).rightJustified(width, u'0'); }

// The separator that the locale's short date format puts between its fields.
QString DateSeparator(const QLocale& locale) {
  // Takes the first character that is neither a letter nor an apostrophe: "dd.MM.yy" gives ".".
  for (QChar ch : locale.dateFormat(QLocale::ShortFormat))
    if (!ch.isLetter() && ch != u'\'') return QString(ch);
  return QStringLiteral("/");
}

}  // namespace

QString VeskFormatDateTime(QStringView format, const QDateTime& value, const QLocale& locale) {
  const QDate date = value.date();
  const QTime time = value.time();
  QString out;
  // True from an hour field until the next field or other letter. Punctuation and quoted text
  // leave it set, so "mm" means minutes in "hh:mm" but the month in "dd/mm".
  bool afterHour = false;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar ch = format[i];
    if (ch == u'"' || ch == u'\'') {
      const qsizetype end = format.indexOf(ch, i + 1);
      const qsizetype stop = end < 0 ? format.size() : end;
      out.append(format.mid(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    const QChar lower = ch.toLower();
    qsizetype count = 1;
    // Only letters are grouped into runs, without regard to case; "//" therefore gives two
    // separators.
    if (lower.isLetter())
      while (i + count < format.size() && format[i + count].toLower() == lower) ++count;
    i += count;
    switch (lower.unicode()) {
      case u'd':
        if (count == 1 || count == 2)
          out.append(Padded(date.day(), int(count)));
        else
          out.append(locale.dayName(date.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
        afterHour = false;
        break;
      case u'm':
        // Three or more letters give the month name even after an hour; "n" gives minutes
        // anywhere.
        if (afterHour && count <= 2) {
          out.append(Padded(time.minute(), int(count)));
        } else if (count <= 2) {
          out.append(Padded(date.month(), int(count)));
        } else {
          out.append(locale.monthName(date.month(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
        }
        afterHour = false;
        break;
      case u'y':
        out.append(count <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4));
        afterHour = false;
        break;
      case u'h':
        out.append(Padded(time.hour(), int(std::min<qsizetype>(count, 2))));
        afterHour = true;
        break;
      case u'n':
        out.append(Padded(time.minute(), int(std::min<qsizetype>(count, 2))));
        afterHour = false;
        break;
      case u's':
        out.append(Padded(time.second(), int(std::min<qsizetype>(count, 2))));
        afterHour = false;
        break;
      case u'z':
        out.append(Padded(time.msec(), count >= 3 ? 3 : 1));
        afterHour = false;
        break;
      case u'/':
        out.append(DateSeparator(locale));
        break;
      default:
        // `i` is already past the run, so the copy starts `count` back and keeps the original
        // case.
        out.append(format.mid(i - count, count));
        if (lower.isLetter()) afterHour = false;
        break;
    }
  }
  return out;
}

}  // namespace Kvarn::Framework
