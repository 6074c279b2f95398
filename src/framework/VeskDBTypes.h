#pragma once

// The enumerations of the database-connection service (VeskDBInterfaces.h).

#include <QString>
#include <QStringView>

namespace Kvarn::inline Framework {

/// The kind of database a connection reached; the text of a member is its
/// name.
enum class TVeskDBType : int { Unknown = 0, MSSQL = 1, MySQL = 2, SQLite = 3 };

QString ToString(TVeskDBType type);
/// The first member whose name equals `text` without regard to case;
/// Unknown when none does.
TVeskDBType TVeskDBTypeFromText(QStringView text);

/// The kinds of simple connection events; the text of a member is its name.
enum class TVeskDBConnectionSimpleEventType : int {
  OnErrorEvent = 0,
  OnLostEvent = 1,
  OnRestoredEvent = 2,
  BeforeStartTransactionEvent = 3,
  AfterStartTransactionEvent = 4,
  BeforeCommitEvent = 5,
  AfterCommitEvent = 6,
  BeforeRollbackEvent = 7,
  AfterRollbackEvent = 8,
  AfterConnectEvent = 9,
  BeforeConnectEvent = 10,
  AfterDisconnectEvent = 11,
  BeforeDisconnectEvent = 12,
};

/// A value outside the members raises "Type TVeskDatabaseSimpleEvent non
/// supporté".
QString ToString(TVeskDBConnectionSimpleEventType type);

}  // namespace Kvarn::Framework
