/*
 * Converts JSON values to texts, numbers and dates by rules that do not depend on the user's
 * locale, and builds the date-times they are compared with.
 */
#include "ARNWebText.h"

#include "VeskException.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace Kvarn::inline Web {

QString TextOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QString();
  }
}

std::optional<double> NumberEnUS(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return std::nullopt;
  // The C locale fixes the point as decimal separator: " 1234.5 " gives 1234.5, while "1,234.5" is
  // refused for its group separator.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double number = c.toDouble(value.toString().trimmed(), &ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

QDateTime ConvertDateDLC(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  // The pattern checks the shape only; QDate refuses 2023-02-30. A text that does not match
  // becomes a null date, so one test covers both cases.
  const QDate date = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
  if (!date.isValid())
    throw Kvarn::Framework::EVeskException(QStringLiteral("« %1 » n’est pas une date valide").arg(text));
  return date.startOfDay(Qt::UTC);
}

QDateTime LargestDateTime() { return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC); }

QDateTime WallClockNow() {
  const QDateTime now = QDateTime::currentDateTime();
  // Relabelled, not converted: 14:30 on the local clock becomes 14:30 UTC.
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

}  // namespace Kvarn::Web
