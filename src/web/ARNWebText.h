#pragma once

// How the web answers' values are read: texts, numbers and dates of JSON.

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace Kvarn::inline Web {

/// A JSON value as text: a string as it stands, a number in its shortest
/// form, a Boolean as "true" or "false"; anything else (absent, null,
/// object, array) empty.
QString TextOf(const QJsonValue& value);

/// A number in the "en-US" conventions: a JSON number, or a string holding
/// one (point as decimal separator, no group separator, blanks around
/// allowed). None otherwise.
std::optional<double> NumberEnUS(const QJsonValue& value);

// The date-times here are wall clocks without a zone, in Qt::UTC, as the
// project file's are: they are compared with them.

/// A date "YYYY-MM-DD" (month and day of one or two digits) at the start of
/// that day. Raises "« text » n’est pas une date valide" otherwise.
QDateTime ConvertDateDLC(const QString& text);

/// 31 December 9999, 23:59:59.999: the largest date-time value.
QDateTime LargestDateTime();

/// The local date and time of now, without a zone.
QDateTime WallClockNow();

}  // namespace Kvarn::Web
