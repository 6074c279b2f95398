#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>

namespace Kvarn::inline Framework {

/// Named variables of the application object, each under a group and a
/// name; group and name are compared without regard to case. An entry holds
/// a value, an object (not owned) or a counted reference, and knows which of
/// the three it was last given. User-interface thread only.
class TVeskVariableRepository {
public:
  enum class TVarType { vtVariant, vtObject, vtInterface };

  TVeskVariableRepository() = default;
  /// Releases the entries from the last to the first.
  ~TVeskVariableRepository();
  TVeskVariableRepository(const TVeskVariableRepository&) = delete;
  TVeskVariableRepository& operator=(const TVeskVariableRepository&) = delete;

  /// Each creates the entry or replaces that part of it, and makes it the
  /// entry's type; the other two parts are kept.
  void SetValues(const QString& VarGroup, const QString& VarName, const QVariant& Value);
  void SetValuesAsObject(const QString& VarGroup, const QString& VarName, QObject* Value);
  void SetValuesAsInterface(const QString& VarGroup, const QString& VarName, std::shared_ptr<void> Value);

  /// The entry's value whatever its type; an invalid QVariant when there is
  /// no entry.
  QVariant GetValues(const QString& VarGroup, const QString& VarName) const;
  /// Null when there is no entry (or the object has been destroyed since).
  /// An entry of another type raises "Variable : <group> -  <name> n'est pas
  /// du type Object".
  QObject* GetValuesAsObject(const QString& VarGroup, const QString& VarName) const;
  /// Null when there is no entry. An entry of another type raises "Variable :
  /// <group> -  <name> n'est pas du type Interface".
  std::shared_ptr<void> GetValuesAsInterface(const QString& VarGroup, const QString& VarName) const;

private:
  struct TVarDef {
    TVarType FVarType = TVarType::vtVariant;
    QString FGrp;
    QString FNom;
    QVariant FValeur;
    QPointer<QObject> FValObject;
    std::shared_ptr<void> FValInterface;
  };
  // Group and name in upper case, kept apart so that a "|" in either cannot
  // make two variables share an entry.
  using Key = std::pair<QString, QString>;

  static Key KeyOf(const QString& group, const QString& name);
  TVarDef& Entry(const QString& group, const QString& name, TVarType type);
  const TVarDef* Find(const QString& group, const QString& name) const;

  std::map<Key, TVarDef> FList;
};

}  // namespace Kvarn::Framework
