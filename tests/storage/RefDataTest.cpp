// The reference database that the build puts beside the executable, and the
// tool that builds it.
#include "ReferenceDatabase.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using namespace Kvarn::Storage;
using namespace Kvarn::Testing::StorageTest;

// The file is a product of the build and nothing here creates it, so this test fails when the
// reference database was not built first.
TEST(RefData, BuiltBesideTheExecutable) {
  const QString file = QStringLiteral(KVARN_BINARY_DIR "/bin/") + QLatin1String(kReferenceDatabaseFileName);
  const QString password = Kvarn::Framework::TVeskSettings::Get(ReferenceDatabasePassword);
  EXPECT_EQ(password, QStringLiteral("Brisevolnée"));
  // An encrypted file starts with its salt where a plain database has this text.
  EXPECT_FALSE(ReadAll(file).startsWith("SQLite format 3"));

  // Read-only, so that a test run cannot alter the file that ships beside the executable.
  TDbConnection db({QStringLiteral("Database=") + file, QStringLiteral("OpenMode=ReadOnly"),
                    QStringLiteral("Password=") + password, QStringLiteral("DriverID=SQLite")});
  TDbQuery header(db, QStringLiteral("SELECT *  FROM tblVelorMaudin "));
  header.Open();
  EXPECT_EQ(header.AsString(QStringLiteral("KV_PROG")), QStringLiteral("KV-ARN"));
  EXPECT_EQ(header.AsString(QStringLiteral("KV_Version")), QStringLiteral("5.1"));
  // Without a password the same file must be refused, which shows that the password above was
  // needed.
  EXPECT_EQ(ErrorOf([&] { ReadSample(file, std::nullopt); }), NotADatabase(file));
}

// The tool takes a scheme and a password from the environment; a failing
// script leaves no file and its message names the script, not the password.
TEST(RefData, BuilderToolKeepsOnlyCompleteFiles) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("10_liste.sql"));
  const QString bad = dir.filePath(QStringLiteral("20_erreur.sql"));
  // The accented value also checks that the script's text survives the tool and the encryption
  // unchanged.
  WriteAll(good, "CREATE TABLE tblListeChoix (id_ListeChoix INTEGER, ListeChoix_Code TEXT);"
                 "INSERT INTO tblListeChoix VALUES (1, 'Éclairage');");
  WriteAll(bad, "INSERT INTO tblAbsente VALUES (1);");
  const QString output = dir.filePath(QStringLiteral("ref.sdb"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KVARN_ESSAI_MDP"), QStringLiteral("autre secret"));

  // Both runs share one output path, so the second meets the file left by the first. The command
  // line carries only the name of the variable that holds the password.
  const auto run = [&](const QStringList& scripts) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(KVARN_REFDATA_BUILD_PATH),
               QStringList{QStringLiteral("--output"), output, QStringLiteral("--scheme"),
                           QStringLiteral("aes-ctr-128"), QStringLiteral("--password-env"),
                           QStringLiteral("KVARN_ESSAI_MDP")} +
                   scripts);
    tool.waitForFinished();
    return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()));
  };

  EXPECT_EQ(run({good}).first, 0);
  // The key is the scheme, a colon and the password joined: a file built with the two given apart
  // opens with this one string.
  TDbConnection db(Params(output, "ReadOnly", QStringLiteral("aes-ctr-128:autre secret")));
  EXPECT_EQ(db.ExecuteScalar(QStringLiteral("SELECT ListeChoix_Code FROM tblListeChoix")).toString(),
            QStringLiteral("Éclairage"));
  // Closed before the next run, so that this connection does not hold the file the tool must
  // replace or remove.
  db.Close();

  const auto [code, message] = run({good, bad});
  EXPECT_NE(code, 0);
  EXPECT_TRUE(message.contains(QStringLiteral("20_erreur.sql : la table « tblAbsente » manque au fichier"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("secret")));
  // The first run left a complete file here, so its absence shows that a failed run does not leave
  // an older result to pass for the new one.
  EXPECT_FALSE(QFile::exists(output));
  EXPECT_FALSE(QFile::exists(output + QStringLiteral(".partiel")));
}
