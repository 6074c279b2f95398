#pragma once

// The maker's shared types: the current language of its library and four
// process-wide sets of format settings, built on first use.

#include <QChar>
#include <QString>

namespace Kvarn::inline Framework {

enum class TKVLanguage : int { lgFrench = 0, lgEnglish = 1 };

/// The current language of the maker's library; lgFrench when the program
/// starts. The application object's ChangeLanguageID sets it.
TKVLanguage KVCurrentLanguage();
void SetKVCurrentLanguage(TKVLanguage language);

/// How numbers, dates and lists are written. Formats use the syntax of
/// QDate::toString and QTime::toString ("yyyy-MM-dd" is year, month, day).
/// A null separator means none: numbers are written without grouping.
struct TKVFormatSettings {
  QChar DecimalSeparator;
  QChar ThousandSeparator;
  QString ShortDateFormat;
  QString LongDateFormat;
  QString ShortTimeFormat;
  QString LongTimeFormat;
  QChar DateSeparator;
  QChar TimeSeparator;
  QChar ListSeparator;
};

/// English (Canada) with "." as decimal separator and "," between list items;
/// ISO dates and 24-hour times, no grouping.
const TKVFormatSettings& FormatSettingsPoint();
/// The same with "," as decimal separator and ";" between list items.
const TKVFormatSettings& FormatSettingsComma();
/// The process's locale for the decimal and list separators, ISO dates and
/// 24-hour times, no grouping.
const TKVFormatSettings& FormatSettingsISODate();
/// The process's locale throughout.
const TKVFormatSettings& FormatSettingsUser();

}  // namespace Kvarn::Framework
