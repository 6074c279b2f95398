#pragma once

// The database access layer of the program: SQLite connections opened from a
// parameter list, with the page encryption of PageCipher.h when a password
// is given, and queries with named parameters.
//
//   TDbConnection ref;
//   ref.SetParams({"Database=" + path, "OpenMode=ReadOnly", "Password=" + pw, "DriverID=SQLite"});
//   ref.Open();
//   TDbQuery q(ref, "SELECT * FROM tblMesureCourbe WHERE MesureCourbe_MesureID = :pMesureID "
//                   "ORDER BY MesureCourbe_ValeurLimite");
//   q.SetFetchLimit(1);
//   q.SetInteger("pMesureID", id);     // the statement stays prepared: set, Open, read, again
//   q.Open();
//   if (!q.Eof()) level = q.AsFloat("MesureCourbe_NiveauAppui");
//
// Every failure raises EDbError: with the French text of its cause when it
// has a common one (a full disk, a file that is not there, not a database
// or damaged, a table or a column missing...: FailureCauses.h; those that
// lie in the file name it), SQLite's or the page encryption's own text going
// to the developer log; else with SQLite's own text (a constraint, a
// statement's fault), or "Cipher: …" when the page encryption was given a
// key it cannot use. None ever holds the password. One thread uses a
// connection and its queries.

#include "PageCipher.h"
#include "VeskException.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <functional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Kvarn::inline Storage {

/// A failure of the database layer. `Message()` is the French text of its
/// common cause, else SQLite's error text or the page encryption's
/// "Cipher: …" text (as the file comment says); `Code()` SQLite's extended result code (0 for failures
/// of this layer itself, such as an unknown field).
class EDbError : public Kvarn::Framework::EVeskException {
public:
  EDbError(QString message, int code = 0) : EVeskException(std::move(message)), m_code(code) {}
  int Code() const noexcept { return m_code; }

private:
  int m_code;
};

class TDbQuery;
class TDbConnection;

/// Overwrites the characters of `text` with zeros and empties it; a text
/// that shares its characters with another string is only emptied (the
/// other keeps them).
void WipeText(QString& text);
/// WipeText of every "Password" line of `params` (name without regard to
/// case); nothing when another list shares the lines.
void WipeParamPasswords(QStringList& params);
/// The value of the first line of `params` whose name (the text before its
/// first "=", blanks around it aside) is `name` without regard to case;
/// none when no line has that name.
std::optional<QString> FindParam(const QStringList& params, const QString& name);

/// What a connection does once it has lost its link to a server, as its
/// recover event decides: what the layer proposes (Default), raise the error
/// (Fail), or try the operation again (Retry). SQLite keeps no such link: no
/// connection of this layer is ever lost, and only a test raises the event.
enum class TDbRecoverAction : int { Default = 0, Fail = 1, Retry = 2 };

/// The hooks of a connection's events; an empty one is skipped. A hook runs
/// on the thread of the operation that raises its event, and its raise
/// goes on to that operation's caller, stopping the operation where it
/// stands: a raise before the connection opens leaves it closed, one before
/// a transaction starts, commits or rolls back leaves the transaction as it
/// was.
struct TDbConnectionEvents {
  /// Before and after the file opens; Login runs between BeforeConnect and
  /// the opening with the connection's parameters, password included: never
  /// log or show them.
  std::function<void()> BeforeConnect, AfterConnect;
  std::function<void(TDbConnection& connection, const QStringList& params)> Login;
  /// Around a close of an open connection (SetParams and Close); the
  /// destruction of a connection raises none.
  std::function<void()> BeforeDisconnect, AfterDisconnect;
  std::function<void()> BeforeStartTransaction, AfterStartTransaction;
  std::function<void()> BeforeCommit, AfterCommit;
  std::function<void()> BeforeRollback, AfterRollback;
  /// Every EDbError of the connection and of its queries, just before it
  /// is raised.
  std::function<void(const EDbError& error)> Error;
  /// Raised only through the connection's Signal operations.
  std::function<void()> Lost, Restored;
  std::function<void(const EDbError& error, TDbRecoverAction& action)> Recover;
};

/// Named connection definitions: a driver and its parameters under a name
/// (without regard to case), which a connection takes by that name. The
/// password lines are wiped as TDbConnection wipes its own.
class TDbConnectionDefs {
public:
  TDbConnectionDefs() = default;
  ~TDbConnectionDefs();
  TDbConnectionDefs(const TDbConnectionDefs&) = delete;
  TDbConnectionDefs& operator=(const TDbConnectionDefs&) = delete;

  /// Adds the definition `name`, or replaces the one of that name: its
  /// parameters, with "DriverID=<driverId>" in front when they hold no
  /// DriverID line.
  void Add(const QString& name, const QString& driverId, QStringList params);
  /// The parameters of the definition `name`; null when there is none.
  const QStringList* Find(const QString& name) const;
  int Count() const { return int(m_defs.size()); }

private:
  std::vector<std::pair<QString, QStringList>> m_defs;
};

/// One connection to one SQLite database file.
///
/// Parameters, one "Name=Value" line each, names without regard to case
/// (other names are ignored):
/// - "DriverID=SQLite": required.
/// - "Database=<file>": required.
/// - "OpenMode=ReadOnly" | "ReadWrite" | "CreateUTF8": ReadOnly and
///   ReadWrite never create a missing file; CreateUTF8 creates it, in UTF-8.
///   Without the line: ReadWrite.
/// - "Password=<text>": the file's pages are encrypted under this text
///   (UTF-8; an algorithm prefix such as "aes-128:" chooses the scheme and
///   stays part of the key). Present but empty: "Cipher: Password must be
///   not empty". Without the line the file is plain SQLite.
///
/// The parameter list is the one place that holds the password while the
/// connection lives: it is wiped there when the list is replaced and when
/// the connection is destroyed, and Open derives the key from it without
/// keeping a copy.
///
/// `Open` reads the database's schema, so a wrong password or a file that is
/// no database fails there. An encrypted connection works in rollback-journal
/// mode (DELETE), keeps its temporary storage in memory and maps no page.

class TDbConnection {
public:
  TDbConnection() = default;
  explicit TDbConnection(QStringList params) : m_params(std::move(params)) {}
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  /// Replaces the parameter list and forgets the definition name; closes
  /// the connection first when open.
  void SetParams(QStringList params);
  /// Takes the parameters of the definition `name` of `defs` (SetParams of
  /// a copy) and keeps the name. An unknown name raises "Définition de
  /// connexion inconnue : <name>".
  void SetConnectionDefName(const TDbConnectionDefs& defs, const QString& name);
  /// The definition whose parameters the connection has; empty for none.
  const QString& ConnectionDefName() const { return m_defName; }
  /// The parameter list, password included: never log or show it.
  const QStringList& Params() const { return m_params; }
  /// The value of the first parameter named `name` (without regard to case).
  QString Param(const QString& name) const;

  /// Opens with the current parameters; does nothing when already open.
  void Open();
  /// Closes the connection; its queries keep their SQL and fetch limit and
  /// prepare again on their next use, with every parameter back to NULL.
  /// An open transaction is rolled back.
  void Close();
  bool IsOpen() const { return m_db != nullptr; }

  /// Format option: every empty text bound to a parameter is stored as NULL.
  /// Off by default; kept across Close and SetParams.
  void SetEmptyTextAsNull(bool on) { m_emptyTextAsNull = on; }
  bool EmptyTextAsNull() const { return m_emptyTextAsNull; }

  /// Update option: a client that caches updates commits them as it applies
  /// them. This layer caches none, so the option is only kept, for the
  /// callers that set and read it. Off by default; kept across Close and
  /// SetParams.
  void SetAutoCommitUpdates(bool on) { m_autoCommitUpdates = on; }
  bool AutoCommitUpdates() const { return m_autoCommitUpdates; }

  /// The event hooks; kept across Close and SetParams.
  void SetEvents(TDbConnectionEvents events) { m_events = std::move(events); }

  /// Runs one or more SQL statements without parameters (a script).
  void Execute(const QString& sql);
  /// The first column of the first row of `sql`, or a null QVariant.
  QVariant ExecuteScalar(const QString& sql);

  /// The key generated by the last successful INSERT on this connection.
  std::int64_t LastInsertId() const;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  /// SQLite's handle; null while closed.
  sqlite3* Handle() const { return m_db; }

  /// Raises the connection's current error: the page encryption's text when
  /// it caused the failure, else SQLite's.
  [[noreturn]] void RaiseError(int rc) const;

  /// Nothing in the program calls these: they raise the events of a
  /// connection that loses and regains its server, which SQLite never does,
  /// for the tests of what listens to them. SignalRecover gives the action
  /// that the Recover hook leaves, `proposed` without a hook.
  void SignalLost();
  void SignalRestored();
  TDbRecoverAction SignalRecover(const EDbError& error, TDbRecoverAction proposed);

private:
  friend class TDbQuery;
  void Attach(TDbQuery* query);
  void Detach(TDbQuery* query);
  sqlite3* EnsureOpen();
  void CloseHandle();
  void WipePassword();
  // Tells the Error hook, then raises.
  [[noreturn]] void Fail(const EDbError& error) const;

  QStringList m_params;
  QString m_defName;
  sqlite3* m_db = nullptr;
  bool m_emptyTextAsNull = false;
  bool m_autoCommitUpdates = false;
  TDbConnectionEvents m_events;
  std::vector<TDbQuery*> m_queries;
};

/// Commits on `Commit()`, rolls back when left otherwise (exception included).
class TDbTransaction {
public:
  explicit TDbTransaction(TDbConnection& connection) : m_connection(connection) { connection.StartTransaction(); }
  ~TDbTransaction();
  TDbTransaction(const TDbTransaction&) = delete;
  TDbTransaction& operator=(const TDbTransaction&) = delete;
  void Commit();

private:
  TDbConnection& m_connection;
  bool m_done = false;
};

/// One SQL statement (a query or a command) on a connection, prepared once
/// and reused: set parameters, Open (or ExecSQL), read, and again.
///
/// Parameters are written ":Name" in the SQL and named with or without the
/// colon, without regard to case; one not set is NULL. Setting a parameter
/// closes an open result. A statement used while its connection is closed
/// opens the connection first.
///
/// Fields are read from the current row by name (without regard to case) or
/// by index; a NULL reads as 0, the empty text, False or an invalid date, and
/// so does every field while there is no current row (at Eof).
/// Dates are stored as "yyyy-MM-dd" texts, date-times as
/// "yyyy-MM-dd hh:mm:ss.zzz" texts and Booleans as 0 and 1.
///
/// Date-times are wall-clock values without a zone, as the file holds them.
/// Throughout the program such a value is a QDateTime in Qt::UTC, which here
/// stands for "no zone", never for the time in Greenwich:
/// QDateTime(date, time, Qt::UTC); today's wall clock is the local date()
/// and time() of now made so. None goes through the local zone, whose
/// daylight-saving gaps would void or shift some of them, and values
/// compared or combined with them follow the same rule. AsDateTime gives the
/// stored date and time in Qt::UTC; SetDateTime writes the value's own
/// date() and time(), whatever its spec.
class TDbQuery {
public:
  TDbQuery() = default;
  explicit TDbQuery(TDbConnection& connection, QString sql = {});
  ~TDbQuery();
  TDbQuery(const TDbQuery&) = delete;
  TDbQuery& operator=(const TDbQuery&) = delete;

  void SetConnection(TDbConnection* connection);
  TDbConnection* Connection() const { return m_connection; }
  /// Replaces the statement; parameters and the fetch limit are cleared.
  void SetSQL(const QString& sql);
  const QString& SQL() const { return m_sql; }

  /// Compiles the statement now (Open and ExecSQL do it when needed).
  /// Raises for a query without connection: "Requête sans connexion".
  void Prepare();
  bool IsPrepared() const { return m_stmt != nullptr; }

  void SetInteger(const QString& name, std::int64_t value);
  void SetFloat(const QString& name, double value);
  /// An empty text is stored as NULL when the connection says so.
  void SetText(const QString& name, const QString& value);
  void SetBoolean(const QString& name, bool value);
  void SetDate(const QString& name, const QDate& value);
  void SetDateTime(const QString& name, const QDateTime& value);
  void SetBlob(const QString& name, const QByteArray& value);
  void SetNull(const QString& name);
  /// By the variant's type: integers, reals, Booleans, texts, dates,
  /// date-times, byte arrays; a null or invalid variant is NULL.
  void SetValue(const QString& name, const QVariant& value);
  /// Every parameter back to NULL.
  void ClearParams();

  /// The same setters by position: `index` counts the parameters from 1 in
  /// the order of the SQL text. A statement bound many times (one INSERT
  /// for every row) looks no name up.
  int ParamCount();
  void SetInteger(int index, std::int64_t value);
  void SetFloat(int index, double value);
  void SetText(int index, const QString& value);
  void SetBoolean(int index, bool value) { SetInteger(index, value ? 1 : 0); }
  void SetDate(int index, const QDate& value);
  void SetDateTime(int index, const QDateTime& value);
  void SetNull(int index);

  /// At most `rows` rows come out of Open (0: all).
  void SetFetchLimit(int rows) { m_fetchLimit = rows; }
  int FetchLimit() const { return m_fetchLimit; }

  /// Runs the statement and stands on its first row (or at Eof).
  void Open();
  bool IsOpen() const { return m_open; }
  bool Eof() const { return m_eof; }
  /// The next row; Eof after the last one or the fetch limit.
  void Next();
  /// Ends the result; the statement stays prepared with its parameters.
  void Close();
  /// Runs a command to its end; returns the number of rows it changed.
  int ExecSQL();

  int FieldCount() const;
  QString FieldName(int index) const;
  /// The index of field `name`, or -1.
  int FieldIndex(const QString& name) const;

  bool IsNull(int field) const;
  /// Whether SQLite holds the value as text; asked before the value is
  /// read as another type, which SQLite may convert in place.
  bool IsText(int field) const;
  std::int64_t AsInt64(int field) const;
  int AsInteger(int field) const;
  double AsFloat(int field) const;
  bool AsBoolean(int field) const;
  QString AsString(int field) const;
  QDate AsDate(int field) const;
  QDateTime AsDateTime(int field) const;
  QByteArray AsBlob(int field) const;
  /// Null, qint64, double, QString or QByteArray, as SQLite holds the value.
  QVariant Value(int field) const;

  /// The same by name; an unknown name raises "Champ inconnu : <name>".
  bool IsNull(const QString& field) const { return IsNull(Field(field)); }
  std::int64_t AsInt64(const QString& field) const { return AsInt64(Field(field)); }
  int AsInteger(const QString& field) const { return AsInteger(Field(field)); }
  double AsFloat(const QString& field) const { return AsFloat(Field(field)); }
  bool AsBoolean(const QString& field) const { return AsBoolean(Field(field)); }
  QString AsString(const QString& field) const { return AsString(Field(field)); }
  QDate AsDate(const QString& field) const { return AsDate(Field(field)); }
  QDateTime AsDateTime(const QString& field) const { return AsDateTime(Field(field)); }
  QByteArray AsBlob(const QString& field) const { return AsBlob(Field(field)); }
  QVariant Value(const QString& field) const { return Value(Field(field)); }

private:
  friend class TDbConnection;
  void Finalize();
  int Param(const QString& name);
  int ParamAt(int index);
  int Field(const QString& name) const;
  int CheckedField(int index) const;
  void Step();
  // Through the connection's Fail when there is a connection.
  [[noreturn]] void Fail(const QString& message) const;

  TDbConnection* m_connection = nullptr;
  QString m_sql;
  sqlite3_stmt* m_stmt = nullptr;
  QHash<QString, int> m_paramIndex;  // lower-case name without ':' -> SQLite index
  QHash<QString, int> m_fieldIndex;  // lower-case name -> column
  std::vector<QByteArray> m_textParams;  // the UTF-8 text bound to each parameter, from 1
  int m_fetchLimit = 0;
  int m_rows = 0;
  bool m_open = false;
  bool m_eof = true;
};

}  // namespace Kvarn::Storage
