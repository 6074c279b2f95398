/*
 * Keeps the variables in one ordered map keyed by the upper-cased group and name. The setters go
 * through Entry, which finds or creates the entry and stamps its type, and then write their own
 * part of it. The getters go through Find, which creates nothing; those for objects and interfaces
 * check the stamped type before they hand out their part, while GetValues does not.
 */
#include "VeskVariableRepository.h"

#include "VeskException.h"

namespace Kvarn::inline Framework {
namespace {

[[noreturn]] void WrongType(const QString& group, const QString& name, const char* type) {
  throw EVeskException(QStringLiteral("Variable : ") + group + QStringLiteral(" -  ") + name +
                       QStringLiteral(" n'est pas du type ") + QString::fromLatin1(type));
}

}  // namespace

// The last entry is the one with the greatest key, not the newest: ("B", "X") is released before
// ("A", "Y") whichever was set first.
TVeskVariableRepository::~TVeskVariableRepository() {
  while (!FList.empty()) FList.erase(std::prev(FList.end()));
}

TVeskVariableRepository::Key TVeskVariableRepository::KeyOf(const QString& group, const QString& name) {
  return {group.toUpper(), name.toUpper()};
}

TVeskVariableRepository::TVarDef& TVeskVariableRepository::Entry(const QString& group, const QString& name,
                                                                 TVarType type) {
  auto [it, created] = FList.try_emplace(KeyOf(group, name));
  // FGrp and FNom keep the spelling of the call that created the entry; setting "user" after
  // "User" reaches the same entry and leaves "User" in them.
  if (created) {
    it->second.FGrp = group;
    it->second.FNom = name;
  }
  it->second.FVarType = type;
  return it->second;
}

const TVeskVariableRepository::TVarDef* TVeskVariableRepository::Find(const QString& group,
                                                                      const QString& name) const {
  const auto it = FList.find(KeyOf(group, name));
  return it == FList.end() ? nullptr : &it->second;
}

void TVeskVariableRepository::SetValues(const QString& VarGroup, const QString& VarName, const QVariant& Value) {
  Entry(VarGroup, VarName, TVarType::vtVariant).FValeur = Value;
}

void TVeskVariableRepository::SetValuesAsObject(const QString& VarGroup, const QString& VarName, QObject* Value) {
  Entry(VarGroup, VarName, TVarType::vtObject).FValObject = Value;
}

void TVeskVariableRepository::SetValuesAsInterface(const QString& VarGroup, const QString& VarName,
                                                   std::shared_ptr<void> Value) {
  Entry(VarGroup, VarName, TVarType::vtInterface).FValInterface = std::move(Value);
}

QVariant TVeskVariableRepository::GetValues(const QString& VarGroup, const QString& VarName) const {
  const TVarDef* def = Find(VarGroup, VarName);
  // An entry last given an object still returns the value it got before, or an invalid QVariant if
  // it never got one.
  return def ? def->FValeur : QVariant();
}

QObject* TVeskVariableRepository::GetValuesAsObject(const QString& VarGroup, const QString& VarName) const {
  const TVarDef* def = Find(VarGroup, VarName);
  if (!def) return nullptr;
  // The stamp is the last one set, so after a later SetValues this raises although the entry still
  // holds the object.
  if (def->FVarType != TVarType::vtObject) WrongType(VarGroup, VarName, "Object");
  return def->FValObject.data();
}

std::shared_ptr<void> TVeskVariableRepository::GetValuesAsInterface(const QString& VarGroup,
                                                                    const QString& VarName) const {
  const TVarDef* def = Find(VarGroup, VarName);
  if (!def) return nullptr;
  if (def->FVarType != TVarType::vtInterface) WrongType(VarGroup, VarName, "Interface");
  return def->FValInterface;
}

}  // namespace Kvarn::Framework
