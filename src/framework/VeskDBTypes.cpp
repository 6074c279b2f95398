/*
 * Turns the two enumerations into text and back through name tables indexed by the member's value.
 * An unknown database type gives an empty text, but an unknown event type raises.
 */
#include "VeskDBTypes.h"

#include "AsciiCase.h"
#include "VeskException.h"

#include <array>

namespace Kvarn::inline Framework {
namespace {

constexpr std::array<const char*, 4> kDBTypeNames = {"Unknown", "MSSQL", "MySQL", "SQLite"};

// Entry i must be the name of the member with value i: AfterConnectEvent is 9, so its name stands
// tenth.
constexpr std::array<const char*, 13> kSimpleEventNames = {
    "OnErrorEvent",          "OnLostEvent",         "OnRestoredEvent",      "BeforeStartTransactionEvent",
    "AfterStartTransactionEvent", "BeforeCommitEvent", "AfterCommitEvent",  "BeforeRollbackEvent",
    "AfterRollbackEvent",    "AfterConnectEvent",   "BeforeConnectEvent",   "AfterDisconnectEvent",
    "BeforeDisconnectEvent"};

}  // namespace

QString ToString(TVeskDBType type) {
  // A negative value becomes a huge unsigned index, so the single upper-bound test refuses it too.
  const auto index = std::size_t(type);
  return index < kDBTypeNames.size() ? QString::fromLatin1(kDBTypeNames[index]) : QString();
}

TVeskDBType TVeskDBTypeFromText(QStringView text) {
  for (std::size_t i = 0; i < kDBTypeNames.size(); ++i)
    if (SameTextAscii(text, QString::fromLatin1(kDBTypeNames[i]))) return TVeskDBType(i);
  // The text "Unknown" and an unrecognised text give the same result; "sqlite" gives SQLite, index
  // 3.
  return TVeskDBType::Unknown;
}

QString ToString(TVeskDBConnectionSimpleEventType type) {
  const auto index = std::size_t(type);
  if (index >= kSimpleEventNames.size())
    throw EVeskException(QStringLiteral("Type TVeskDatabaseSimpleEvent non supporté"));
  return QString::fromLatin1(kSimpleEventNames[index]);
}

}  // namespace Kvarn::Framework
