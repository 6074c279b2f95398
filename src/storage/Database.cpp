/*
 * Runs SQL on SQLite through connections described by "Name=value" lines, and converts between Qt
 * values and the stored forms. A connection opens on its first use, and its queries register with
 * it so that closing it finalises their statements first. A query prepares its SQL on first need,
 * binds by name or number, then steps: one row is current at a time, and the readers take their
 * values from it. SQLite and page-encryption failures meet in `RaiseError`, which picks the cause,
 * calls the error hook and throws. Password text is overwritten once no other list shares it.
 */
#include "Database.h"

#include "CipherVfs.h"
#include "DevLog.h"
#include "FailureCauses.h"

#include <sqlite3.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Kvarn::inline Storage {
namespace {

// Only the first '=' separates, so a value may hold more of them. The name is trimmed and compared
// without case: " password =a=b" is the Password line, with the value "a=b".
bool IsParam(const QString& line, const QString& name) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq >= 0 && QStringView(line).first(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// The pointer refers into `params`, so it is good only until that list changes or goes. With
// duplicate names the first line wins.
const QString* FindLine(const QStringList& params, const QString& name) {
  for (const QString& line : params)
    if (IsParam(line, name)) return &line;
  return nullptr;
}

// The common cause of SQLite's result `code` with its `text`: the system's
// error where SQLite kept it (a file not opened, a read or a write refused),
// else the database's own state; Other for any other failure.
Kvarn::Framework::TFailureCause CauseOfSqliteError(int code, const QString& text, int systemError) {
  using Kvarn::Framework::TFailureCause;
  const TFailureCause system = Kvarn::Framework::CauseOfSystemError(systemError);
  // The low byte is the primary result code, the higher bits refine it: SQLITE_IOERR_READ is 266,
  // and 266 & 0xFF is 10, SQLITE_IOERR.
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
      return TFailureCause::DamagedDatabase;
    case SQLITE_ERROR:
      // SQLite's texts are not translated: their start tells the cause.
      if (text.startsWith(QLatin1String("no such table:"))) return TFailureCause::MissingTable;
      if (text.startsWith(QLatin1String("no such column:"))) return TFailureCause::MissingColumn;
      return TFailureCause::Other;
    case SQLITE_FULL:
      return TFailureCause::DatabaseFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return TFailureCause::DatabaseLocked;
    case SQLITE_NOTADB:
      return TFailureCause::NotADatabase;
    case SQLITE_READONLY:
      return TFailureCause::ReadOnlyDatabase;
    case SQLITE_PERM:
      return TFailureCause::PermissionDenied;
    case SQLITE_CANTOPEN:
      // The system's error is the more precise one (a missing file, a refused access); SQLite's
      // general cause serves only when the system gave nothing known.
      return system != TFailureCause::Other ? system : TFailureCause::DatabaseNotOpened;
    case SQLITE_IOERR:
      return system != TFailureCause::Other ? system : TFailureCause::InputOutput;
    default:
      return TFailureCause::Other;
  }
}

// SQLite's failure `code` (of `db` when there is one, on the database
// `file`) with the French text of its common cause, SQLite's own text going
// to the developer log; with SQLite's text when it has none.
EDbError SqliteError(sqlite3* db, int code, const QString& file) {
  // Copied to a QString at once: SQLite's message buffer belongs to the connection and changes
  // with the next call on it.
  const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  // Without a connection there is no system error to ask for, and 0 stands for none.
  const auto cause = CauseOfSqliteError(code, text, db ? sqlite3_system_errno(db) : 0);
  if (cause == Kvarn::Framework::TFailureCause::Other) return EDbError(text, code);
  Kvarn::Framework::DevLog::Info(QStringLiteral("SQLite : %1 (code %2)").arg(text).arg(code));
  // "no such table: X": the name after the colon.
  const bool missing = cause == Kvarn::Framework::TFailureCause::MissingTable ||
                       cause == Kvarn::Framework::TFailureCause::MissingColumn;
  // Everything after the first colon: "no such column: t.total" gives "t.total".
  const QString part = missing ? text.section(u':', 1).trimmed() : QString();
  return EDbError(Kvarn::Framework::CauseText(cause, file, part), code);
}

// The page encryption's failure `error` on the database `file`: a page that
// does not decrypt, or a plain file, in French, the encryption's own text
// going to the developer log; any other (a key or an algorithm the program
// got wrong) with that text.
EDbError CipherError(TCipherError error, int code, const QString& file) {
  using Kvarn::Framework::TFailureCause;
  // The two failures a user can meet get a French text; the others go out with the encryption's
  // own text and are not logged here.
  const TFailureCause cause = error == TCipherError::InvalidPasswordOrCorrupt ? TFailureCause::DamagedOrOtherKey
                              : error == TCipherError::NotEncrypted          ? TFailureCause::NotEncrypted
                                                                              : TFailureCause::Other;
  if (cause == TFailureCause::Other) return EDbError(CipherErrorText(error), code);
  Kvarn::Framework::DevLog::Info(CipherErrorText(error));
  return EDbError(Kvarn::Framework::CauseText(cause, file), code);
}

QString Utf8Text(const unsigned char* text, int bytes) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

QVariant ColumnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
      // The text is fetched before its length: `sqlite3_column_text` may convert the value, and
      // `sqlite3_column_bytes` then counts the bytes of the UTF-8 form. The same order holds in
      // `AsString` and `AsBlob`.
      const unsigned char* text = sqlite3_column_text(stmt, i);
      return Utf8Text(text, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(stmt, i);
      return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(stmt, i));
    }
    default: return {};
  }
}

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// The stored forms of dates and date-times, written digit by digit: the
// locale-aware formatting costs more than the rest of a row's binding.
// Years outside 0 to 9999 keep Qt's own form.
QString DateText(const QDate& date) {
  int y = 0, m = 0, d = 0;
  date.getDate(&y, &m, &d);
  if (y < 0 || y > 9999) return date.toString(kDateFormat);
  // With the year held to four digits, a valid date fills exactly 10 characters, as in
  // "2024-03-05".
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return QString::fromLatin1(text, n);
}

// The `count` decimal digits of `text` from `from`; false at any other character.
bool Digits(QStringView text, qsizetype from, qsizetype count, int& value) {
  value = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

// The stored forms read back digit by digit; nullopt for any other text,
// which the callers hand to Qt's parsing.
std::optional<QDate> StoredDate(QStringView text) {
  int y = 0, m = 0, d = 0;
  // The length test comes first because the tests after it index the text. Longer text passes:
  // "2024-03-05 14:30:00.000" gives its date part. Digits in the right places that name no real
  // day, as in "2024-02-30", give an invalid QDate rather than nullopt.
  if (text.size() < 10 || text[4] != u'-' || text[7] != u'-' || !Digits(text, 0, 4, y) || !Digits(text, 5, 2, m) ||
      !Digits(text, 8, 2, d))
    return std::nullopt;
  return QDate(y, m, d);
}

std::optional<QDateTime> StoredDateTime(QStringView text) {
  const std::optional<QDate> date = StoredDate(text);
  int h = 0, mi = 0, sec = 0, ms = 0;
  // Only the exact form `DateTimeText` writes is taken, 23 characters with milliseconds; a shorter
  // "2024-03-05 14:30:00" goes to Qt's parsing in `AsDateTime`.
  if (!date || text.size() != 23 || text[10] != u' ' || text[13] != u':' || text[16] != u':' || text[19] != u'.' ||
      !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, sec) || !Digits(text, 20, 3, ms))
    return std::nullopt;
  return QDateTime(*date, QTime(h, mi, sec, ms), Qt::UTC);
}

// Hooks are optional, and calling an empty std::function would throw.
void Notify(const std::function<void()>& hook) {
  if (hook) hook();
}

QString DateTimeText(const QDateTime& moment) {
  const QDate date = moment.date();
  const QTime time = moment.time();
  int y = 0, m = 0, d = 0;
  date.getDate(&y, &m, &d);
  // The same year limit as in `DateText`, which keeps the fixed 23-character form that
  // `StoredDateTime` reads back.
  if (y < 0 || y > 9999) return moment.toString(kDateTimeFormat);
  char text[96];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, time.hour(),
                              time.minute(), time.second(), time.msec());
  return QString::fromLatin1(text, n);
}

}  // namespace

void WipeText(QString& text) {
  // A shared buffer is only let go. Calling `data()` on it would detach first, so the zeros would
  // land on a fresh copy while the other holder kept the text.
  if (!text.isDetached()) {
    text = QString();
    return;
  }
  OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  text = QString();
}

// Tells a missing parameter (nullopt) from an empty one: "Database=" gives an empty string. The
// value is not trimmed.
std::optional<QString> FindParam(const QStringList& params, const QString& name) {
  const QString* line = FindLine(params, name);
  if (!line) return std::nullopt;
  return line->mid(line->indexOf(QLatin1Char('=')) + 1);
}

// While lists share their lines, nothing is wiped; the wiping falls to the holder that is left
// alone with them. This is the case after `SetConnectionDefName`, where the connection shares the
// list of its definition.
void WipeParamPasswords(QStringList& params) {
  if (!params.isDetached()) return;  // another list holds the same lines
  for (QString& line : params)
    if (IsParam(line, QStringLiteral("Password"))) WipeText(line);
}

/* ---- TDbConnectionDefs ---------------------------------------------------- */

TDbConnectionDefs::~TDbConnectionDefs() {
  for (auto& def : m_defs) WipeParamPasswords(def.second);
}

void TDbConnectionDefs::Add(const QString& name, const QString& driverId, QStringList params) {
  // A DriverID line already among the parameters takes precedence over `driverId`.
  if (!FindLine(params, QStringLiteral("DriverID"))) params.prepend(QStringLiteral("DriverID=") + driverId);
  for (auto& def : m_defs) {
    // Names are unique without regard to case: adding "MAIN" replaces "main", which keeps its
    // first spelling and its place.
    if (def.first.compare(name, Qt::CaseInsensitive) != 0) continue;
    WipeParamPasswords(def.second);
    def.second = std::move(params);
    return;
  }
  m_defs.emplace_back(name, std::move(params));
}

// Null for an unknown name. The pointer refers into the definitions, and a later `Add` may
// invalidate it.
const QStringList* TDbConnectionDefs::Find(const QString& name) const {
  for (const auto& def : m_defs)
    if (def.first.compare(name, Qt::CaseInsensitive) == 0) return &def.second;
  return nullptr;
}

/* ---- TDbConnection ------------------------------------------------------- */

// A connection that goes tells no one: its hooks may refer to an owner that
// is going as well.
TDbConnection::~TDbConnection() {
  m_events = {};
  Close();
  // Queries may outlive their connection. `Close` has finalised their statements; clearing the
  // pointer keeps their destructors from calling `Detach` on a connection that is gone.
  for (TDbQuery* query : m_queries) query->m_connection = nullptr;
  WipePassword();
}

void TDbConnection::SetParams(QStringList params) {
  // The old connection is closed before its parameters go, so its disconnect hooks still see them.
  Close();
  WipePassword();
  m_params = std::move(params);
  m_defName.clear();
}

void TDbConnection::SetConnectionDefName(const TDbConnectionDefs& defs, const QString& name) {
  const QStringList* params = defs.Find(name);
  if (!params) Fail(EDbError(QStringLiteral("Définition de connexion inconnue : ") + name));
  SetParams(*params);
  // Set after `SetParams`, which clears the name.
  m_defName = name;
}

void TDbConnection::WipePassword() { WipeParamPasswords(m_params); }

// Does not return: callers such as `SetConnectionDefName` rely on the throw and use their pointers
// right after without another test. The hook runs first, before the stack unwinds.
void TDbConnection::Fail(const EDbError& error) const {
  if (m_events.Error) m_events.Error(error);
  throw error;
}

// A missing parameter and an empty one both read as an empty string.
QString TDbConnection::Param(const QString& name) const { return FindParam(m_params, name).value_or(QString()); }

void TDbConnection::Open() {
  // Besides making repeated calls harmless, this ends a recursion: the `Execute` calls below go
  // through `EnsureOpen` back to here, with `m_db` already set.
  if (m_db) return;
  Notify(m_events.BeforeConnect);
  // The login hook receives the parameters before any of them is read, so what it fills in counts
  // for this opening.
  if (m_events.Login) m_events.Login(*this, m_params);
  const QString driver = Param(QStringLiteral("DriverID")).trimmed();
  if (driver.isEmpty()) Fail(EDbError(QStringLiteral("Paramètre de connexion absent : DriverID")));
  if (driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
    Fail(EDbError(QStringLiteral("Pilote de base de données non pris en charge : ") + driver));
  const QString database = Param(QStringLiteral("Database"));
  if (database.isEmpty()) Fail(EDbError(QStringLiteral("Paramètre de connexion absent : Database")));

  const QString mode = Param(QStringLiteral("OpenMode")).trimmed();
  int flags = 0;
  if (mode.isEmpty() || mode.compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) == 0) {
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    flags = SQLITE_OPEN_READWRITE;
  } else if (mode.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0) {
    flags = SQLITE_OPEN_READONLY;
  } else if (mode.compare(QLatin1String("CreateUTF8"), Qt::CaseInsensitive) == 0) {
    // An existing file is opened as it is; only a missing one is created.
    flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  } else {
    Fail(EDbError(QStringLiteral("Mode d’ouverture non pris en charge : ") + mode));
  }

  // Has to come before the opening, where SQLite looks the VFS up by its name.
  if (const int rc = CipherVfs::Register(); rc != SQLITE_OK) Fail(SqliteError(nullptr, rc, database));
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(database.toUtf8().constData(), &db, flags, CipherVfs::kName);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. The error is read from it before
    // it is closed, since its message goes with it.
    const EDbError error = SqliteError(db, db ? sqlite3_extended_errcode(db) : rc, database);
    sqlite3_close_v2(db);
    Fail(error);
  }
  // From here on SQLite returns refined codes, such as 266 instead of 10; `CauseOfSqliteError`
  // masks them.
  sqlite3_extended_result_codes(db, 1);
  m_db = db;
  try {
    // The presence of the line decides, not its value: "Password=" still calls `Key`, with empty
    // material. Without the line the database is opened unkeyed. This has to stay ahead of the
    // first `Execute`, because the key must be set before a statement reads the file.
    if (const QString* line = FindLine(m_params, QStringLiteral("Password"))) {
      // Encoded straight from the parameter line: no other copy of the text.
      QByteArray material = QStringView(*line).sliced(line->indexOf(QLatin1Char('=')) + 1).toUtf8();
      const TCipherError error = CipherVfs::Key(db, material);
      // Wiped before the result is tested, since `Fail` throws and would leave the bytes in freed
      // memory.
      OPENSSL_cleanse(material.data(), material.size());
      if (error != TCipherError::None) Fail(CipherError(error, 0, database));
      // Only a keyed database is moved to the rollback journal; an unkeyed one keeps the journal
      // mode of its file.
      Execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    // Temporary tables and indexes stay in memory instead of going to temporary files.
    Execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // SQLite applies the encoding only while the database is still empty; on an existing one the
    // statement changes nothing.
    if (flags & SQLITE_OPEN_CREATE) Execute(QStringLiteral("PRAGMA encoding='UTF-8'"));
    // Reads page 1 and the schema: a wrong key or a file that is no database fails here.
    Execute(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
  } catch (...) {
    CloseHandle();  // never connected: no disconnect events
    throw;
  }
  Notify(m_events.AfterConnect);
}

void TDbConnection::Close() {
  if (!m_db) return;
  // The handle is still open here, so the hook can run last statements.
  Notify(m_events.BeforeDisconnect);
  CloseHandle();
  Notify(m_events.AfterDisconnect);
}

void TDbConnection::CloseHandle() {
  if (!m_db) return;
  // Statements go first: `sqlite3_close_v2` keeps a connection with unfinalised statements alive,
  // and the file with it. The queries stay registered and keep their SQL, so they can prepare
  // again after a new opening.
  for (TDbQuery* query : m_queries) query->Finalize();
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Makes opening implicit: a statement on a closed connection connects it first, hooks included.
sqlite3* TDbConnection::EnsureOpen() {
  Open();
  return m_db;
}

void TDbConnection::RaiseError(int rc) const {
  const QString file = Param(QStringLiteral("Database"));
  if (!m_db) Fail(SqliteError(nullptr, rc, file));
  // Asked first, because SQLite sees a page that fails to decrypt merely as a failed read or
  // write. The question clears the stored failure, so ask once per error.
  const TCipherError cipher = CipherVfs::TakeLastError(m_db);
  if (cipher != TCipherError::None) Fail(CipherError(cipher, rc, file));
  // Taken from the connection rather than from `rc`, so no other call on `m_db` may come between
  // the failed one and this.
  Fail(SqliteError(m_db, sqlite3_extended_errcode(m_db), file));
}

void TDbConnection::Execute(const QString& sql) {
  sqlite3* db = EnsureOpen();
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
  // The message can be dropped: `RaiseError` reads the same text from the connection. Freeing null
  // is harmless.
  sqlite3_free(message);
  if (rc != SQLITE_OK) RaiseError(rc);
}

// The first column of the first row. No row and a NULL value both give an invalid QVariant. The
// local query finalises its statement on return, so no read stays open.
QVariant TDbConnection::ExecuteScalar(const QString& sql) {
  TDbQuery query(*this, sql);
  query.Open();
  return query.Eof() ? QVariant() : query.Value(0);
}

std::int64_t TDbConnection::LastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

// When the statement fails, `Execute` throws and the hook after it is not called; `Commit` and
// `Rollback` work alike. SQLite does not nest BEGIN: a second one inside a transaction is an
// error.
void TDbConnection::StartTransaction() {
  Notify(m_events.BeforeStartTransaction);
  Execute(QStringLiteral("BEGIN"));
  Notify(m_events.AfterStartTransaction);
}

void TDbConnection::Commit() {
  Notify(m_events.BeforeCommit);
  Execute(QStringLiteral("COMMIT"));
  Notify(m_events.AfterCommit);
}

void TDbConnection::Rollback() {
  Notify(m_events.BeforeRollback);
  Execute(QStringLiteral("ROLLBACK"));
  Notify(m_events.AfterRollback);
}

// Asks SQLite rather than keeping a flag, as SQLite can end a transaction by itself after errors
// such as a full disk.
bool TDbConnection::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

void TDbConnection::SignalLost() { Notify(m_events.Lost); }
void TDbConnection::SignalRestored() { Notify(m_events.Restored); }

// Without a hook the proposed action comes back as it was.
TDbRecoverAction TDbConnection::SignalRecover(const EDbError& error, TDbRecoverAction proposed) {
  if (m_events.Recover) m_events.Recover(error, proposed);
  return proposed;
}

void TDbConnection::Attach(TDbQuery* query) { m_queries.push_back(query); }

void TDbConnection::Detach(TDbQuery* query) {
  m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

TDbTransaction::~TDbTransaction() {
  // The second test matters when SQLite has already rolled back: a ROLLBACK outside a transaction
  // would fail.
  if (m_done || !m_connection.InTransaction()) return;
  try {
    m_connection.Rollback();
  } catch (...) {
    // Already failing, or a hook raised: the first error is the one that
    // counts, and none may leave a destructor.
  }
}

void TDbTransaction::Commit() {
  m_connection.Commit();
  // Reached only when the commit succeeded. After a failed one, such as on a locked database, the
  // transaction may still be open and the destructor rolls it back.
  m_done = true;
}

/* ---- TDbQuery ---------------------------------------------------------------- */

TDbQuery::TDbQuery(TDbConnection& connection, QString sql) : m_sql(std::move(sql)) { SetConnection(&connection); }

TDbQuery::~TDbQuery() { SetConnection(nullptr); }

void TDbQuery::SetConnection(TDbConnection* connection) {
  // Also the way out for a query whose connection is gone: there the statement was finalised
  // already.
  if (connection == m_connection) return;
  // A statement belongs to the connection that prepared it, so it goes before the switch; the SQL
  // stays and is prepared anew on next use.
  Finalize();
  if (m_connection) m_connection->Detach(this);
  m_connection = connection;
  if (m_connection) m_connection->Attach(this);
}

void TDbQuery::SetSQL(const QString& sql) {
  Finalize();
  m_sql = sql;
  // A fetch limit belongs to one SQL text and has to be set again after a change, whereas
  // `Finalize` alone leaves it.
  m_fetchLimit = 0;
}

void TDbQuery::Fail(const QString& message) const {
  if (m_connection) m_connection->Fail(EDbError(message));
  throw EDbError(message);
}

void TDbQuery::Finalize() {
  // Comes before the texts are cleared, as the statement's bound parameters point into them. A
  // null statement is accepted.
  sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  m_textParams.clear();
  m_paramIndex.clear();
  m_fieldIndex.clear();
  m_open = false;
  m_eof = true;
}

void TDbQuery::Prepare() {
  // Every use goes through here, so the SQL is compiled once and kept until `Finalize`. Bindings
  // survive between runs for the same reason.
  if (m_stmt) return;
  if (!m_connection) throw EDbError(QStringLiteral("Requête sans connexion"));
  sqlite3* db = m_connection->EnsureOpen();
  const QByteArray sql = m_sql.toUtf8();
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail);
  if (rc != SQLITE_OK) m_connection->RaiseError(rc);
  // SQL of nothing but blanks or comments compiles without error to a null statement.
  if (!m_stmt) Fail(QStringLiteral("Requête vide"));
  sqlite3_stmt* next = nullptr;
  // Compiles what follows the first statement, merely to see whether there is anything. "SELECT 1;
  // " leaves a blank, which gives null and passes; "SELECT 1; SELECT 2" gives a second statement
  // and is refused. `tail` points into `sql`, which has to live until here.
  rc = sqlite3_prepare_v2(db, tail, int(sql.constData() + sql.size() - tail), &next, nullptr);
  sqlite3_finalize(next);
  if (rc != SQLITE_OK || next) {
    // Without this the first statement would stay in `m_stmt`, and the next `Prepare` would return
    // early and accept the text.
    Finalize();
    Fail(QStringLiteral("Une requête ne contient qu’une instruction SQL"));
  }
  for (int i = 1, n = sqlite3_bind_parameter_count(m_stmt); i <= n; ++i) {
    // Plain "?" has no name and "?3" is reached by number. The leading sign is cut off, so ":Id"
    // is kept as "id"; a name used several times in the SQL has one number, and one binding serves
    // all its places.
    if (const char* name = sqlite3_bind_parameter_name(m_stmt, i); name && name[0] != '?')
      m_paramIndex.insert(QString::fromUtf8(name + 1).toLower(), i);
  }
  for (int i = 0, n = sqlite3_column_count(m_stmt); i < n; ++i) {
    const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower();
    // For columns of the same name the first one wins: in "SELECT a.id, b.id" the name "id" means
    // column 0, and the second is reached by its index.
    if (!m_fieldIndex.contains(name)) m_fieldIndex.insert(name, i);
  }
}

int TDbQuery::Param(const QString& name) {
  Prepare();
  // SQLite refuses to bind to a statement that is still running, so binding ends the current
  // result.
  Close();
  const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
  const auto it = m_paramIndex.constFind(key);
  if (it == m_paramIndex.constEnd()) Fail(QStringLiteral("Paramètre inconnu : ") + name);
  return it.value();
}

namespace {
void CheckBind(TDbConnection* connection, int rc) {
  if (rc != SQLITE_OK) connection->RaiseError(rc);
}
}  // namespace

int TDbQuery::ParamAt(int index) {
  Prepare();
  Close();
  // Parameters count from 1, unlike columns, which count from 0.
  if (index < 1 || index > sqlite3_bind_parameter_count(m_stmt))
    Fail(QStringLiteral("Paramètre inconnu : %1").arg(index));
  return index;
}

int TDbQuery::ParamCount() {
  Prepare();
  // The highest parameter number, not how many places the SQL has: "?5" alone gives 5.
  return sqlite3_bind_parameter_count(m_stmt);
}

// The overloads by name look the number up and pass it to those by number, whose own `Prepare` and
// `Close` then have nothing left to do.
void TDbQuery::SetInteger(const QString& name, std::int64_t value) { SetInteger(Param(name), value); }
void TDbQuery::SetFloat(const QString& name, double value) { SetFloat(Param(name), value); }
void TDbQuery::SetText(const QString& name, const QString& value) { SetText(Param(name), value); }
void TDbQuery::SetBoolean(const QString& name, bool value) { SetInteger(Param(name), value ? 1 : 0); }
void TDbQuery::SetDate(const QString& name, const QDate& value) { SetDate(Param(name), value); }
void TDbQuery::SetDateTime(const QString& name, const QDateTime& value) { SetDateTime(Param(name), value); }

void TDbQuery::SetInteger(int index, std::int64_t value) {
  const int i = ParamAt(index);
  CheckBind(m_connection, sqlite3_bind_int64(m_stmt, i, value));
}

void TDbQuery::SetFloat(int index, double value) {
  const int i = ParamAt(index);
  // SQLite stores a NaN as NULL.
  CheckBind(m_connection, sqlite3_bind_double(m_stmt, i, value));
}

void TDbQuery::SetText(int index, const QString& value) {
  const int i = ParamAt(index);
  if (value.isEmpty() && m_connection->EmptyTextAsNull()) {
    CheckBind(m_connection, sqlite3_bind_null(m_stmt, i));
    return;
  }
  // SQLite reads the text where it stands until the parameter is bound
  // again or the statement finalised: the query keeps it, and SQLite
  // copies nothing.
  QByteArray utf8 = value.toUtf8();
  // Parameter i keeps its text in slot i - 1: binding parameter 3 first makes three slots and
  // fills the last.
  if (m_textParams.size() < std::size_t(i)) m_textParams.resize(std::size_t(i));
  CheckBind(m_connection, sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC));
  // Moved in after the binding: the move hands the buffer over without relocating it, so SQLite's
  // pointer stays good, and the text bound before is released only once nothing points to it.
  m_textParams[std::size_t(i - 1)] = std::move(utf8);
}

void TDbQuery::SetDate(int index, const QDate& value) {
  if (!value.isValid()) return SetNull(index);
  SetText(index, DateText(value));
}

// By its date and time alone: a local time in a daylight-saving gap, which
// Qt holds invalid, is still its wall clock.
void TDbQuery::SetDateTime(int index, const QDateTime& value) {
  if (!value.date().isValid() || !value.time().isValid()) return SetNull(index);
  // The zone is not stored: 14:30 in any zone is written as 14:30, and `AsDateTime` gives 14:30
  // marked as UTC.
  SetText(index, DateTimeText(value));
}

void TDbQuery::SetBlob(const QString& name, const QByteArray& value) {
  // A null array is stored as NULL, an empty but non-null one as a blob of length zero. SQLite
  // takes its own copy here, so `value` may go at once.
  if (value.isNull()) return SetNull(name);
  const int i = Param(name);
  CheckBind(m_connection, sqlite3_bind_blob(m_stmt, i, value.constData(), int(value.size()), SQLITE_TRANSIENT));
}

void TDbQuery::SetNull(const QString& name) { SetNull(Param(name)); }

void TDbQuery::SetNull(int index) {
  const int i = ParamAt(index);
  CheckBind(m_connection, sqlite3_bind_null(m_stmt, i));
}

void TDbQuery::SetValue(const QString& name, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return SetNull(name);
  switch (value.typeId()) {
    case QMetaType::Bool: return SetBoolean(name, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return SetInteger(name, value.toLongLong());
    case QMetaType::ULong:
    // The 64 bits are kept, the sign is not: 18446744073709551615 is stored as -1.
    case QMetaType::ULongLong: return SetInteger(name, std::int64_t(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return SetFloat(name, value.toDouble());
    case QMetaType::QDate: return SetDate(name, value.toDate());
    case QMetaType::QDateTime: return SetDateTime(name, value.toDateTime());
    case QMetaType::QByteArray: return SetBlob(name, value.toByteArray());
    default: return SetText(name, value.toString());
  }
}

void TDbQuery::ClearParams() {
  if (!m_stmt) return;
  Close();
  // Bindings outlast a reset, so they need this separate call; it comes before the texts are
  // released, while SQLite still points to them.
  sqlite3_clear_bindings(m_stmt);
  m_textParams.clear();
}

void TDbQuery::Step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) {
    m_eof = false;
    ++m_rows;
    return;
  }
  m_eof = true;
  // At the end `m_open` stays true, so that the next `Close` resets the statement.
  if (rc == SQLITE_DONE) return;
  m_open = false;
  try {
    // The error is raised before the reset, so that it is read as the failed step left it. As
    // `m_open` is already false, `Close` would no longer reset, hence the reset in the handler.
    m_connection->RaiseError(rc);
  } catch (...) {
    sqlite3_reset(m_stmt);
    throw;
  }
}

void TDbQuery::Open() {
  Prepare();
  // Opening again runs the statement from the start with the same bindings. The first row is
  // current on return; `Eof` is true when there is none.
  sqlite3_reset(m_stmt);
  m_rows = 0;
  m_open = true;
  Step();
}

void TDbQuery::Next() {
  if (!m_open || m_eof) return;
  // `m_rows` includes the row read by `Open`: with a limit of 2, the second `Next` ends the result
  // without stepping. A limit of 0 means none.
  if (m_fetchLimit > 0 && m_rows >= m_fetchLimit) {
    m_eof = true;
    return;
  }
  Step();
}

// A statement that is not open has been reset already (or never run): a
// statement bound many times is not reset again at each parameter.
void TDbQuery::Close() {
  // The reset also ends the statement's read of the database, which would otherwise last while
  // rows remain unread. Bindings are kept.
  if (m_stmt && m_open) sqlite3_reset(m_stmt);
  m_open = false;
  m_eof = true;
}

int TDbQuery::ExecSQL() {
  Prepare();
  Close();
  m_open = true;
  // Runs to the end and drops the rows, regardless of the fetch limit.
  do {
    Step();
  } while (!m_eof);
  // SQLite counts only for INSERT, UPDATE and DELETE; after another statement, such as CREATE
  // TABLE, this is still the count of the last one of those.
  const int changes = sqlite3_changes(m_connection->Handle());
  Close();
  return changes;
}

int TDbQuery::FieldCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString TDbQuery::FieldName(int index) const {
  return QString::fromUtf8(sqlite3_column_name(m_stmt, CheckedField(index)));
}

// The names are known once the statement is prepared; before that each one gives -1, and `Field`
// fails.
int TDbQuery::FieldIndex(const QString& name) const { return m_fieldIndex.value(name.toLower(), -1); }

int TDbQuery::Field(const QString& name) const {
  const int index = FieldIndex(name);
  if (index < 0) Fail(QStringLiteral("Champ inconnu : ") + name);
  return index;
}

int TDbQuery::CheckedField(int index) const {
  // An unprepared query has no fields, so this fails before a null statement reaches SQLite.
  if (index < 0 || index >= FieldCount()) Fail(QStringLiteral("Champ inconnu : %1").arg(index));
  return index;
}

// No current row reads as NULL.
bool TDbQuery::IsNull(int field) const {
  const int index = CheckedField(field);
  return m_eof || sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

bool TDbQuery::IsText(int field) const {
  const int index = CheckedField(field);
  return !m_eof && sqlite3_column_type(m_stmt, index) == SQLITE_TEXT;
}

// `IsNull` has checked the index and that there is a current row, so the column can be read
// directly; the readers below rely on it too.
std::int64_t TDbQuery::AsInt64(int field) const { return IsNull(field) ? 0 : sqlite3_column_int64(m_stmt, field); }

// Narrows to int; values beyond 2147483647 need `AsInt64`.
int TDbQuery::AsInteger(int field) const { return int(AsInt64(field)); }

double TDbQuery::AsFloat(int field) const { return IsNull(field) ? 0.0 : sqlite3_column_double(m_stmt, field); }

// A Boolean stored as text reads "true" (any case) as True and else its number.
bool TDbQuery::AsBoolean(int field) const {
  if (IsNull(field)) return false;
  if (sqlite3_column_type(m_stmt, field) == SQLITE_TEXT) {
    const QString text = AsString(field).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    // Text that is no number converts to 0 and reads as False: "2" is True, "0.0" and "yes" are
    // False.
    return text.toDouble() != 0.0;
  }
  // Read as a double so that a fraction counts: 0.5 is True, where an integer read would give 0.
  return sqlite3_column_double(m_stmt, field) != 0.0;
}

QString TDbQuery::AsString(int field) const {
  if (IsNull(field)) return QString();
  const unsigned char* text = sqlite3_column_text(m_stmt, field);
  return Utf8Text(text, sqlite3_column_bytes(m_stmt, field));
}

// A date stored as a number is a Julian day, as SQLite's date functions count.
QDate TDbQuery::AsDate(int field) const {
  if (IsNull(field)) return {};
  if (sqlite3_column_type(m_stmt, field) == SQLITE_TEXT) {
    const QString text = AsString(field);
    if (const std::optional<QDate> date = StoredDate(text)) return *date;
    return QDate::fromString(text.left(kDateFormat.size()), kDateFormat);
  }
  // Julian days begin at noon, QDate's day numbers at midnight, hence the half day: 2451544.5 is
  // midnight of 2000-01-01, and adding 0.5 gives 2451545, that date's number.
  return QDate::fromJulianDay(std::int64_t(std::floor(sqlite3_column_double(m_stmt, field) + 0.5)));
}

QDateTime TDbQuery::AsDateTime(int field) const {
  if (IsNull(field)) return {};
  if (sqlite3_column_type(m_stmt, field) == SQLITE_TEXT) {
    QString text = AsString(field);
    if (const std::optional<QDateTime> moment = StoredDateTime(text)) return *moment;
    text = text.trimmed();
    // The stored form has a blank between date and time, ISO 8601 a 'T'.
    if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    // The date and time as written, a zone or offset after them ignored.
    // Qt parses a text without one in the local zone, where a time in a
    // daylight-saving gap is invalid but keeps its date() and time().
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
  }
  // Whole days give the date, the rest the time: 2451545.25 becomes 2451545.75, so the day is
  // 2000-01-01 and 0.75 * 86400000 = 64800000 ms makes it 18:00. Rounding to the millisecond
  // absorbs the error of the double.
  const double julian = sqlite3_column_double(m_stmt, field) + 0.5;
  const double day = std::floor(julian);
  return QDateTime(QDate::fromJulianDay(std::int64_t(day)), QTime(0, 0), Qt::UTC)
      .addMSecs(std::int64_t(std::llround((julian - day) * 86400000.0)));
}

QByteArray TDbQuery::AsBlob(int field) const {
  if (IsNull(field)) return QByteArray();
  const void* blob = sqlite3_column_blob(m_stmt, field);
  // Copies the bytes, as SQLite's pointer lasts only until the next step or reset.
  return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(m_stmt, field));
}

// Follows the stored type, not the column's meaning: a date kept as text comes back as a string, a
// Boolean as a 64-bit integer.
QVariant TDbQuery::Value(int field) const { return IsNull(field) ? QVariant() : ColumnValue(m_stmt, field); }

}  // namespace Kvarn::Storage
