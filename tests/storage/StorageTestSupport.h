#pragma once

#include "Database.h"
#include "FailureCauses.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ctime>
#include <optional>

namespace Kvarn::Testing::StorageTest {

inline QStringList Params(const QString& file, const char* mode, const std::optional<QString>& password) {
  QStringList params{QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file,
                     QStringLiteral("OpenMode=") + QLatin1String(mode)};
  if (password) params << QStringLiteral("Password=") + *password;
  return params;
}

inline QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

/// A database of `rows` rows of table t (id, name, amount), each name
/// holding `marker`, written through the layer.
inline void CreateSample(const QString& file, const std::optional<QString>& password, int rows,
                         const QString& marker = QStringLiteral("Entrepôt du marché"), int pageSize = 0) {
  Kvarn::Storage::TDbConnection db(Params(file, "CreateUTF8", password));
  db.Open();
  if (pageSize) db.Execute(QStringLiteral("PRAGMA page_size=%1").arg(pageSize));
  db.Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount FLOAT)"));
  Kvarn::Storage::TDbTransaction tx(db);
  Kvarn::Storage::TDbQuery insert(db, QStringLiteral("INSERT INTO t (name, amount) VALUES (:name, :amount)"));
  for (int i = 0; i < rows; ++i) {
    insert.SetText(QStringLiteral("name"), QStringLiteral("%1 n°%2").arg(marker).arg(i));
    insert.SetFloat(QStringLiteral("amount"), i * 1.25);
    insert.ExecSQL();
  }
  tx.Commit();
}

/// Reads every row of table t; returns the number of rows, raising on failure.
inline int ReadSample(Kvarn::Storage::TDbConnection& db) {
  Kvarn::Storage::TDbQuery q(db, QStringLiteral("SELECT id, name, amount FROM t ORDER BY id"));
  int n = 0;
  for (q.Open(); !q.Eof(); q.Next()) {
    if (q.AsFloat(2) != (q.AsInteger(0) - 1) * 1.25) throw Kvarn::Storage::EDbError(QStringLiteral("bad row"));
    ++n;
  }
  return n;
}

inline int ReadSample(const QString& file, const std::optional<QString>& password) {
  Kvarn::Storage::TDbConnection db(Params(file, "ReadOnly", password));
  db.Open();
  return ReadSample(db);
}

/// The local zone of the process is `zone` (a TZ value) while it lives,
/// then what it was: the C library's local time, which Qt's follows, reads
/// TZ again at each tzset.
class TLocalZone {
public:
  explicit TLocalZone(const char* zone) : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TLocalZone() {
    if (m_wasSet)
      qputenv("TZ", m_previous);
    else
      qunsetenv("TZ");
    tzset();
  }
  TLocalZone(const TLocalZone&) = delete;
  TLocalZone& operator=(const TLocalZone&) = delete;

private:
  bool m_wasSet;
  QByteArray m_previous;
};

/// The password of the test databases.
inline const QString kPassword = QStringLiteral("TarnWisp");

/// What the layer says of `file` when a page does not decrypt with the key
/// given, when it is not encrypted, and when it is no database.
inline QString OtherKeyOrDamaged(const QString& file) {
  return Kvarn::Framework::CauseText(Kvarn::Framework::TFailureCause::DamagedOrOtherKey, file);
}
inline QString NotEncrypted(const QString& file) {
  return Kvarn::Framework::CauseText(Kvarn::Framework::TFailureCause::NotEncrypted, file);
}
inline QString NotADatabase(const QString& file) {
  return Kvarn::Framework::CauseText(Kvarn::Framework::TFailureCause::NotADatabase, file);
}

/// The message of the EDbError that `f` raises, or "" when it raises none.
template <typename F>
QString ErrorOf(F&& f) {
  try {
    f();
  } catch (const Kvarn::Storage::EDbError& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace Kvarn::Testing::StorageTest
