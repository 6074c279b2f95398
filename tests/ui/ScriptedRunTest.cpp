// The real executable answers its boxes from a script and records them, so
// that it runs without a person and without a display.
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "Batiment.h"
#include "FichierProjet.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ProjectMaker.h"
#include "Projet.h"
#include "ProjetTestFixture.h"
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

#include <algorithm>

namespace {

// Runs the real arn executable as a child process and judges it by what it leaves behind: exit
// code, output streams, dialog log, JSON window states and saved projects. Answers to message
// boxes and window commands are written to script files, whose names reach arn through environment
// variables; RunArn does this for most tests and gathers the result in an ArnRun. Tests that need
// more control start QProcess themselves. Runs made with one temporary folder share its settings
// and files, which is how persistence is tested. The wizard tests build their project in this
// process through the model first, and the last one also loads the saved file back.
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
  // The log is polled every 20 ms because arn goes on running in its window after the box; waiting
  // for the process to end would not return. The wait is bounded at 60 seconds.
  while (clock.elapsed() < 60000 && arn.state() != QProcess::NotRunning) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray content = file.readAll();
      // A record counts only once its newline has been written, so a half-written line is left for
      // the next pass. With the content {"a":1}, a newline and then {"b", end is 7 and just the
      // first seven bytes are parsed.
      if (const qsizetype end = content.indexOf('\n'); end > 0) return QJsonDocument::fromJson(content.left(end)).object();
    }
    QThread::msleep(20);
  }
  // The empty object makes the caller's comparisons with expected texts fail, so a timeout needs
  // no report of its own here.
  return {};
}

// One run of arn with a dialog script and a script of window commands, in
// `folder` (the current folder it starts from), with settings of its own.
struct ArnRun {
  int exitCode = -1;
  // True only when arn ended by itself; a run killed at the time limit or at `stopAt` leaves it
  // false. Tests check it before the exit code, which says little about a killed process.
  bool finished = false;
  QString standardError;
  QString standardOutput;
  QJsonObject state;  // what the command "state" wrote
  // The log's raw text, one JSON record per line, in the order the boxes were answered. It is
  // empty when the run wrote no log, which tests use to show that no box appeared.
  QString dialogLog;
};

// With `stopAt`, arn is stopped as soon as its standard error shows that
// text (it would otherwise wait in its window).
ArnRun RunArn(const QTemporaryDir& dir, const QStringList& arguments, const QStringList& uiCommands,
              const QString& stopAt = {}, const QString& answers = {}) {
  // The four file names are fixed within `dir`, so a further run in the same folder reuses them.
  // Such a run needs its own "state %1" command for `state` to describe it.
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString ui = dir.filePath(QStringLiteral("window.txt"));
  const QString state = dir.filePath(QStringLiteral("state.json"));
  QFile answersFile(script);
  // The answers file is written even when `answers` is empty, since arn exits with code 1 when the
  // script named by the variable cannot be read.
  answersFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
  answersFile.write(answers.toUtf8());
  answersFile.close();
  // A run without any box would otherwise hand back the records of the run before it in the same
  // folder, and the checks for an empty log would fail.
  QFile::remove(log);
  QFile commands(ui);
  commands.open(QIODevice::WriteOnly);
  // The commands become one text, a line each, and every %1 in it is replaced with the full path
  // of the state file. A list without %1 would make QString::arg warn, which is why some tests
  // begin with the line "# %1 unused".
  commands.write(uiCommands.join(u'\n').arg(state).toUtf8());
  commands.close();

  QProcessEnvironment env = ScriptedEnvironment(script, log);
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), ui);
  // The settings go under the test's folder, away from those of the person running the tests. They
  // last as long as `dir`, so a second run in it finds the recent documents of the first.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  QProcess arn;
  arn.setProcessEnvironment(env);
  // Relative names in the arguments and in the window commands, such as dossier/Projet.kvarn or
  // s1.json, are resolved from this folder.
  arn.setWorkingDirectory(dir.path());
  arn.start(QStringLiteral(KVARN_ARN_PATH), arguments);
  ArnRun run;
  QElapsedTimer clock;
  clock.start();
  // Waiting in slices of 50 ms lets the loop look at standard error between them, so a run with
  // `stopAt` ends soon after the text appears and not after the full 60 seconds. The text is
  // searched in all that has accumulated, so it is found even when it arrives in two pieces.
  while (clock.elapsed() < 60000 && !run.finished) {
    run.finished = arn.waitForFinished(50);
    run.standardError += QString::fromLocal8Bit(arn.readAllStandardError());
    if (!stopAt.isEmpty() && run.standardError.contains(stopAt)) break;
  }
  // Reached both on the time limit and after `stopAt`. The wait after the kill lets the process
  // end before its exit code and its last output are read.
  if (!run.finished) {
    arn.kill();
    arn.waitForFinished();
  }
  run.exitCode = arn.exitCode();
  // Adds what arrived after the last slice. Standard output was left in QProcess's buffer during
  // the loop and is taken whole here.
  run.standardError += QString::fromLocal8Bit(arn.readAllStandardError());
  run.standardOutput = QString::fromUtf8(arn.readAllStandardOutput());
  QFile stateFile(state);
  // A missing or unreadable state file leaves `state` an empty object, whose fields then read as
  // empty, 0 or false.
  if (stateFile.open(QIODevice::ReadOnly)) run.state = QJsonDocument::fromJson(stateFile.readAll()).object();
  QFile logFile(log);
  if (logFile.open(QIODevice::ReadOnly)) run.dialogLog = QString::fromUtf8(logFile.readAll());
  return run;
}

}  // namespace

// The shortest complete run: no project, no answers, one look at the window. It fixes the start-up
// values that the other tests depart from, among them the page tsFond and the empty first status
// panel.
TEST(ScriptedRun, ArnStartsOnTheBackgroundPageAndCloses) {
  QTemporaryDir dir;
  // "echo" is the start-up benchmark's mark that the window is shown.
  const ArnRun run =
      RunArn(dir, {}, {QStringLiteral("echo {\"shown\":true}"), QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  // The comparison is exact, so anything else that arn printed on standard output would fail the
  // test as well.
  EXPECT_EQ(run.standardOutput, QStringLiteral("{\"shown\":true}\n"));
  // Errors in the window script are reported on standard error with this variable's name in front,
  // so its absence means that each command was accepted.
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
    // Only the fourth panel, at index 3, is hidden. The panels at 0 and 4 are empty too but shown,
    // so the text alone would not tell them apart.
    EXPECT_EQ(panels[i].toObject().value("shown").toBool(), i != 3);
  }
}

// A project made, saved, closed and opened in a first run; in later runs
// opened from the command line by a name relative to the folder the
// program started in, edited, and closed through the save question.
TEST(ScriptedRun, ArnKeepsAProjectAcrossRuns) {
  // All the runs of this test use this one folder: the later ones depend on the files and the
  // settings left by the earlier ones, so their order matters.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dossier")));
  const QString projet = dir.filePath(QStringLiteral("dossier/Projet.kvarn"));
  const auto project = [](const ArnRun& run) { return run.state.value("project").toObject(); };

  // The first close asks to save, is answered yes, and is abandoned when the save dialog is
  // cancelled, so the commands go on in the same window. Each "file" line supplies the name for
  // the next file dialog: the first for saving, the second for opening. The single answer is
  // enough because the later closes find the project saved.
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
  // A new project already holds one building, and actBatimentAjout added the second.
  EXPECT_EQ(project(run).value("buildings").toInt(), 2);
  EXPECT_FALSE(project(run).value("modified").toBool());
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape1"));
  EXPECT_EQ(run.state.value("title").toString(), QStringLiteral("Outil Tremvalis (ARN) :: "));
  EXPECT_TRUE(QFile::exists(projet));
  // Opened, not saved, enters the recent lists, kept in the user's settings.
  EXPECT_EQ(run.state.value("recentDocuments").toArray(), QJsonArray{projet});
  EXPECT_EQ(run.state.value("recentPaths").toArray(), QJsonArray{dir.filePath(QStringLiteral("dossier"))});
  EXPECT_EQ(run.state.value("currentFolder").toArray(), QJsonArray{dir.filePath(QStringLiteral("dossier"))});
  // Reads the file that arn wrote under the XDG_CONFIG_HOME given by RunArn, which checks the
  // stored form of the list and not just what the window reported.
  QSettings ini(dir.filePath(QStringLiteral("config/Velor-Maudin/ARN.ini")), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("5.1/RecentDocuments/0")).toString(), projet);
  EXPECT_EQ(ini.value(QStringLiteral("5.1/RecentDocuments/Count")).toInt(), 1);

  // The extension is the project's in any case; another one is ignored.
  const QString copie = dir.filePath(QStringLiteral("dossier/Copie.KVARN"));
  // The copy has its extension in capitals and is opened by that name below, which tests the
  // case-insensitive match even on a case-sensitive file system.
  ASSERT_TRUE(QFile::copy(projet, copie));
  const QStringList look = {QStringLiteral("state %1"), QStringLiteral("close")};
  // Notes.txt was never created, and still no box appears: the argument is passed over for its
  // extension, and the window stays on its background page with no project.
  run = RunArn(dir, {QStringLiteral("dossier/Notes.txt")}, look);
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsFond"));
  EXPECT_TRUE(project(run).isEmpty());
  EXPECT_EQ(run.dialogLog, QString());

  // Reopened from "Récents" in a new run.
  run = RunArn(dir, {},
               {QStringLiteral("click btnFichier"), QStringLiteral("activate gRecentDocuments 0"),
                QStringLiteral("state %1"), QStringLiteral("close")});
  // No file was named on the command line, so the path can only have come from the settings kept
  // by the first run.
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
  // Cancel kept the window and the edit, so the state taken between the two closes shows the third
  // building and a modified project. Had Cancel closed the window, the state command would not
  // have run.
  EXPECT_EQ(project(run).value("buildings").toInt(), 3);
  EXPECT_TRUE(project(run).value("modified").toBool());
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("Voulez-vous enregistrer vos modifications?")), 2) << run.dialogLog.toStdString();

  run = RunArn(dir, {QStringLiteral("dossier/Copie.KVARN")}, look);
  // Back to two buildings: answering No to the second close discarded the added one.
  EXPECT_EQ(project(run).value("buildings").toInt(), 2);
  EXPECT_FALSE(project(run).value("modified").toBool());
  // The newest document comes first, and Copie.KVARN, opened in two runs, is listed once.
  EXPECT_EQ(run.state.value("recentDocuments").toArray(), (QJsonArray{copie, projet}));
}

TEST(ScriptedRun, ArnReportsAWindowCommandItCannotRun) {
  QTemporaryDir dir;
  // The last argument is the text to stop at. The failed command leaves arn waiting in its window,
  // and without this text the run would last the full 60 seconds before it is killed.
  const ArnRun run = RunArn(dir, {}, {QStringLiteral("click btnInexistant"), QStringLiteral("state %1")},
                            QStringLiteral("btnInexistant"));
  // The script stopped at its faulty line: no state, and the window stays
  // open until it is stopped.
  EXPECT_FALSE(run.finished);
  // The message gives the script line, counted from 1, the reason and the name that was not found,
  // so a broken test script can be corrected from its output.
  EXPECT_TRUE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT ligne 1 : bouton inconnu : btnInexistant")))
      << run.standardError.toStdString();
  // The state command came after the failing one and the folder is new, so a state here would mean
  // that the script had carried on past the error.
  EXPECT_TRUE(run.state.isEmpty());
}

TEST(ScriptedRun, ArnRecordsTheMessageBoxOfAMissingDebugFolder) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString missing = dir.filePath(QStringLiteral("absent"));
  // Creates an empty answers file. It has to exist, as arn refuses to start with an unreadable
  // script, but it needs no lines: this information box is answered "ok" without one.
  QFile(script).open(QIODevice::WriteOnly);

  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(script, log));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {QStringLiteral("/VDPATH:") + missing});
  ASSERT_TRUE(arn.waitForStarted());
  // The record must be read before the kill below: the box is answered during start-up, and the
  // log is the only sign that this has happened.
  const QJsonObject record = WaitForFirstRecord(log, arn);
  // The program then waits in its main window: it is stopped here.
  arn.kill();
  arn.waitForFinished();

  EXPECT_EQ(record.value("operation").toString(), QStringLiteral("ShowMessage"));
  EXPECT_EQ(record.value("kind").toString(), QStringLiteral("information"));
  EXPECT_EQ(record.value("caption").toString(), QStringLiteral("Information"));
  EXPECT_EQ(record.value("text").toString(),
            QStringLiteral("Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé").arg(missing));
  // The recorded answer is "ok" although the script held none, which separates plain messages from
  // the questions that take a line of the script.
  EXPECT_EQ(record.value("answer").toString(), QStringLiteral("ok"));
}

TEST(ScriptedRun, ArnStopsWhenItsScriptCannotBeRead) {
  QTemporaryDir dir;
  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(dir.filePath(QStringLiteral("missing.txt")), {}));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {});
  // No kill is needed here: arn is expected to end by itself before it waits in a window. The
  // assertion stops the test if it does not, since the exit code would then mean nothing.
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
  // The files are written by hand because RunArn passes full paths, which would hide what this
  // test is about. Only the variables' values and the names in the commands are relative; the test
  // itself opens everything through `dir`.
  QFile answers(dir.filePath(QStringLiteral("answers.txt")));
  answers.open(QIODevice::WriteOnly);
  answers.write("no\n");
  answers.close();
  QFile commands(dir.filePath(QStringLiteral("window.txt")));
  commands.open(QIODevice::WriteOnly);
  // The added building makes the project modified, so that close raises the save question. The
  // answer no lets arn end without a save dialog.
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
  // A new project is at step 1. Since a missing field would read as 0, the 1 also shows that the
  // state was really written and parsed.
  EXPECT_EQ(QJsonDocument::fromJson(state.readAll()).object().value("step").toInt(), 1);
  // QImage is null when the file is missing or cannot be decoded, so this checks that window.png
  // holds a readable picture and not merely that it exists.
  EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("window.png"))).isNull());
}

namespace {

QJsonObject ReadState(const QTemporaryDir& dir, const char* name) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  // A state that was not written gives an empty object, in which every flag reads as false. A
  // check for false therefore needs a check for a definite value from the same state beside it, as
  // the tests here have.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The characteristic buttons pressed, and those highlighted as the choices
// of a sealed building, in the page's order.
QStringList ButtonsWhere(const QJsonObject& state, const char* field, const QJsonValue& value) {
  QStringList names;
  const QJsonObject buttons = state.value("etape1").toObject().value("buttons").toObject();
  // The values are compared with their JSON type: true matches neither 1 nor "true". A button
  // without the field yields an undefined value and is left out for any defined `value`.
  for (const QString& name : buttons.keys())
    if (buttons.value(name).toObject().value(QLatin1String(field)) == value) names << name;
  // The result is in alphabetical order, so the expected lists have to be written that way:
  // btnNature1 comes before btnSiteMarcheCommercial, and btnTarifGroupe1 comes last.
  names.sort();
  return names;
}

}  // namespace

// Step 1 by the keyboard in the real executable: a new project's first
// building named and characterised with Tab, the arrows and Space, an
// industrial and an agricultural building added with the mnemonics (two
// programmes: step 2 disabled), the latter removed, step 2 answered No then
// Yes, saved; a second run reads names, characteristics and seals back.
TEST(ScriptedRun, ArnEditsTheBuildingsByKeyboardAndKeepsThem) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("batiments.kvarn"));
  // The answers are used in order: yes to removing "Ferme", no to the first request for step 2,
  // yes to the second. An added or removed question shifts all those after it. The states s1 to s4
  // are kept in separate files because each use of %1 would overwrite the same one; only the last
  // state uses it.
  ArnRun run = RunArn(
      dir, {},
      {QStringLiteral("trigger NewProjectAct"), QStringLiteral("focus nbSites"), QStringLiteral("key - Tab"),
       QStringLiteral("key - Ctrl+A"), QStringLiteral("type edSiteTitle Usine & bureaux"), QStringLiteral("key - Tab"),
       QStringLiteral("key - Space"),  // Commercial
       QStringLiteral("key - Tab"), QStringLiteral("key - Space"),  // Bâtiment existant
       QStringLiteral("key - Tab"), QStringLiteral("key - Right"), QStringLiteral("key - Space"),  // Combustible
       QStringLiteral("key - Tab"), QStringLiteral("key - Space"),  // G ou Flex G
       QStringLiteral("state s1.json"),
       // An industrial building.
       QStringLiteral("trigger actBatimentAjout"), QStringLiteral("type edSiteTitle Atelier"),
       QStringLiteral("key - Alt+M"), QStringLiteral("key - Right"), QStringLiteral("key - Space"),
       QStringLiteral("key - Alt+A"), QStringLiteral("key - Right"), QStringLiteral("key - Space"),
       QStringLiteral("key - Alt+S"), QStringLiteral("key - Space"), QStringLiteral("key - Alt+T"),
       QStringLiteral("key - Left"), QStringLiteral("key - Space"),  // DP & DM
       // An agricultural one.
       QStringLiteral("trigger actBatimentAjout"), QStringLiteral("type edSiteTitle Ferme"),
       QStringLiteral("key - Alt+M"), QStringLiteral("key - Right"), QStringLiteral("key - Right"),
       QStringLiteral("key - Space"), QStringLiteral("key - Alt+A"), QStringLiteral("key - Space"),
       QStringLiteral("key - Alt+S"), QStringLiteral("key - Space"), QStringLiteral("key - Alt+T"),
       QStringLiteral("key - Left"), QStringLiteral("key - Space"),  // D, DM, DP, DT, Flex D
       QStringLiteral("wait 100"), QStringLiteral("state s2.json"),
       QStringLiteral("trigger actBatimentSupprimer"), QStringLiteral("wait 100"), QStringLiteral("state s3.json"),
       QStringLiteral("trigger actEtape2"), QStringLiteral("state s4.json"), QStringLiteral("trigger actEtape2"),
       QStringLiteral("file batiments.kvarn"), QStringLiteral("trigger SaveAsProjectACT"), QStringLiteral("state %1"),
       QStringLiteral("close")},
      {}, QStringLiteral("yes\nno\nyes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();

  const QJsonObject s1 = ReadState(dir, "s1.json");
  // The focus shows that the Tab key went through the groups in the expected order and ended on
  // the tariff button that Space had just pressed.
  EXPECT_EQ(s1.value("focus").toString(), QStringLiteral("btnTarifGroupe1"));
  EXPECT_EQ(s1.value("etape1").toObject().value("bar").toArray(), QJsonArray{QStringLiteral("Usine & bureaux")});
  // One button is pressed for each of the four characteristics: market, nature, heating source and
  // tariff. The exact comparison also catches a second button left pressed in a group.
  EXPECT_EQ(ButtonsWhere(s1, "checked", true),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheCommercial"),
                         QStringLiteral("btnSiteSourceComb"), QStringLiteral("btnTarifGroupe1")}));
  EXPECT_TRUE(s1.value("project").toObject().value("modified").toBool());
  EXPECT_EQ(s1.value("statusPanels").toArray()[0].toObject().value("text").toString(),
            QStringLiteral("Données modifiées"));

  const QJsonObject s2 = ReadState(dir, "s2.json");
  EXPECT_EQ(s2.value("etape1").toObject().value("bar").toArray(),
            (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier"), QStringLiteral("Ferme")}));
  // The buttons are those of "Ferme", the building added last and now selected. The choices made
  // for the two others do not show here.
  EXPECT_EQ(ButtonsWhere(s2, "checked", true),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheAgricole"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe3")}));
  const QJsonObject tarif3 =
      s2.value("etape1").toObject().value("buttons").toObject().value("btnTarifGroupe3").toObject();
  // The tariff buttons take their captions from the building's other choices: for "Atelier" the
  // same third button stood for DP & DM. The button's name alone would not show that the captions
  // had followed.
  EXPECT_EQ(tarif3.value("caption").toString(), QStringLiteral("D, DM, DP, DT, Flex D"));
  EXPECT_FALSE(s2.value("enabled").toObject().value("actEtape2").toBool());  // two programmes
  EXPECT_TRUE(s2.value("enabled").toObject().value("actBatimentSupprimer").toBool());

  const QJsonObject s3 = ReadState(dir, "s3.json");
  EXPECT_EQ(s3.value("etape1").toObject().value("bar").toArray(),
            (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier")}));
  // Once the last of the three is removed, the selection goes to the first building and not to the
  // neighbour of the removed one.
  EXPECT_EQ(s3.value("etape1").toObject().value("selected").toInt(), 0);
  // With the agricultural building gone, one programme is left, and step 2 becomes available
  // without any other edit.
  EXPECT_TRUE(s3.value("enabled").toObject().value("actEtape2").toBool());
  const QJsonObject s4 = ReadState(dir, "s4.json");
  EXPECT_EQ(s4.value("page").toString(), QStringLiteral("tsEtape1"));  // No
  // The same action run a second time, answered yes this time, leads to step 2; s4, taken after
  // the no, was still on the first step.
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape2"));
  EXPECT_EQ(run.state.value("project").toObject().value("file").toString(), file);
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());

  QStringList texts;
  for (const QString& line : run.dialogLog.split(u'\n', Qt::SkipEmptyParts))
    texts << QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString();
  const QString question = QStringLiteral(
      "Une fois que vous passerez à l’étape 2, vous ne pourrez plus modifier les éléments suivants:\n\n- marché\n- "
      "nature\n- source d’énergie pour le chauffage\n- tarif\n\nVoulez-vous passer à l’étape 2 ?");
  // The exact list shows the order of the questions and that there was no other. The file name
  // given for saving leaves no record in this log, as it comes from the window commands.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Supprimer le bâtiment «Ferme» ?"), question, question}));

  // Read back: names, characteristics and seals.
  run = RunArn(dir, {file},
               {QStringLiteral("select nbSites 1"), QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  const QJsonObject etape1 = run.state.value("etape1").toObject();
  EXPECT_EQ(etape1.value("bar").toArray(), (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier")}));
  EXPECT_EQ(etape1.value("name").toString(), QStringLiteral("Atelier"));
  // In a sealed building the choices are marked by this skin. The four names are what the keys
  // chose in the first run: second nature, industrial market, electric source and third tariff
  // group.
  EXPECT_EQ(ButtonsWhere(run.state, "skin", QStringLiteral("VA2018DedaSpecialButton")),
            (QStringList{QStringLiteral("btnNature2"), QStringLiteral("btnSiteMarcheIndustriel"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe3")}));
  for (const QJsonValue& group : etape1.value("groups").toObject()) EXPECT_FALSE(group.toObject().value("enabled").toBool());
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
  // Neither opening the sealed project nor looking at another building counts as an edit, so
  // closing asks nothing.
  EXPECT_EQ(run.dialogLog, QString());
}

// A sealed project made by the test tool, opened from its file: the groups
// disabled and exactly the four choices highlighted.
TEST(ScriptedRun, ArnShowsASealedProjectOfTheTestTool) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("scelle.kvarn"));
  QProcess maker;
  // The project comes from a separate program, so this test does not depend on the keyboard steps
  // of the one before. The tool describes what it made as JSON on its standard output, and the
  // checks below take their expected values from it.
  maker.start(QStringLiteral(KVARN_MAKE_PROJECT_PATH),
              {file, QStringLiteral("--programme"), QStringLiteral("principal"), QStringLiteral("--scelle")});
  ASSERT_TRUE(maker.waitForFinished(60000));
  ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
  const QJsonObject made = QJsonDocument::fromJson(maker.readAllStandardOutput()).object();
  EXPECT_TRUE(made.value("sealed").toBool());
  EXPECT_GE(made.value("total").toDouble(), made.value("threshold").toDouble());

  const ArnRun run = RunArn(dir, {file}, {QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  const QJsonObject etape1 = run.state.value("etape1").toObject();
  EXPECT_EQ(etape1.value("bar").toArray(), QJsonArray::fromStringList(made.value("buildings").toVariant().toStringList()));
  // The line above would also hold if both lists were empty or wrong in the same way. This fixed
  // name, with its accents and its ampersand, pins the text itself.
  EXPECT_EQ(etape1.value("bar").toArray()[0].toString(), QStringLiteral("Siège social & entrepôt"));
  EXPECT_EQ(ButtonsWhere(run.state, "skin", QStringLiteral("VA2018DedaSpecialButton")),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheCommercial"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe1")}));
  for (const QJsonValue& group : etape1.value("groups").toObject()) EXPECT_FALSE(group.toObject().value("enabled").toBool());
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
}

// The measure wizard in the real executable: a sealed project of three
// buildings, two of them alike, made by the test through the model. The
// wizard goes through the group mode, a family and back, then is closed
// after a No and a Yes; the project stays unmodified.
namespace {

// The example project whose third building takes the characteristics of the
// first, so that the two make a group; sealed.
std::unique_ptr<KV::ARN::TKVARNProject> SealedExampleWithAGroup() {
  KV::ARN::TExampleProject example;
  // The example is built unsealed because the third building's characteristics are still to be
  // changed; SealIt then comes last, when all are in place.
  example.Sealed = false;
  auto prj = KV::ARN::BuildExampleProject(example);
  // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one. Items(2) below relies on this count.
  EXPECT_EQ(prj->Sites().Count(), 3);
  const KV::ARN::TKVARNBatiment& first = prj->Sites().Items(0);
  KV::ARN::TKVARNBatiment& third = prj->Sites().Items(2);
  // All four characteristics are copied, as buildings form a group only when they are alike. One
  // left out could split the pair, and the wizard tests would then have no group to tick.
  third.SetMarcheDetaille(first.MarcheDetaille());
  third.SetNatureDetaillee(first.NatureDetaillee());
  third.SetSource(first.Source());
  third.SetTarifDetaille(first.TarifDetaille());
  prj->SealIt();
  return prj;
}

}  // namespace

TEST(ScriptedRun, ArnRunsTheMeasureWizardOnAProject) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("groupes.kvarn"));
  {
    // Declared before the project, so it outlives it: local objects are destroyed in reverse
    // order. The block ends before arn starts, which leaves the saved file as the only link
    // between the two processes.
    ReferenceExpediee ref;
    const auto prj = SealedExampleWithAGroup();
    ASSERT_TRUE(prj->BatimentsTousConfirmes());
    ASSERT_TRUE(prj->SaveToFile(file));
  }
  // The command "state -" prints one JSON line on standard output, so several looks fit in one
  // run. Eight are taken: first page, group ticked, catalogue, family, back again, input page,
  // after the no and after the yes. The waits give the wizard time to settle before the next
  // command. The last close needs no answer because the project is unmodified.
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("# %1 unused"), QStringLiteral("trigger actEtape2"), QStringLiteral("trigger actMesureAjout"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"),
                             QStringLiteral("click rbBatimentGroupe"), QStringLiteral("tick tvGroupe 0"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"), QStringLiteral("click btnMoveNext"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"), QStringLiteral("click btnCatalogue0"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"),
                             QStringLiteral("click btnMovePrevious"), QStringLiteral("wait 300"),
                             QStringLiteral("state -"), QStringLiteral("click btnCatalogue3"),
                             QStringLiteral("wait 300"), QStringLiteral("click btnCatalogue0"),
                             QStringLiteral("wait 300"), QStringLiteral("click btnCatalogue0"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"), QStringLiteral("close"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"), QStringLiteral("close"),
                             QStringLiteral("wait 300"), QStringLiteral("state -"), QStringLiteral("close")},
                            {}, QStringLiteral("no\nyes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  std::vector<QJsonObject> states;
  for (const QString& line : run.standardOutput.split(u'\n', Qt::SkipEmptyParts))
    states.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  // An assertion, because the checks below index `states` directly and their numbers hold only for
  // exactly eight lines.
  ASSERT_EQ(states.size(), 8u) << run.standardOutput.toStdString();
  const auto modal = [&](size_t i) { return states[i].value("modal").toObject(); };
  // A button missing from the state also reads as disabled.
  const auto enabled = [&](size_t i, const char* button) {
    return modal(i).value(QLatin1String(button)).toObject().value("enabled").toBool();
  };

  // The building page: one group of the two alike.
  EXPECT_EQ(modal(0).value("name").toString(), QStringLiteral("frmAjoutMesure"));
  EXPECT_EQ(modal(0).value("title").toString(), QStringLiteral("Assistant - sélection d’un bâtiment"));
  EXPECT_EQ(modal(0).value("page").toString(), QStringLiteral("tsSelBatiment"));
  EXPECT_EQ(modal(0).value("header").toString(), QStringLiteral("Sélection du bâtiment ou du groupe de bâtiments"));
  const QJsonArray groups = modal(0).value("groups").toArray();
  // The building that is unlike the others makes no group of its own. The group's last cell,
  // checked next, holds the number of its buildings.
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0].toObject().value("cells").toArray().last().toString(), QStringLiteral("2"));
  EXPECT_FALSE(enabled(0, "next"));
  EXPECT_FALSE(enabled(0, "complete"));
  // The group ticked, "Suivant" may go on.
  EXPECT_TRUE(modal(1).value("groups").toArray()[0].toObject().value("ticked").toBool());
  EXPECT_TRUE(enabled(1, "next"));
  // The catalogue's top level, then a family, then back.
  EXPECT_EQ(modal(2).value("page").toString(), QStringLiteral("tsSelMesure"));
  EXPECT_EQ(modal(2).value("header").toString(), QStringLiteral("Choisir une catégorie de mesure"));
  const QJsonArray top = modal(2).value("catalogue").toArray();
  ASSERT_FALSE(top.isEmpty());
  EXPECT_TRUE(enabled(2, "previous"));  // the building page before it
  // Button 0 was clicked, so the header must carry the first caption of the top level. Taking it
  // from `top` keeps the test independent of the catalogue's wording.
  EXPECT_EQ(modal(3).value("header").toString(), QStringLiteral("Catégorie : ") + top[0].toString());
  EXPECT_TRUE(enabled(3, "previous"));
  // The whole list is compared with the first visit, which shows that going back returned to the
  // top level and not merely to some other page.
  EXPECT_EQ(modal(4).value("catalogue").toArray(), top);
  // Down to a measure: its input page, "Terminer" not yet.
  EXPECT_EQ(modal(5).value("page").toString(), QStringLiteral("tsEditMesureStd"));
  EXPECT_EQ(modal(5).value("title").toString(), QStringLiteral("Assistant - données sur la mesure"));
  EXPECT_FALSE(enabled(5, "complete"));
  // No keeps the wizard, Yes closes it.
  EXPECT_EQ(modal(6).value("name").toString(), QStringLiteral("frmAjoutMesure"));
  // With no wizard open the state has no modal part. The state before it still had one, so it was
  // the yes and not the first close that ended the wizard.
  EXPECT_TRUE(modal(7).isEmpty());
  EXPECT_FALSE(states[7].value("project").toObject().value("modified").toBool());
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("Annuler l’ajout de la mesure ?")), 2) << run.dialogLog.toStdString();
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("\"answer\":\"no\"")), 1);
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("\"answer\":\"yes\"")), 1);
}

namespace {

// The catalogue buttons that lead, level by level, to catalogue measure `id`
// on the wizard's catalogue page for a building like `site` with no filter
// ticked, as the page lays them out: the active child families, then the
// active measures of the open family.
QStringList CataloguePath(const KV::ARN::TKVARNBatiment& site, int id) {
  using namespace KV::ARN;
  TKVAppARN& app = *AppARN();
  // The list is worked out here, in the test's process, while the clicks happen in arn. They agree
  // only if both start from the same building characteristics and filters; the function that
  // answers false for every number stands for no filter ticked.
  app.ReInitChoixAjoutMesure(site.Caracteristiques(), [](int) { return false; });
  // `id` has to be in the catalogue, since the result is used at once to find its family.
  const TKVARNMesureInfo* target = app.ListeFamilleMesure().FindMesureByID(id);
  std::vector<const TKVARNFamilleMesureInfo*> chain;
  // Climbs from the measure's own family to the first level. Each family is put in front of those
  // found before, so chain[0] is the first to click and the last entry is the family that holds
  // the measure.
  for (const TKVARNFamilleMesureInfo* f = &target->Famille(); f; f = f->EstPremierNiveau() ? nullptr : f->Parent())
    chain.insert(chain.begin(), f);
  QStringList clicks;
  int parent = 0;
  // The loop goes one step past the chain, and that last step is for the measure itself. A chain
  // of two families gives three steps: the outer family, the inner family, the measure.
  for (size_t level = 0; level <= chain.size(); ++level) {
    // Untyped pointers let families and measures stand in one list, whose positions are the button
    // numbers. They are only compared, never followed.
    std::vector<const void*> items;
    for (const TKVARNFamilleMesureInfo* f : app.ListeFamilleMesure().GetEnumerator()) {
      // The value 0 stands for the top level, where families with a parent number of 0 or below
      // belong. Deeper down, the parent must be exactly the family just opened.
      const bool child = parent == 0 ? f->ParentCatID() <= 0 : f->ParentCatID() == parent;
      if (child && f->CurrentlyActive()) items.push_back(f);
    }
    // Measures come after the child families, so the families shift their numbers: with two active
    // families, the third active measure is at position 4, hence btnCatalogue4. At level 0 no
    // family is open yet, so there are no measures to add.
    if (level > 0)
      for (const TKVARNMesureInfo* m : chain[level - 1]->Mesures().GetEnumerator())
        if (m->CurrentlyActive()) items.push_back(m);
    const void* wanted = level < chain.size() ? static_cast<const void*>(chain[level]) : target;
    const auto at = std::find(items.begin(), items.end(), wanted);
    // A family or measure that is not active has no button to click. The empty list tells the
    // caller so, and a path cut short is never returned.
    if (at == items.end()) return {};
    clicks << QStringLiteral("click btnCatalogue%1").arg(at - items.begin()) << QStringLiteral("wait 200");
    if (level < chain.size()) parent = chain[level]->ID();
  }
  return clicks;
}

}  // namespace

TEST(ScriptedRun, ArnAddsAMeasureToAGroupOfBuildingsAndSavesIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("groupe.kvarn"));
  QStringList path;
  int lastNumber = 0;
  {
    ReferenceExpediee ref;
    const auto prj = SealedExampleWithAGroup();
    ASSERT_TRUE(prj->SaveToFile(file));
    // Taken before arn runs: measures with a higher number are then the ones the wizard added,
    // whatever the example already contained.
    lastNumber = prj->DernNoMesure();
    // A chiller: X1 in tonnes and the part-load ratio Z7.
    path = CataloguePath(prj->Sites().Items(0), 230);
    ASSERT_FALSE(path.isEmpty());
  }
  // The group is ticked before going on, because "Suivant" is disabled until then. The click on
  // chkMesuresTarifG comes before `path` is added, as the button numbers were worked out for a
  // page with no filter ticked.
  QStringList commands = {QStringLiteral("# %1 unused"),      QStringLiteral("trigger actEtape2"),
                          QStringLiteral("trigger actMesureAjout"), QStringLiteral("wait 300"),
                          QStringLiteral("click rbBatimentGroupe"), QStringLiteral("tick tvGroupe 0"),
                          QStringLiteral("wait 300"),               QStringLiteral("click btnMoveNext"),
                          QStringLiteral("wait 300"),               QStringLiteral("click chkMesuresTarifG"),
                          QStringLiteral("wait 300")};
  commands << path;
  // Ctrl+A makes the typed 21 replace what the field holds, and Tab leaves the last control before
  // the state is taken. The save needs no file name, since the project was opened from its file.
  commands << QStringLiteral("focus edX1CapaciteRefroidissement") << QStringLiteral("key - Ctrl+A")
           << QStringLiteral("type edX1CapaciteRefroidissement 21") << QStringLiteral("select cboZ7Ratio 2")
           << QStringLiteral("key - Tab") << QStringLiteral("wait 300") << QStringLiteral("state -")
           << QStringLiteral("click btnComplet") << QStringLiteral("wait 300") << QStringLiteral("trigger SaveProjectACT")
           << QStringLiteral("wait 200") << QStringLiteral("state -") << QStringLiteral("close");
  const ArnRun run = RunArn(dir, {file}, commands);
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  std::vector<QJsonObject> states;
  for (const QString& line : run.standardOutput.split(u'\n', Qt::SkipEmptyParts))
    states.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  ASSERT_EQ(states.size(), 2u) << run.standardOutput.toStdString();
  const QJsonObject input = states[0].value("modal").toObject();
  EXPECT_EQ(input.value("page").toString(), QStringLiteral("tsEditMesureStd"));
  // Both values have been entered, so the measure can be completed; the test before this one shows
  // the button disabled on the untouched input page.
  EXPECT_TRUE(input.value("complete").toObject().value("enabled").toBool());
  EXPECT_TRUE(states[1].value("modal").toObject().isEmpty());
  EXPECT_FALSE(states[1].value("project").toObject().value("modified").toBool());

  ReferenceExpediee ref;
  KV::ARN::TKVARNProject prj(KV::ARN::ContexteProjetAvecFichier(*KV::ARN::AppARN(), *KV::ARN::ARNDM()));
  // The file is loaded into a new project in this process, so the values below come from what arn
  // saved and not from what its window showed.
  ASSERT_TRUE(prj.LoadFromFile(file, false));
  // The positions of the two buildings that make the group; the one between them is checked after
  // the loop.
  const int sites[] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sites[i]);
    const KV::ARN::TKVARNMesureImplantee* m = nullptr;
    for (const auto& each : prj.Sites().Items(sites[i]).MesuresImplantees().Values())
      if (each->NoSequentiel() > lastNumber) m = each.get();
    ASSERT_NE(m, nullptr);
    // The group gets one separate measure per building, numbered in building order: were the last
    // number 7, the first building would have 8 and the third 9.
    EXPECT_EQ(m->NoSequentiel(), lastNumber + 1 + i);
    EXPECT_EQ(m->MesureInfo()->ID(), 230);
    EXPECT_DOUBLE_EQ(m->ValeurX(), 21);
    EXPECT_EQ(m->ValeurXDesc(), QStringLiteral("21 tonnes"));
    // The entry at index 2 of cboZ7Ratio, counted from 0, is stored as this identifier, and its
    // factor and French text are read back from it.
    EXPECT_EQ(m->ValeurZID(), 1303);
    EXPECT_DOUBLE_EQ(m->ValeurZ(), 1.0);
    EXPECT_EQ(m->ValeurZDesc(), QStringLiteral("0,75 et plus"));
    EXPECT_EQ(m->Etat(), KV::ARN::TKVARNEtatMesure::Valide);
    // 21 · 150 kWh at the bonus level, 2 kW at 60 $.
    EXPECT_EQ(m->GetEnergieEconomie(KV::ARN::TKVARNTypeEconomie::Admissible), 3150);
    EXPECT_DOUBLE_EQ(m->GetPuissanceEconomie(KV::ARN::TKVARNTypeEconomie::Admissible), 2);
    // Both buildings must give the same figures, so the entry applies to each in full: 21 tonnes
    // and 316.88 $ apiece, not halves of them.
    EXPECT_DOUBLE_EQ(m->GetAppuiTotal(), 316.88);
  }
  EXPECT_EQ(prj.Sites().Items(1).MesuresImplantees().Count(), 2);  // untouched
}
