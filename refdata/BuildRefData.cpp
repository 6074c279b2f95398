// Builds an encrypted reference database from plain SQL scripts:
//
//   kvarn_refdata_build --output FILE [--scheme NAME] [--password-env VAR] SCRIPT.sql...
//
// The scripts run in the order given, in one transaction. The password is
// the reference-database setting, or the value of the environment variable
// VAR; --scheme puts an algorithm name ("aes-128", "aes-ctr-256", ...)
// before it, as a reader must then give it too. The output appears only
// complete: it is written beside its final name and renamed; a failed build
// leaves no output, not even an older one.
#include "Database.h"
#include "PageCipher.h"
#include "ReferenceDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Kvarn::Storage;

namespace {

int Usage() {
  std::fputs("usage: kvarn_refdata_build --output FICHIER [--scheme ALGORITHME] [--password-env VARIABLE] "
             "SCRIPT.sql...\n",
             stderr);
  return 2;
}

int Fail(const QString& message) {
  std::fprintf(stderr, "kvarn_refdata_build: %s\n", message.toUtf8().constData());
  return 1;
}

// "KVRF".
constexpr quint32 kReferenceApplicationId = 0x4B565246;

bool KnownScheme(const QString& scheme) {
  const QByteArray probe = scheme.toUtf8() + ":x";
  return QString::fromLatin1(SelectCipherAlgorithm(probe).name).compare(scheme, Qt::CaseInsensitive) == 0;
}

void Build(const QString& file, const QString& password, const QStringList& scripts) {
  TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file,
                    QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=") + password});
  db.Open();
  TDbTransaction transaction(db);
  // Its header names it ("KVRF" as application id, in the plain part of the
  // header), where a project file keeps 0: the desktop's type of the
  // project files tells the two apart.
  db.Execute(QStringLiteral("PRAGMA application_id = %1").arg(kReferenceApplicationId));
  for (const QString& script : scripts) {
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) throw EDbError(QStringLiteral("script illisible : ") + script);
    try {
      db.Execute(QString::fromUtf8(f.readAll()));
    } catch (const EDbError& e) {
      throw EDbError(script + QStringLiteral(" : ") + e.Message());
    }
  }
  transaction.Commit();
  db.Close();

  TDbConnection check({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file,
                       QStringLiteral("OpenMode=ReadOnly"), QStringLiteral("Password=") + password});
  const QString verdict = check.ExecuteScalar(QStringLiteral("PRAGMA integrity_check")).toString();
  if (verdict != QLatin1String("ok")) throw EDbError(QStringLiteral("base construite invalide : ") + verdict);
}

}  // namespace

int main(int argc, char* argv[]) {
  QString output, scheme;
  QString password = Kvarn::Framework::TVeskSettings::Get(ReferenceDatabasePassword);
  QStringList scripts;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--output") == 0 && hasValue) {
      output = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(arg, "--scheme") == 0 && hasValue) {
      scheme = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(arg, "--password-env") == 0 && hasValue) {
      const char* value = std::getenv(argv[++i]);
      if (!value) return Fail(QStringLiteral("variable d’environnement absente : ") + QString::fromLocal8Bit(argv[i]));
      password = QString::fromUtf8(value);
    } else if (arg[0] == '-') {
      return Usage();
    } else {
      scripts << QString::fromLocal8Bit(arg);
    }
  }
  if (output.isEmpty() || scripts.isEmpty()) return Usage();
  if (!scheme.isEmpty()) {
    if (!KnownScheme(scheme)) return Fail(QStringLiteral("algorithme inconnu : ") + scheme);
    password = scheme + QLatin1Char(':') + password;
  }

  const QString partial = output + QStringLiteral(".partiel");
  QFile::remove(output);
  QFile::remove(partial);
  try {
    Build(partial, password, scripts);
  } catch (const EDbError& e) {
    QFile::remove(partial);
    return Fail(e.Message());
  }
  if (!QFile::rename(partial, output)) {
    QFile::remove(partial);
    return Fail(QStringLiteral("impossible de créer ") + output);
  }
  return 0;
}
