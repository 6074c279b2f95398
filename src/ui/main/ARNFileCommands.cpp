/*
 * Carries out new, open, save, close and exit on the one project held in m_project, and keeps the
 * window informed. Unsaved changes are settled before CloseFile lets go of the old project. A new
 * or loaded project is built in a local pointer and moved into m_project only once it is complete,
 * then shown. The modified flag links the steps: when it is clear, a later save question passes
 * without a box.
 */
#include "ARNFileCommands.h"

#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNErrors.h"
#include "Batiment.h"
#include "FichierProjet.h"
#include "Projet.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace Kvarn::inline Ui {
namespace {

const QString kStateNewProject = QStringLiteral("Nouveau projet");


TARNDM& DataModule() {
  TARNDM* dm = ARNDM();
  if (!dm) throw Kvarn::Framework::EVeskException(QStringLiteral("Module de données non disponible"));
  return *dm;
}

// A project over the application's context and, once there is a data
// module, its project-file store.
std::unique_ptr<TKVARNProject> NewProjectObject() {
  TKVAppARN* app = AppARN();
  if (!app) throw EKVARNAssertionFailed(QStringLiteral("Objet application non disponible"));
  TARNDM* dm = ARNDM();
  return std::make_unique<TKVARNProject>(dm ? ContexteProjetAvecFichier(*app, *dm) : app->ContexteProjet());
}

}  // namespace

QString ProposedFileName(const QString& title) {
  QString name = title;
  // Replaced one for one: "Nord/Sud" becomes "Nord_Sud". An empty title stays empty, which makes
  // SaveProject fall back on the file's name.
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
  return name;
}

TKVARNBatiment& AddBuilding(TKVARNProject& prj) {
  auto site = std::make_unique<TKVARNBatiment>(&prj);
  // Read once so that the number and the name agree: 3 gives "Bâtiment 3".
  const int number = prj.GetProchainNoBatiment();
  site->SetNo(number);
  site->SetNom(QStringLiteral("Bâtiment ") + QString::number(number));
  site->SetFournisseurElectricite(AppARN()->ListeFourniseurElectricite().ChoixParDefaut());
  // Ownership passes to the project here, so the caller gets a reference and must not delete the
  // building.
  return prj.Sites().Add(std::move(site));
}

TARNFileCommands::TARNFileCommands(IARNProjectView& view, IARNRecentFeed& recents)
    : m_view(view), m_recents(recents) {}

// Defined here because the header only forward-declares the project class, and unique_ptr needs
// the complete type to delete it.
TARNFileCommands::~TARNFileCommands() = default;

bool TARNFileCommands::IsProjectModified() const { return m_project && m_project->IsModified(); }

// Answering No only reports ProceedDiscarding and leaves the modified flag set, so a caller can
// still back out without losing track of the changes.
TARNFileCommands::TSaveAnswer TARNFileCommands::AskSaveChangesDeferred() {
  if (!IsProjectModified()) return TSaveAnswer::Proceed;
  const int answer = Kvarn::Framework::VeskAppDialogs()->ShowDialogQuestion(
      QStringLiteral("Voulez-vous enregistrer vos modifications?"),
      {Kvarn::Framework::TMsgDlgButton::mbYes, Kvarn::Framework::TMsgDlgButton::mbNo, Kvarn::Framework::TMsgDlgButton::mbCancel});
  if (answer == Kvarn::Framework::mrYes) {
    SaveProject(false);
    // The flag decides, not the save's return value: a cancelled save dialog leaves the project
    // modified, and the command stops.
    return IsProjectModified() ? TSaveAnswer::Stop : TSaveAnswer::Proceed;
  }
  if (answer == Kvarn::Framework::mrNo) return TSaveAnswer::ProceedDiscarding;
  return TSaveAnswer::Stop;
}

bool TARNFileCommands::AskSaveChanges() {
  const TSaveAnswer answer = AskSaveChangesDeferred();
  if (answer == TSaveAnswer::ProceedDiscarding) m_project->ClearModified();
  return answer != TSaveAnswer::Stop;
}

void TARNFileCommands::NewProject() {
  if (!AskSaveChanges()) return;
  // The question has already been settled, so the one inside CloseFile finds no modified project
  // and does not ask again.
  CloseFile(true, false);

  TKVAppARN& app = *AppARN();
  auto prj = NewProjectObject();
  prj->SetOptionParticipation(&app.ListeOptionParticipation().ChoixParDefaut());
  prj->SetIdentificationParticipant(&app.ListeIdentificationParticipant().ChoixParDefaut());
  prj->SetIdentificationPartenaire(&app.ListeIdentificationParticipant().ChoixParDefaut());

  AddBuilding(*prj);  // number 1 in a new project

  const TKVARNRoleResponsableDict& roles = app.ListeRoleResponsable();
  for (const TKVARNRoleResponsable* role : {&roles.ResponsableInterne(), &roles.ResponsableExterne()}) {
    TKVARNResponsable& person = prj->Responsables().Ajouter();
    person.SetRole(role);
    prj->Responsables().SetResponsablePrincipale(person);
  }

  // Installed only after the defaults, the building and both people are in place; an exception
  // before this point leaves no project open.
  m_project = std::move(prj);
  m_view.ShowProject();
  m_view.ShowProjectState(kStateNewProject);
}

bool TARNFileCommands::OpenProjectDialog(const QString& initialFolder) {
  const TSaveAnswer answer = AskSaveChangesDeferred();
  if (answer == TSaveAnswer::Stop) return false;
  TKVARNFileDialog& dialog = DataModule().OpenDlg();
  dialog.SetFilterIndex(0);
  // The data module's dialog outlives this call, so its folder is put back on every way out,
  // cancel and exceptions included.
  const auto restoreFolder = qScopeGuard([&dialog, previous = dialog.InitialDir()] { dialog.SetInitialDir(previous); });
  if (!initialFolder.isEmpty()) dialog.SetInitialDir(initialFolder);
  const bool chosen = dialog.Execute();
  // Cancelling the dialog keeps the project as it was, changes included.
  if (!chosen) return false;
  // Now that a file is chosen, the No takes effect; without this, CloseFile in OpenProject would
  // ask a second time.
  if (answer == TSaveAnswer::ProceedDiscarding && m_project) m_project->ClearModified();
  OpenProject(dialog.FileName());
  return true;
}

void TARNFileCommands::OpenProject(const QString& fileName) {
  CloseFile(true, false);
  // A project still held here means that the user stopped at the save question, so the file is not
  // opened.
  if (m_project) return;

  auto prj = NewProjectObject();
  bool loaded = false;
  QString failure;
  try {
    loaded = prj->LoadFromFile(fileName, false);
  } catch (const std::exception& e) {
    failure = Kvarn::Framework::ExceptionMessage(e);
  }
  if (!loaded) {
    // What was read is dropped unasked: saving half a project over its own
    // file would lose the rest.
    prj.reset();
    // CloseFile does nothing while m_project is null, so the store that the failed load may have
    // opened is closed here. A load that returns false without throwing shows no message from this
    // function.
    DataModule().FDProject().Close();
    m_view.ShowNoProject();
    if (!failure.isEmpty()) Kvarn::Framework::VeskAppDialogs()->ShowDialogError(failure);
    return;
  }
  m_project = std::move(prj);
  m_view.ShowProject();
  m_view.ShowProjectState({});
  m_recents.FileOpened(fileName);
}

bool TARNFileCommands::SaveProject(bool saveAs, const QString& proposedName) {
  if (!m_project) return false;
  // Comes before the title is read and the file written, so that a value still being typed is part
  // of both.
  m_view.PostPendingEdit();
  if (saveAs || m_project->Filename().isEmpty()) {
    QString proposed = proposedName;
    if (proposed.isEmpty()) proposed = ProposedFileName(m_project->Titre());
    // Reached when there is neither a proposed name nor a title: "maison.v2.abc" gives
    // "maison.v2", as only the last suffix is dropped.
    if (proposed.isEmpty()) proposed = QFileInfo(m_project->Filename()).completeBaseName();
    TKVARNFileDialog& dialog = DataModule().SaveDlg();
    dialog.SetFileName(proposed);
    if (!dialog.Execute()) return false;
    if (!m_project->SaveToFile(dialog.FileName())) return false;
  } else if (!m_project->SaveToFile(m_project->Filename())) {
    return false;  // its file changed on disk, and the user kept it
  }
  m_view.ProjectSaved();
  m_view.ShowProjectState({});
  return true;
}

void TARNFileCommands::CloseProjectCommand() {
  CloseFile(true, false);
  m_view.ShowProjectState({});
}

bool TARNFileCommands::CloseForExit() {
  if (!AskSaveChanges()) return false;
  CloseFile(false, true);
  return true;
}

void TARNFileCommands::CloseFile(bool ask, bool closingApplication) {
  if (!m_project) return;
  if (ask && !AskSaveChanges()) return;
  // The pages let go of the project before it is destroyed below; in the other order they could
  // still point to it.
  m_view.ForgetProject();
  DataModule().FDProject().Close();
  m_project.reset();
  if (!closingApplication) m_view.ShowNoProject();
}

}  // namespace Kvarn::Ui
