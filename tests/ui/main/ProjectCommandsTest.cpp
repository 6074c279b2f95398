// The main window's file commands and the rules that enable its actions,
// in the test process over the shipped reference data, the scripted dialog
// service and file dialogs answered from a queue.
#include "ARNActionStates.h"
#include "ARNDataAccess.h"
#include "ARNMain.h"
#include "ARNNewVersion.h"
#include "ARNRapportSaisie.h"
#include "ARNRapportSaisieData.h"
#include "ARNRibbon.h"
#include "ARNUiApplication.h"
#include "ARNUiScript.h"
#include "Batiment.h"
#include "Database.h"
#include "KVDesktop.h"
#include "KVElidedLabel.h"
#include "VeskSettings.h"
#include "MainWindowTestSupport.h"
#include "ModelTestHelpers.h"
#include "ProjectMaker.h"
#include "ProjetTestFixture.h"
#include "SystemInformation.h"
#include "UserSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// The enabling rules, one row per state of the project.
TEST(ActionStates, EnablingRulesFollowTheProjectState) {
  // Declared before the projects, so that it is destroyed after them.
  ReferenceExpediee ref;
  auto nouveau = ReferenceExpediee::NouveauProjet();
  AjouterBatiment(*nouveau, Exemple::B2);
  // The one difference from the "defined" project below: while this choice is undefined, Etape2 is
  // expected to stay closed.
  nouveau->Sites().Items(0).SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);

  auto defini = ReferenceExpediee::NouveauProjet();
  AjouterBatiment(*defini, Exemple::B2);

  auto scelleSousSeuil = ReferenceExpediee::NouveauProjet();
  // This project and the next differ in the number of thermostats alone. With 10 the sealed
  // project keeps Etape3 and the report closed; with 100 both open.
  AjouterThermostats(*scelleSousSeuil, AjouterBatiment(*scelleSousSeuil, Exemple::B2), 10);
  scelleSousSeuil->SealIt();

  auto scelleAuSeuil = ReferenceExpediee::NouveauProjet();
  AjouterThermostats(*scelleAuSeuil, AjouterBatiment(*scelleAuSeuil, Exemple::B2), 100);
  scelleAuSeuil->SealIt();

  auto pourEnvoi = ProjetCompletPourEnvoi();
  // Clearing the mark is what makes Save expected off here. The twin below gets DataChanged
  // instead, and its row differs in the save column and nowhere else.
  pourEnvoi->ClearModified();
  auto modifie = ProjetCompletPourEnvoi();
  modifie->DataChanged();

  struct Row {
    const char* state;
    // A plain pointer: the projects belong to the variables above, which outlive the table.
    const TKVARNProject* project;
    bool save, saveAs, etape1, etape2, etape3, envoi, rapport;
  };
  const Row rows[] = {
      {"none", nullptr, false, false, false, false, false, false, false},
      {"new", nouveau.get(), false, true, true, false, false, false, false},
      {"defined", defini.get(), false, true, true, true, false, false, false},
      {"sealed below the threshold", scelleSousSeuil.get(), true, true, true, true, false, false, false},
      {"sealed at the threshold", scelleAuSeuil.get(), true, true, true, true, true, false, true},
      {"valid for sending", pourEnvoi.get(), false, true, true, true, true, true, true},
      {"valid for sending, modified", modifie.get(), true, true, true, true, true, true, true},
  };
  for (const Row& r : rows) {
    for (int step = 0; step <= 3; ++step) {
      TARNActionInputs in;
      in.Project = r.project;
      // Without a project the step stays 0, so the "none" row runs the same check four times; the
      // other rows go through steps 0 to 3. The expected values for saving, steps and report do
      // not vary with the step, so the inner loop also shows that the step has no say in them.
      in.Step = r.project ? step : 0;
      in.ModeAnalyseAllowed = true;
      const TARNActionStates s = ComputeActionStates(in);
      SCOPED_TRACE(std::string(r.state) + ", step " + std::to_string(in.Step));
      EXPECT_EQ(s.SaveProject, r.save);
      EXPECT_EQ(s.SaveAsProject, r.saveAs);
      // Closing shares the column of Save As: both ask for an open project and nothing more,
      // unlike Save, which also depends on the project's state.
      EXPECT_EQ(s.CloseProject, r.saveAs);
      EXPECT_EQ(s.Etape1, r.etape1);
      EXPECT_EQ(s.Etape2, r.etape2);
      EXPECT_EQ(s.Etape3, r.etape3);
      EXPECT_EQ(s.EtapeEnvoi, r.envoi);
      EXPECT_EQ(s.RapportSaisie, r.rapport);
      // The validation bar goes with any open project, while the three others each belong to one
      // step. At step 0 none of those three shows, even with a project open.
      EXPECT_EQ(s.BarValidation, r.project != nullptr);
      EXPECT_EQ(s.BarBatiments, r.project && step == 1);
      EXPECT_EQ(s.BarMesures, r.project && step == 2);
      EXPECT_EQ(s.BarResponsables, r.project && step == 3);
    }
  }
}

TEST(ActionStates, RemovingNeedsAnotherOneAndNeverThePrincipal) {
  ReferenceExpediee ref;
  auto prj = ProjetCompletPourEnvoi();
  AjouterBatiment(*prj, Exemple::B1);
  // The reference is taken before another person is added and used afterwards, so the list has to
  // keep its elements in place when it grows.
  TKVARNResponsable& principal = *prj->Responsables().ResponsableInternePrincipal();
  TKVARNResponsable& second = prj->Responsables().Ajouter();
  // The same role as the principal's, which makes this person one of two in that role and so
  // removable. The principal stays refused although another one exists.
  second.SetRole(&ReferenceExpediee::Roles().ResponsableInterne());

  TARNActionInputs in;
  in.Project = prj.get();
  in.SiteShown = true;
  in.FocusedParticipant = &second;
  EXPECT_TRUE(ComputeActionStates(in).BatimentSupprimer);
  EXPECT_TRUE(ComputeActionStates(in).ResponsableSupprimer);
  in.FocusedParticipant = &principal;
  EXPECT_FALSE(ComputeActionStates(in).ResponsableSupprimer);
  // With nobody focused there is nothing to remove, and a null pointer must give a plain false.
  in.FocusedParticipant = nullptr;
  EXPECT_FALSE(ComputeActionStates(in).ResponsableSupprimer);
  in.FocusedPartner = &second;  // one partner side person at most: none here
  EXPECT_FALSE(ComputeActionStates(in).PartenaireSupprimer);

  // SiteShown is still true here, so the drop in the number of buildings alone closes the action.
  prj->Sites().Delete(1);
  EXPECT_FALSE(ComputeActionStates(in).BatimentSupprimer);
  in.SiteShown = false;
  EXPECT_FALSE(ComputeActionStates(in).BatimentSupprimer);
}

// The window over the shipped reference data; each test gives the answers
// of its boxes and of its file dialogs.
class ProjectCommands : public Kvarn::Testing::MainWindowTest {
protected:
  // Builds a window whose message boxes are answered from `answers`, one answer per line, in the
  // order the questions come up. With no answer left, a question counts as cancelled, so a test
  // that expects no question can pass nothing. The entry report is replaced by a function that
  // notes the project's file name; it captures the fixture, which must outlive the window's use of
  // it.
  TfrmARNMain& Open(const QString& answers = {}) {
    TARNMainServices services;
    services.EntryReport = [this](TKVARNProject& prj) { reports << prj.Filename(); };
    return MakeWindow(answers, std::move(services));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // A modified project saved as `name`, open in the window.
  TKVARNProject& SavedAndModified(TfrmARNMain& w, const QString& name) {
    w.FileCommands().NewProject();
    // The answer is queued before the command, because the save dialog takes it while SaveProject
    // is still running.
    files->Queue(Path(name));
    EXPECT_TRUE(w.FileCommands().SaveProject(true));
    // Marked after the save, since saving clears the modified state. The file on disk therefore
    // holds the project as it was before any change a test makes later.
    w.Project()->DataChanged();
    return *w.Project();
  }
  // sendEvent delivers the event before it returns, so the answer can be read at once. A close
  // event starts out accepted; a window that refuses to close has to ignore it.
  bool CloseWindow(TfrmARNMain& w) {
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);
    return close.isAccepted();
  }

  // File names of the projects handed to the entry report, in call order.
  QStringList reports;
};

TEST_F(ProjectCommands, NewProjectStartsWithItsDefaults) {
  TfrmARNMain& w = Open();
  w.FileCommands().NewProject();
  const TKVARNProject* prj = w.Project();
  ASSERT_NE(prj, nullptr);
  TKVAppARN& app = *AppARN();
  // Compared by address: the project points to the entry of the application's list, and Items
  // counts from 0, so this is the second entry. An equal copy would not pass.
  EXPECT_EQ(prj->OptionParticipation(), &app.ListeOptionParticipation().Items(1));
  EXPECT_EQ(prj->IdentificationParticipant(), &app.ListeIdentificationParticipant().Items(1));
  EXPECT_EQ(prj->IdentificationPartenaire(), &app.ListeIdentificationParticipant().Items(1));
  ASSERT_EQ(prj->Sites().Count(), 1);
  EXPECT_EQ(prj->Sites().Items(0).No(), 1);
  EXPECT_EQ(prj->Sites().Items(0).Nom(), QStringLiteral("Bâtiment 1"));
  EXPECT_EQ(prj->Sites().Items(0).FournisseurElectricite(), nullptr);
  EXPECT_EQ(prj->DernNoBatiment(), 1);
  ASSERT_EQ(prj->Responsables().Count(), 2);
  EXPECT_EQ(prj->Responsables().Items(0).Role(), &app.ListeRoleResponsable().ResponsableInterne());
  EXPECT_EQ(prj->Responsables().Items(1).Role(), &app.ListeRoleResponsable().ResponsableExterne());
  EXPECT_TRUE(prj->Responsables().Items(0).EstPrincipal());
  EXPECT_TRUE(prj->Responsables().Items(1).EstPrincipal());
  EXPECT_TRUE(prj->Filename().isEmpty());
  // Filling in the defaults does not count as a change, so an untouched new project is not
  // modified although it already holds a building and two persons.
  EXPECT_FALSE(prj->IsModified());
  EXPECT_TRUE(prj->IsValid());

  EXPECT_EQ(w.CurrentStep(), 1);
  EXPECT_TRUE(w.Actions().actEtape1->isChecked());
  // With a project open the separator stays even when the title is empty. Without a project the
  // caption has no separator, as the failed loads further down check.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outil Tremvalis (ARN) :: "));
  EXPECT_EQ(w.StatusPanelText(0), QStringLiteral("Nouveau projet"));
  EXPECT_TRUE(Boxes().isEmpty());

  // An edit marks the project and says so; the title follows the project.
  w.Project()->SetTitre(QStringLiteral("Usine & bureaux"));
  w.MarkDataChanged();
  EXPECT_TRUE(w.FileCommands().IsProjectModified());
  EXPECT_EQ(w.StatusPanelText(0), QStringLiteral("Données modifiées"));
  // The caption is refreshed by this call before it is read. The ampersand of the title must come
  // through as it is, neither doubled nor dropped.
  w.UpdateCaption();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outil Tremvalis (ARN) :: Usine & bureaux"));
  w.Project()->SetTitre(QStringLiteral("   "));
  // A title made of blanks gives the same caption as an empty one.
  w.UpdateCaption();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outil Tremvalis (ARN) :: "));
}

// "Nouveau" on a modified project, for each answer to the save question.
TEST_F(ProjectCommands, TheSaveQuestionDecidesWhatHappensToTheChanges) {
  struct Case {
    const char* answer;
    std::optional<QString> saveAs;  // the save dialog's answer, when it shows
    bool replaced;                   // a new project is open afterwards
    bool savedOnDisk;
  };
  const Case cases[] = {
      {"cancel", std::nullopt, false, false},
      {"no", std::nullopt, true, false},
      {"yes", std::nullopt, false, false},  // save dialog cancelled
      {"yes", QStringLiteral("oui.kvarn"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + (c.saveAs ? " + save" : ""));
    // A fresh queue for each case. With "cancel" and "no" the save dialog does not show, so the
    // answer queued below stays unused and must not serve the next case.
    files = std::make_shared<TKVScriptedFileDialogs>();
    TfrmARNMain& w = Open(QString::fromLatin1(c.answer));
    w.FileCommands().NewProject();
    w.Project()->SetTitre(QStringLiteral("Avant"));
    w.MarkDataChanged();
    // The explicit optional is needed for the conditional to compile: QString and nullopt have no
    // common type. A queued nullopt stands for a dialog that the user cancels.
    files->Queue(c.saveAs ? std::optional<QString>(Path(*c.saveAs)) : std::nullopt);
    w.FileCommands().NewProject();
    ASSERT_NE(w.Project(), nullptr);
    // The title tells the two projects apart. "Avant" still being there means the old project
    // stayed open; an empty title means that a new one took its place.
    EXPECT_EQ(w.Project()->Titre().isEmpty(), c.replaced);  // a new project has no title
    EXPECT_EQ(w.FileCommands().IsProjectModified(), !c.replaced);
    EXPECT_EQ(QFile::exists(Path(QStringLiteral("oui.kvarn"))), c.savedOnDisk);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("information: Voulez-vous enregistrer vos modifications?")});
    // Called by hand to drop this case's window before the next one is made. The framework calls
    // it again after the test body, so it has to bear being run more than once.
    TearDown();
    // Removes what the case may have saved, so that the next existence check starts from a missing
    // file.
    QFile::remove(Path(QStringLiteral("oui.kvarn")));
  }
}

// Answering No and then cancelling the open dialog keeps the changes.
TEST_F(ProjectCommands, NoThenACancelledOpenDialogKeepsTheChanges) {
  // One "no" for each of the two open attempts below.
  TfrmARNMain& w = Open(QStringLiteral("no\nno"));
  TKVARNProject& prj = SavedAndModified(w, QStringLiteral("garde.kvarn"));
  prj.SetTitre(QStringLiteral("Pas encore enregistré"));
  files->Queue(std::nullopt);
  EXPECT_FALSE(w.FileCommands().OpenProjectDialog());
  // The same object, not a reloaded copy: after the cancelled dialog the project was not even
  // replaced. Once the second attempt succeeds, `prj` refers to a project that is gone, which is
  // why the later checks go through w.Project().
  EXPECT_EQ(w.Project(), &prj);
  EXPECT_TRUE(w.FileCommands().IsProjectModified());
  EXPECT_EQ(prj.Titre(), QStringLiteral("Pas encore enregistré"));

  // No, then a file: the changes go and the file opens.
  files->Queue(Path(QStringLiteral("garde.kvarn")));
  EXPECT_TRUE(w.FileCommands().OpenProjectDialog());
  ASSERT_NE(w.Project(), nullptr);
  // The title was set after the save, so the file has none. Finding it empty proves that the
  // project was read from disk and that the edit was dropped.
  EXPECT_EQ(w.Project()->Titre(), QString());  // as saved
  EXPECT_FALSE(w.FileCommands().IsProjectModified());
  EXPECT_EQ(Boxes().size(), 2);
}

TEST_F(ProjectCommands, TheSaveDialogProposesANameFromTheProject) {
  TfrmARNMain& w = Open();
  w.FileCommands().NewProject();
  files->Queue(std::nullopt);
  // The argument tells whether the dialog must show even when the project has a file. With false
  // it shows only for lack of a file name. A cancelled dialog makes the command return false.
  EXPECT_FALSE(w.FileCommands().SaveProject(false));  // a new project has no file: the dialog shows
  // Characters that don't suit a file name are each replaced by an underscore: the slash and the
  // tab go, the spaces stay, and "Usine 3/4\tnord" is proposed as "Usine 3_4_nord".
  w.Project()->SetTitre(QStringLiteral("Usine 3/4\tnord"));
  files->Queue(Path(QStringLiteral("usine.kvarn")));
  EXPECT_TRUE(w.FileCommands().SaveProject(false));
  EXPECT_EQ(w.Project()->Filename(), Path(QStringLiteral("usine.kvarn")));
  EXPECT_EQ(w.StatusPanelText(4), Path(QStringLiteral("usine.kvarn")));
  EXPECT_TRUE(w.FileCommands().SaveProject(false));  // its own file: no dialog
  // Without a title the proposal falls back to the name of the project's file without its
  // extension, here "usine".
  w.Project()->SetTitre({});
  files->Queue(std::nullopt);
  EXPECT_FALSE(w.FileCommands().SaveProject(true));
  files->Queue(std::nullopt);
  // A name given by the caller wins over the one drawn from the project's file.
  EXPECT_FALSE(w.FileCommands().SaveProject(true, QStringLiteral("proposé")));

  // Cancelled dialogs are listed too. Five calls to SaveProject were made and four proposals are
  // expected, which proves that the third call wrote straight to the project's own file.
  std::vector<QString> proposed;
  for (const auto& shown : files->Shown()) {
    EXPECT_EQ(shown.Kind, TKVARNFileDialog::TKind::Save);
    proposed.push_back(shown.ProposedName);
  }
  EXPECT_EQ(proposed, (std::vector<QString>{QString(), QStringLiteral("Usine 3_4_nord"), QStringLiteral("usine"),
                                            QStringLiteral("proposé")}));
}

// A path too long for the status bar is cut in its middle, its start and
// the file's name kept; its hint shows it whole.
TEST_F(ProjectCommands, TheStatusBarCutsALongPathInItsMiddle) {
  TfrmARNMain& w = Open();
  const QString folder = Path(QStringLiteral("Dossiers des projets/Centre de services techniques et administratifs/"
                                             "Bâtiments de Lévis-Est/Demandes 2018/Version finale"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/usine.kvarn");
  w.FileCommands().NewProject();
  files->Queue(file);
  ASSERT_TRUE(w.FileCommands().SaveProject(false));
  // Where the path is cut depends on the panel's width, so the window gets a fixed size. The width
  // is settled only once the window has been laid out and shown, hence the wait before measuring.
  w.resize(1024, 700);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  auto* panel = w.findChild<TKVElidedLabel*>(QStringLiteral("stPanel4"));
  ASSERT_NE(panel, nullptr);
  // The label keeps the whole path as its text; the cut exists only in what ShownText returns.
  // Code that reads text() therefore still gets a usable path.
  EXPECT_EQ(panel->text(), file);
  EXPECT_EQ(panel->toolTip(), file);
  const QString shown = panel->ShownText();
  // U+2026 is the single ellipsis character. It must stand inside the text: the checks after it
  // ask for the first four characters of the path and for the whole file name at the end.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(file.left(4))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/usine.kvarn"))) << shown.toStdString();
  // Measured in the label's own font against the space inside its margins, so the cut text must
  // really fit and not just be shorter.
  EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());

  // A short path shows whole.
  files->Queue(Path(QStringLiteral("court.kvarn")));
  ASSERT_TRUE(w.FileCommands().SaveProject(true));
  // No resize happens in between: changing the text is enough for the label to work out again what
  // it shows.
  EXPECT_EQ(panel->ShownText(), Path(QStringLiteral("court.kvarn")));
}

TEST_F(ProjectCommands, AFailedLoadLeavesNoProjectOpen) {
  // A text file, then a project file whose buildings table is gone: the
  // header passes, the rows fail.
  const QString texte = Path(QStringLiteral("texte.kvarn"));
  {
    QFile t(texte);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("pas un projet\n");
  }
  TfrmARNMain& w = Open();
  // The mark is cleared so that closing asks nothing. No answers were given to Open, so a question
  // would count as cancelled and the project would stay open.
  SavedAndModified(w, QStringLiteral("casse.kvarn")).ClearModified();
  w.FileCommands().CloseProjectCommand();
  {
    // The window has closed the project before this second connection alters its file. The braces
    // end the connection before the window opens the file again.
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"),
                                      QStringLiteral("Database=") + Path(QStringLiteral("casse.kvarn")),
                                      QStringLiteral("OpenMode=ReadWrite"), QStringLiteral("Password=TarnWisp")});
    db.Open();
    db.Execute(QStringLiteral("DROP TABLE tblBatiment"));
  }
  for (const QString& file : {texte, Path(QStringLiteral("casse.kvarn"))}) {
    SCOPED_TRACE(file.toStdString());
    // A project is open before each attempt, so the null pointer below shows that a failed load
    // closes the one that was there instead of leaving it in place.
    w.FileCommands().NewProject();
    w.FileCommands().OpenProject(file);
    EXPECT_EQ(w.Project(), nullptr);
    EXPECT_EQ(w.CurrentStep(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Outil Tremvalis (ARN)"));
    EXPECT_FALSE(w.Actions().actEtape1->isChecked());
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_TRUE(Boxes().last().startsWith(QStringLiteral("error: "))) << Boxes().last().toStdString();
  }
  // The text file comes first in the loop, so its message is the first box. Two files give two
  // boxes: one failure is reported once.
  EXPECT_EQ(Boxes().first(), QStringLiteral("error: Ceci n’est pas un fichier KV-ARN"));
  EXPECT_EQ(Boxes().size(), 2);
}

// A file whose measure holds a value out of range opens without it, the
// user told which measure of which building; the steps and the entry report
// then work.
TEST_F(ProjectCommands, AMeasureOutOfRangeIsNamedAndTheProjectWorks) {
  TfrmARNMain& w = Open();
  const QString file = Path(QStringLiteral("hors.kvarn"));
  // 1e20 and 1e308 are still finite doubles, the largest being about 1.8e308, so a test for
  // infinity alone would let them through. SQLite reads 9e999 and -9e999 as the two infinities.
  for (const char* valeur : {"MesureImplantee_ValeurX = 1e20", "MesureImplantee_ValeurX = 1e308",
                             "MesureImplantee_EnergieNiveauAppuiUnitaire = 9e999",
                             "MesureImplantee_EnergieNiveauAppuiUnitaire = -9e999",
                             "MesureImplantee_PuissanceAppuiFixe = 9e999"}) {
    SCOPED_TRACE(valeur);
    QString box;
    {
      // The inner block ends both the example project and the connection before the window opens
      // the file. The expected message is built inside it because `first` refers to a measure that
      // the project owns.
      TExampleProject example;
      example.Sealed = true;
      auto prj = BuildExampleProject(example);
      const TKVARNMesureImplantee& first = *prj->Sites().Items(0).MesuresImplantees().Values().front();
      // The first arg fills %1 with the number. The second call takes both names at once, so a
      // name that happened to contain "%3" would not be taken for a marker.
      box = QStringLiteral(
                "warning: 1 mesure du fichier n’a pas pu être lue et ne fait pas partie du projet ouvert. "
                "Si vous enregistrez le projet, elle sera retirée du fichier.\n"
                "La mesure n° %1 « %2 » du bâtiment « %3 » contient une valeur hors des limites permises.")
                .arg(first.NoSequentiel())
                .arg(first.MesureInfo()->Nom(), prj->Sites().Items(0).Nom());
      ASSERT_TRUE(prj->SaveToFile(file));
      Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file,
                                        QStringLiteral("OpenMode=ReadWrite"), QStringLiteral("Password=TarnWisp")});
      db.Open();
      // The value is written into the row directly, not through the project's own saving. The
      // sequence number limits the change to one measure, so the warning must name that one.
      db.Execute(QStringLiteral("UPDATE tblMesureImplantee SET %1 WHERE MesureImplantee_NoSequentiel = %2")
                     .arg(QLatin1String(valeur))
                     .arg(first.NoSequentiel()));
    }
    // Boxes pile up over the whole loop. The count taken here lets the checks below look only at
    // those of this value.
    const qsizetype from = Boxes().size();
    w.FileCommands().OpenProject(file);
    ASSERT_NE(w.Project(), nullptr);
    EXPECT_EQ(Boxes().mid(from), QStringList{box});
    const std::pair<QAction*, int> steps[] = {
        {w.Actions().actEtape2, 2}, {w.Actions().actEtape1, 1}, {w.Actions().actEtape2, 2}};
    for (const auto& [action, step] : steps) {
      // The actions are refreshed before each trigger, since Qt ignores the trigger of an action
      // that was disabled. The route 2, 1, 2 enters the second step both from the opened project
      // and from the first step.
      w.ActionUpdate();
      action->trigger();
      EXPECT_EQ(w.CurrentStep(), step);
    }
    // A fixed date and version are handed in, so the tables do not depend on the clock.
    const auto tables = FillEntryReportTables(*w.Project(), {QDateTime(QDate(2024, 5, 6), QTime(14, 30)), "5.1"});
    ASSERT_TRUE(tables);
    EXPECT_FALSE(PrepareReport(BuiltInEntryReportTemplate(), *tables).Pages.empty());
    // Still one box: going through the steps and preparing the report raised nothing beyond the
    // warning of the opening.
    EXPECT_EQ(Boxes().size(), from + 1) << Boxes().join('\n').toStdString();
    w.FileCommands().CloseProjectCommand();
  }
}

TEST_F(ProjectCommands, ClosingTheWindowAsksAboutAModifiedProject) {
  // One answer for each of the three attempts to close, in this order.
  TfrmARNMain& w = Open(QStringLiteral("cancel\nyes\nno"));
  TKVARNProject& prj = SavedAndModified(w, QStringLiteral("fermer.kvarn"));
  EXPECT_FALSE(CloseWindow(w));  // Cancel
  EXPECT_EQ(w.Project(), &prj);
  files->Queue(std::nullopt);
  // With its file name taken away, the project can't be saved under its own name, so Yes leads to
  // the save dialog and to the cancel queued above. A save that did not happen must keep the
  // window open, or the changes would be lost.
  prj.SetFilename({});  // Yes, then a cancelled save dialog
  EXPECT_FALSE(CloseWindow(w));
  EXPECT_EQ(w.Project(), &prj);
  EXPECT_TRUE(CloseWindow(w));  // No
  // The project goes when the close is accepted, though the window object still exists. `prj` must
  // not be used from here on.
  EXPECT_EQ(w.Project(), nullptr);
  EXPECT_EQ(Boxes().size(), 3);
}

TEST_F(ProjectCommands, TheEntryReportNeedsASavedProject) {
  TfrmARNMain& w = Open(QStringLiteral("no\nyes"));
  SavedAndModified(w, QStringLiteral("rapport.kvarn"));
  // Enabled by hand: the rules keep the report closed for a project this empty, and a disabled
  // action would ignore the trigger. What is tested is the save question, not the enabling.
  w.Actions().ActRappSaisie->setEnabled(true);
  w.Actions().ActRappSaisie->trigger();  // No
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_TRUE(w.FileCommands().IsProjectModified());
  w.Actions().ActRappSaisie->trigger();  // Yes: saved under its own name
  // The report gets the project after the save, under the name it already had. No file dialog
  // answer was queued for it.
  EXPECT_EQ(reports, QStringList{Path(QStringLiteral("rapport.kvarn"))});
  EXPECT_FALSE(w.FileCommands().IsProjectModified());
  EXPECT_EQ(Boxes(), QStringList(2, QStringLiteral("information: La production du rapport de saisie nécessite une "
                                                   "sauvegarde de votre fichier projet.\nSouhaitez-vous poursuivre?")));
}

TEST_F(ProjectCommands, TheActionUpdateFollowsTheWindow) {
  TfrmARNMain& w = Open();
  w.ActionUpdate();
  const TARNMainActions& a = w.Actions();
  // This list has to stay off without a project. Creating one is the exception, checked just
  // after, as it is the way out of that state.
  for (QAction* action : {a.SaveProjectACT, a.SaveAsProjectACT, a.mnuFermer1, a.actEtape1, a.ActRappSaisie})
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_TRUE(w.Actions().NewProjectAct->isEnabled());
  w.FileCommands().NewProject();
  w.ActionUpdate();
  EXPECT_TRUE(w.Actions().SaveAsProjectACT->isEnabled());
  // Save As is on but Save is off: the new project is unmodified. Save opens further down, after a
  // building is added.
  EXPECT_FALSE(w.Actions().SaveProjectACT->isEnabled());
  EXPECT_TRUE(w.Ribbon()->IsBarVisible(QStringLiteral("bmbarBatiments")));
  EXPECT_FALSE(w.Ribbon()->IsBarVisible(QStringLiteral("bmbarMesures")));
  w.Actions().actBatimentAjout->trigger();
  EXPECT_EQ(w.Project()->Sites().Count(), 2);
  EXPECT_EQ(w.Project()->Sites().Items(1).Nom(), QStringLiteral("Bâtiment 2"));
  // The actions take their new state in this pass, so Save is read after it and not right after
  // the edit.
  w.ActionUpdate();
  EXPECT_TRUE(w.Actions().SaveProjectACT->isEnabled());
  w.Actions().mnuFermer1->trigger();  // the question: no answer left, Cancel
  EXPECT_NE(w.Project(), nullptr);
}

// The recent lists follow the files opened; a folder entry starts the open
// dialog there; the lists are saved only when the window really closes.
TEST_F(ProjectCommands, RecentListsFollowTheOpenedFiles) {
  TfrmARNMain& w = Open(QStringLiteral("cancel"));
  // Unmodified again, so that opening the file asks nothing. The one "cancel" given to Open is
  // meant for the close further down and must not be used up here.
  SavedAndModified(w, QStringLiteral("recent.kvarn")).ClearModified();
  EXPECT_EQ(w.RecentDocumentsGallery()->count(), 0);  // saving does not count
  w.FileCommands().OpenProject(Path(QStringLiteral("recent.kvarn")));
  ASSERT_EQ(w.RecentDocumentsGallery()->count(), 1);
  EXPECT_EQ(w.RecentDocumentsGallery()->item(0)->toolTip(), Path(QStringLiteral("recent.kvarn")));
  ASSERT_EQ(w.RecentPathsGallery()->count(), 1);

  TKVARNFileDialog& open = ARNDM()->OpenDlg();
  // A recognisable start folder, to show that the folder entry borrows the dialog for one showing
  // and then puts the previous folder back.
  open.SetInitialDir(QStringLiteral("/avant"));
  files->Queue(std::nullopt);
  w.ShowBackstage();
  w.RecentPathsGallery()->setCurrentRow(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent straight to the list, so the key arrives whether or not the list has the focus.
  QCoreApplication::sendEvent(w.RecentPathsGallery(), &enter);
  ASSERT_EQ(files->Shown().size(), 2u);  // the save as, then this one
  EXPECT_EQ(files->Shown()[1].InitialDir, dir.path());
  EXPECT_EQ(open.InitialDir(), QStringLiteral("/avant"));
  EXPECT_TRUE(w.IsBackstageShown());  // nothing was opened

  w.Project()->DataChanged();
  // Modified just above, so the close asks and uses the "cancel". A refused close must leave the
  // stored lists alone, since the window goes on being used.
  EXPECT_FALSE(CloseWindow(w));  // Cancel: nothing saved yet
  EXPECT_FALSE(settings->Values().contains(QStringLiteral("RecentDocuments/0")));
  ASSERT_NE(w.RecentDocumentsController(), nullptr);
  w.Project()->ClearModified();
  EXPECT_TRUE(CloseWindow(w));
  // The lists are in the settings and the controller is gone, so an accepted close has to save
  // before it lets go of the controller.
  EXPECT_EQ(settings->Values().value(QStringLiteral("RecentDocuments/0")), Path(QStringLiteral("recent.kvarn")));
  EXPECT_EQ(settings->Values().value(QStringLiteral("RecentPaths/0")), dir.path());
  EXPECT_EQ(w.RecentDocumentsController(), nullptr);
}

TEST_F(ProjectCommands, TheCalculatorStartsInItsOwnFolder) {
  TfrmARNMain& w = Open();
  auto desktop = std::make_shared<Kvarn::Platform::TKVDesktopRecorder>();
  // The recorder notes the programs it is asked to start. The desktop that was there before is
  // kept, to be put back at the end.
  const auto previous = Kvarn::Platform::SetDesktop(desktop);
  QString program;
  // The lambda holds `program` by reference, so each assignment below changes the setting without
  // a new source. For the same reason the source must be removed before `program` goes out of
  // scope.
  Kvarn::Framework::TVeskSettings::SetSource([&program](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String("CalculatorProgram")) return program;
    return std::nullopt;
  });
  // The setting is a list split at semicolons and tried in order: the first name is not found, so
  // "sh" is started. The second run has the missing name alone, which gives the warning and no
  // start.
  program = QStringLiteral("calculatrice-absente;sh");
  w.Actions().actShowCalculator->trigger();
  program = QStringLiteral("calculatrice-absente");
  w.Actions().actShowCalculator->trigger();
  // Both are put back before the assertions, because a failing ASSERT leaves the test at once and
  // would skip the clean-up.
  Kvarn::Framework::TVeskSettings::SetSource({});
  Kvarn::Platform::SetDesktop(previous);

  ASSERT_EQ(desktop->Calls().size(), 1u);
  // The setting said just "sh"; the recorded call must hold the full path found for it, and the
  // working folder must be that program's folder.
  const QFileInfo sh(desktop->Calls()[0].program);
  EXPECT_EQ(sh.fileName(), QStringLiteral("sh"));
  EXPECT_TRUE(sh.isAbsolute());
  EXPECT_EQ(desktop->Calls()[0].workingFolder, sh.absolutePath());
  EXPECT_EQ(Boxes(), QStringList{QStringLiteral("warning: Aucune calculatrice n’a été trouvée sur cet ordinateur.")});
}

// The file commands' keys reach the window with their buttons hidden
// behind the backstage view.
TEST_F(ProjectCommands, KeysWorkWhileTheBackstageIsOpen) {
  TfrmARNMain& w = Open();
  w.show();
  QApplication::setActiveWindow(&w);
  // Window shortcuts go to the active window, so the keys below would do nothing before this wait
  // succeeds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.ShowBackstage();
  QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
  ASSERT_NE(w.Project(), nullptr);
  EXPECT_FALSE(w.IsBackstageShown());
  QCoreApplication::processEvents();  // the idle pass enables what the project allows
  EXPECT_TRUE(w.Actions().SaveAsProjectACT->isEnabled());
  w.ShowBackstage();
  // Queued before the key press, since the shortcut runs the command, dialog included, before
  // keyClick returns.
  files->Queue(std::nullopt);
  QTest::keyClick(&w, Qt::Key_F12);
  ASSERT_EQ(files->Shown().size(), 1u);
  EXPECT_EQ(files->Shown()[0].Kind, TKVARNFileDialog::TKind::Save);
  files->Queue(std::nullopt);
  // The project is new and unmodified, so no save question comes between the key and the open
  // dialog. The cancelled dialog then leaves the project in place.
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(files->Shown().size(), 2u);
  EXPECT_EQ(files->Shown()[1].Kind, TKVARNFileDialog::TKind::Open);
  EXPECT_NE(w.Project(), nullptr);
}

}  // namespace
