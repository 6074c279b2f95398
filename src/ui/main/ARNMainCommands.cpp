// The main window's commands: the file commands driven, what the window
// shows of their project, the step commands, the tools of the ribbon and the
// action update that enables them.
#include "ARNMain.h"

#include "ARNActionStates.h"
#include "ARNAjoutMesure.h"
#include "ARNApp.h"
#include "ARNDisplayingData.h"
#include "ARNEtape1Page.h"
#include "ARNEtape2Page.h"
#include "ARNEtape3Page.h"
#include "ARNIdle.h"
#include "ARNMessageGES.h"
#include "ARNRibbon.h"
#include "ARNStepPage.h"
#include "ARNUpdatesLock.h"
#include "RecentDocumentsController.h"
#include "Batiment.h"
#include "KVDesktop.h"
#include "Projet.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

namespace Kvarn::inline Ui {
// Connects actions, pages and shortcuts to their handlers. The actions and the three step pages
// must exist before this runs, as their pointers are used at once.
void TfrmARNMain::ConnectCommands() {
  // `triggered` comes from a click, a shortcut or trigger(), but not from setChecked: the step
  // commands can check their own button without running again.
  const auto on = [this](QAction* action, std::function<void()> handler) {
    On(action, &QAction::triggered, std::move(handler));
  };
  on(m_a.NewProjectAct, [this] { m_files.NewProject(); });
  on(m_a.OpenProjectACT, [this] { m_files.OpenProjectDialog(); });
  on(m_a.SaveProjectACT, [this] { m_files.SaveProject(false); });
  on(m_a.SaveAsProjectACT, [this] { m_files.SaveProject(true); });
  on(m_a.mnuFermer1, [this] { m_files.CloseProjectCommand(); });
  on(m_a.actShowCalculator, [this] { ShowCalculatorCommand(); });
  on(m_a.actOutilGES, [this] { OutilGESCommand(); });
  on(m_a.ActRappSaisie, [this] { RapportSaisieCommand(); });
  on(m_a.HelpACT, [this] { HelpACTExecute(); });
  on(m_a.mnuAide1, [this] { HelpACTExecute(); });
  on(m_a.actEtape1, [this] { Etape1Command(); });
  on(m_a.actEtape2, [this] { Etape2Command(); });
  on(m_a.actEtape3, [this] { Etape3Command(); });
  on(m_a.actEtapeEnvoi, [this] { EtapeEnvoiCommand(); });
  using Cote = TARNEtape3Page::TCote;
  on(m_a.actResponsableAjouter, [this] { tsEtape3->AjouterResponsable(Cote::Participant); });
  on(m_a.actResponsableSupprimer, [this] { tsEtape3->SupprimerResponsable(Cote::Participant); });
  on(m_a.actPartenaireResponsableAjouter, [this] { tsEtape3->AjouterResponsable(Cote::Partenaire); });
  on(m_a.actPartenaireResponsableSupprimer, [this] { tsEtape3->SupprimerResponsable(Cote::Partenaire); });
  on(m_a.actBatimentAjout, [this] { BatimentAjoutCommand(); });
  on(m_a.actBatimentSupprimer, [this] { BatimentSupprimerCommand(); });
  on(m_a.actMesureAjout, [this] { MesureAjoutCommand(); });
  on(m_a.actMesureModifier, [this] { MesureModifierCommand(); });
  on(m_a.actMesureSupprimer, [this] { MesureSupprimerCommand(); });
  On(tsEtape2, &TARNEtape2Page::ModifyRequested, [this] { MesureModifierCommand(); });
  on(m_a.actGrilleExpandAll, [this] { tsEtape2->ExpandAll(true); });
  on(m_a.actGrilleCollapseAll, [this] { tsEtape2->ExpandAll(false); });
  QObject::connect(tsEtape1, &TARNEtape1Page::DataChanged, this, [this] { MarkDataChanged(); });
  // A rename changes only the building's name in the measures grid, so that grid is not filled
  // again.
  QObject::connect(tsEtape1, &TARNEtape1Page::BuildingNameChanged, this,
                   [this](TKVARNBatiment* site) { tsEtape2->ShowBuildingName(*site); });
  QObject::connect(tsEtape3, &TARNEtape3Page::DataChanged, this, [this] { MarkDataChanged(); });
  QObject::connect(tsEtape3, &TARNEtape3Page::TitleChanged, this, [this] { UpdateCaption(); });
  QObject::connect(tsEtape3, &TARNEtape3Page::AppuiTotalChanged, this,
                   [this](const TARNAppuiTotal& total) { ShowAppuiTotal(total); });
  // `forward` is captured by value, as each shortcut outlives its turn of the loop.
  for (const bool forward : {true, false}) {
    auto* shortcut = new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    shortcut->setContext(Qt::WindowShortcut);
    On(shortcut, &QShortcut::activated, [this, forward] { MoveFocusToNextArea(forward); });
  }
  // A backstage command acts on the work area: the view closes first.
  for (QAction* command : {m_a.NewProjectAct, m_a.OpenProjectACT, m_a.SaveProjectACT, m_a.SaveAsProjectACT, m_a.mnuFermer1})
    QObject::connect(command, &QAction::triggered, this, [this] { HideBackstage(); });
}

// Lists the areas that can be reached now, finds the one that holds the focus, then tries the
// others in turn until one reports that it took the focus. An area that cannot take it is passed
// over.
void TfrmARNMain::MoveFocusToNextArea(bool forward) {
  if (IsBackstageShown()) return;
  // The areas in order, each with the way the focus enters it.
  std::vector<std::pair<QWidget*, std::function<bool()>>> areas;
  // The cast gives null for a page that is not a step page, which then adds no area.
  if (auto* page = qobject_cast<TARNStepPage*>(StepPage(CurrentStep()))) {
    areas.emplace_back(page, [page] {
      // Back where the focus left the page, else where its path begins.
      QWidget* last = page->focusWidget();
      // A page remembers its last focused child even when that child has since been hidden or
      // disabled, hence the tests before going back to it.
      if (last && last != page && last->isVisible() && last->isEnabled())
        last->setFocus(Qt::OtherFocusReason);
      else
        page->FocusEntry();
      // The real focus is read back, since a widget may not accept the focus it is given.
      return page->isAncestorOf(QApplication::focusWidget());
    });
  }
  if (IsTaskHelpShown())
    areas.emplace_back(lcAideTache, [this] {
      reAideALaTache->setFocus(Qt::OtherFocusReason);
      return reAideALaTache->hasFocus();
    });
  for (const QString& name : m_ribbon->BarNames()) {
    if (!m_ribbon->IsBarVisible(name)) continue;
    TKVRibbonBar* bar = m_ribbon->Bar(name);
    areas.emplace_back(bar, [bar] {
      // The first button that is visible and enabled takes the focus. A bar whose buttons are all
      // disabled answers false, and the search goes on to the next area.
      for (QToolButton* button : bar->Buttons()) {
        if (button->isVisible() && button->isEnabled()) {
          button->setFocus(Qt::ShortcutFocusReason);
          return true;
        }
      }
      return false;
    });
  }
  if (areas.empty()) return;
  const QWidget* focused = QApplication::focusWidget();
  const int count = static_cast<int>(areas.size());
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (focused && (areas[i].first == focused || areas[i].first->isAncestorOf(focused))) current = i;
  // With no current area the start lies just outside the list, so that the first step lands on an
  // end: with four areas, forward goes from -1 to 0 and backward from 4 to 3.
  int start = current >= 0 ? current : (forward ? -1 : count);
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, so `count` is added before the second
    // remainder: from area 0 of 4, one step back gives -1, then 3.
    const int i = ((start + (forward ? step : -step)) % count + count) % count;
    if (i != current && areas[i].second()) return;
  }
}

void TfrmARNMain::ShowNoProject() {
  ShowStep(0);
  ReleaseStepButtons();
  UpdateCaption();
  UpdateStatusBar({});
}

// No step is checked without a project. The group allows this because its exclusion is optional.
void TfrmARNMain::ReleaseStepButtons() {
  for (QAction* step : m_a.StepGroup->actions()) step->setChecked(false);
}

// Makes the pages let go of the project's objects, so it must run before these are freed or read
// again; EtapeEnvoiCommand passes it on for that reason. The idle pass is armed because the
// enabled commands depend on what the pages hold.
void TfrmARNMain::ForgetProject() {
  // ClearProjectDisplay.
  tsEtape1->Clear();
  tsEtape3->Clear();
  tsEtape2->Clear();
  m_idle->Arm();
}

// Fills the three pages from the open project and always lands on step 1. Filling editors can
// raise the pages' change signals; while the displaying guard lives, MarkDataChanged ignores them,
// so opening a project does not mark it modified.
void TfrmARNMain::ShowProject() {
  // DisplayProject.
  const TDisplayingData displaying;
  // Both guards last until the function returns, so they also cover the analysis-mode command at
  // the end.
  const TUpdatesLock lock(this);
  tsEtape1->SetProject(Project());
  Etape1Command();
  tsEtape2->SetProject(Project());
  Project()->ClearValidations();
  Project()->SetIsValid(true);
  // DisplayAdministrativeData: the building bar on the first building and
  // the measures rows, the step-3 page, then the measures grid.
  tsEtape1->FillBuildingNavBar(nullptr);
  // The rows are rebuilt before FillMeasureGrid writes the measures grid at the end of the
  // display.
  tsEtape2->RebuildMeasureRows();
  tsEtape3->DisplayAdministrativeData(Project());
  tsEtape2->FillMeasureGrid(nullptr);
  UpdateCaption();
  UpdateStatusBar({});
  ModeAnalyseCommand();
}

void TfrmARNMain::ShowProjectState(const QString& stateText) {
  UpdateCaption();
  UpdateStatusBar(stateText);
  m_idle->Arm();
}

// Unlike PostFocusedEdit, this does not give the focus back, and it asks the window for its own
// focus widget, which is known even while another window is active.
void TfrmARNMain::PostPendingEdit() {
  // Editors post their value when they lose the focus.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TfrmARNMain::ProjectSaved() {
  tsEtape3->FillBatimentAdmGrid();
  tsEtape3->FillResponsablesGrids();
}

// Posts by taking the focus away and returning it at once, so the user can go on typing in the
// same field. Only a line edit inside this window is treated; any other focus is left alone.
void TfrmARNMain::PostFocusedEdit() {
  // An editor posts its value when it loses the focus; it gets it back.
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !qobject_cast<QLineEdit*>(focused) || !isAncestorOf(focused)) return;
  focused->clearFocus();
  focused->setFocus(Qt::OtherFocusReason);
}

// Also serves as the way back when step 2 is refused, and as the first page of a project just
// opened.
void TfrmARNMain::Etape1Command() {
  PostFocusedEdit();
  ShowStep(1);
  m_a.actEtape1->setChecked(true);
}

// Step 2 opens only when every building is confirmed. If some are not, the user is asked to accept
// the seal, which fixes the listed building data.
void TfrmARNMain::Etape2Command() {
  if (!Project()) return;
  PostFocusedEdit();
  // The fields of the building on show go to the model first, so that the confirmation test and
  // the seal work on what the user sees.
  tsEtape1->StoreBatimentCharacteristics(tsEtape1->CurrentSite());
  if (!Project()->BatimentsTousConfirmes() &&
      AppARN()->AskUserConfirmation(QStringLiteral(
          "Une fois que vous passerez à l’étape 2, vous ne pourrez plus modifier les éléments suivants:\n\n"
          "- marché\n- nature\n- source d’énergie pour le chauffage\n- tarif\n\nVoulez-vous passer à l’étape 2 ?"))) {
    Project()->SealIt();
    // The building is displayed again so that its page reflects the sealed state.
    if (TKVARNBatiment* shown = tsEtape1->CurrentSite()) tsEtape1->DisplayBatiment(*shown);
    tsEtape3->FillBatimentAdmGrid();
    // The seal is a change of the project: the status bar says so.
    if (Project()->BatimentsTousConfirmes()) MarkDataChanged();
  }
  // Tested again rather than assumed: the user may have refused, or the seal may have left a
  // building unconfirmed. Step 1 is then shown and its button checked, since the click had already
  // checked the button of step 2.
  if (Project()->BatimentsTousConfirmes()) {
    ShowStep(2);
    m_a.actEtape2->setChecked(true);
  } else {
    Etape1Command();
  }
}

// The pending edit is posted without giving the focus back, as the page may be about to change.
// The grid and the total are brought up to date before the page shows.
void TfrmARNMain::Etape3Command() {
  if (!Project()) return;
  PostPendingEdit();
  tsEtape3->FillBatimentAdmGrid();
  Project()->ClearValidations();
  Project()->SetIsValid(true);
  tsEtape3->UpdateAppuiTotal();
  ShowStep(3);
  m_a.actEtape3->setChecked(true);
}

// Runs in order: validate, save, confirm, read the file again, return to the step. Leaving before
// the confirmation keeps the project open on its current page.
void TfrmARNMain::EtapeEnvoiCommand() {
  if (!Project()) return;
  PostFocusedEdit();
  PostPendingEdit();
  // Kept now because reopening the project goes through ShowProject, which moves to step 1.
  const int step = CurrentStep();
  bool erronees = false;
  if (!Project()->ValidePourEnvoi(erronees)) {
    Kvarn::Framework::VeskAppDialogs()->ShowDialogError(QStringLiteral("La transmission de la demande à Velor-Maudin n’est pas accessible."));
    return;
  }
  // The file is read again at the end, so unsaved changes would be lost. A refusal, or a save that
  // does not succeed, stops the submission.
  if (Project()->IsModified()) {
    const bool goOn = AppARN()->AskUserConfirmation(
        QStringLiteral("La transmission de votre projet nécessite une sauvegarde de votre fichier projet.\n"
                       "Souhaitez-vous poursuivre?"));
    if (!goOn || !m_files.SaveProject(false)) return;
  }
  // The final export reads the project again in place: the pages let go of
  // its buildings and people before, and show it again after, whatever the
  // confirmation answers.
  bool recharge = false;
  // The callback notes that the pages were emptied. It refers to a local variable, so it may be
  // called only while the confirmation runs.
  const bool prepared = m_services.ConfirmationRealisation(*Project(), [this, &recharge] {
    recharge = true;
    ForgetProject();
  });
  // Only when nothing was prepared and nothing was read again do the pages still show the project.
  // If the callback ran, they are empty and the project must be reopened even after a cancelled
  // confirmation.
  if (!prepared && !recharge) return;
  // The name is copied because opening the file replaces the project it came from.
  const QString file = Project()->Filename();
  // What the confirmation changed is not saved: the file is read again.
  Project()->ClearModified();
  m_files.OpenProject(file);
  // The opening may fail and leave no project; there is then no step to return to.
  if (!Project()) return;
  // The step commands are used rather than ShowStep, so that their checks, refreshes and button
  // states apply. From the background page, the display made by the opening stays.
  switch (step) {
    case 1:
      Etape1Command();
      break;
    case 2:
      Etape2Command();
      break;
    case 3:
      Etape3Command();
      break;
    default:
      break;
  }
}

// The amount labels belong to the task-help area, which is built on first need, so it must be made
// before they are written.
void TfrmARNMain::ShowAppuiTotal(const TARNAppuiTotal& total) {
  EnsureTaskHelp();
  lliMontantAppui->setText(total.Montant);
  const QString look = total.SeuilAtteint ? QStringLiteral("llfStandardBig") : QStringLiteral("llfAppuiTropBas");
  // The look last applied is kept in a property of the label, and the style sheet is set again
  // only when it differs. At the first call the property is empty, so the style is always set.
  if (lliMontantAppui->property("kvLook").toString() != look) {
    lliMontantAppui->setProperty("kvLook", look);
    // The looks keep the application's family: the named faces are not on
    // this system.
    lliMontantAppui->setStyleSheet(total.SeuilAtteint
                                       ? QStringLiteral("font-size: 19px; font-weight: 600; color: rgb(30, 57, 91);")
                                       : QStringLiteral("font-size: 19px; font-weight: 400; color: silver;"));
  }
  lgRemunerationIncitative->setVisible(total.RemunerationVisible);
  lliRemunerationIncitative->setText(total.Remuneration);
}

// Shows the new building, then puts the cursor in its title with the text selected, so that typing
// replaces the default name. The refresh also marks the project modified.
void TfrmARNMain::BatimentAjoutCommand() {
  if (!Project()) return;
  TKVARNBatiment& site = AddBuilding(*Project());
  tsEtape1->FillBuildingNavBar(&site);
  QLineEdit* name = tsEtape1->SiteTitleEdit();
  name->setFocus(Qt::OtherFocusReason);
  name->selectAll();
  RefreshAfterMeasureChange(&site);
}

// A project keeps at least one building: with two the command goes on, with one it does nothing.
void TfrmARNMain::BatimentSupprimerCommand() {
  TKVARNBatiment* site = tsEtape1->CurrentSite();
  if (!Project() || !site || Project()->Sites().Count() < 2) return;
  if (!AppARN()->AskUserConfirmation(QStringLiteral("Supprimer le bâtiment «") + site->Nom() + QStringLiteral("» ?")))
    return;
  // Nothing may point at the building or its measures once freed.
  tsEtape1->ForgetCurrentSite();
  tsEtape2->RemoveBuildingRows(*site);
  tsEtape3->RemoveBuildingRows(*site);
  // `site` must not be used after this line. The refresh below therefore names no building and
  // writes every row again.
  Project()->Sites().Remove(site);
  tsEtape1->FillBuildingNavBar(nullptr);
  RefreshAfterMeasureChange();
}

// The program's form is preferred at each call, even when the window has already made a wizard of
// its own.
TfrmAjoutMesure& TfrmARNMain::AjoutMesure() {
  if (frmAjoutMesure) return *frmAjoutMesure;
  if (!m_ownWizard) m_ownWizard = std::make_unique<TfrmAjoutMesure>();
  return *m_ownWizard;
}

void TfrmARNMain::MesureAjoutCommand() {
  if (!Project()) return;
  PostPendingEdit();
  bool multiple = false;
  TKVARNMesureImplantee* added = m_services.AjouterMesure(*Project(), multiple);
  if (!added) return;
  Project()->SetIsConfirmedByUser(true);
  // Copies in other buildings need rows too, so all are rebuilt; a single measure only adds its
  // own row. Either way the row exists before FocusMeasure looks for it.
  if (multiple)
    tsEtape2->RebuildMeasureRows();
  else
    tsEtape2->AppendMeasureRow(*added);
  tsEtape2->FocusMeasure(added);
  // Copies in several buildings: every row is written again.
  RefreshAfterMeasureChange(multiple || !added->Liste() ? nullptr : added->Liste()->Site());
}

// The selection is read before the pending edit is posted, so what the posting triggers cannot
// change which measure is meant. Callers need to test only the measure, as both pointers are null
// together.
std::pair<TKVARNBatiment*, TKVARNMesureImplantee*> TfrmARNMain::TakeSelectedMeasure() {
  TKVARNMesureImplantee* measure = tsEtape2->SelectedMeasure();
  TKVARNBatiment* building = tsEtape2->SelectedSite();
  if (!Project() || !measure || !building) return {};
  PostPendingEdit();
  return {building, measure};
}

void TfrmARNMain::MesureModifierCommand() {
  const auto [building, measure] = TakeSelectedMeasure();
  // A null measure stops the test before the wizard is called, and a wizard that changed nothing
  // leaves the project unmarked.
  if (!measure || !m_services.ModifierMesure(*Project(), *building, *measure)) return;
  Project()->SetIsConfirmedByUser(true);
  RefreshAfterMeasureChange(building);
}

void TfrmARNMain::MesureSupprimerCommand() {
  const auto [building, measure] = TakeSelectedMeasure();
  if (!measure || !AppARN()->AskUserConfirmation(QStringLiteral("Supprimer la mesure ?"))) return;
  // The row goes before the measure is freed: nothing shows a freed one.
  const QUuid id = measure->ID();
  tsEtape2->RemoveMeasureRow(*measure);
  // The identifier was copied beforehand because the measure can no longer be read here. The
  // building remains, so the refresh can be limited to it.
  building->MesuresImplantees().Remove(id);
  RefreshAfterMeasureChange(building);
}

// The order matters: validation first, as it can change states in other buildings, then the
// incentive payment, then the grids and the total that show the results. The project is marked
// modified last.
void TfrmARNMain::RefreshAfterMeasureChange(const TKVARNBatiment* changed) {
  if (!Project()) return;
  const std::vector<const TKVARNBatiment*> revalidated = ValiderMesuresProjet(*Project(), changed);
  UpdateRemunerationIncitative(*Project());
  // The validation returns the buildings whose rows need writing; without a known building, the
  // whole grid is filled.
  if (changed)
    tsEtape2->RefreshMeasureRows(revalidated);
  else
    tsEtape2->FillMeasureGrid(nullptr);
  tsEtape3->FillBatimentAdmGrid();
  tsEtape3->UpdateAppuiTotal();
  MarkDataChanged();
}

void TfrmARNMain::RapportSaisieCommand() {
  if (!Project()) return;
  if (Project()->IsModified()) {
    const bool goOn = AppARN()->AskUserConfirmation(
        QStringLiteral("La production du rapport de saisie nécessite une sauvegarde de votre fichier projet.\n"
                       "Souhaitez-vous poursuivre?"));
    // No report is made when the user refuses or the save does not succeed.
    if (!goOn || !m_files.SaveProject(false)) return;
  }
  if (m_services.EntryReport) m_services.EntryReport(*Project());
}

void TfrmARNMain::ShowCalculatorCommand() {
  const QString calculator = AppARN()->CalculatorApplication();
  if (calculator.isEmpty()) {
    Kvarn::Framework::VeskAppDialogs()->ShowDialogWarning(QStringLiteral("Aucune calculatrice n’a été trouvée sur cet ordinateur."));
    return;
  }
  // The calculator starts in its own folder: "/usr/bin/calc" runs from "/usr/bin".
  Kvarn::Platform::Desktop().StartDetached(calculator, {}, QFileInfo(calculator).absolutePath());
}

void TfrmARNMain::OutilGESCommand() {
  if (frmMessageGES) frmMessageGES->exec();
}

void TfrmARNMain::FileOpened(const QString& fileName) {
  TdxRibbonRecentDocumentsController* recents = Recents();
  // Once the window has accepted to close there are no recent lists, and the file is simply not
  // recorded.
  if (!recents) return;
  recents->Add(fileName);
  recents->SetCurrentFileName(fileName);
}

// The controller and the galleries must exist already, as their signals are connected here. In the
// list of locations, row 1 shows the folders; any other row, including -1 for no selection, shows
// the documents.
void TfrmARNMain::ConnectRecents() {
  TdxRibbonRecentDocumentsController* recents = FRecentDocumentsController.get();
  QObject::connect(recents, &TdxRibbonRecentDocumentsController::DocumentActivated, this, [this](const QString& path) {
    // On() takes handlers without arguments, so the two signals that carry a path are guarded by
    // hand.
    GuardedCall([&] {
      m_files.OpenProject(path);
      HideBackstage();
    });
  });
  QObject::connect(recents, &TdxRibbonRecentDocumentsController::FolderActivated, this, [this](const QString& folder) {
    GuardedCall([&] {
      // The backstage view stays open when the dialog opens no project, so the user can choose
      // again.
      if (m_files.OpenProjectDialog(folder)) HideBackstage();
    });
  });
  On(m_btnRecherche, &QPushButton::clicked, [this] {
    if (m_files.OpenProjectDialog()) HideBackstage();
  });
  // "Document récents" shows the recent documents, "Ordinateur" the folders.
  On(m_gLocations, &QListWidget::currentRowChanged, [this] { m_pcRecents->setCurrentIndex(m_gLocations->currentRow() == 1 ? 1 : 0); });
}

// Gathers what the decision depends on, lets ComputeActionStates decide, then applies the answer
// to the actions and bars. The rules stay in that one function; this method only reads the window
// and writes to it.
void TfrmARNMain::ActionUpdate() {
  TARNActionInputs in;
  in.Project = Project();
  in.Step = CurrentStep();
  in.ModeAnalyseAllowed = FModeAnalyseAllowed;
  in.SiteShown = tsEtape1->CurrentSite() != nullptr;
  in.MeasureRowSelected = tsEtape2->MeasureRowSelected();
  in.GridHasRows = tsEtape2->GridHasRows();
  in.FocusedParticipant = tsEtape3->FocusedParticipant();
  in.FocusedPartner = tsEtape3->FocusedPartner();
  in.PartnerOptionTicked = tsEtape3->PartnerOptionTicked();
  const TARNActionStates s = ComputeActionStates(in);
  // Editing and deleting a measure share one state, as do expanding and collapsing the grid. An
  // action missing from this table, such as New or Open, keeps the state it has.
  const struct {
    QAction* action;
    bool enabled;
  } actions[] = {
      {m_a.SaveProjectACT, s.SaveProject},
      {m_a.SaveAsProjectACT, s.SaveAsProject},
      {m_a.mnuFermer1, s.CloseProject},
      {m_a.actEtape1, s.Etape1},
      {m_a.actEtape2, s.Etape2},
      {m_a.actEtape3, s.Etape3},
      {m_a.actEtapeEnvoi, s.EtapeEnvoi},
      {m_a.ActRappSaisie, s.RapportSaisie},
      {m_a.actBatimentSupprimer, s.BatimentSupprimer},
      {m_a.actMesureModifier, s.MesureModifier},
      {m_a.actMesureSupprimer, s.MesureModifier},
      {m_a.actResponsableSupprimer, s.ResponsableSupprimer},
      {m_a.actPartenaireResponsableAjouter, s.PartenaireAjouter},
      {m_a.actPartenaireResponsableSupprimer, s.PartenaireSupprimer},
      {m_a.actGrilleExpandAll, s.GrilleExpandCollapse},
      {m_a.actGrilleCollapseAll, s.GrilleExpandCollapse},
  };
  for (const auto& a : actions) a.action->setEnabled(a.enabled);
  // The steps and tools bars always show. The measures bar and its grid bar go together, as do the
  // two bars of responsible persons.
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

}  // namespace Kvarn::Ui
