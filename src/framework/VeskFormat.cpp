/*
 * Expands a format text whose specifiers read %[index:][-][width][.precision]type. One pass from
 * left to right copies plain characters and, for each specifier, parses its parts, takes an
 * argument, converts it by type and pads it to the width. Values and "*" numbers draw on the same
 * cursor, `next`, so arguments are used in the order of the text until an index moves it. An
 * unusable specifier, or an argument of the wrong kind, ends the call through Invalid with no
 * partial result.
 */
#include "VeskFormat.h"

#include "AsciiCase.h"
#include "VeskException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Kvarn::inline Framework {
namespace {

// Being noreturn lets takeInt and the type switch end in this call without a value to return.
[[noreturn]] void Invalid(QStringView format) {
  throw EVeskException(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

QString GroupThousands(const QString& digits, QChar separator) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A separator goes in wherever a multiple of three digits remains: 1234567 gets one before the
    // 2 and one before the 5. The input must hold digits only, as a sign would be counted too.
    if (i > 0 && (n - i) % 3 == 0) out.append(separator);
    out.append(digits[i]);
  }
  return out;
}

// "d.ddd" + "E" + sign + at least three exponent digits, as the message
// texts of the program expect.
QString Scientific(double v, int precision, QChar decimal) {
  // Precision counts significant digits, while %E counts those after the point, hence the - 1
  // below. 1234.5 at precision 3 prints as 1.23E+03 and leaves as 1.23E+003.
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", precision - 1, v);
  QString s = QString::fromLatin1(buf);
  const qsizetype e = s.indexOf(u'E');
  QString mantissa = s.left(e);
  QString exponent = s.mid(e + 1);
  const QChar sign = exponent[0];
  exponent = exponent.mid(1);
  while (exponent.size() < 3) exponent.prepend(u'0');
  mantissa.replace(u'.', decimal);
  return mantissa + u'E' + sign + exponent;
}

QString General(double v, int precision, QChar decimal) {
  if (precision < 1 || precision > 18) precision = 15;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", precision, v);
  QString s = QString::fromLatin1(buf);
  const qsizetype e = s.indexOf(u'E');
  if (e >= 0) {
    // Rebuild with the exponent written like the scientific form.
    QString exponent = s.mid(e + 1);
    const QChar sign = exponent[0];
    // Leading zeros go, but one digit always stays: 1E-05 becomes 1E-5.
    exponent = exponent.mid(1);
    while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    s = s.left(e) + u'E' + sign + exponent;
  }
  s.replace(u'.', decimal);
  return s;
}

QString Fixed(double v, int precision, bool group, const FormatSeparators& sep) {
  if (precision < 0) precision = 2;
  if (precision > 18) precision = 18;
  if (!std::isfinite(v)) return std::isnan(v) ? QStringLiteral("NAN") : (v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
  // The largest double has 309 whole digits; with a sign, a point, 18 decimals and the closing
  // zero that makes 330 characters.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", precision, v);
  QString s = QString::fromLatin1(buf);
  // The sign is taken off before grouping, which expects bare digits, and put back at the end. At
  // two decimals, -0.004 prints as -0.00 and leaves as 0.00.
  bool negative = s.startsWith(u'-');
  if (negative) s.remove(0, 1);
  // A value that rounds to zero loses its sign.
  if (negative && std::all_of(s.begin(), s.end(), [](QChar ch) { return ch == u'0' || ch == u'.'; })) negative = false;
  const qsizetype dot = s.indexOf(u'.');
  QString whole = dot >= 0 ? s.left(dot) : s;
  const QString frac = dot >= 0 ? s.mid(dot + 1) : QString();
  if (group) whole = GroupThousands(whole, sep.thousands);
  QString out = negative ? QStringLiteral("-") : QString();
  out += whole;
  if (!frac.isEmpty()) out += sep.decimal + frac;
  return out;
}

}  // namespace

QString VeskFormat(QStringView format, std::initializer_list<FormatArg> argList, const FormatSeparators& sep) {
  const std::vector<FormatArg> args(argList);
  QString out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;

  auto takeInt = [&](std::size_t index) -> std::int64_t {
    if (index >= args.size()) Invalid(format);
    const auto& v = args[index].Value();
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<std::int64_t>(*u);
    Invalid(format);
  };

  qsizetype i = 0;
  const qsizetype n = format.size();
  while (i < n) {
    const QChar c = format[i];
    if (c != u'%') {
      out.append(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= n) Invalid(format);
    if (format[i] == u'%') {
      out.append(u'%');
      ++i;
      continue;
    }

    auto readNumber = [&](int& value) -> bool {
      if (i < n && format[i] == u'*') {
        value = static_cast<int>(takeInt(next++));
        ++i;
        return true;
      }
      bool any = false;
      value = 0;
      while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
        value = value * 10 + (format[i].unicode() - u'0');
        // Stopping here keeps the next multiplication by ten well inside an int.
        if (value > 100000) Invalid(format);
        ++i;
        any = true;
      }
      return any;
    };

    int number = 0;
    // This first number may be an index or a width; only a following colon tells. In "%1:8d" the 1
    // is an index and 8 is read later, while in "%8d" the 8 becomes the width.
    bool haveNumber = readNumber(number);
    if (i < n && format[i] == u':') {
      if (!haveNumber) number = 0;
      // The cursor stays moved for later specifiers: in "%0:s %s" the second one takes argument 1.
      next = static_cast<std::size_t>(number);
      ++i;
      haveNumber = false;
    }
    bool left = false;
    if (i < n && format[i] == u'-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (!haveNumber) haveNumber = readNumber(width);
    else width = number;
    int precision = -1;
    if (i < n && format[i] == u'.') {
      ++i;
      // A point with no number means 0, unlike a missing point, which leaves -1 for the type to
      // interpret.
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= n) Invalid(format);
    const char16_t type = AsciiLower(format[i].unicode());
    ++i;

    // Needed even after takeInt's own test, since a "*" may have used up the last argument.
    if (next >= args.size()) Invalid(format);
    const auto& value = args[next++].Value();
    QString text;
    switch (type) {
      case u'd':
      case u'u': {
        std::int64_t sv = 0;
        std::uint64_t uv = 0;
        bool negative = false;
        if (auto* p = std::get_if<std::int64_t>(&value)) {
          sv = *p;
          // A signed value is cut to its low 32 bits, so -1 writes 4294967295.
          if (type == u'u') uv = static_cast<std::uint32_t>(sv);
          else {
            negative = sv < 0;
            // Negating in unsigned arithmetic also gives the magnitude of the smallest 64-bit
            // value, which has no positive counterpart.
            uv = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(sv) : static_cast<std::uint64_t>(sv);
          }
        } else if (auto* q = std::get_if<std::uint64_t>(&value)) {
          uv = *q;
        } else {
          Invalid(format);
        }
        // Zeros are added before the sign, so -5 under "%.3d" writes -005.
        QString digits = QString::number(uv);
        while (precision > 0 && digits.size() < precision) digits.prepend(u'0');
        text = negative ? u'-' + digits : digits;
        break;
      }
      case u'x': {
        std::uint64_t uv = 0;
        // A negative value that fits in 32 bits is written in 32: -1 gives FFFFFFFF, not sixteen
        // digits.
        if (auto* p = std::get_if<std::int64_t>(&value)) uv = *p < 0 && *p >= INT32_MIN ? std::uint32_t(*p) : std::uint64_t(*p);
        else if (auto* q = std::get_if<std::uint64_t>(&value)) uv = *q;
        else Invalid(format);
        text = QString::number(uv, 16).toUpper();
        while (precision > 0 && text.size() < precision) text.prepend(u'0');
        break;
      }
      case u'f':
      case u'n':
      case u'e':
      case u'g': {
        auto* p = std::get_if<double>(&value);
        if (!p) Invalid(format);
        if (type == u'f') text = Fixed(*p, precision, false, sep);
        else if (type == u'n') text = Fixed(*p, precision, true, sep);
        else if (type == u'e') text = Scientific(*p, precision < 0 ? 15 : precision, sep.decimal);
        else text = General(*p, precision, sep.decimal);
        break;
      }
      case u's': {
        auto* p = std::get_if<QString>(&value);
        if (!p) Invalid(format);
        text = precision >= 0 ? p->left(precision) : *p;
        break;
      }
      default:
        Invalid(format);
    }
    // Width is a minimum: a longer text is left whole.
    if (text.size() < width) {
      const QString pad(width - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace Kvarn::Framework
