#pragma once

// Reading the JSON configuration of the database-connection service
// (VeskDBInterfaces.h says its shape).

#include "VeskDBInterfaces.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace Kvarn::inline Framework {

/// The connection parameters of one database entry: its "_Params" object
/// and its "_PwdEncoded" flag.
class TVeskDatabaseParamsFromJSON final : public IVeskDatabaseParams {
public:
  /// Raises the reader's error of JsonBoolean for a "_PwdEncoded" that is
  /// neither a Boolean nor null.
  explicit TVeskDatabaseParamsFromJSON(const QJsonObject& entry);

  /// One "name=value" line per member of "_Params", in the object's member
  /// order (QJsonObject keeps its members sorted by name); the value is the
  /// member's text (JsonValueText). The member "password" (without regard to
  /// case) is decoded with the configured pass phrase when the entry says
  /// it is encoded. Raises "sl non assigné" without a list and "Node non
  /// assigné" when the entry has no "_Params" object.
  void GetParams(QStringList* sl) const override;
  bool IsPasswordEncoded() const override { return FIsPasswordEncoded; }

private:
  std::optional<QJsonObject> FparamsNode;
  bool FIsPasswordEncoded = false;
};

/// A member's text as a parameter value: a string without its quotes, a
/// number as the shortest text that reads back the same (an integer without
/// a decimal point), "true" or "false", "null", an array or object as
/// compact JSON.
QString JsonValueText(const QJsonValue& value);

/// The configuration reader's typed reads; each raises a French message
/// naming the member when it is missing or of another kind.
QString JsonString(const QJsonObject& object, const QString& name);
QJsonArray JsonArray(const QJsonObject& object, const QString& name);
/// False when the member is missing or null.
bool JsonBoolean(const QJsonObject& object, const QString& name);
/// The element `index` of `array`, which must be an object.
QJsonObject JsonObjectAt(const QJsonArray& array, qsizetype index);

}  // namespace Kvarn::Framework
