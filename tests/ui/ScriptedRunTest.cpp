// The real executable answers its boxes from a script and records them, so
// that it runs without a person and without a display.
#include "VeskDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ScriptedEnvironment(const QString& script, const QString& log) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QString::fromLatin1(Morvex::kDialogScriptVariable), script);
  env.insert(QString::fromLatin1(Morvex::kDialogLogVariable), log);
  return env;
}

// The first record of the log, once arn has written it.
QJsonObject WaitForFirstRecord(const QString& log, QProcess& arn) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000 && arn.state() != QProcess::NotRunning) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray content = file.readAll();
      if (const qsizetype end = content.indexOf('\n'); end > 0) return QJsonDocument::fromJson(content.left(end)).object();
    }
    QThread::msleep(20);
  }
  return {};
}

// One run of arn with a dialog script and a script of window commands, in
// `folder` (the current folder it starts from), with settings of its own.
struct ArnRun {
  int exitCode = -1;
  bool finished = false;
  QString standardError;
  QString standardOutput;
  QJsonObject state;  // what the command "state" wrote
  QString dialogLog;
};

// With `stopAt`, arn is stopped as soon as its standard error shows that
// text (it would otherwise wait in its window).
ArnRun RunArn(const QTemporaryDir& dir, const QStringList& arguments, const QStringList& uiCommands,
              const QString& stopAt = {}, const QString& answers = {}) {
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString ui = dir.filePath(QStringLiteral("window.txt"));
  const QString state = dir.filePath(QStringLiteral("state.json"));
  QFile answersFile(script);
  answersFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
  answersFile.write(answers.toUtf8());
  answersFile.close();
  QFile::remove(log);
  QFile commands(ui);
  commands.open(QIODevice::WriteOnly);
  commands.write(uiCommands.join(u'\n').arg(state).toUtf8());
  commands.close();

  QProcessEnvironment env = ScriptedEnvironment(script, log);
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), ui);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  QProcess arn;
  arn.setProcessEnvironment(env);
  arn.setWorkingDirectory(dir.path());
  arn.start(QStringLiteral(KVARN_ARN_PATH), arguments);
  ArnRun run;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000 && !run.finished) {
    run.finished = arn.waitForFinished(50);
    run.standardError += QString::fromLocal8Bit(arn.readAllStandardError());
    if (!stopAt.isEmpty() && run.standardError.contains(stopAt)) break;
  }
  if (!run.finished) {
    arn.kill();
    arn.waitForFinished();
  }
  run.exitCode = arn.exitCode();
  run.standardError += QString::fromLocal8Bit(arn.readAllStandardError());
  run.standardOutput = QString::fromUtf8(arn.readAllStandardOutput());
  QFile stateFile(state);
  if (stateFile.open(QIODevice::ReadOnly)) run.state = QJsonDocument::fromJson(stateFile.readAll()).object();
  QFile logFile(log);
  if (logFile.open(QIODevice::ReadOnly)) run.dialogLog = QString::fromUtf8(logFile.readAll());
  return run;
}

}  // namespace

TEST(ScriptedRun, ArnStartsOnTheBackgroundPageAndCloses) {
  QTemporaryDir dir;
  // "echo" is the start-up benchmark's mark that the window is shown.
  const ArnRun run =
      RunArn(dir, {}, {QStringLiteral("echo {\"shown\":true}"), QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_EQ(run.standardOutput, QStringLiteral("{\"shown\":true}\n"));
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  EXPECT_EQ(run.dialogLog, QString());
  const QJsonObject& s = run.state;
  EXPECT_EQ(s.value("title").toString(), QStringLiteral("Outil Tremvalis (ARN)"));
  EXPECT_EQ(s.value("applicationTitle").toString(), QStringLiteral("Outil Tremvalis (ARN)"));
  EXPECT_EQ(s.value("page").toString(), QStringLiteral("tsFond"));
  EXPECT_TRUE(s.value("backgroundPicture").toBool());
  EXPECT_FALSE(s.value("taskHelpShown").toBool());
  EXPECT_EQ(s.value("skin").toString(), QStringLiteral("VA2018Deda"));
  EXPECT_EQ(s.value("version").toString(), QStringLiteral("Version : 5.1.0.1"));
  const QJsonArray panels = s.value("statusPanels").toArray();
  ASSERT_EQ(panels.size(), 6);
  const char* texts[] = {"", "Velor-Maudin", "programme Tremvalis", "", "", "5.1.0.1"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panels[i].toObject().value("text").toString(), QString::fromUtf8(texts[i]));
    EXPECT_EQ(panels[i].toObject().value("shown").toBool(), i != 3);
  }
}

// A project made, saved, closed and opened in a first run; in later runs
// opened from the command line by a name relative to the folder the
// program started in, edited, and closed through the save question.
TEST(ScriptedRun, ArnKeepsAProjectAcrossRuns) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dossier")));
  const QString projet = dir.filePath(QStringLiteral("dossier/Projet.kvarn"));
  const auto project = [](const ArnRun& run) { return run.state.value("project").toObject(); };

  ArnRun run = RunArn(dir, {},
                      {// Closing a new project: Yes, then the save dialog cancelled.
                       QStringLiteral("trigger NewProjectAct"), QStringLiteral("trigger actBatimentAjout"),
                       QStringLiteral("file-cancel"), QStringLiteral("close"),
                       QStringLiteral("file dossier/Projet.kvarn"), QStringLiteral("trigger SaveAsProjectACT"),
                       QStringLiteral("trigger mnuFermer1"), QStringLiteral("file dossier/Projet.kvarn"),
                       QStringLiteral("trigger OpenProjectACT"), QStringLiteral("state %1"), QStringLiteral("close")},
                      {}, QStringLiteral("yes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("Voulez-vous enregistrer vos modifications?")), 1);
  EXPECT_EQ(project(run).value("file").toString(), projet);
  EXPECT_EQ(project(run).value("buildings").toInt(), 2);
  EXPECT_FALSE(project(run).value("modified").toBool());
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape1"));
  EXPECT_EQ(run.state.value("title").toString(), QStringLiteral("Outil Tremvalis (ARN) :: "));
  EXPECT_TRUE(QFile::exists(projet));
  // Opened, not saved, enters the recent lists, kept in the user's settings.
  EXPECT_EQ(run.state.value("recentDocuments").toArray(), QJsonArray{projet});
  EXPECT_EQ(run.state.value("recentPaths").toArray(), QJsonArray{dir.filePath(QStringLiteral("dossier"))});
  EXPECT_EQ(run.state.value("currentFolder").toArray(), QJsonArray{dir.filePath(QStringLiteral("dossier"))});
  QSettings ini(dir.filePath(QStringLiteral("config/Velor-Maudin/ARN.ini")), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("5.1/RecentDocuments/0")).toString(), projet);
  EXPECT_EQ(ini.value(QStringLiteral("5.1/RecentDocuments/Count")).toInt(), 1);

  // The extension is the project's in any case; another one is ignored.
  const QString copie = dir.filePath(QStringLiteral("dossier/Copie.KVARN"));
  ASSERT_TRUE(QFile::copy(projet, copie));
  const QStringList look = {QStringLiteral("state %1"), QStringLiteral("close")};
  run = RunArn(dir, {QStringLiteral("dossier/Notes.txt")}, look);
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsFond"));
  EXPECT_TRUE(project(run).isEmpty());
  EXPECT_EQ(run.dialogLog, QString());

  // Reopened from "Récents" in a new run.
  run = RunArn(dir, {},
               {QStringLiteral("click btnFichier"), QStringLiteral("activate gRecentDocuments 0"),
                QStringLiteral("state %1"), QStringLiteral("close")});
  EXPECT_EQ(project(run).value("file").toString(), projet);
  EXPECT_EQ(run.state.value("backstage").toString(), QString());
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape1"));

  // An edit, then two closes: Cancel, then No. The file keeps what the
  // first run saved.
  run = RunArn(dir, {QStringLiteral("dossier/Copie.KVARN")},
               {QStringLiteral("trigger actBatimentAjout"), QStringLiteral("close"), QStringLiteral("state %1"),
                QStringLiteral("close")},
               {}, QStringLiteral("cancel\nno\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_EQ(project(run).value("file").toString(), copie);
  EXPECT_EQ(project(run).value("buildings").toInt(), 3);
  EXPECT_TRUE(project(run).value("modified").toBool());
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("Voulez-vous enregistrer vos modifications?")), 2) << run.dialogLog.toStdString();

  run = RunArn(dir, {QStringLiteral("dossier/Copie.KVARN")}, look);
  EXPECT_EQ(project(run).value("buildings").toInt(), 2);
  EXPECT_FALSE(project(run).value("modified").toBool());
  EXPECT_EQ(run.state.value("recentDocuments").toArray(), (QJsonArray{copie, projet}));
}

TEST(ScriptedRun, ArnReportsAWindowCommandItCannotRun) {
  QTemporaryDir dir;
  const ArnRun run = RunArn(dir, {}, {QStringLiteral("click btnInexistant"), QStringLiteral("state %1")},
                            QStringLiteral("btnInexistant"));
  // The script stopped at its faulty line: no state, and the window stays
  // open until it is stopped.
  EXPECT_FALSE(run.finished);
  EXPECT_TRUE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT ligne 1 : bouton inconnu : btnInexistant")))
      << run.standardError.toStdString();
  EXPECT_TRUE(run.state.isEmpty());
}

TEST(ScriptedRun, ArnRecordsTheMessageBoxOfAMissingDebugFolder) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString missing = dir.filePath(QStringLiteral("absent"));
  QFile(script).open(QIODevice::WriteOnly);

  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(script, log));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {QStringLiteral("/VDPATH:") + missing});
  ASSERT_TRUE(arn.waitForStarted());
  const QJsonObject record = WaitForFirstRecord(log, arn);
  // The program then waits in its main window: it is stopped here.
  arn.kill();
  arn.waitForFinished();

  EXPECT_EQ(record.value("operation").toString(), QStringLiteral("ShowMessage"));
  EXPECT_EQ(record.value("kind").toString(), QStringLiteral("information"));
  EXPECT_EQ(record.value("caption").toString(), QStringLiteral("Information"));
  EXPECT_EQ(record.value("text").toString(),
            QStringLiteral("Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé").arg(missing));
  EXPECT_EQ(record.value("answer").toString(), QStringLiteral("ok"));
}

TEST(ScriptedRun, ArnStopsWhenItsScriptCannotBeRead) {
  QTemporaryDir dir;
  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(dir.filePath(QStringLiteral("missing.txt")), {}));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {});
  ASSERT_TRUE(arn.waitForFinished(60000));
  EXPECT_EQ(arn.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(arn.readAllStandardError()).contains(QStringLiteral("Script des dialogues illisible")));
}

// Relative names of the three scripts' variables, and of the files that the
// window commands write, are those of the folder arn starts in, although it
// moves to its own folder: the log, the state and the picture land there,
// not beside the executable.
TEST(ScriptedRun, ArnTakesRelativeScriptNamesFromTheFolderItStartsIn) {
  QTemporaryDir dir;
  // A name of this run only, so that no earlier run's file is found.
  const QString log = QStringLiteral("dialogs-%1.jsonl").arg(QFileInfo(dir.path()).fileName());
  QFile answers(dir.filePath(QStringLiteral("answers.txt")));
  answers.open(QIODevice::WriteOnly);
  answers.write("no\n");
  answers.close();
  QFile commands(dir.filePath(QStringLiteral("window.txt")));
  commands.open(QIODevice::WriteOnly);
  commands.write("trigger NewProjectAct\ntrigger actBatimentAjout\nstate state.json\ngrab window.png\nclose\n");
  commands.close();

  QProcessEnvironment env = ScriptedEnvironment(QStringLiteral("answers.txt"), log);
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), QStringLiteral("window.txt"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  QProcess arn;
  arn.setProcessEnvironment(env);
  arn.setWorkingDirectory(dir.path());
  arn.start(QStringLiteral(KVARN_ARN_PATH), {});
  ASSERT_TRUE(arn.waitForFinished(60000)) << "arn did not stop";
  const QString errors = QString::fromLocal8Bit(arn.readAllStandardError());
  EXPECT_EQ(arn.exitCode(), 0) << errors.toStdString();

  // The save question was answered from the script and recorded in the log.
  QFile written(dir.filePath(log));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << errors.toStdString();
  const QJsonObject record = QJsonDocument::fromJson(written.readLine()).object();
  EXPECT_EQ(record.value("text").toString(), QStringLiteral("Voulez-vous enregistrer vos modifications?"));
  EXPECT_EQ(record.value("answer").toString(), QStringLiteral("no"));
  EXPECT_FALSE(QFile::exists(QFileInfo(QStringLiteral(KVARN_ARN_PATH)).dir().filePath(log)));
  QFile state(dir.filePath(QStringLiteral("state.json")));
  ASSERT_TRUE(state.open(QIODevice::ReadOnly)) << errors.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(state.readAll()).object().value("step").toInt(), 1);
  EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("window.png"))).isNull());
}
