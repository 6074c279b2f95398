// The real executable answers its boxes from a script and records them, so
// that it runs without a person and without a display.
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNModeAnalyse.h"
#include "Batiment.h"
#include "FichierProjet.h"
#include "KVDesktop.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "OffscreenScreens.h"
#include "ProjectMaker.h"
#include "Projet.h"
#include "ProjetTestFixture.h"
#include "ReportFormSupport.h"
#include "TestSupport.h"
#include "VeskDialogs.h"
#include "VeskSystemUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "XdgHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <set>
#include <vector>

namespace {

QProcessEnvironment ScriptedEnvironment(const QString& script, const QString& log) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), Kvarn::Testing::TestOffscreenPlatform());
  env.insert(QString::fromLatin1(Kvarn::Framework::kDialogScriptVariable), script);
  env.insert(QString::fromLatin1(Kvarn::Framework::kDialogLogVariable), log);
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
// text (it would otherwise wait in its window). With `platform`, it runs on
// that one (other screens), else on the test program's.
ArnRun RunArn(const QTemporaryDir& dir, const QStringList& arguments, const QStringList& uiCommands,
              const QString& stopAt = {}, const QString& answers = {}, const QByteArray& platform = {}) {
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
  if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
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

// A sealed project of the main programme made by the test tool into
// `file`; `made` receives what the tool says of it.
void MakeSealedProject(const QString& file, QJsonObject& made) {
  QProcess maker;
  maker.start(QStringLiteral(KVARN_MAKE_PROJECT_PATH),
              {file, QStringLiteral("--programme"), QStringLiteral("principal"), QStringLiteral("--scelle")});
  ASSERT_TRUE(maker.waitForFinished(60000));
  ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
  made = QJsonDocument::fromJson(maker.readAllStandardOutput()).object();
}

}  // namespace

TEST(ScriptedRun, ArnStartsOnTheBackgroundPageAndCloses) {
  QTemporaryDir dir;
  // The start-up benchmark's mark once the window's first frame is drawn.
  const ArnRun run = RunArn(dir, {},
                            {QStringLiteral("wait-for painted 60000"), QStringLiteral("echo {\"shown\":true}"),
                             QStringLiteral("state %1"), QStringLiteral("close")});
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

  // The extension is the project's in any case; a name of no file is left
  // aside.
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

  // A project renamed without its extension opens all the same; another
  // file is refused with a word.
  const QString renomme = dir.filePath(QStringLiteral("dossier/Projet renommé"));
  ASSERT_TRUE(QFile::copy(projet, renomme));
  QFile notes(dir.filePath(QStringLiteral("dossier/Notes.txt")));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("Bonjour\n");
  notes.close();
  run = RunArn(dir, {QStringLiteral("dossier/Projet renommé")}, look);
  EXPECT_EQ(project(run).value("file").toString(), renomme);
  EXPECT_EQ(project(run).value("buildings").toInt(), 2);
  EXPECT_EQ(run.dialogLog, QString());
  run = RunArn(dir, {QStringLiteral("dossier/Notes.txt")}, look);
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsFond"));
  EXPECT_TRUE(project(run).isEmpty());
  EXPECT_TRUE(run.dialogLog.contains(QStringLiteral("Ceci n’est pas un fichier KV-ARN"))) << run.dialogLog.toStdString();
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

// "wait-for" lets the program run until its condition holds; one that never
// holds within its bound, or that cannot be read, stops the script at its
// line.
TEST(ScriptedRun, ArnWaitsForAConditionOrReportsItsLine) {
  QTemporaryDir dir;
  // They hold: the new project's building shows with its name, blanks
  // included, and the window has done its idle pass.
  const QStringList holding = {QStringLiteral("trigger NewProjectAct"), QStringLiteral("wait-for shown edSiteTitle 10000"),
                               QStringLiteral("wait-for text edSiteTitle Bâtiment 1 10000"),
                               QStringLiteral("wait-for idle 10000"), QStringLiteral("wait-for closed frmAjoutMesure 10000"),
                               QStringLiteral("state %1")};
  struct TCase {
    QString line;
    QString error;
  };
  for (const TCase& c :
       {TCase{QStringLiteral("wait-for modal frmAjoutMesure 100"),
              QStringLiteral("modal frmAjoutMesure : toujours faux après 100 ms")},
        TCase{QStringLiteral("wait-for text edSiteTitle Bâtiment 2 100"),
              QStringLiteral("text edSiteTitle Bâtiment 2 : toujours faux après 100 ms")},
        TCase{QStringLiteral("wait-for ouvert frmAjoutMesure 100"), QStringLiteral("condition inconnue : ouvert")},
        TCase{QStringLiteral("wait-for idle frmARNMain 100"), QStringLiteral("attente invalide : idle frmARNMain 100")},
        TCase{QStringLiteral("wait-for painted frmARNMain 100"),
              QStringLiteral("attente invalide : painted frmARNMain 100")}}) {
    SCOPED_TRACE(c.line.toStdString());
    const ArnRun run = RunArn(dir, {}, holding + QStringList{c.line, QStringLiteral("close")},
                              QStringLiteral("KVARN_UI_SCRIPT ligne"), QStringLiteral("no\n"));
    EXPECT_EQ(run.state.value("project").toObject().value("buildings").toInt(), 1);
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT ligne 7 : ") + c.error))
        << run.standardError.toStdString();
  }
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

namespace {

QJsonObject ReadState(const QTemporaryDir& dir, const char* name) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The characteristic buttons pressed, and those highlighted as the choices
// of a sealed building, in the page's order.
QStringList ButtonsWhere(const QJsonObject& state, const char* field, const QJsonValue& value) {
  QStringList names;
  const QJsonObject buttons = state.value("etape1").toObject().value("buttons").toObject();
  for (const QString& name : buttons.keys())
    if (buttons.value(name).toObject().value(QLatin1String(field)) == value) names << name;
  names.sort();
  return names;
}

}  // namespace

// Once a modal window closes, the window commands reach the main window's
// widgets by the keyboard again: the offscreen platform does not give the
// main window its activation back by itself.
TEST(ScriptedRun, ArnTakesTheKeyboardBackAfterAModalWindow) {
  QTemporaryDir dir;
  const ArnRun run = RunArn(dir, {},
                            {QStringLiteral("trigger NewProjectAct"), QStringLiteral("trigger actOutilGES"),
                             QStringLiteral("wait-for modal frmMessageGES 10000"), QStringLiteral("state modal.json"),
                             QStringLiteral("close"), QStringLiteral("wait-for closed frmMessageGES 10000"),
                             QStringLiteral("focus edSiteTitle"), QStringLiteral("key - End"),
                             QStringLiteral("type edSiteTitle  Nord"), QStringLiteral("state %1"),
                             QStringLiteral("close")},
                            QStringLiteral("KVARN_UI_SCRIPT ligne"), QStringLiteral("no\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(ReadState(dir, "modal.json").value("modal").toObject().isEmpty());
  EXPECT_EQ(run.state.value("focus").toString(), QStringLiteral("edSiteTitle"));
  EXPECT_EQ(run.state.value("etape1").toObject().value("name").toString(), QStringLiteral("Bâtiment 1 Nord"));
}

// Step 1 by the keyboard in the real executable: a new project's first
// building named and characterised with Tab, the arrows and Space, an
// industrial and an agricultural building added with the mnemonics (two
// programmes: step 2 disabled), the latter removed, step 2 answered No then
// Yes, saved; a second run reads names, characteristics and seals back.
TEST(ScriptedRun, ArnEditsTheBuildingsByKeyboardAndKeepsThem) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("batiments.kvarn"));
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
       QStringLiteral("wait-for idle 10000"), QStringLiteral("state s2.json"),
       QStringLiteral("trigger actBatimentSupprimer"), QStringLiteral("wait-for idle 10000"), QStringLiteral("state s3.json"),
       QStringLiteral("trigger actEtape2"), QStringLiteral("state s4.json"), QStringLiteral("trigger actEtape2"),
       QStringLiteral("file batiments.kvarn"), QStringLiteral("trigger SaveAsProjectACT"), QStringLiteral("state %1"),
       QStringLiteral("close")},
      {}, QStringLiteral("yes\nno\nyes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();

  const QJsonObject s1 = ReadState(dir, "s1.json");
  EXPECT_EQ(s1.value("focus").toString(), QStringLiteral("btnTarifGroupe1"));
  EXPECT_EQ(s1.value("etape1").toObject().value("bar").toArray(), QJsonArray{QStringLiteral("Usine & bureaux")});
  EXPECT_EQ(ButtonsWhere(s1, "checked", true),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheCommercial"),
                         QStringLiteral("btnSiteSourceComb"), QStringLiteral("btnTarifGroupe1")}));
  EXPECT_TRUE(s1.value("project").toObject().value("modified").toBool());
  EXPECT_EQ(s1.value("statusPanels").toArray()[0].toObject().value("text").toString(),
            QStringLiteral("Données modifiées"));

  const QJsonObject s2 = ReadState(dir, "s2.json");
  EXPECT_EQ(s2.value("etape1").toObject().value("bar").toArray(),
            (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier"), QStringLiteral("Ferme")}));
  EXPECT_EQ(ButtonsWhere(s2, "checked", true),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheAgricole"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe3")}));
  const QJsonObject tarif3 =
      s2.value("etape1").toObject().value("buttons").toObject().value("btnTarifGroupe3").toObject();
  EXPECT_EQ(tarif3.value("caption").toString(), QStringLiteral("D, DM, DP, DT, Flex D"));
  EXPECT_FALSE(s2.value("enabled").toObject().value("actEtape2").toBool());  // two programmes
  EXPECT_TRUE(s2.value("enabled").toObject().value("actBatimentSupprimer").toBool());

  const QJsonObject s3 = ReadState(dir, "s3.json");
  EXPECT_EQ(s3.value("etape1").toObject().value("bar").toArray(),
            (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier")}));
  EXPECT_EQ(s3.value("etape1").toObject().value("selected").toInt(), 0);
  EXPECT_TRUE(s3.value("enabled").toObject().value("actEtape2").toBool());
  const QJsonObject s4 = ReadState(dir, "s4.json");
  EXPECT_EQ(s4.value("page").toString(), QStringLiteral("tsEtape1"));  // No
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape2"));
  EXPECT_EQ(run.state.value("project").toObject().value("file").toString(), file);
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());

  QStringList texts;
  for (const QString& line : run.dialogLog.split(u'\n', Qt::SkipEmptyParts))
    texts << QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString();
  const QString question = QStringLiteral(
      "Une fois que vous passerez à l’étape 2, vous ne pourrez plus modifier les éléments suivants:\n\n- marché\n- "
      "nature\n- source d’énergie pour le chauffage\n- tarif\n\nVoulez-vous passer à l’étape 2 ?");
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Supprimer le bâtiment «Ferme» ?"), question, question}));

  // Read back: names, characteristics and seals.
  run = RunArn(dir, {file},
               {QStringLiteral("select nbSites 1"), QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  const QJsonObject etape1 = run.state.value("etape1").toObject();
  EXPECT_EQ(etape1.value("bar").toArray(), (QJsonArray{QStringLiteral("Usine & bureaux"), QStringLiteral("Atelier")}));
  EXPECT_EQ(etape1.value("name").toString(), QStringLiteral("Atelier"));
  EXPECT_EQ(ButtonsWhere(run.state, "skin", QStringLiteral("VA2018DedaSpecialButton")),
            (QStringList{QStringLiteral("btnNature2"), QStringLiteral("btnSiteMarcheIndustriel"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe3")}));
  for (const QJsonValue& group : etape1.value("groups").toObject()) EXPECT_FALSE(group.toObject().value("enabled").toBool());
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
  EXPECT_EQ(run.dialogLog, QString());
}

// A sealed project made by the test tool, opened from its file: the groups
// disabled and exactly the four choices highlighted.
TEST(ScriptedRun, ArnShowsASealedProjectOfTheTestTool) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("scelle.kvarn"));
  QJsonObject made;
  ASSERT_NO_FATAL_FAILURE(MakeSealedProject(file, made));
  EXPECT_TRUE(made.value("sealed").toBool());
  EXPECT_GE(made.value("total").toDouble(), made.value("threshold").toDouble());

  const ArnRun run = RunArn(dir, {file}, {QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  const QJsonObject etape1 = run.state.value("etape1").toObject();
  EXPECT_EQ(etape1.value("bar").toArray(), QJsonArray::fromStringList(made.value("buildings").toVariant().toStringList()));
  EXPECT_EQ(etape1.value("bar").toArray()[0].toString(), QStringLiteral("Siège social & entrepôt"));
  EXPECT_EQ(ButtonsWhere(run.state, "skin", QStringLiteral("VA2018DedaSpecialButton")),
            (QStringList{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheCommercial"),
                         QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe1")}));
  for (const QJsonValue& group : etape1.value("groups").toObject()) EXPECT_FALSE(group.toObject().value("enabled").toBool());
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
}

// The entry report in the real executable: a project made through the
// model is opened and edited, so the report first asks to save it; the
// preview is grabbed, the PDF saved through the save dialog's script, and
// the file read back with poppler's tools.
TEST(ScriptedRun, ArnSavesTheEntryReportOfAProject) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Usine A.kvarn"));
  QStringList buildings;
  {
    Kvarn::Testing::ReferenceExpediee ref;
    const auto prj = Kvarn::Testing::BuildExampleProject({});
    for (const auto& site : prj->Sites()) buildings << site->Nom();
    ASSERT_TRUE(prj->SaveToFile(file));
  }
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("trigger actEtape1"), QStringLiteral("type edSiteTitle  (rapport)"),
                             QStringLiteral("trigger ActRappSaisie"),
                             QStringLiteral("wait-for modal frmRapportSaisie 10000"), QStringLiteral("grab preview.png"),
                             QStringLiteral("file rapport.pdf"), QStringLiteral("click btnEnvoyer"), QStringLiteral("close"),
                             QStringLiteral("state %1"), QStringLiteral("close")},
                            {}, QStringLiteral("yes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  EXPECT_TRUE(run.dialogLog.contains(
      QStringLiteral("La production du rapport de saisie nécessite une sauvegarde de votre fichier projet.\\n"
                     "Souhaitez-vous poursuivre?")))
      << run.dialogLog.toStdString();
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
  EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("preview.png"))).isNull());

  const QString pdf = dir.filePath(QStringLiteral("rapport.pdf"));
  ASSERT_TRUE(QFileInfo::exists(pdf)) << run.dialogLog.toStdString();
  const auto tool = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  };
  const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +Rapport de saisie$"),
                                               QRegularExpression::MultilineOption)))
      << info.toStdString();
  for (const QString& font : tool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2)) {
    const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 5);
    EXPECT_EQ(columns[columns.size() - 5], "yes") << font.toStdString();
  }
  QStringList pages = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  // Summary, people, a page per building, complementary information.
  ASSERT_EQ(pages.size(), 3 + buildings.size());
  for (int i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 de %2").arg(i + 1).arg(pages.size()))) << i;
  EXPECT_TRUE(pages[2].contains(buildings[0] + QStringLiteral(" (rapport)"))) << pages[2].toStdString();
  for (int b = 1; b < buildings.size(); ++b) EXPECT_TRUE(pages[2 + b].contains(buildings[b])) << b;
  EXPECT_TRUE(pages.last().contains(QStringLiteral("Usine A.kvarn")));
}

// Step 3 filled by the keyboard in the real executable, on a sealed project
// of the test tool: every field, two people per side, the maker and another
// supplier, a partial identifier refused on leaving, and Ctrl+S while a
// cell is typed. A second run reads everything back from the file.
TEST(ScriptedRun, ArnFillsStepThreeByKeyboardAndReadsItBack) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("etape3.kvarn"));
  QJsonObject made;
  ASSERT_NO_FATAL_FAILURE(MakeSealedProject(file, made));

  const ArnRun filled = RunArn(dir, {file}, {
      QStringLiteral("trigger actEtape3"),
      QStringLiteral("wait-for shown edProjetTitre 10000"),
      QStringLiteral("focus edProjetTitre"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type edProjetTitre Rénovation 2024 & cie"),
      QStringLiteral("focus deProjetDebutTravaux"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type deProjetDebutTravaux 20190401"),
      QStringLiteral("focus deProjetFinTravaux"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type deProjetFinTravaux 20190930"),
      QStringLiteral("focus edParticipantNomEntreprise"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type edParticipantNomEntreprise Ferme Tremblay & fils"),
      QStringLiteral("focus edParticipantNoIdentification"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type edParticipantNoIdentification 11456"),
      QStringLiteral("key - Tab"),
      QStringLiteral("type edParticipantNoIdentification 78901"),
      QStringLiteral("key - Tab"),
      QStringLiteral("key - Space"),
      QStringLiteral("trigger actResponsableAjouter"),
      QStringLiteral("focus tvProjetResponsable"),
      QStringLiteral("type tvProjetResponsable Roy, Anne"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Right"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvProjetResponsable 819 555-0199"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvProjetResponsable a.roy@exemple.qc"),
      QStringLiteral("key - Return"),
      QStringLiteral("tick tvProjetResponsable 1"),
      QStringLiteral("focus edPartenaireNomEntreprise"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type edPartenaireNomEntreprise Conseils Gagnon"),
      QStringLiteral("focus edPartenaireNoIdentification"),
      QStringLiteral("key - Ctrl+A"),
      QStringLiteral("type edPartenaireNoIdentification 2244668804"),
      QStringLiteral("key - Tab"),
      QStringLiteral("key - Space"),
      QStringLiteral("trigger actPartenaireResponsableAjouter"),
      QStringLiteral("select tvProjetPartenaireResponsable 1"),
      QStringLiteral("key tvProjetPartenaireResponsable Right"),
      QStringLiteral("key tvProjetPartenaireResponsable Right"),
      QStringLiteral("type tvProjetPartenaireResponsable 418 555-0100"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvProjetPartenaireResponsable l.gagnon@exemple.qc"),
      QStringLiteral("key - Return"),
      QStringLiteral("focus chkProjetSoumisAnalyseEnergetique"),
      QStringLiteral("key - Space"),
      QStringLiteral("type btnedNumeroReference WOQ-1234567 WOQ-7654321"),
      QStringLiteral("key - Tab"),
      QStringLiteral("select tvBatimentInfoAdm 1"),
      QStringLiteral("key tvBatimentInfoAdm Right"),
      QStringLiteral("key - F2"),
      QStringLiteral("key - Down"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvBatimentInfoAdm ABC-42"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvBatimentInfoAdm 8 rue des Érables"),
      QStringLiteral("key - Return"),
      QStringLiteral("select tvBatimentInfoAdm 2"),
      QStringLiteral("key tvBatimentInfoAdm Right"),
      QStringLiteral("key - Right"),
      QStringLiteral("key - Right"),
      QStringLiteral("key - Right"),
      QStringLiteral("type tvBatimentInfoAdm 412345678"),
      QStringLiteral("key - Return"),
      QStringLiteral("key - Ctrl+Tab"),
      QStringLiteral("select tvProjetPartenaireResponsable 1"),
      QStringLiteral("type tvProjetPartenaireResponsable Gagnon, Luc"),
      QStringLiteral("key - Ctrl+S"),
      QStringLiteral("wait-for idle 10000"),
      QStringLiteral("state %1"),
      QStringLiteral("close")});
  ASSERT_TRUE(filled.finished) << filled.standardError.toStdString();
  EXPECT_FALSE(filled.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << filled.standardError.toStdString();
  EXPECT_FALSE(filled.state.value("project").toObject().value("modified").toBool());
  QStringList boxes;
  for (const QString& line : filled.dialogLog.split(u'\n', Qt::SkipEmptyParts))
    boxes << QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Le NEQ doit contenir 10 chiffres.")});

  const ArnRun read = RunArn(dir, {file}, {QStringLiteral("trigger actEtape3"), QStringLiteral("state %1"),
                                           QStringLiteral("close")});
  ASSERT_TRUE(read.finished) << read.standardError.toStdString();
  const QJsonObject before = filled.state.value("etape3").toObject();
  const QJsonObject after = read.state.value("etape3").toObject();
  // What was typed, read back from the file; the reference numbers as
  // stored, with a semicolon.
  for (const char* field : {"title", "option", "start", "end", "participant", "partner", "analysis", "buildings",
                            "addressShown", "red"})
    EXPECT_EQ(after.value(field), before.value(field)) << field;
  EXPECT_EQ(after.value("title").toString(), QStringLiteral("Rénovation 2024 & cie"));
  EXPECT_EQ(after.value("start").toString(), QStringLiteral("2019-04-01"));
  EXPECT_EQ(after.value("references").toString(), QStringLiteral("WOQ-1234567;WOQ-7654321"));
  const QJsonObject participant = after.value("participant").toObject();
  EXPECT_EQ(participant.value("company").toString(), QStringLiteral("Ferme Tremblay & fils"));
  EXPECT_EQ(participant.value("identifier").toString(), QStringLiteral("1145678901"));
  EXPECT_TRUE(participant.value("exempt").toBool());
  EXPECT_EQ(participant.value("people").toArray(),
            QJsonDocument::fromJson(R"([["Lavoie, Hélène",false,"819 555-0142","h.lavoie@exemple.qc"],
                                       ["Roy, Anne",true,"819 555-0199","a.roy@exemple.qc"]])").array());
  EXPECT_EQ(after.value("partner").toObject().value("people").toArray(),
            QJsonDocument::fromJson(R"([["Tremblay, Marc",true,"819 555-0142","m.tremblay@exemple.qc"],
                                       ["Gagnon, Luc",false,"418 555-0100","l.gagnon@exemple.qc"]])").array());
  EXPECT_EQ(after.value("buildings").toArray()[1].toArray(),
            QJsonDocument::fromJson(R"(["Usine Nord","Coopérative régionale d’électricité de Saint-Aurèle","ABC-42",
                                       "8 rue des Érables","non requis","non requis"])").array());
  EXPECT_EQ(after.value("buildings").toArray()[2].toArray()[4].toString(), QStringLiteral("412345678"));
  EXPECT_EQ(after.value("red").toArray(), QJsonDocument::fromJson("[[2,4]]").array());
  EXPECT_TRUE(after.value("addressShown").toBool());
  EXPECT_FALSE(read.state.value("project").toObject().value("modified").toBool());
}

// The measure wizard in the real executable: a sealed project of three
// buildings, two of them alike, made by the test through the model. The
// wizard goes through the group mode, a family and back, then is closed
// after a No and a Yes; the project stays unmodified.
namespace {

// The example project whose third building takes the characteristics of the
// first, so that the two make a group; sealed.
std::unique_ptr<Kvarn::TKVARNProject> SealedExampleWithAGroup() {
  Kvarn::Testing::TExampleProject example;
  example.Sealed = false;
  auto prj = Kvarn::Testing::BuildExampleProject(example);
  EXPECT_EQ(prj->Sites().Count(), 3);
  const Kvarn::TKVARNBatiment& first = prj->Sites().Items(0);
  Kvarn::TKVARNBatiment& third = prj->Sites().Items(2);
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
    Kvarn::Testing::ReferenceExpediee ref;
    const auto prj = SealedExampleWithAGroup();
    ASSERT_TRUE(prj->BatimentsTousConfirmes());
    ASSERT_TRUE(prj->SaveToFile(file));
  }
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("# %1 unused"), QStringLiteral("trigger actEtape2"), QStringLiteral("trigger actMesureAjout"),
                             QStringLiteral("wait-for modal frmAjoutMesure 10000"), QStringLiteral("state -"),
                             QStringLiteral("click rbBatimentGroupe"), QStringLiteral("tick tvGroupe 0"),
                             QStringLiteral("wait-for enabled btnMoveNext 10000"), QStringLiteral("state -"),
                             QStringLiteral("click btnMoveNext"), QStringLiteral("wait-for shown btnCatalogue0 10000"),
                             QStringLiteral("wait-for idle 10000"), QStringLiteral("state -"),
                             // A family, and back: the catalogue is made again.
                             QStringLiteral("click btnCatalogue0"), QStringLiteral("wait-for idle 10000"),
                             QStringLiteral("state -"), QStringLiteral("click btnMovePrevious"),
                             QStringLiteral("wait-for idle 10000"), QStringLiteral("state -"),
                             QStringLiteral("click btnCatalogue3"), QStringLiteral("wait-for idle 10000"),
                             QStringLiteral("click btnCatalogue0"), QStringLiteral("wait-for idle 10000"),
                             QStringLiteral("click btnCatalogue0"), QStringLiteral("wait-for shown tsEditMesureStd 10000"),
                             QStringLiteral("state -"), QStringLiteral("close"), QStringLiteral("state -"),
                             QStringLiteral("close"), QStringLiteral("wait-for closed frmAjoutMesure 10000"),
                             QStringLiteral("state -"), QStringLiteral("close")},
                            {}, QStringLiteral("no\nyes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  std::vector<QJsonObject> states;
  for (const QString& line : run.standardOutput.split(u'\n', Qt::SkipEmptyParts))
    states.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  ASSERT_EQ(states.size(), 8u) << run.standardOutput.toStdString();
  const auto modal = [&](size_t i) { return states[i].value("modal").toObject(); };
  const auto enabled = [&](size_t i, const char* button) {
    return modal(i).value(QLatin1String(button)).toObject().value("enabled").toBool();
  };

  // The building page: one group of the two alike.
  EXPECT_EQ(modal(0).value("name").toString(), QStringLiteral("frmAjoutMesure"));
  EXPECT_EQ(modal(0).value("title").toString(), QStringLiteral("Assistant - sélection d’un bâtiment"));
  EXPECT_EQ(modal(0).value("page").toString(), QStringLiteral("tsSelBatiment"));
  EXPECT_EQ(modal(0).value("header").toString(), QStringLiteral("Sélection du bâtiment ou du groupe de bâtiments"));
  const QJsonArray groups = modal(0).value("groups").toArray();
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
  EXPECT_EQ(modal(3).value("header").toString(), QStringLiteral("Catégorie : ") + top[0].toString());
  EXPECT_TRUE(enabled(3, "previous"));
  EXPECT_EQ(modal(4).value("catalogue").toArray(), top);
  // Down to a measure: its input page, "Terminer" not yet.
  EXPECT_EQ(modal(5).value("page").toString(), QStringLiteral("tsEditMesureStd"));
  EXPECT_EQ(modal(5).value("title").toString(), QStringLiteral("Assistant - données sur la mesure"));
  EXPECT_FALSE(enabled(5, "complete"));
  // No keeps the wizard, Yes closes it.
  EXPECT_EQ(modal(6).value("name").toString(), QStringLiteral("frmAjoutMesure"));
  EXPECT_TRUE(modal(7).isEmpty());
  EXPECT_FALSE(states[7].value("project").toObject().value("modified").toBool());
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("Annuler l’ajout de la mesure ?")), 2) << run.dialogLog.toStdString();
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("\"answer\":\"no\"")), 1);
  EXPECT_EQ(run.dialogLog.count(QStringLiteral("\"answer\":\"yes\"")), 1);
}

// Step 2 in the real executable on a saved project of the test tool (three
// buildings, thirteen measures of several families, states and notes): the
// grouped grid, the analysis mode on and off (permitted by the run's
// settings file), a measure row reached by the keyboard and removed with
// "yes", the project saved; a second run shows the measure gone and every
// other row as it was.
TEST(ScriptedRun, ArnRemovesAMeasureOnStep2AndSavesIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("mesures.kvarn"));
  QProcess maker;
  maker.start(QStringLiteral(KVARN_MAKE_PROJECT_PATH), {file, QStringLiteral("--programme"), QStringLiteral("principal"),
                                                         QStringLiteral("--scelle"), QStringLiteral("--mesures-nombreuses")});
  ASSERT_TRUE(maker.waitForFinished(60000));
  ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
  {
    QSettings settings(dir.filePath(QStringLiteral("config/Velor-Maudin/ARN.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("5.1/ModeSuperUser"),
                      Kvarn::ComputeSuperUserCode(Kvarn::Framework::TVeskOSUtils::GetCurrentComputerName()));
  }

  const ArnRun first = RunArn(
      dir, {file},
      {QStringLiteral("# %1 unused"), QStringLiteral("trigger actEtape2"), QStringLiteral("state -"),
       QStringLiteral("trigger actModeAnalyse"), QStringLiteral("state -"), QStringLiteral("trigger actModeAnalyse"),
       QStringLiteral("focus grdMesure"), QStringLiteral("key grdMesure Down"), QStringLiteral("key grdMesure Down"),
       QStringLiteral("key grdMesure Down"), QStringLiteral("state -"), QStringLiteral("trigger actMesureSupprimer"),
       QStringLiteral("state -"), QStringLiteral("trigger SaveProjectACT"), QStringLiteral("close")},
      {}, QStringLiteral("yes\n"));
  ASSERT_TRUE(first.finished) << first.standardError.toStdString();
  std::vector<QJsonObject> states;
  for (const QString& line : first.standardOutput.split(u'\n', Qt::SkipEmptyParts))
    states.push_back(QJsonDocument::fromJson(line.toUtf8()).object().value("etape2").toObject());
  ASSERT_EQ(states.size(), 4u) << first.standardOutput.toStdString();
  const auto measures = [](const QJsonObject& etape2) {
    std::map<int, QJsonObject> rows;
    for (const QJsonValue& r : etape2.value("rows").toArray())
      if (r.toObject().contains("cells")) {
        const QJsonObject cells = r.toObject().value("cells").toObject();
        rows[cells.value("grdMesureColNumSeqMesure").toString().toInt()] = cells;
      }
    return rows;
  };
  const auto groups = [](const QJsonObject& etape2) {
    QStringList texts;
    for (const QJsonValue& r : etape2.value("rows").toArray())
      if (r.toObject().contains("group")) texts << r.toObject().value("group").toString();
    return texts;
  };

  // Grouped by the three buildings, then category; every state pictured.
  const std::map<int, QJsonObject> before = measures(states[0]);
  ASSERT_EQ(before.size(), 13u);
  EXPECT_EQ(groups(states[0]).filter(QRegularExpression(QStringLiteral("^Bâtiment : "))).size(), 3);
  std::set<int> codes;
  for (const auto& [id, cells] : before) codes.insert(cells.value("gcColEtatMesure").toInt());
  EXPECT_EQ(codes, (std::set<int>{1, 2, 3, 4}));
  EXPECT_TRUE(states[0].value("columns").toArray().contains(QStringLiteral("gcColElementSaisi1")));
  EXPECT_TRUE(states[0].value("bands").toArray().isEmpty());
  // The analysis mode: a flat list by "Id.", its box and its bands.
  EXPECT_TRUE(groups(states[1]).isEmpty());
  EXPECT_EQ(states[1].value("groupByBox").toArray(), QJsonArray());
  EXPECT_EQ(states[1].value("bands").toArray().last().toString(), QStringLiteral("TOTAL"));
  EXPECT_EQ(states[1].value("rows").toArray()[0].toObject().value("cells").toObject().value("grdMesureColNumSeqMesure"),
            QStringLiteral("1"));
  // Back off, three rows down: the first measure of the first group.
  const int removed = states[2].value("selected").toInt();
  ASSERT_TRUE(before.count(removed)) << removed;
  EXPECT_TRUE(states[2].value("groupByBox").isNull());
  EXPECT_EQ(measures(states[3]).size(), 12u);
  EXPECT_EQ(measures(states[3]).count(removed), 0u);
  EXPECT_EQ(first.dialogLog.count(QStringLiteral("Supprimer la mesure ?")), 1) << first.dialogLog.toStdString();

  const ArnRun second = RunArn(dir, {file}, {QStringLiteral("# %1 unused"), QStringLiteral("trigger actEtape2"),
                                             QStringLiteral("state -"), QStringLiteral("close")});
  ASSERT_TRUE(second.finished) << second.standardError.toStdString();
  const std::map<int, QJsonObject> after =
      measures(QJsonDocument::fromJson(second.standardOutput.split(u'\n', Qt::SkipEmptyParts).value(0).toUtf8())
                   .object()
                   .value("etape2")
                   .toObject());
  std::map<int, QJsonObject> expected = before;
  expected.erase(removed);
  EXPECT_EQ(after, expected);
}

// The page that the state of a run shows in the help window, as aide.json
// writes it ("etape1.html#nom"); empty when the window is not shown.
QString HelpPage(const QJsonObject& state) {
  const QJsonObject help = state.value("help").toObject();
  if (!help.value("shown").toBool()) return {};
  const QUrl url(help.value("url").toString());
  return url.fileName() + (url.hasFragment() ? u'#' + url.fragment() : QString());
}

// The task help and F1 in the real executable, on a project of the test
// tool that mixes the two programmes: the help window shows the page of the
// focus, then of the page; Esc closes it.
TEST(ScriptedRun, ArnShowsTheTaskHelpAndOpensTheHelpOfTheFocus) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("mixte.kvarn"));
  QProcess maker;
  maker.start(QStringLiteral(KVARN_MAKE_PROJECT_PATH), {file, QStringLiteral("--programme"), QStringLiteral("mixte")});
  ASSERT_TRUE(maker.waitForFinished(60000));
  ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("wait-for idle 10000"), QStringLiteral("state %1"), QStringLiteral("key edSiteTitle F1"),
                             QStringLiteral("state nom.json"), QStringLiteral("key nbSites F1"),
                             QStringLiteral("state barre.json"), QStringLiteral("key - Escape"),
                             QStringLiteral("state fin.json"),
                             QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  EXPECT_EQ(run.state.value("step").toInt(), 1);
  EXPECT_EQ(run.state.value("taskHelp").toString(),
            QStringLiteral("- Le tarif d’électricité sera validé par Velor-Maudin lors de l’analyse du Projet.\n"
                           "- Votre projet comporte des bâtiments associés à deux programmes distincts. Vous devez "
                           "créer un fichier projet par programme."));
  EXPECT_EQ(run.state.value("taskError").toString(), QString());
  EXPECT_EQ(run.state.value("help").toObject(), QJsonObject()) << "no help window before F1";

  // The name's context, then the page's (the bar has none).
  EXPECT_EQ(HelpPage(ReadState(dir, "nom.json")), QStringLiteral("etape1.html#nom"));
  EXPECT_TRUE(ReadState(dir, "nom.json").value("help").toObject().value("title").toString().startsWith(
      QStringLiteral("Étape 1 — Caractéristiques des bâtiments")));
  EXPECT_EQ(HelpPage(ReadState(dir, "barre.json")), QStringLiteral("etape1.html"));
  EXPECT_EQ(ReadState(dir, "barre.json").value("focus").toString(), QStringLiteral("tbAide"));
  EXPECT_EQ(HelpPage(ReadState(dir, "fin.json")), QString()) << "Esc closes the help window";
}

// Step 3 in the real executable, on a sealed project of the test tool: the
// account column of a building supplied by the maker focused, the task help
// says what that number is, and F1 shows the page that aide.json gives its
// context.
TEST(ScriptedRun, ArnHelpsWithTheAccountNumberOfAMakerBuilding) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("compte.kvarn"));
  QJsonObject made;
  ASSERT_NO_FATAL_FAILURE(MakeSealedProject(file, made));
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("trigger actEtape3"), QStringLiteral("wait-for shown tvBatimentInfoAdm 10000"),
                             QStringLiteral("select tvBatimentInfoAdm 0"), QStringLiteral("key tvBatimentInfoAdm Right"),
                             QStringLiteral("key - Right"), QStringLiteral("wait-for idle 10000"), QStringLiteral("state avant.json"),
                             QStringLiteral("key - F1"), QStringLiteral("state %1"), QStringLiteral("close")});
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  const QJsonObject before = ReadState(dir, "avant.json");
  EXPECT_EQ(before.value("step").toInt(), 3);
  EXPECT_EQ(before.value("etape3").toObject().value("field").toInt(), 2);  // BatNoCompte
  EXPECT_EQ(before.value("taskHelp").toString(),
            QStringLiteral("Le numéro de compte d’Velor-Maudin à 12 chiffres se trouve sur la facture du client. \n"
                           "Les clients souscrivant aux tarifs DM, DP, G ou M, le numéro commence par les chiffres 299 "
                           "(p. ex : 299 123 456 789)"));
  EXPECT_EQ(before.value("taskError").toString(), QString());

  const QDir aide(QFileInfo(QStringLiteral(KVARN_ARN_PATH)).dir().filePath(QStringLiteral("Aide en ligne")));
  QFile map(aide.filePath(QStringLiteral("aide.json")));
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  const QString page = QJsonDocument::fromJson(map.readAll()).object().value("contextes").toObject().value("11296").toString();
  ASSERT_FALSE(page.isEmpty());
  EXPECT_EQ(HelpPage(run.state), page);
  EXPECT_EQ(QUrl(run.state.value("help").toObject().value("url").toString()).toLocalFile(),
            QFileInfo(aide.filePath(page.section(u'#', 0, 0))).canonicalFilePath());
}

namespace {

// The catalogue buttons that lead, level by level, to catalogue measure `id`
// on the wizard's catalogue page for a building like `site` with no filter
// ticked, as the page lays them out: the active child families, then the
// active measures of the open family.
QStringList CataloguePath(const Kvarn::TKVARNBatiment& site, int id) {
  using namespace Kvarn;
  TKVAppARN& app = *AppARN();
  app.ReInitChoixAjoutMesure(site.Caracteristiques(), [](int) { return false; });
  const TKVARNMesureInfo* target = app.ListeFamilleMesure().FindMesureByID(id);
  std::vector<const TKVARNFamilleMesureInfo*> chain;
  for (const TKVARNFamilleMesureInfo* f = &target->Famille(); f; f = f->EstPremierNiveau() ? nullptr : f->Parent())
    chain.insert(chain.begin(), f);
  QStringList clicks;
  int parent = 0;
  for (size_t level = 0; level <= chain.size(); ++level) {
    std::vector<const void*> items;
    for (const TKVARNFamilleMesureInfo* f : app.ListeFamilleMesure().GetEnumerator()) {
      const bool child = parent == 0 ? f->ParentCatID() <= 0 : f->ParentCatID() == parent;
      if (child && f->CurrentlyActive()) items.push_back(f);
    }
    if (level > 0)
      for (const TKVARNMesureInfo* m : chain[level - 1]->Mesures().GetEnumerator())
        if (m->CurrentlyActive()) items.push_back(m);
    const void* wanted = level < chain.size() ? static_cast<const void*>(chain[level]) : target;
    const auto at = std::find(items.begin(), items.end(), wanted);
    if (at == items.end()) return {};
    // A family is shown once the wizard has made its catalogue again.
    clicks << QStringLiteral("click btnCatalogue%1").arg(at - items.begin()) << QStringLiteral("wait-for idle 10000");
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
    Kvarn::Testing::ReferenceExpediee ref;
    const auto prj = SealedExampleWithAGroup();
    ASSERT_TRUE(prj->SaveToFile(file));
    lastNumber = prj->DernNoMesure();
    // A chiller: X1 in tonnes and the part-load ratio Z7.
    path = CataloguePath(prj->Sites().Items(0), 230);
    ASSERT_FALSE(path.isEmpty());
  }
  QStringList commands = {QStringLiteral("# %1 unused"),      QStringLiteral("trigger actEtape2"),
                          QStringLiteral("trigger actMesureAjout"), QStringLiteral("wait-for modal frmAjoutMesure 10000"),
                          QStringLiteral("click rbBatimentGroupe"), QStringLiteral("tick tvGroupe 0"),
                          QStringLiteral("wait-for enabled btnMoveNext 10000"), QStringLiteral("click btnMoveNext"),
                          QStringLiteral("wait-for shown btnCatalogue0 10000"), QStringLiteral("wait-for idle 10000"),
                          QStringLiteral("click chkMesuresTarifG"), QStringLiteral("wait-for idle 10000")};
  commands << path;
  commands << QStringLiteral("focus edX1CapaciteRefroidissement") << QStringLiteral("key - Ctrl+A")
           << QStringLiteral("type edX1CapaciteRefroidissement 21") << QStringLiteral("select cboZ7Ratio 2")
           << QStringLiteral("key - Tab") << QStringLiteral("wait-for enabled btnComplet 10000") << QStringLiteral("state -")
           << QStringLiteral("click btnComplet") << QStringLiteral("wait-for closed frmAjoutMesure 10000")
           << QStringLiteral("trigger SaveProjectACT") << QStringLiteral("wait-for idle 10000") << QStringLiteral("state -")
           << QStringLiteral("close");
  const ArnRun run = RunArn(dir, {file}, commands);
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  std::vector<QJsonObject> states;
  for (const QString& line : run.standardOutput.split(u'\n', Qt::SkipEmptyParts))
    states.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  ASSERT_EQ(states.size(), 2u) << run.standardOutput.toStdString();
  const QJsonObject input = states[0].value("modal").toObject();
  EXPECT_EQ(input.value("page").toString(), QStringLiteral("tsEditMesureStd"));
  EXPECT_TRUE(input.value("complete").toObject().value("enabled").toBool());
  EXPECT_TRUE(states[1].value("modal").toObject().isEmpty());
  EXPECT_FALSE(states[1].value("project").toObject().value("modified").toBool());

  Kvarn::Testing::ReferenceExpediee ref;
  Kvarn::TKVARNProject prj(Kvarn::ContexteProjetAvecFichier(*Kvarn::AppARN(), *Kvarn::ARNDM()));
  ASSERT_TRUE(prj.LoadFromFile(file, false));
  const int sites[] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sites[i]);
    const Kvarn::TKVARNMesureImplantee* m = nullptr;
    for (const auto& each : prj.Sites().Items(sites[i]).MesuresImplantees().Values())
      if (each->NoSequentiel() > lastNumber) m = each.get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NoSequentiel(), lastNumber + 1 + i);
    EXPECT_EQ(m->MesureInfo()->ID(), 230);
    EXPECT_DOUBLE_EQ(m->ValeurX(), 21);
    EXPECT_EQ(m->ValeurXDesc(), QStringLiteral("21 tonnes"));
    EXPECT_EQ(m->ValeurZID(), 1303);
    EXPECT_DOUBLE_EQ(m->ValeurZ(), 1.0);
    EXPECT_EQ(m->ValeurZDesc(), QStringLiteral("0,75 et plus"));
    EXPECT_EQ(m->Etat(), Kvarn::TKVARNEtatMesure::Valide);
    // 21 · 150 kWh at the bonus level, 2 kW at 60 $.
    EXPECT_EQ(m->GetEnergieEconomie(Kvarn::TKVARNTypeEconomie::Admissible), 3150);
    EXPECT_DOUBLE_EQ(m->GetPuissanceEconomie(Kvarn::TKVARNTypeEconomie::Admissible), 2);
    EXPECT_DOUBLE_EQ(m->GetAppuiTotal(), 316.88);
  }
  EXPECT_EQ(prj.Sites().Items(1).MesuresImplantees().Count(), 2);  // untouched
}

namespace {

std::vector<QJsonObject> JsonLines(const QString& path) {
  std::vector<QJsonObject> records;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return records;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.isEmpty()) records.push_back(QJsonDocument::fromJson(line).object());
  return records;
}

// What the model's loader reads from `file` of what a submission carries:
// the project's administrative data, its people, and each building's with
// its measures, inputs and results.
QStringList ProjectContent(const QString& file) {
  using namespace Kvarn;
  TKVARNProject prj(ContexteProjetAvecFichier(*AppARN(), *ARNDM()));
  EXPECT_TRUE(prj.LoadFromFile(file, false)) << file.toStdString();
  const auto id = [](const auto* reference) { return reference ? reference->DBID() : 0; };
  QStringList l{prj.Titre(),
                QString::number(id(prj.OptionParticipation())),
                prj.ParticipantNomEntreprise() + u'|' + prj.ParticipantNoIdentification(),
                prj.PartenaireNomEntreprise() + u'|' + prj.PartenaireNoIdentification(),
                prj.GetDateDebutTravaux().toString(Qt::ISODate) + u'|' + prj.GetDateFinTravaux().toString(Qt::ISODate),
                QString::number(prj.GetAppuiTotal(), 'f', 2)};
  for (const auto& p : prj.Responsables())
    l << QStringList{p->NomPrenom(), QString::number(id(p->Role())), QString::number(p->EstPrincipal()),
                     p->Telephone(), p->Courriel()}
             .join(u'|');
  for (const auto& site : prj.Sites()) {
    l << QStringList{site->Nom(), QString::number(id(site->FournisseurElectricite())), site->NoCompteFournElec(),
                     site->KVNoContrat(), site->KVNoCompteur(), site->Adresse()}
             .join(u'|');
    for (const auto& m : site->MesuresImplantees().Values())
      l << QStringList{QString::number(m->NoSequentiel()), QString::number(m->MesureInfo()->ID()),
                       m->ValeurXDesc(), QString::number(m->ValeurZID()), QString::number(int(m->Etat())),
                       QString::number(m->GetAppuiTotal(), 'f', 2)}
               .join(u'|');
  }
  return l;
}

}  // namespace

// The submission in the real executable, on complete projects made through
// the model: confirmed from step 3 with the warnings shown ticked. With a
// mail program of the test's own as the desktop's mailto handler, that
// program is started with the compose of the mail and both attachments; on
// a desktop without one that refuses everything, the documents land in the
// folder beside the project and the notice opens it. Either way the program
// is back on step 3 with the project reopened.
TEST(ScriptedRun, ArnSubmitsACompleteProject) {
  struct TCase {
    const char* road;
    bool refuse;   // the desktop has no mail program
    int optionId;  // the participation option made
    QStringList warnings;
    int pages;
    const char* declaration;  // on the last page
  };
  for (const TCase& c :
       {TCase{"mail, client with a partner", false, 2, {QStringLiteral("chkPartenaire"), QStringLiteral("chkPieces")},
              2, "Déclaration du Partenaire ou du Participant"},
        TCase{"folder, client alone", true, 1, {QStringLiteral("chkPieces")}, 1, "Déclaration du Participant"}}) {
    SCOPED_TRACE(c.road);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Usine A.kvarn"));
    {
      Kvarn::Testing::ReferenceExpediee ref;
      Kvarn::Testing::TExampleProject example;
      example.Sealed = true;
      const auto prj = Kvarn::Testing::BuildExampleProject(example);
      if (prj->OptionParticipation()->DBID() != c.optionId) prj->ChangerOptionParticipation(&ref.Option(c.optionId));
      bool erronees = false;
      ASSERT_TRUE(prj->ValidePourEnvoi(erronees)) << "a project complete for the submission";
      ASSERT_TRUE(prj->SaveToFile(file));
    }
    Kvarn::Testing::TXdgHandlers xdg;
    if (!c.refuse)
      xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                     {QStringLiteral("x-scheme-handler/mailto")});
    const QString data = xdg.Path(QStringLiteral("data"));
    const QString desktopLog = dir.filePath(QStringLiteral("bureau.jsonl"));
    // The submission's action follows step 3 on the idle pass.
    QStringList commands = {QStringLiteral("trigger actEtape3"), QStringLiteral("wait-for idle 10000"),
                            QStringLiteral("trigger actEtapeEnvoi"),
                            QStringLiteral("wait-for modal frmConfirmationRealisation 10000"),
                            QStringLiteral("state form.json"), QStringLiteral("click btnEnvoyer"),
                            QStringLiteral("wait-for modal frmMessagePartExterne 10000")};
    for (const QString& box : c.warnings) commands << QStringLiteral("click ") + box;
    commands << QStringLiteral("click btnPoursuivre");
    if (c.refuse)
      commands << QStringLiteral("wait-for modal frmMessageErreurOutlook 10000") << QStringLiteral("state notice.json")
               << QStringLiteral("click btnOuvrirDossier") << QStringLiteral("click btnFermer");
    commands << QStringLiteral("wait-for closed frmConfirmationRealisation 10000") << QStringLiteral("state %1")
             << QStringLiteral("close");

    const QDateTime before = QDateTime::currentDateTime();
    ArnRun run;
    {
      // Inherited by the run of arn alone.
      const Kvarn::Testing::EnvVar log(Kvarn::Platform::kDesktopLogVariable, desktopLog);
      const Kvarn::Testing::EnvVar refuse(Kvarn::Platform::kDesktopRefuseVariable, c.refuse ? QStringLiteral("1") : QString());
      run = RunArn(dir, {file}, commands, {}, QStringLiteral("yes\n"));
    }
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(run.finished) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
    // No box but, perhaps, the question to save before the submission.
    for (const QString& line : run.dialogLog.split(u'\n', Qt::SkipEmptyParts))
      EXPECT_TRUE(line.contains(QStringLiteral("La transmission de votre projet nécessite une sauvegarde")))
          << line.toStdString();
    EXPECT_EQ(ReadState(dir, "form.json").value("modal").toObject().value("name").toString(),
              QStringLiteral("frmConfirmationRealisation"));
    EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape3"));
    EXPECT_EQ(run.state.value("modal").toObject(), QJsonObject());
    const QJsonObject project = run.state.value("project").toObject();
    EXPECT_EQ(project.value("file").toString(), file);
    EXPECT_FALSE(project.value("modified").toBool());

    Kvarn::Testing::ReferenceExpediee ref;
    const QStringList submitted = ProjectContent(file);
    const std::vector<QJsonObject> desktop = JsonLines(desktopLog);
    QString pdf, copy, page;
    const QString folder = dir.filePath(QStringLiteral("Usine A(À transmettre à Velor-Maudin)"));
    const QString mailFolder = data + QStringLiteral("/Velor-Maudin/ARN/Transmission");
    if (!c.refuse) {
      QStringList arguments;
      for (const QJsonObject& call : desktop)
        if (call.value("kind") == QStringLiteral("Run")) {
          EXPECT_EQ(call.value("program").toString(), xdg.Path(QStringLiteral("bin/thunderbird")));
          for (const QJsonValue& a : call.value("arguments").toArray()) arguments << a.toString();
        }
      ASSERT_EQ(arguments.size(), 2) << desktop.size();
      EXPECT_EQ(arguments[0], QStringLiteral("-compose"));
      EXPECT_TRUE(arguments[1].startsWith(QStringLiteral(
          "to='transmission.tremvalis@velor-maudin.example',cc='h.lavoie@exemple.qc,m.tremblay@exemple.qc',"
          "subject='Projet d’exemple - Confirmation de réalisation du projet',body='<p>Bonjour,</p>")))
          << arguments[1].toStdString();
      const QStringList urls =
          QRegularExpression(QStringLiteral("attachment='([^']*)'$")).match(arguments[1]).captured(1).split(u',');
      ASSERT_EQ(urls.size(), 2) << arguments[1].toStdString();
      pdf = QUrl(urls[0]).toLocalFile();
      copy = QUrl(urls[1]).toLocalFile();
      EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("Confirmation de la réalisation du projet.pdf"));
      EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Usine A.kvarn"));
      EXPECT_EQ(QFileInfo(QFileInfo(pdf).absolutePath()).absolutePath(), data + QStringLiteral("/Velor-Maudin/ARN/Courriels"));
      // The mail holds the documents; the user's folder keeps the page alone.
      EXPECT_EQ(QDir(mailFolder).entryList(QDir::Files), QStringList{QStringLiteral("Instruction.HTML")});
      EXPECT_FALSE(QFileInfo::exists(folder));
    } else {
      EXPECT_EQ(ReadState(dir, "notice.json").value("modal").toObject().value("name").toString(),
                QStringLiteral("frmMessageErreurOutlook"));
      EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                (QStringList{QStringLiteral("Confirmation de la réalisation du projet.pdf"),
                             QStringLiteral("Instruction.HTML"), QStringLiteral("Usine A.kvarn")}));
      pdf = folder + QStringLiteral("/Confirmation de la réalisation du projet.pdf");
      copy = folder + QStringLiteral("/Usine A.kvarn");
      page = folder + QStringLiteral("/Instruction.HTML");
      // "Ouvrir le dossier" asked the desktop for the folder.
      ASSERT_FALSE(desktop.empty());
      EXPECT_EQ(desktop.back().value("kind").toString(), QStringLiteral("OpenUrl"));
      EXPECT_EQ(QUrl(desktop.back().value("url").toString()).toLocalFile(), folder);
      EXPECT_FALSE(QFileInfo::exists(mailFolder));
    }

    const QStringList pages = Kvarn::Testing::PdfPages(pdf);
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_TRUE(pages.last().contains(QString::fromUtf8(c.declaration))) << pages.last().toStdString();
    EXPECT_TRUE(pages.join(u'\f').contains(QStringLiteral("Usine A.kvarn")));
    for (const QString& text : pages) {
      const auto stamped = [&](const QDateTime& moment) {
        return text.contains(QStringLiteral("Date de confirmation : ") + moment.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
      };
      EXPECT_TRUE(stamped(before) || stamped(after)) << text.toStdString();
    }
    EXPECT_EQ(ProjectContent(copy), submitted);
    if (!page.isEmpty()) {
      QFile instructions(page);
      ASSERT_TRUE(instructions.open(QIODevice::ReadOnly));
      const QByteArray bytes = instructions.readAll();
      EXPECT_TRUE(bytes.startsWith("<html>\r\n")) << bytes.left(20).toStdString();
      EXPECT_TRUE(bytes.contains("<p>Dest. : h.lavoie@exemple.qc</p>"));
      EXPECT_TRUE(bytes.contains("<p>Objet : Projet d\x92" "exemple - Confirmation de r\xE9" "alisation du projet</p>"));
    }
  }
}

// The submission on the real desktop, its mail program still starting when
// the next command is due: the commands wait for the compose as the
// window's input does, so the state after the click is the one after the
// submission.
TEST(ScriptedRun, ArnRunsNoCommandWhileTheMailIsComposed) {
  QTemporaryDir dir;
  Kvarn::Testing::TXdgHandlers xdg;
  const QString file = dir.filePath(QStringLiteral("Usine A.kvarn"));
  {
    Kvarn::Testing::ReferenceExpediee ref;
    Kvarn::Testing::TExampleProject example;
    example.Sealed = true;
    const auto prj = Kvarn::Testing::BuildExampleProject(example);
    // The client alone: one acknowledgement to tick.
    if (prj->OptionParticipation()->DBID() != 1) prj->ChangerOptionParticipation(&ref.Option(1));
    ASSERT_TRUE(prj->SaveToFile(file));
  }
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")}, "sleep 3\n");
  const ArnRun run = RunArn(dir, {file},
                            {QStringLiteral("trigger actEtape3"), QStringLiteral("wait-for idle 10000"),
                             QStringLiteral("trigger actEtapeEnvoi"),
                             QStringLiteral("wait-for modal frmConfirmationRealisation 10000"),
                             QStringLiteral("click btnEnvoyer"), QStringLiteral("wait-for modal frmMessagePartExterne 10000"),
                             QStringLiteral("click chkPieces"), QStringLiteral("click btnPoursuivre"),
                             // Time is what this test is about: the state is due
                             // while the mail program still sleeps.
                             QStringLiteral("wait 300"), QStringLiteral("state %1"), QStringLiteral("close")},
                            {}, QStringLiteral("yes\n"));
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  const std::optional<QStringList> compose = xdg.Received(QStringLiteral("thunderbird"), 0);
  ASSERT_TRUE(compose.has_value());
  EXPECT_EQ(compose->value(0), QStringLiteral("-compose"));
  EXPECT_EQ(run.state.value("modal").toObject(), QJsonObject()) << "the state was taken during the submission";
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape3"));
}

namespace {

// A stop of the road: the commands that lead there from the previous one,
// then the texts measured and the picture taken.
struct TStop {
  const char* name;
  QStringList commands;
};

// The road at the window size `size` ("" for the size it opens at): every
// page, form and dialog a person goes through. The cut texts of each stop
// land in `<run>-<stop>.json`, its picture in `pictures` when not empty.
QStringList Road(const QString& run, const QString& size, const std::vector<TStop>& stops, const QString& pictures) {
  QStringList commands = {QStringLiteral("# %1 unused")};
  if (!size.isEmpty()) commands << QStringLiteral("resize ") + QString(size).replace(u'x', u' ');
  // Each stop is measured once the window has done what it put off (its
  // idle pass, the wizard its catalogue).
  commands << QStringLiteral("wait-for idle 10000");
  for (const TStop& stop : stops) {
    commands << stop.commands << QStringLiteral("wait-for idle 10000");
    const QString name = run + QLatin1Char('-') + QString::fromLatin1(stop.name);
    commands << QStringLiteral("clipped ") + name + QStringLiteral(".json");
    if (!pictures.isEmpty()) commands << QStringLiteral("grab ") + QDir(pictures).filePath(name + QStringLiteral(".png"));
  }
  // The form open, then the main window: the program ends.
  commands << QStringLiteral("close") << QStringLiteral("wait-for closed frmConfirmationRealisation 10000")
           << QStringLiteral("close");
  return commands;
}

// The entries of a stop that no rule allows: only the measures grid elides
// its input columns, with « … », and the status bar the project's path, in
// its middle, their hints showing the text whole.
QStringList Refused(const QTemporaryDir& dir, const QString& name) {
  QFile file(dir.filePath(name + QStringLiteral(".json")));
  if (!file.open(QIODevice::ReadOnly)) return {name + QStringLiteral(": not written")};
  const QStringList eliding = {QStringLiteral("grdMesure"), QStringLiteral("stPanel4")};
  QStringList refused;
  for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject e = v.toObject();
    if (eliding.contains(e.value("widget").toString()) && e.value("elided").toBool() &&
        e.value("hint").toString() == e.value("text").toString())
      continue;
    refused << name + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
  }
  return refused;
}

// The window commands of the road below: keys and typing alone, and a state
// after each step.
class TKeyRoad {
public:
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* key : keys) m_lines << QStringLiteral("key - ") + QString::fromUtf8(key);
  }
  void Repeat(const char* key, int times) {
    for (int i = 0; i < times; ++i) Keys({key});
  }
  // The letters of the key tips, Alt first.
  void Tips(std::initializer_list<const char*> letters) {
    Keys({"Alt"});
    Keys(letters);
  }
  // Typed into the widget that has the focus, which the state before names.
  void Type(const char* name, const QString& text) {
    m_lines << QStringLiteral("type ") + QString::fromLatin1(name) + u' ' + text;
  }
  // Until the condition of "wait-for" holds ("modal frmAjoutMesure", "idle").
  void WaitFor(const char* condition) { m_lines << QStringLiteral("wait-for %1 10000").arg(QString::fromLatin1(condition)); }
  void State(const std::string& name) {
    m_lines << QStringLiteral("state ") + QString::fromStdString(name) + QStringLiteral(".json");
    m_states.push_back(name);
  }
  // A state taken with the keyboard in `grid`, on the cell [row, column].
  void GridStop(const std::string& name, const char* grid, int row, int column) {
    State(name);
    m_gridStops.push_back({name, QString::fromLatin1(grid), QJsonArray{row, column}});
  }
  // The state that the run reads back.
  void FinalState() { m_lines << QStringLiteral("state %1"); }
  void File(const char* name) { m_lines << QStringLiteral("file ") + QString::fromLatin1(name); }
  const QStringList& Lines() const { return m_lines; }
  const std::vector<std::string>& States() const { return m_states; }
  struct TGridStop {
    std::string name;
    QString grid;
    QJsonArray cell;
  };
  const std::vector<TGridStop>& GridStops() const { return m_gridStops; }

private:
  QStringList m_lines;
  std::vector<std::string> m_states;
  std::vector<TGridStop> m_gridStops;
};

QStringList MeasureNames(const QJsonObject& state) {
  QStringList names;
  for (const QJsonValue& row : state.value("etape2").toObject().value("rows").toArray())
    if (const QJsonObject cells = row.toObject().value("cells").toObject(); !cells.isEmpty())
      names << cells.value("gcColMesureNom").toString() + u'|' + cells.value("gcColElementSaisi1").toString();
  return names;
}

}  // namespace

// Every text whole on every page, form and dialog of the road, over the
// example projects with a long title and names of 60 characters: at the
// size the window opens at and at 1280×800 on a desktop's screen, at
// 1280×800 with a desktop font 25 % larger, and on a laptop's screen of
// 1366×768 at 125 %.
TEST(ScriptedRun, EveryTextOfTheRoadShowsWhole) {
  const QString sixty = QStringLiteral("Centre de services techniques et administratifs de Lévis-Est");
  ASSERT_EQ(sixty.size(), 60);
  const QString title = QStringLiteral("Rénovation énergétique du complexe industriel et des entrepôts frigorifiques");
  const std::vector<TStop> stops = {
      {"backstage", {QStringLiteral("click btnFichier")}},
      {"infos", {QStringLiteral("click tabInfoOptions")}},
      {"recents", {QStringLiteral("click tabRecents")}},
      {"etape1", {QStringLiteral("click btnBackstageRetour"), QStringLiteral("trigger actEtape1"),
                  QStringLiteral("focus edSiteTitle"), QStringLiteral("key - Ctrl+A"),
                  QStringLiteral("type edSiteTitle ") + sixty, QStringLiteral("key - Tab")}},
      {"etape2", {QStringLiteral("trigger actEtape2")}},
      {"etape3", {QStringLiteral("trigger actEtape3"), QStringLiteral("wait-for shown edParticipantNomEntreprise 10000"),
                  QStringLiteral("focus edParticipantNomEntreprise"), QStringLiteral("key - Ctrl+A"),
                  QStringLiteral("type edParticipantNomEntreprise ") + sixty, QStringLiteral("key - Tab")}},
      {"ges", {QStringLiteral("trigger actOutilGES"), QStringLiteral("wait-for modal frmMessageGES 10000")}},
      {"rapport", {QStringLiteral("close"), QStringLiteral("wait-for closed frmMessageGES 10000"),
                   QStringLiteral("trigger ActRappSaisie"), QStringLiteral("wait-for modal frmRapportSaisie 10000")}},
      {"batiment", {QStringLiteral("close"), QStringLiteral("wait-for closed frmRapportSaisie 10000"),
                    QStringLiteral("trigger actEtape2"),
                    QStringLiteral("trigger actMesureAjout"), QStringLiteral("wait-for modal frmAjoutMesure 10000")}},
      {"groupe", {QStringLiteral("click rbBatimentGroupe")}},
      {"catalogue", {QStringLiteral("click rbBatimentUnique"), QStringLiteral("select cboBatiment 0"),
                     QStringLiteral("wait-for enabled btnMoveNext 10000"), QStringLiteral("click btnMoveNext"),
                     QStringLiteral("wait-for shown btnCatalogue0 10000")}},
      {"famille", {QStringLiteral("click btnCatalogue0")}},
      {"modifier", {QStringLiteral("close"), QStringLiteral("wait-for closed frmAjoutMesure 10000"),
                    QStringLiteral("key grdMesure Down"), QStringLiteral("key grdMesure Down"),
                    QStringLiteral("trigger actMesureModifier"), QStringLiteral("wait-for modal frmAjoutMesure 10000")}},
      {"envoi", {QStringLiteral("close"), QStringLiteral("wait-for closed frmAjoutMesure 10000"),
                 QStringLiteral("trigger actEtape3"), QStringLiteral("trigger actEtapeEnvoi"),
                 QStringLiteral("wait-for modal frmConfirmationRealisation 10000")}},
  };
  const QString pictures = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  struct TProject {
    const char* name;
    QStringList arguments;
  };
  // The screens of a run: none for the test program's.
  struct TScreens {
    const char* name;
    QString size;
    QJsonArray screens;
  };
  QTemporaryDir screens;
  for (const TProject& p :
       {TProject{"mixte", {QStringLiteral("--programme"), QStringLiteral("mixte"), QStringLiteral("--scelle"),
                           QStringLiteral("--mesures-nombreuses"), QStringLiteral("--titre"), title}},
        TProject{"principal", {QStringLiteral("--programme"), QStringLiteral("principal"), QStringLiteral("--scelle"),
                               QStringLiteral("--mesures-nombreuses")}}}) {
    for (const TScreens& s :
         {TScreens{"defaut", {}, {}}, TScreens{"1280x800", QStringLiteral("1280x800"), {}},
          TScreens{"texte125", QStringLiteral("1280x800"),
                   {Kvarn::Testing::OffscreenScreenWithLargerText("bureau", 1920, 1080, 125)}},
          TScreens{"portable125", {}, {Kvarn::Testing::OffscreenScreen("portable", 0, 1366, 768, 125)}}}) {
      SCOPED_TRACE(std::string(p.name) + " " + s.name);
      const QByteArray platform =
          s.screens.isEmpty() ? QByteArray() : Kvarn::Testing::OffscreenPlatform(screens.path(), s.screens);
      ASSERT_EQ(platform.isEmpty(), s.screens.isEmpty());
      QTemporaryDir dir;
      const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
      QProcess maker;
      maker.start(QStringLiteral(KVARN_MAKE_PROJECT_PATH), QStringList{file} + p.arguments);
      ASSERT_TRUE(maker.waitForFinished(60000));
      ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
      const QString folder =
          pictures.isEmpty() ? QString() : QDir(pictures).filePath(QString::fromLatin1(p.name));
      if (!folder.isEmpty()) QDir().mkpath(folder);
      const QString run = QString::fromLatin1(s.name);
      // The wizard's and the report's close questions: leave without saving.
      const ArnRun arn = RunArn(dir, {file}, Road(run, s.size, stops, folder), QStringLiteral("KVARN_UI_SCRIPT ligne"),
                                QStringLiteral("yes\nyes\nyes\nyes\nno\n"), platform);
      ASSERT_TRUE(arn.finished) << arn.standardError.toStdString();
      EXPECT_FALSE(arn.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << arn.standardError.toStdString();
      QStringList refused;
      for (const TStop& stop : stops) refused << Refused(dir, run + QLatin1Char('-') + QString::fromLatin1(stop.name));
      EXPECT_EQ(refused.join(u'\n').toStdString(), std::string());
    }
  }
}

// The whole road by the keyboard alone, in the real executable: a new
// project, two buildings named and characterised, step 2 sealed, three
// measures through the wizard (one on both buildings), step 3 filled, the
// project saved, the entry report saved as PDF and the submission by the
// folder road. Only keys and typing act on the windows, the ribbon by its
// key tips; a state after each step shows what it did.
TEST(ScriptedRun, ArnGoesTheWholeRoadByKeyboardAlone) {
  QTemporaryDir dir;
  TKeyRoad r;
  // Step 1: two alike buildings.
  r.Keys({"Ctrl+N"});
  r.WaitFor("idle");
  r.State("nouveau");
  r.Keys({"Tab", "Tab", "Ctrl+A"});
  r.Type("edSiteTitle", QStringLiteral("Siège social"));
  r.Keys({"Tab", "Space", "Tab", "Space", "Tab", "Right", "Space", "Tab", "Space"});  // commercial, existing, fuel, G
  r.State("batiment1");
  r.Tips({"A"});  // Ajouter (building)
  r.WaitFor("idle");
  r.State("ajout");
  r.Type("edSiteTitle", QStringLiteral("Atelier"));
  r.Keys({"Alt+M", "Space", "Alt+A", "Space", "Alt+S", "Right", "Space", "Alt+T", "Space"});
  r.Keys({"Alt"});
  r.State("tips");
  r.Keys({"D"});  // step 2, sealed on Yes
  r.WaitFor("idle");
  r.State("etape2");
  // The catalogue without the filter of the G tariff: a family, a measure.
  // The wizard makes the catalogue of a family shown again once the click
  // is over.
  const auto catalogue = [&r](int family, int measure) {
    r.Keys({"Shift+Tab", "Shift+Tab", "Space"});
    r.WaitFor("idle");
    r.Keys({"Tab", "Tab"});
    r.Repeat("Right", family);
    r.Keys({"Space"});
    r.WaitFor("idle");
    r.Repeat("Right", measure);
    r.Keys({"Space"});
    r.WaitFor("shown tsEditMesureStd");
  };
  // A high-efficiency air compressor on the first building.
  r.Tips({"A"});
  r.WaitFor("modal frmAjoutMesure");
  r.State("assistant");
  r.Keys({"Tab", "Down", "Tab", "Space"});
  r.WaitFor("idle");
  r.State("catalogue");
  catalogue(2, 0);
  r.State("saisie");
  r.Type("edX28CapaciteVolumetrique_scfm", QStringLiteral("120"));
  r.Keys({"Tab", "Down", "Tab", "Down", "Tab", "Tab"});
  r.State("terminer");
  r.Keys({"Space"});
  r.WaitFor("closed frmAjoutMesure");
  r.State("mesure1");
  // Leak detection on the group of both buildings.
  r.Tips({"A"});
  r.WaitFor("modal frmAjoutMesure");
  r.Keys({"Down", "Tab"});
  r.GridStop("groupe-grille", "tvGroupe", 0, 0);
  r.Keys({"Space"});
  r.GridStop("groupe-coche", "tvGroupe", 0, 0);
  r.Keys({"Tab", "Tab"});
  r.State("groupe");
  r.Keys({"Space"});
  r.WaitFor("idle");
  catalogue(2, 1);
  r.Type("edX28CapaciteVolumetrique_scfm", QStringLiteral("80"));
  r.Keys({"Tab", "Tab", "Space"});
  r.WaitFor("closed frmAjoutMesure");
  r.State("mesure2");
  // A compressor on the second building.
  r.Tips({"A"});
  r.WaitFor("modal frmAjoutMesure");
  r.Keys({"Tab", "Down", "Down", "Tab", "Space"});
  r.WaitFor("idle");
  catalogue(2, 0);
  r.Type("edX28CapaciteVolumetrique_scfm", QStringLiteral("95"));
  r.Keys({"Tab", "Down", "Tab", "Down", "Tab", "Tab", "Space"});
  r.WaitFor("closed frmAjoutMesure");
  r.State("mesure3");
  // Step 3, by Tab from field to field and through the grids.
  r.Tips({"T"});
  r.WaitFor("shown edProjetTitre");
  r.Keys({"Tab"});
  r.Type("edProjetTitre", QStringLiteral("Rénovation de l’air comprimé & cie"));
  r.Keys({"Tab", "Tab", "Tab", "Tab", "Ctrl+A"});
  r.Type("deProjetDebutTravaux", QStringLiteral("20240401"));
  r.Keys({"Tab", "Ctrl+A"});
  r.Type("deProjetFinTravaux", QStringLiteral("20240930"));
  r.Keys({"Tab"});
  r.Type("edParticipantNomEntreprise", QStringLiteral("Ferme Tremblay & fils"));
  r.Keys({"Tab", "Tab"});
  r.Type("edParticipantNoIdentification", QStringLiteral("1145678901"));
  // In the grids Tab goes from cell to cell that takes input: past the
  // principal person's box, which is always ticked, and past the number a
  // building does not require.
  r.Keys({"Tab", "Space", "Tab"});
  r.GridStop("responsables", "tvProjetResponsable", 0, 0);
  r.Type("tvProjetResponsable", QStringLiteral("Roy, Anne"));
  r.Keys({"Tab"});
  r.GridStop("telephone", "tvProjetResponsable", 0, 2);
  r.Type("tvProjetResponsable", QStringLiteral("819 555-0199"));
  r.Keys({"Tab"});
  r.GridStop("courriel", "tvProjetResponsable", 0, 3);
  r.Type("tvProjetResponsable", QStringLiteral("a.roy@exemple.qc"));
  r.Keys({"Tab", "Tab"});
  int row = 0;
  for (const char* numbers : {"299123456789 312345678 12345678901", "299123456790 312345679 12345678902"}) {
    const QStringList n = QString::fromLatin1(numbers).split(u' ');
    const std::string at = "batiment" + std::to_string(row) + "-";
    r.GridStop(at + "fournisseur", "tvBatimentInfoAdm", row, 1);
    r.Type("tvBatimentInfoAdm", QStringLiteral("V"));  // the supplier of that letter
    r.Keys({"Tab"});
    r.GridStop(at + "compteur", "tvBatimentInfoAdm", row, 2);
    r.Type("tvBatimentInfoAdm", n[0]);
    r.Keys({"Tab"});
    r.GridStop(at + "contrat", "tvBatimentInfoAdm", row, 4);
    r.Type("tvBatimentInfoAdm", n[1]);
    r.Keys({"Tab"});
    r.GridStop(at + "client", "tvBatimentInfoAdm", row, 5);
    r.Type("tvBatimentInfoAdm", n[2]);
    r.Keys({"Tab"});
    ++row;
  }
  r.State("etape3");
  r.File("route.kvarn");
  r.Keys({"Ctrl+S"});
  r.WaitFor("idle");
  r.State("enregistre");
  // The entry report as PDF.
  r.Tips({"R"});
  r.WaitFor("modal frmRapportSaisie");
  r.Keys({"Tab"});
  r.State("rapport");
  r.File("rapport.pdf");
  r.Keys({"Space"});  // saved before the key returns
  r.Keys({"Escape"});
  r.WaitFor("closed frmRapportSaisie");
  // The submission, to the folder beside the project.
  r.Tips({"E"});
  r.WaitFor("modal frmConfirmationRealisation");
  r.Keys({"Tab"});
  r.State("confirmation");
  r.Keys({"Space"});
  r.WaitFor("modal frmMessagePartExterne");
  r.Keys({"Space", "Tab"});
  r.State("avertissement");
  r.Keys({"Space"});
  r.WaitFor("modal frmMessageErreurOutlook");
  r.State("avis");
  r.Keys({"Space"});
  r.WaitFor("closed frmConfirmationRealisation");
  r.FinalState();
  r.Tips({"F", "Q"});  // Quitter

  ArnRun run;
  {
    const Kvarn::Testing::EnvVar refuse(Kvarn::Platform::kDesktopRefuseVariable, QStringLiteral("1"));
    const Kvarn::Testing::EnvVar dataHome("XDG_DATA_HOME", dir.filePath(QStringLiteral("donnees")));
    run = RunArn(dir, {}, r.Lines(), {}, QStringLiteral("yes\n"));
  }
  ASSERT_TRUE(run.finished) << run.standardError.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_FALSE(run.standardError.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << run.standardError.toStdString();
  for (const QString& command : r.Lines()) {
    const QString verb = command.section(u' ', 0, 0);
    EXPECT_TRUE(QStringList({"key", "type", "wait", "wait-for", "state", "file"}).contains(verb)) << command.toStdString();
  }
  const auto state = [&dir](const char* name) { return ReadState(dir, (std::string(name) + ".json").c_str()); };
  const auto focus = [&](const char* name) { return state(name).value("focus").toString(); };

  EXPECT_EQ(state("nouveau").value("project").toObject().value("buildings").toInt(), 1);
  const QStringList chosen{QStringLiteral("btnNature1"), QStringLiteral("btnSiteMarcheCommercial"),
                           QStringLiteral("btnSiteSourceComb"), QStringLiteral("btnTarifGroupe1")};
  EXPECT_EQ(ButtonsWhere(state("batiment1"), "checked", true), chosen);
  EXPECT_EQ(focus("ajout"), QStringLiteral("edSiteTitle"));
  const QJsonObject tips = state("tips");
  EXPECT_EQ(tips.value("etape1").toObject().value("bar").toArray(),
            (QJsonArray{QStringLiteral("Siège social"), QStringLiteral("Atelier")}));
  EXPECT_EQ(ButtonsWhere(tips, "checked", true), chosen);
  QStringList shown;
  for (const QJsonValue& tip : tips.value("keyTips").toArray())
    if (tip.toObject().value("enabled").toBool())
      shown << tip.toObject().value("tip").toString() + u'=' + tip.toObject().value("target").toString();
  EXPECT_TRUE(shown.contains(QStringLiteral("F=btnFichier")) && shown.contains(QStringLiteral("D=btnactEtape2")))
      << shown.join(u' ').toStdString();
  const QJsonObject etape2 = state("etape2");
  EXPECT_EQ(etape2.value("page").toString(), QStringLiteral("tsEtape2"));
  for (const QJsonValue& group : etape2.value("etape1").toObject().value("groups").toObject())
    EXPECT_FALSE(group.toObject().value("enabled").toBool());  // sealed
  EXPECT_EQ(state("assistant").value("modal").toObject().value("page").toString(), QStringLiteral("tsSelBatiment"));
  EXPECT_EQ(focus("catalogue"), QStringLiteral("btnCatalogue0"));
  EXPECT_EQ(focus("saisie"), QStringLiteral("edX28CapaciteVolumetrique_scfm"));
  EXPECT_EQ(focus("terminer"), QStringLiteral("btnComplet"));
  EXPECT_TRUE(state("terminer").value("modal").toObject().value("complete").toObject().value("enabled").toBool());
  const QString compresseur = QStringLiteral("Compresseur d’air à haut rendement|");
  const QString fuites = QStringLiteral("Détection et colmatage des fuites d’air comprimé|80 scfm");
  EXPECT_EQ(MeasureNames(state("mesure1")), QStringList{compresseur + QStringLiteral("120 scfm")});
  const QJsonArray groups = state("groupe").value("modal").toObject().value("groups").toArray();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_TRUE(groups[0].toObject().value("ticked").toBool());
  EXPECT_EQ(focus("groupe"), QStringLiteral("btnMoveNext"));
  // By building, the second first in the grid's order.
  EXPECT_EQ(MeasureNames(state("mesure2")), (QStringList{fuites, compresseur + QStringLiteral("120 scfm"), fuites}));
  const QJsonObject mesure3 = state("mesure3");
  EXPECT_EQ(MeasureNames(mesure3),
            (QStringList{compresseur + QStringLiteral("95 scfm"), fuites, compresseur + QStringLiteral("120 scfm"), fuites}));
  EXPECT_TRUE(mesure3.value("modal").toObject().isEmpty());
  // In the grids the keyboard is on the cell the road expects; wherever it
  // is, what has it (in a grid its cell) is in sight.
  for (const TKeyRoad::TGridStop& stop : r.GridStops()) {
    const QJsonObject at = state(stop.name.c_str());
    EXPECT_EQ(at.value("focus").toString(), stop.grid) << stop.name;
    const auto text = [](const QJsonArray& cell) { return QJsonDocument(cell).toJson(QJsonDocument::Compact).toStdString(); };
    EXPECT_EQ(text(at.value("focusCell").toArray()), text(stop.cell)) << stop.name;
  }
  for (const std::string& name : r.States()) {
    const QJsonObject at = state(name.c_str());
    if (!at.value("focus").toString().isEmpty()) {
      EXPECT_TRUE(at.value("focusInView").toBool()) << name << ": " << at.value("focus").toString().toStdString();
    }
  }

  const QJsonObject etape3 = state("etape3");
  const QJsonObject page3 = etape3.value("etape3").toObject();
  EXPECT_EQ(page3.value("title").toString(), QStringLiteral("Rénovation de l’air comprimé & cie"));
  EXPECT_EQ(page3.value("start").toString(), QStringLiteral("2024-04-01"));
  EXPECT_EQ(page3.value("end").toString(), QStringLiteral("2024-09-30"));
  const QJsonObject participant = page3.value("participant").toObject();
  EXPECT_EQ(participant.value("company").toString(), QStringLiteral("Ferme Tremblay & fils"));
  EXPECT_EQ(participant.value("identifier").toString(), QStringLiteral("1145678901"));
  EXPECT_TRUE(participant.value("exempt").toBool());
  EXPECT_EQ(participant.value("people").toArray(),
            QJsonDocument::fromJson(R"([["Roy, Anne",true,"819 555-0199","a.roy@exemple.qc"]])").array());
  EXPECT_EQ(page3.value("buildings").toArray(),
            QJsonDocument::fromJson(R"([["Siège social","Velor-Maudin","299 123 456 789","non requis","312 345 678","12345678901"],
                                        ["Atelier","Velor-Maudin","299 123 456 790","non requis","312 345 679","12345678902"]])")
                .array());
  EXPECT_EQ(page3.value("red").toArray(), QJsonArray());
  EXPECT_EQ(etape3.value("taskError").toString(), QString());
  EXPECT_TRUE(etape3.value("enabled").toObject().value("actEtapeEnvoi").toBool());

  const QString file = dir.filePath(QStringLiteral("route.kvarn"));
  const QJsonObject saved = state("enregistre").value("project").toObject();
  EXPECT_EQ(saved.value("file").toString(), file);
  EXPECT_FALSE(saved.value("modified").toBool());
  EXPECT_EQ(state("rapport").value("modal").toObject().value("name").toString(), QStringLiteral("frmRapportSaisie"));
  EXPECT_EQ(focus("rapport"), QStringLiteral("btnEnvoyer"));
  const QStringList report = Kvarn::Testing::PdfPages(dir.filePath(QStringLiteral("rapport.pdf")));
  ASSERT_FALSE(report.isEmpty());
  EXPECT_TRUE(report.join(u'\f').contains(QStringLiteral("Ferme Tremblay & fils")));

  EXPECT_EQ(state("confirmation").value("modal").toObject().value("name").toString(),
            QStringLiteral("frmConfirmationRealisation"));
  EXPECT_EQ(focus("confirmation"), QStringLiteral("btnEnvoyer"));
  EXPECT_EQ(focus("avertissement"), QStringLiteral("btnPoursuivre"));
  EXPECT_EQ(state("avis").value("modal").toObject().value("name").toString(), QStringLiteral("frmMessageErreurOutlook"));
  EXPECT_EQ(focus("avis"), QStringLiteral("btnFermer"));
  const QString folder = dir.filePath(QStringLiteral("route(À transmettre à Velor-Maudin)"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files),
            (QStringList{QStringLiteral("Confirmation de la réalisation du projet.pdf"), QStringLiteral("Instruction.HTML"),
                         QStringLiteral("route.kvarn")}));
  EXPECT_EQ(run.state.value("page").toString(), QStringLiteral("tsEtape3"));
  EXPECT_EQ(run.state.value("modal").toObject(), QJsonObject());
  EXPECT_FALSE(run.state.value("project").toObject().value("modified").toBool());
  // The one box: the seal question of step 2.
  EXPECT_EQ(run.dialogLog.count(u'\n'), 1) << run.dialogLog.toStdString();
  EXPECT_TRUE(run.dialogLog.contains(QStringLiteral("Voulez-vous passer à l’étape 2 ?")));
}
