/*
 * Keeps the library's current language and its sets of number and date formats in function-local
 * statics. Each set is built by its first call and then handed out by const reference, so a later
 * change of the default locale does not reach a set already built. The language is separate state:
 * changing it alters no format set.
 */
#include "VelorTypes.h"

#include <QLocale>

namespace Kvarn::inline Framework {
namespace {

TKVLanguage& CurrentLanguage() {
  static TKVLanguage language = TKVLanguage::lgFrench;
  return language;
}

// The first character of `format` that is no letter and no blank: the
// separator between its fields.
QChar SeparatorOf(const QString& format, QChar fallback) {
  // "dd/MM/yyyy" gives "/", while "d MMM yyyy" holds only letters and blanks and gives the
  // fallback. The apostrophe is skipped because it quotes literal text in a Qt format.
  for (QChar c : format) {
    if (!c.isLetter() && !c.isSpace() && c != u'\'') return c;
  }
  return fallback;
}

// The locale does not name a list separator; where the decimal separator is
// the comma, lists are separated by semicolons.
QChar ListSeparatorOf(const QLocale& locale) {
  return locale.decimalPoint() == QStringLiteral(",") ? u';' : u',';
}

// front() needs a non-empty string; a locale without a grouping symbol thus yields the null
// separator that means none.
QChar FirstChar(const QString& text) { return text.isEmpty() ? QChar() : text.front(); }

TKVFormatSettings IsoDates(const QLocale& locale) {
  TKVFormatSettings s;
  s.DecimalSeparator = FirstChar(locale.decimalPoint());
  s.ThousandSeparator = QChar();
  s.ShortDateFormat = s.LongDateFormat = QStringLiteral("yyyy-MM-dd");
  // Without an AM/PM marker, "hh" counts from 00 to 23.
  s.ShortTimeFormat = s.LongTimeFormat = QStringLiteral("hh:mm:ss");
  s.DateSeparator = u'-';
  s.TimeSeparator = u':';
  s.ListSeparator = ListSeparatorOf(locale);
  return s;
}

TKVFormatSettings Canadian(QChar decimal, QChar list) {
  // The two values IsoDates takes from the locale are both replaced below.
  TKVFormatSettings s = IsoDates(QLocale(QLocale::English, QLocale::Canada));
  s.DecimalSeparator = decimal;
  s.ListSeparator = list;
  return s;
}

}  // namespace

TKVLanguage KVCurrentLanguage() { return CurrentLanguage(); }
void SetKVCurrentLanguage(TKVLanguage language) { CurrentLanguage() = language; }

const TKVFormatSettings& FormatSettingsPoint() {
  static const TKVFormatSettings settings = Canadian(u'.', u',');
  return settings;
}

const TKVFormatSettings& FormatSettingsComma() {
  static const TKVFormatSettings settings = Canadian(u',', u';');
  return settings;
}

const TKVFormatSettings& FormatSettingsISODate() {
  static const TKVFormatSettings settings = IsoDates(QLocale());
  return settings;
}

const TKVFormatSettings& FormatSettingsUser() {
  static const TKVFormatSettings settings = [] {
    const QLocale locale;
    TKVFormatSettings s;
    s.DecimalSeparator = FirstChar(locale.decimalPoint());
    s.ThousandSeparator = FirstChar(locale.groupSeparator());
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    s.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // Derived from the short formats, so those must be filled in first.
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, u'/');
    s.TimeSeparator = SeparatorOf(s.ShortTimeFormat, u':');
    s.ListSeparator = ListSeparatorOf(locale);
    return s;
  }();
  return settings;
}

}  // namespace Kvarn::Framework
