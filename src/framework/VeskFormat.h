#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace Kvarn::inline Framework {

/// One argument of VeskFormat: an integer, a real or a text.
class FormatArg {
public:
  FormatArg(int v) : m_value(std::int64_t(v)) {}
  FormatArg(long v) : m_value(std::int64_t(v)) {}
  FormatArg(long long v) : m_value(std::int64_t(v)) {}
  FormatArg(unsigned v) : m_value(std::uint64_t(v)) {}
  FormatArg(unsigned long v) : m_value(std::uint64_t(v)) {}
  FormatArg(unsigned long long v) : m_value(std::uint64_t(v)) {}
  FormatArg(double v) : m_value(v) {}
  FormatArg(long double v) : m_value(double(v)) {}
  FormatArg(const QString& v) : m_value(v) {}
  FormatArg(QStringView v) : m_value(v.toString()) {}
  FormatArg(const char* v) : m_value(QString::fromUtf8(v)) {}
  FormatArg(const char16_t* v) : m_value(QString::fromUtf16(v)) {}

  const auto& Value() const { return m_value; }

private:
  std::variant<std::int64_t, std::uint64_t, double, QString> m_value;
};

/// Separators of the real-number conversions. The default is the invariant
/// one: decimal point, comma between thousands.
struct FormatSeparators {
  QChar decimal = u'.';
  QChar thousands = u',';
};

/// Formats `format` the way the program's message texts are written:
/// "%" [index ":"] ["-"] [width] ["." precision] type, with the types
///   d  signed integer (precision: minimum digits, zero-padded)
///   u  unsigned integer
///   x  hexadecimal, upper-case (precision: minimum digits)
///   f  fixed real (precision: decimals, 2 by default)
///   n  fixed real with thousands separators
///   e  scientific real (precision: significant digits, 15 by default)
///   g  shortest of fixed and scientific (precision: significant digits)
///   s  text (precision: maximum characters)
/// and "%%" for a percent sign. Index, width and precision may be "*", taken
/// from the next argument. A directive whose argument is missing or of the
/// wrong kind throws EVeskException("Format '<format>' invalid or
/// incompatible with argument").
QString VeskFormat(QStringView format, std::initializer_list<FormatArg> args,
                   const FormatSeparators& separators = {});

}  // namespace Kvarn::Framework
