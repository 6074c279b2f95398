#pragma once

// The place and the French description of a JSON syntax fault, for the
// messages that name a faulty file. Qt's parser reports, for most faults,
// the offset just past the character it stopped on, and one text per kind
// of fault whatever came before it; here the place is the character at
// fault (or the end of the text when the text stops too early) and the
// text says what was expected there.

#include <QByteArray>
#include <QJsonParseError>
#include <QString>

namespace Kvarn::inline Framework {

struct TJsonFault {
  int Line = 1;    ///< from 1
  int Column = 1;  ///< from 1, in characters
  QString What;    ///< lower case, no final point: it follows " : "

  /// « ligne L, colonne C ».
  QString Place() const;
};

/// The fault that `error` reports in `json`, as QJsonDocument::fromJson
/// gave it for these very bytes (UTF-8).
TJsonFault DescribeJsonFault(const QByteArray& json, const QJsonParseError& error);

}  // namespace Kvarn::Framework
