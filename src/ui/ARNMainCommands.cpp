// The main window's file commands (new, open, save, save as, close) with
// the save question they share, the step commands, the tools of the ribbon
// and the action update that enables them.
#include "ARNMain.h"

#include "ARNActionStates.h"
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNIdle.h"
#include "ARNRibbon.h"
#include "ARNUpdatesLock.h"
#include "RecentDocumentsController.h"
#include "Batiment.h"
#include "KVDesktop.h"
#include "Projet.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

namespace KV::ARN {
namespace {

const QString kStateNewProject = QStringLiteral("Nouveau projet");

// Raises the application's display counter while the window writes model
// values into its controls, so that no change handler writes them back.
class TDisplayingData {
public:
  TDisplayingData() { AppARN()->SetDisplayingData(true); }
  ~TDisplayingData() { AppARN()->SetDisplayingData(false); }
  TDisplayingData(const TDisplayingData&) = delete;
  TDisplayingData& operator=(const TDisplayingData&) = delete;
};

// Throws instead of returning null, so callers use the result without testing it.
std::shared_ptr<Morvex::IVeskDialogs> Dialogs() {
  TKVAppARN* app = AppARN();
  if (!app || !app->Dialogs()) throw Morvex::EVeskException(QStringLiteral("Objet application non disponible"));
  return app->Dialogs();
}

// Same contract as Dialogs(): a missing module becomes an exception and never a null reference.
TARNDM& DataModule() {
  TARNDM* dm = ARNDM();
  if (!dm) throw Morvex::EVeskException(QStringLiteral("Module de données non disponible"));
  return *dm;
}

// A building of `prj` as "Ajouter" makes it: the next number, "Bâtiment "
// and that number, the supplier dictionary's default choice (none).
void AddBuilding(TKVARNProject& prj) {
  auto site = std::make_unique<TKVARNBatiment>(&prj);
  const int number = prj.GetProchainNoBatiment();
  site->SetNo(number);
  site->SetNom(QStringLiteral("Bâtiment ") + QString::number(number));
  site->SetFournisseurElectricite(AppARN()->ListeFourniseurElectricite().ChoixParDefaut());
  prj.Sites().Add(std::move(site));
}

}  // namespace

// Replaces each slash or control character by an underscore, one for one: "Phase 1/2" becomes
// "Phase 1_2". An empty title stays empty, which SaveProject relies on to fall back to the name of
// the current file.
QString ProposedFileName(const QString& title) {
  QString name = title;
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
  return name;
}

// Actions are found by their name as text, and ActionUpdate looks several of them up by the same
// strings: renaming an action means changing both places, as the compiler cannot notice a
// mismatch.
void TfrmARNMain::ConnectCommands() {
  const auto on = [this](const char* action, std::function<void()> handler) {
    On(Action(QString::fromLatin1(action)), &QAction::triggered, std::move(handler));
  };
  on("NewProjectAct", [this] { NewProject(); });
  on("OpenProjectACT", [this] { OpenProjectDialog(); });
  on("SaveProjectACT", [this] { SaveProject(false); });
  on("SaveAsProjectACT", [this] { SaveProject(true); });
  on("mnuFermer1", [this] { CloseProjectCommand(); });
  on("actShowCalculator", [this] { ShowCalculatorCommand(); });
  on("ActRappSaisie", [this] { RapportSaisieCommand(); });
  on("actEtape1", [this] { Etape1Command(); });
  on("actEtape2", [this] { Etape2Command(); });
  on("actEtape3", [this] { Etape3Command(); });
  on("actBatimentAjout", [this] { BatimentAjoutCommand(); });
  on("actGrilleExpandAll", [this] { GrilleExpandAll(true); });
  on("actGrilleCollapseAll", [this] { GrilleExpandAll(false); });
  // A backstage command acts on the work area: the view closes first.
  for (const char* name : {"NewProjectAct", "OpenProjectACT", "SaveProjectACT", "SaveAsProjectACT", "mnuFermer1"})
    QObject::connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this] { HideBackstage(); });
}

// Asks the save question but leaves the project's modified flag alone when the user answers No.
// ProceedDiscarding tells the caller to clear the flag itself, once it is certain that the project
// will go. An unmodified project proceeds without a question.
TfrmARNMain::TSaveAnswer TfrmARNMain::AskSaveChangesDeferred() {
  if (!IsProjectModified()) return TSaveAnswer::Proceed;
  const int answer = Dialogs()->ShowDialogQuestion(QStringLiteral("Voulez-vous enregistrer vos modifications?"),
                                                   {Morvex::TMsgDlgButton::mbYes, Morvex::TMsgDlgButton::mbNo, Morvex::TMsgDlgButton::mbCancel});
  if (answer == Morvex::mrYes) {
    SaveProject(false);
    // The flag is tested again because the user may have cancelled the file dialog inside
    // SaveProject: changes that are still unsaved stop the operation instead of being lost.
    return IsProjectModified() ? TSaveAnswer::Stop : TSaveAnswer::Proceed;
  }
  if (answer == Morvex::mrNo) return TSaveAnswer::ProceedDiscarding;
  return TSaveAnswer::Stop;
}

// For callers that go ahead at once. After a No the modified flag is cleared here, so a later
// CloseFile(true, ...) finds nothing to save and does not ask a second time.
bool TfrmARNMain::AskSaveChanges() {
  const TSaveAnswer answer = AskSaveChangesDeferred();
  if (answer == TSaveAnswer::ProceedDiscarding) FxProjet->ClearModified();
  return answer != TSaveAnswer::Stop;
}

// The old project is closed before the new one is built, and the new one is filled in a local
// pointer, so the window does not hold it until its defaults, first building and responsible
// persons are in place.
void TfrmARNMain::NewProject() {
  if (!AskSaveChanges()) return;
  CloseFile(true, false);

  TKVAppARN& app = *AppARN();
  auto prj = std::make_unique<TKVARNProject>();
  prj->SetOptionParticipation(&app.ListeOptionParticipation().ChoixParDefaut());
  prj->SetIdentificationParticipant(&app.ListeIdentificationParticipant().ChoixParDefaut());
  prj->SetIdentificationPartenaire(&app.ListeIdentificationParticipant().ChoixParDefaut());

  AddBuilding(*prj);  // number 1 in a new project

  const TKVARNRoleResponsableDict& roles = app.ListeRoleResponsable();
  // One person per role, internal then external, each made the principal one after receiving the
  // role.
  for (const TKVARNRoleResponsable* role : {&roles.ResponsableInterne(), &roles.ResponsableExterne()}) {
    TKVARNResponsable& person = prj->Responsables().Ajouter();
    person.SetRole(role);
    prj->Responsables().SetResponsablePrincipale(person);
  }

  FxProjet = std::move(prj);
  DisplayProject();
  // Must follow DisplayProject, which resets the status bar to empty text.
  UpdateStatusBar(kStateNewProject);
}

// Returns true once a file was chosen, even if OpenProject then fails to load it; false when the
// user stopped at the save question or cancelled the dialog. Callers use this to decide whether
// the backstage view closes.
bool TfrmARNMain::OpenProjectDialog(const QString& initialFolder) {
  const TSaveAnswer answer = AskSaveChangesDeferred();
  if (answer == TSaveAnswer::Stop) return false;
  TKVARNFileDialog& dialog = DataModule().OpenDlg();
  dialog.SetFilterIndex(0);
  // The dialog object is shared through the data module, so its folder is put back on every way
  // out, exceptions included. The old value is captured here, before the next line changes it.
  const auto restoreFolder = qScopeGuard([&dialog, previous = dialog.InitialDir()] { dialog.SetInitialDir(previous); });
  if (!initialFolder.isEmpty()) dialog.SetInitialDir(initialFolder);
  const bool chosen = dialog.Execute();
  // Cancelling the dialog keeps the project as it was, changes included.
  if (!chosen) return false;
  // Only now is the discard certain. Clearing the flag keeps CloseFile, called by OpenProject,
  // from repeating the question already answered.
  if (answer == TSaveAnswer::ProceedDiscarding && FxProjet) FxProjet->ClearModified();
  OpenProject(dialog.FileName());
  return true;
}

// Closes the current project, then loads the file into a local project that becomes the window's
// own only on success. After a failed load no project is open, since the previous one is already
// gone.
void TfrmARNMain::OpenProject(const QString& fileName) {
  CloseFile(true, false);
  // CloseFile returns nothing, so a project that is still there is the sign that the user chose to
  // keep it.
  if (FxProjet) return;

  auto prj = std::make_unique<TKVARNProject>();
  bool loaded = false;
  QString failure;
  try {
    loaded = prj->LoadFromFile(fileName, false);
  } catch (const std::exception& e) {
    failure = Morvex::ExceptionMessage(e);
  }
  // Both a false result and an exception end here, but only an exception brings a message to show.
  if (!loaded) {
    // What was read is dropped unasked: saving half a project over its own
    // file would lose the rest.
    prj.reset();
    DataModule().FDProject().Close();
    ShowNoProject();
    if (!failure.isEmpty()) Dialogs()->ShowDialogError(failure);
    return;
  }
  FxProjet = std::move(prj);
  DisplayProject();
  UpdateCaption();
  UpdateStatusBar({});
  AddToRecentLists(fileName);
}

// Returns false when there is no project or the dialog was cancelled, true after writing. A
// project without a file name goes through the dialog even for a plain save.
bool TfrmARNMain::SaveProject(bool saveAs, const QString& proposedName) {
  if (!FxProjet) return false;
  // Comes first so that a value still being typed reaches the project before its title is read and
  // its file written.
  PostFocusedEdit();
  if (saveAs || FxProjet->Filename().isEmpty()) {
    // The first name that is not empty wins: the caller's, the cleaned title, then the current
    // file's name without its last suffix, so "Usine.v2.abc" proposes "Usine.v2".
    QString proposed = proposedName;
    if (proposed.isEmpty()) proposed = ProposedFileName(FxProjet->Titre());
    if (proposed.isEmpty()) proposed = QFileInfo(FxProjet->Filename()).completeBaseName();
    TKVARNFileDialog& dialog = DataModule().SaveDlg();
    dialog.SetFileName(proposed);
    if (!dialog.Execute()) return false;
    FxProjet->SaveToFile(dialog.FileName());
  } else {
    FxProjet->SaveToFile(FxProjet->Filename());
  }
  UpdateCaption();
  UpdateStatusBar({});
  m_idle->Arm();
  return true;
}

void TfrmARNMain::CloseProjectCommand() {
  CloseFile(true, false);
  UpdateStatusBar({});
  UpdateCaption();
}

// Does nothing without a project, and leaves it open when `ask` is set and the user stops. When
// the application is closing, the empty state is not displayed.
void TfrmARNMain::CloseFile(bool ask, bool closingApplication) {
  if (!FxProjet) return;
  if (ask && !AskSaveChanges()) return;
  // The display lets go of the project first: FCurrentSite would otherwise still point to a
  // building when the project is destroyed two steps below.
  ClearProjectDisplay();
  DataModule().FDProject().Close();
  FxProjet.reset();
  if (!closingApplication) ShowNoProject();
}

void TfrmARNMain::ShowNoProject() {
  ShowStep(0);
  ReleaseStepButtons();
  UpdateCaption();
  UpdateStatusBar({});
}

void TfrmARNMain::ReleaseStepButtons() {
  for (QAction* step : m_stepGroup->actions()) step->setChecked(false);
}

void TfrmARNMain::ClearProjectDisplay() {
  // The step pages forget what they showed.
  FCurrentSite = nullptr;
  m_idle->Arm();
}

// Needs FxProjet to be set already. Step 1 is shown before the validations are cleared and the
// analysis mode is applied.
void TfrmARNMain::DisplayProject() {
  // Declared before the lock, so it is destroyed after it: the display counter is still raised
  // while the lock is being released.
  const TDisplayingData displaying;
  const TUpdatesLock lock(this);
  Etape1Command();
  FxProjet->ClearValidations();
  FxProjet->SetIsValid(true);
  UpdateCaption();
  UpdateStatusBar({});
  ModeAnalyseCommand();
}

// Called before saving and before changing step; without it the text in the focused editor could
// miss the save or the step's checks.
void TfrmARNMain::PostFocusedEdit() {
  // Editors post their value when they lose the focus.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TfrmARNMain::Etape1Command() {
  PostFocusedEdit();
  ShowStep(1);
  Action(QStringLiteral("actEtape1"))->setChecked(true);
}

// Step 2 needs every building confirmed. If they already are, the question is skipped; otherwise a
// Yes seals the project, which fixes the listed characteristics.
void TfrmARNMain::Etape2Command() {
  if (!FxProjet) return;
  PostFocusedEdit();
  if (!FxProjet->BatimentsTousConfirmes() &&
      AppARN()->AskUserConfirmation(QStringLiteral(
          "Une fois que vous passerez à l’étape 2, vous ne pourrez plus modifier les éléments suivants:\n\n"
          "- marché\n- nature\n- source d’énergie pour le chauffage\n- tarif\n\nVoulez-vous passer à l’étape 2 ?")))
    FxProjet->SealIt();
  // Tested afresh rather than trusting the answer: a refusal, or a sealing that leaves a building
  // unconfirmed, leads back to step 1 and its button.
  if (FxProjet->BatimentsTousConfirmes()) {
    ShowStep(2);
    Action(QStringLiteral("actEtape2"))->setChecked(true);
  } else {
    Etape1Command();
  }
}

// Validation starts from a clean state each time the step is entered: earlier results are cleared
// and the project counts as valid again.
void TfrmARNMain::Etape3Command() {
  if (!FxProjet) return;
  PostFocusedEdit();
  FxProjet->ClearValidations();
  FxProjet->SetIsValid(true);
  ShowStep(3);
  Action(QStringLiteral("actEtape3"))->setChecked(true);
}

void TfrmARNMain::BatimentAjoutCommand() {
  if (!FxProjet) return;
  AddBuilding(*FxProjet);
  MarkDataChanged();
}

void TfrmARNMain::RapportSaisieCommand() {
  if (!FxProjet) return;
  if (FxProjet->IsModified()) {
    const bool goOn = AppARN()->AskUserConfirmation(
        QStringLiteral("La production du rapport de saisie nécessite une sauvegarde de votre fichier projet.\n"
                       "Souhaitez-vous poursuivre?"));
    // A refusal or a cancelled file dialog gives up the report, so it is not produced from a
    // project with changes known to be unsaved.
    if (!goOn || !SaveProject(false)) return;
  }
  // The report service is optional; when none is set the command ends without a report.
  if (m_services.EntryReport) m_services.EntryReport(*FxProjet);
}

void TfrmARNMain::ShowCalculatorCommand() {
  const QString calculator = AppARN()->CalculatorApplication();
  if (calculator.isEmpty()) {
    Dialogs()->ShowDialogWarning(QStringLiteral("Aucune calculatrice n’a été trouvée sur cet ordinateur."));
    return;
  }
  // The calculator starts with its own folder as working directory.
  Kvarn::Platform::Desktop().StartDetached(calculator, {}, QFileInfo(calculator).absolutePath());
}

void TfrmARNMain::GrilleExpandAll(bool expand) {
  // The measures grid has no group rows until it shows measures.
  Q_UNUSED(expand);
}

void TfrmARNMain::AddToRecentLists(const QString& fileName) {
  TdxRibbonRecentDocumentsController* recents = Recents();
  if (!recents) return;
  recents->Add(fileName);
  recents->SetCurrentFileName(fileName);
}

void TfrmARNMain::ConnectRecents() {
  TdxRibbonRecentDocumentsController* recents = FRecentDocumentsController.get();
  QObject::connect(recents, &TdxRibbonRecentDocumentsController::DocumentActivated, this, [this](const QString& path) {
    GuardedCall([&] {
      OpenProject(path);
      HideBackstage();
    });
  });
  QObject::connect(recents, &TdxRibbonRecentDocumentsController::FolderActivated, this, [this](const QString& folder) {
    GuardedCall([&] {
      // A cancelled dialog leaves the backstage view open, so the user can pick another folder.
      if (OpenProjectDialog(folder)) HideBackstage();
    });
  });
  On(m_btnRecherche, &QPushButton::clicked, [this] {
    if (OpenProjectDialog()) HideBackstage();
  });
  // "Document récents" shows the recent documents, "Ordinateur" the folders.
  On(m_gLocations, &QListWidget::currentRowChanged, [this] { m_pcRecents->setCurrentIndex(m_gLocations->currentRow() == 1 ? 1 : 0); });
}

// Gathers the window's state, lets ComputeActionStates apply the rules, and only copies the
// results to the actions and ribbon bars. The project may be null here. An action absent from the
// table, such as "NewProjectAct", keeps its enabled state.
void TfrmARNMain::ActionUpdate() {
  TARNActionInputs in;
  in.Project = FxProjet.get();
  in.Step = CurrentStep();
  in.ModeAnalyseAllowed = FModeAnalyseAllowed;
  in.SiteShown = FCurrentSite != nullptr;
  const TARNActionStates s = ComputeActionStates(in);
  const struct {
    const char* action;
    bool enabled;
  } actions[] = {
      {"SaveProjectACT", s.SaveProject},
      {"SaveAsProjectACT", s.SaveAsProject},
      {"mnuFermer1", s.CloseProject},
      {"actEtape1", s.Etape1},
      {"actEtape2", s.Etape2},
      {"actEtape3", s.Etape3},
      {"actEtapeEnvoi", s.EtapeEnvoi},
      {"ActRappSaisie", s.RapportSaisie},
      {"actBatimentSupprimer", s.BatimentSupprimer},
      {"actMesureModifier", s.MesureModifier},
      {"actMesureSupprimer", s.MesureModifier},
      {"actResponsableSupprimer", s.ResponsableSupprimer},
      {"actPartenaireResponsableAjouter", s.PartenaireAjouter},
      {"actPartenaireResponsableSupprimer", s.PartenaireSupprimer},
      {"actGrilleExpandAll", s.GrilleExpandCollapse},
      {"actGrilleCollapseAll", s.GrilleExpandCollapse},
  };
  for (const auto& a : actions) Action(QString::fromLatin1(a.action))->setEnabled(a.enabled);
  const struct {
    const char* bar;
    bool visible;
  } bars[] = {
      {"bmbarValidation", s.BarValidation},   {"bmbarEtapes", true},
      {"bmbarOutils", true},                  {"bmbarBatiments", s.BarBatiments},
      {"bmbarMesures", s.BarMesures},         {"bmbarGrilleMesure", s.BarMesures},
      {"bmbarResponsable", s.BarResponsables}, {"bmbarPartenaireResponsable", s.BarResponsables},
  };
  for (const auto& b : bars) m_ribbon->SetBarVisible(QString::fromLatin1(b.bar), b.visible);
  UpdateProgressionLine();
}

}  // namespace KV::ARN
