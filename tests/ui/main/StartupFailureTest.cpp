// The program started beside a reference database it cannot use: it tells
// why, ends with a failure status, and still runs its shut-down.
#include "OffscreenScreens.h"
#include "RefFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Ends the list of boxes when the database is missing, the configuration is malformed or a
// condition does not exist, after the box that names the cause. The three header cases expect a
// single box without this text.
const QString kInstallation =
    QStringLiteral("Impossible d’initialiser le progiciel. Veuillez vérifier que votre installation est complète.");

struct Sortie {
  // Stays -1 when the program crashed or was killed on the time limit, so a caller can tell that
  // from a failure status the program returned itself.
  int exitCode = -1;
  QStringList errors;  // the texts of the boxes, in order
};

/// Runs a copy of arn placed in `folder`, unattended.
Sortie StartIn(const QString& folder) {
  // The file name is appended directly, so the folder must end with a separator. The old copy goes
  // first because QFile::copy does not overwrite.
  const QString exe = folder + QStringLiteral("arn");
  QFile::remove(exe);
  EXPECT_TRUE(QFile::copy(QStringLiteral(KVARN_ARN_PATH), exe));
  const QString script = folder + QStringLiteral("answers.txt");
  const QString log = folder + QStringLiteral("dialogs.jsonl");
  QFile(script).open(QIODevice::WriteOnly);
  // A log left by an earlier run in the same folder would add its boxes to those of this run.
  QFile::remove(log);

  QProcess arn;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), Kvarn::Testing::TestOffscreenPlatform());
  env.insert(QStringLiteral("KVARN_DIALOG_SCRIPT"), script);
  env.insert(QStringLiteral("KVARN_DIALOG_LOG"), log);
  arn.setProcessEnvironment(env);
  arn.start(exe, {});
  Sortie run;
  // After a minute the process is killed and waited for, since a QProcess should not be destroyed
  // while its program runs; the result then keeps -1 and an empty list.
  if (!arn.waitForFinished(60000)) {
    arn.kill();
    arn.waitForFinished();
    ADD_FAILURE() << "arn did not stop";
    return run;
  }
  run.exitCode = arn.exitStatus() == QProcess::NormalExit ? arn.exitCode() : -1;
  QFile file(log);
  // Without a log the list stays empty. Each line is one JSON object; the final line end yields an
  // empty piece, which is skipped. A line that is not JSON becomes an empty object and fails the
  // check of its kind.
  if (file.open(QIODevice::ReadOnly))
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) {
        const QJsonObject box = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(box.value("kind").toString(), QStringLiteral("error"));
        run.errors << box.value("text").toString();
      }
  return run;
}

}  // namespace

TEST(StartupFailure, EachCauseIsShownAndTheStatusIsAFailure) {
  struct Case {
    const char* name;
    // An empty string differs from nullopt: it creates the database from the catalogue alone, as
    // the malformed configuration case needs.
    std::optional<const char*> sql;  // nullopt: no reference database at all
    QStringList errors;              // "%1": the program's folder
    QByteArray config = {};          // the configuration file beside it, when not empty
  };
  const Case cases[] = {
      {"base absente",
       std::nullopt,
       {QStringLiteral("le fichier ou le dossier n’existe pas"),
        QStringLiteral("Erreur d’initialisation de ARN-Database : le fichier ou le dossier n’existe pas"), kInstallation}},
      {"autre version", "UPDATE tblVelorMaudin SET KV_Version = '5.0';", {QStringLiteral("Erreur d’installation.")}},
      {"en-tête vide", "DELETE FROM tblVelorMaudin;", {QStringLiteral("Erreur d’installation.")}},
      {"sans en-tête", "DROP TABLE tblVelorMaudin;", {QStringLiteral("Erreur d’installation.")}},
      {"configuration qui n’est pas du JSON",
       "",
       {QStringLiteral("Fichier de config « %1Vesk.Application.Config » non conforme, ligne 3, colonne 1 : « , » ou « } » "
                       "est attendu"),
        kInstallation},
       "{\"Values\": {\n  \"WEB_TRANSFER_TIMEOUT_MS\": \"20000\"\n\"MAKER_WEB_HOST\": \"\"}}"},
      {"condition inexistante",
       "INSERT INTO tblConditionRequise VALUES (1, 4, 13);",
       {QStringLiteral("Erreur d’initialisation de ARN-Database : Condition inexistante"), kInstallation}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kvarn::Testing::RefFixture::TRefFolder ref;
    if (c.sql) ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) + QString::fromUtf8(*c.sql));
    // With VeskDebug.ini beside it, the program writes VeskDebug.Output at
    // its shut-down.
    QFile(ref.Folder() + QStringLiteral("VeskDebug.ini")).open(QIODevice::WriteOnly);
    if (!c.config.isEmpty()) {
      QFile config(ref.Folder() + QStringLiteral("Vesk.Application.Config"));
      ASSERT_TRUE(config.open(QIODevice::WriteOnly));
      config.write(c.config);
    }

    const Sortie run = StartIn(ref.Folder());
    EXPECT_NE(run.exitCode, 0);
    // Rules out a crash or a timeout: the program has to end by itself with its failure status.
    EXPECT_NE(run.exitCode, -1);
    QStringList errors;
    // A text without the marker passes through replace() unchanged, where arg() would warn.
    for (const QString& error : c.errors) errors << QString(error).replace(QStringLiteral("%1"), ref.Folder());
    EXPECT_EQ(run.errors, errors);
    EXPECT_TRUE(QFile::exists(ref.Folder() + QStringLiteral("VeskDebug.Output")));
    // The program must neither create the database it failed to find nor remove one it refused.
    EXPECT_EQ(QFile::exists(ref.File()), c.sql.has_value());
  }
}

// "VeskDebug.Output" of the program: the identification line of each unit,
// in the order the units start, each line ended by CR LF.
TEST(StartupFailure, TheDebugOutputListsTheUnitsInStartUpOrder) {
  const char* const units[] = {
      "System.Morvex.FileUtils",   "System.Morvex.Debug",     "System.MorvexApp.PackageVersion",
      "System.Morvex.Database",    "System.Morvex.SystemUtils", "System.Morvex.Localisation",
      "System.Morvex.Version",     "System.Morvex",           "VCL.Morvex.PackageVersion",
      "VCL.Morvex.Dialogs",        "VCL.Morvex.Updates",      "VCLUI.Morvex.App",
      "KV.PX.CaptionsRes",         "KV.Localization",         "KV.Wait",
      "KV.Application",            "KV.PX.Ctrl.Base",         "KV.PX.Ctrl.dxCustomLabels",
      "KV.PX.Ctrl.dxLabels",       "KV.PX.Ctrl.dxEdit",       "KV.PX.Ctrl.MeasureImage",
      "KV.PX.gavlib",
  };
  QByteArray expected;
  for (const char* unit : units) expected += QByteArray("$Header: ") + unit + ",v 1.0 2026/12/01 09:00:00 kvarn Exp $\r\n";
  expected += "$Header: KV.PX.ARN.App\r\n";

  Kvarn::Testing::RefFixture::TRefFolder ref;  // no reference database: the program stops at once
  QFile(ref.Folder() + QStringLiteral("VeskDebug.ini")).open(QIODevice::WriteOnly);
  StartIn(ref.Folder());
  QFile output(ref.Folder() + QStringLiteral("VeskDebug.Output"));
  // Read without the Text flag, so the CR LF pairs are compared as written.
  ASSERT_TRUE(output.open(QIODevice::ReadOnly));
  EXPECT_EQ(output.readAll().toStdString(), expected.toStdString());
}
