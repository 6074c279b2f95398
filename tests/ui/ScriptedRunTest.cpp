// The real executable answers its boxes from a script and records them, so
// that it runs without a person and without a display.
#include "VeskDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
  QJsonObject state;  // what the command "state" wrote
  QString dialogLog;
};

// With `stopAt`, arn is stopped as soon as its standard error shows that
// text (it would otherwise wait in its window).
ArnRun RunArn(const QTemporaryDir& dir, const QStringList& arguments, const QStringList& uiCommands,
              const QString& stopAt = {}) {
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString ui = dir.filePath(QStringLiteral("window.txt"));
  const QString state = dir.filePath(QStringLiteral("state.json"));
  QFile(script).open(QIODevice::WriteOnly);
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
  QFile stateFile(state);
  if (stateFile.open(QIODevice::ReadOnly)) run.state = QJsonDocument::fromJson(stateFile.readAll()).object();
  QFile logFile(log);
  if (logFile.open(QIODevice::ReadOnly)) run.dialogLog = QString::fromUtf8(logFile.readAll());
  return run;
}

}  // namespace

TEST(ScriptedRun, ArnStartsOnTheBackgroundPageAndCloses) {
  QTemporaryDir dir;
  const ArnRun run = RunArn(dir, {}, {QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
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

TEST(ScriptedRun, ArnTakesARelativeProjectNameFromTheFolderItStartedIn) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dossier")));
  struct Case {
    const char* argument;
    QString requested;
  };
  const Case cases[] = {
      {"dossier/Projet.KVARN", dir.filePath(QStringLiteral("dossier/Projet.KVARN"))},
      {"dossier/Notes.txt", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ArnRun run =
        RunArn(dir, {QString::fromUtf8(c.argument)}, {QStringLiteral("state %1"), QStringLiteral("close")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.state.value("requestedProject").toString(), c.requested);
    EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsFond"));
    EXPECT_EQ(run.dialogLog, QString());
  }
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
