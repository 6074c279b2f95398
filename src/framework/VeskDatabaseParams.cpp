/*
 * Reads a database entry of the JSON configuration and turns its parameters into "name=value"
 * lines. The typed readers check a member's presence and kind and raise an error naming it, so
 * callers get a usable value or an exception. The parameter object takes the encoding flag and
 * "_Params" at construction, and GetParams later converts each member to text and decodes the
 * password where the flag asks for it.
 */
#include "VeskDatabaseParams.h"

#include "AnsiCodec.h"
#include "AsciiCase.h"
#include "VeskEncrypt.h"
#include "VeskException.h"
#include "stWipe.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

namespace Kvarn::inline Framework {
namespace {

[[noreturn]] void RaiseMember(const QString& name, const char* what) {
  throw EVeskException(QStringLiteral("Le membre JSON « ") + name + QStringLiteral(" » ") + QString::fromUtf8(what));
}

QJsonValue Member(const QJsonObject& object, const QString& name) {
  // QJsonObject gives Undefined for a missing name but Null for an explicit null, so a null passes
  // here and fails in the caller's kind test.
  const QJsonValue value = object.value(name);
  if (value.isUndefined()) RaiseMember(name, "est absent");
  return value;
}

}  // namespace

QString JsonValueText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      // The variant is a LongLong when the number is held as an integer, which keeps all digits of
      // values too large for a double to hold exactly; 3306 gives "3306" and 1.5 gives "1.5".
      const QVariant number = value.toVariant();
      if (number.typeId() == QMetaType::LongLong) return QString::number(number.toLongLong());
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
  }
  return QStringLiteral("null");
}

QString JsonString(const QJsonObject& object, const QString& name) {
  const QJsonValue value = Member(object, name);
  if (!value.isString()) RaiseMember(name, "n’est pas une chaîne");
  return value.toString();
}

QJsonArray JsonArray(const QJsonObject& object, const QString& name) {
  const QJsonValue value = Member(object, name);
  if (!value.isArray()) RaiseMember(name, "n’est pas un tableau");
  return value.toArray();
}

bool JsonBoolean(const QJsonObject& object, const QString& name) {
  const QJsonValue value = object.value(name);
  if (value.isUndefined() || value.isNull()) return false;
  if (!value.isBool()) RaiseMember(name, "n’est pas un booléen");
  return value.toBool();
}

QJsonObject JsonObjectAt(const QJsonArray& array, qsizetype index) {
  // An index out of range gives Undefined, which is not an object, so it raises the same error.
  const QJsonValue value = array.at(index);
  if (!value.isObject()) throw EVeskException(QStringLiteral("Un élément du tableau JSON n’est pas un objet"));
  return value.toObject();
}

TVeskDatabaseParamsFromJSON::TVeskDatabaseParamsFromJSON(const QJsonObject& entry)
    : FIsPasswordEncoded(JsonBoolean(entry, QStringLiteral("_PwdEncoded"))) {
  // A missing or wrongly typed "_Params" is not an error yet: FparamsNode stays empty and
  // GetParams raises. A bad "_PwdEncoded" raises at once, in the initialiser above.
  const QJsonValue params = entry.value(QStringLiteral("_Params"));
  if (params.isObject()) FparamsNode = params.toObject();
}

void TVeskDatabaseParamsFromJSON::GetParams(QStringList* sl) const {
  // Both checks come before the clear, so either error leaves the caller's list as it was.
  if (!sl) throw EVeskException(QStringLiteral("sl non assigné"));
  if (!FparamsNode) throw EVeskException(QStringLiteral("Node non assigné"));
  sl->clear();
  for (auto it = FparamsNode->constBegin(); it != FparamsNode->constEnd(); ++it) {
    QString value = JsonValueText(it.value());
    // "Password" and "PASSWORD" match as well. The flag is kept because the wipe after the append
    // applies only to a value decoded here.
    const bool decoded = FIsPasswordEncoded && SameTextAscii(it.key(), u"password");
    if (decoded) value = TVeskEncryption::DecodePassword(Ansi::FromUnicode(value), QString());
    sl->append(it.key() + u'=' + value);
    // The list's line holds the clear password now; this copy goes.
    if (decoded) Kvarn::SecureStorage::WipeMemory(value.data(), value.size() * qsizetype(sizeof(QChar)));
  }
}

}  // namespace Kvarn::Framework
