#include "JsonFaults.h"

#include <QJsonDocument>

#include <algorithm>

namespace Kvarn::inline Framework {
namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The faults Qt finds on the token it has just taken: its offset is one past
// that token's character.
bool FoundOnATakenToken(QJsonParseError::ParseError kind) {
  switch (kind) {
    case QJsonParseError::UnterminatedObject:
    case QJsonParseError::MissingNameSeparator:
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::MissingValueSeparator:
    case QJsonParseError::IllegalValue:
    case QJsonParseError::MissingObject: return true;
    default: return false;
  }
}

// Whether Qt stopped because the text ended. A token taken at the very end
// and a token looked for past the end give the same offset; a blank added
// after the text moves only the second.
bool StoppedAtTheEnd(const QByteArray& json, const QJsonParseError& error) {
  if (error.error == QJsonParseError::UnterminatedString || error.error == QJsonParseError::TerminationByNumber)
    return true;
  if (error.offset < json.size()) return false;
  if (error.offset > json.size()) return true;
  QJsonParseError padded;
  QJsonDocument::fromJson(json + ' ', &padded);
  return padded.offset > json.size();
}

// The last character before `at` that is not a blank; 0 when none.
char Before(const QByteArray& json, qsizetype at) {
  for (qsizetype i = at - 1; i >= 0; --i)
    if (!IsJsonSpace(json[i])) return json[i];
  return 0;
}

QString WhatAt(const QByteArray& json, QJsonParseError::ParseError kind, qsizetype at) {
  const char fault = json[at];
  const char before = Before(json, at);
  switch (kind) {
    case QJsonParseError::MissingObject:
      // Qt's "after a comma" is also said of "}" right after ":" or "[".
      if (before == ',')
        return fault == '}' ? QStringLiteral("un nom entre guillemets est attendu après la virgule")
                            : QStringLiteral("une valeur est attendue après la virgule");
      if (before == ':') return QStringLiteral("une valeur est attendue après « : »");
      return QStringLiteral("une valeur ou « ] » est attendue");
    case QJsonParseError::IllegalValue:
      if (fault == ',') return QStringLiteral("une valeur est attendue avant la virgule");
      return QStringLiteral("valeur incorrecte");
    case QJsonParseError::UnterminatedObject:
      if (before == '{' || before == ',') return QStringLiteral("un nom entre guillemets est attendu");
      return QStringLiteral("« , » ou « } » est attendu");
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("« , » ou « ] » est attendu");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("« : » est attendu après le nom");
    case QJsonParseError::IllegalNumber:
      // Qt reads as a number any value that starts with no other sign: a
      // word there is no number gone wrong.
      if (at == 0 || !QByteArrayView("0123456789+-.eE").contains(json[at - 1]))
        return QStringLiteral("valeur incorrecte");
      return QStringLiteral("nombre incorrect");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("séquence d’échappement incorrecte");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("caractère qui n’est pas de l’UTF-8");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("texte en trop après la fin du document");
    case QJsonParseError::DeepNesting: return QStringLiteral("imbrication trop profonde");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("document trop volumineux");
    default: return QStringLiteral("syntaxe incorrecte");
  }
}

}  // namespace

QString TJsonFault::Place() const { return QStringLiteral("ligne %1, colonne %2").arg(Line).arg(Column); }

TJsonFault DescribeJsonFault(const QByteArray& json, const QJsonParseError& error) {
  TJsonFault fault;
  qsizetype at = 0;
  if (StoppedAtTheEnd(json, error)) {
    // Just after the last character that is not a blank: where the missing
    // part was due.
    at = json.size();
    while (at > 0 && IsJsonSpace(json[at - 1])) --at;
    fault.What = QStringLiteral("le document s’arrête avant sa fin");
  } else if (!json.isEmpty()) {
    at = std::clamp<qsizetype>(FoundOnATakenToken(error.error) ? error.offset - 1 : error.offset, 0, json.size() - 1);
    fault.What = WhatAt(json, error.error, at);
  }
  const qsizetype lineStart = at > 0 ? json.lastIndexOf('\n', at - 1) + 1 : 0;
  fault.Line = static_cast<int>(json.left(at).count('\n')) + 1;
  // Characters, not bytes: a line may hold accented letters before the fault.
  // A byte-order mark, which the parser skips, is no character of the line.
  QString before = QString::fromUtf8(json.mid(lineStart, at - lineStart));
  if (lineStart == 0 && before.startsWith(QChar(0xFEFF))) before.remove(0, 1);
  fault.Column = static_cast<int>(before.toUcs4().size()) + 1;
  return fault;
}

}  // namespace Kvarn::Framework
