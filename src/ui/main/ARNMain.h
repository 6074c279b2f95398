#pragma once

// The program's main window: the ribbon with its backstage view, the
// background page and the three step pages (each a class of its own), the
// task-help area and the status bar. Its actions are typed members made in
// one place (ARNMainActions.h); its file commands, which own the open
// project, are a class without widgets that the window drives
// (ARNFileCommands.h).
//
// Created once by the main program block, shown once, closed once. Every
// handler runs guarded (ARNGuard.h): an exception is shown and the window
// goes on.

#include "ARNCheckNewestVersion.h"
#include "ARNFileCommands.h"
#include "ARNGuard.h"
#include "ARNMainActions.h"
#include "ARNNewVersion.h"
#include "ARNPicture.h"

#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QVBoxLayout;

namespace Kvarn::inline Platform {
class IUserSettings;
}

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNMesureImplantee;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TARNEtape1Page;
class TARNEtape2Page;
class TARNEtape3Page;
struct TARNAppuiTotal;
class TfrmAjoutMesure;
class TKVBackstageView;
class TKVKeyTips;
class TKVIdlePass;
class TKVRibbon;
class TKVSkinController;
class TdxRibbonRecentDocumentsController;

/// What the window asks of its surroundings; a member left empty takes its
/// default.
struct TARNMainServices {
  /// The new-version notice, owned by `owner` (default: TfrmCheckNewestVersion).
  std::function<std::unique_ptr<INewVersionNotice>(QWidget* owner)> NewVersionNotice;
  /// Opens an address with the desktop's handler (default: the platform's
  /// desktop layer).
  std::function<bool(const QUrl&)> OpenUrl;
  /// Shows the entry report of a saved project (default: the entry-report
  /// form, frmRapportSaisie).
  std::function<void(TKVARNProject&)> EntryReport;
  /// The measure wizard adding a measure to the project: the new measure,
  /// or null when cancelled; `multiple` true when copies went to further
  /// buildings (default: the wizard's Afficher).
  std::function<TKVARNMesureImplantee*(TKVARNProject&, bool& multiple)> AjouterMesure;
  /// The measure wizard editing `measure` of `building`: true when it
  /// changed it (default: the wizard's Modifier).
  std::function<bool(TKVARNProject&, TKVARNBatiment& building, TKVARNMesureImplantee& measure)> ModifierMesure;
  /// The confirmation of completion of a saved project that validates for
  /// submission: true when the submission was prepared (default: the
  /// confirmation form, frmConfirmationRealisation). It calls
  /// `avantRechargement` before anything reads the project again in place
  /// (the final export does), so that the pages let its objects go first.
  std::function<bool(TKVARNProject&, const std::function<void()>& avantRechargement)> ConfirmationRealisation;
  /// How long after the first show the new-version check runs at start-up.
  std::chrono::milliseconds NewVersionCheckDelay{500};
};

/// The address of the programme's web page, which the label "programme
/// Tremvalis" of the backstage opens (HTTPS).
QString ProgrammeWebPageUrl();

/// The address of the maker's assistance form, which the task help of the
/// works start date gives when the project is not admissible (HTTPS).
QString AssistanceFormUrl();

/// The project file that the first command-line argument names, made
/// absolute against `startFolder`: a name with the project extension
/// (compared without regard to case), or any file that exists, which the
/// opening then takes as a project or refuses with its message; empty
/// otherwise (no argument, a switch).
QString CommandLineProjectFile(const QString& argument, const QString& startFolder);

class TfrmARNMain final : public QMainWindow, private IARNProjectView, private IARNRecentFeed {
  Q_OBJECT

public:
  /// Runs the creation steps: pages, ribbon, skin, version, analysis-mode
  /// permission, units, idle pass; shows the background page.
  explicit TfrmARNMain(TARNMainServices services = {});
  ~TfrmARNMain() override;

  /// "Outil Tremvalis (ARN)".
  static QString BaseCaption();
  /// "Version : " and the program's version, as « Info && Options » shows it.
  static QString VersionCaption();

  /// The window title, given to the application's title too: the base text;
  /// with a project, " :: " and its title (nothing after " :: " when the
  /// title is blank).
  void UpdateCaption();
  /// The status bar: the version always; with a project, `stateText`, its
  /// file name and its programme text; without one those panels are empty.
  void UpdateStatusBar(const QString& stateText);
  /// After an edit of the model: marks the open project modified and shows
  /// "Données modifiées" (nothing while data is being displayed).
  void MarkDataChanged();

  /// The status bar has six panels: 0 state, 1 "Velor-Maudin", 2 programme,
  /// 3 programme of the project (hidden), 4 file name, 5 version.
  static constexpr int kStatusPanelCount = 6;
  QString StatusPanelText(int index) const;
  bool IsStatusPanelShown(int index) const;

  /// Shows page `step`: 0 the background page, 1 to 3 the step pages.
  /// Another number fails with "Assertion failure".
  void ShowStep(int step);
  /// The step of the page shown.
  int CurrentStep() const;
  /// The line under the task help that says whether the next step can be
  /// reached (run after every action update).
  void UpdateProgressionLine();
  /// Posts the value that the focused editor still holds; the focus stays.
  void PostFocusedEdit();
  /// F6 (forward) and Shift+F6: the focus goes to the next area of the
  /// window: the page shown, the task help, each ribbon bar shown.
  void MoveFocusToNextArea(bool forward);
  /// After the measures changed: revalidates every building's measures,
  /// refreshes the measures grid, the buildings grid of step 3 and the
  /// total support, and marks the project modified. Given the one building
  /// whose measures changed, the grid writes again only its rows and those
  /// of the buildings whose validation changed a state.
  void RefreshAfterMeasureChange(const TKVARNBatiment* changed = nullptr);

  /// The task help and the validation line; each is written only when it
  /// changed, compared without regard to case.
  void SetTaskHelp(const QString& text);
  void SetTaskError(const QString& text);
  QString TaskHelp() const { return m_OldAide; }
  /// The validation line's text; empty while it is hidden.
  QString TaskError() const { return m_OldAideErreur; }
  /// The control that has the focus in this window; for the inner editor of
  /// a field (a date editor's or a lookup's line edit, a grid's cell
  /// editor), the field that owns it: the nearest widget with a name of
  /// ours. Null when the focus is elsewhere.
  QWidget* FocusedControl() const;
  /// F1, "Aide..." and "Aide en ligne": the help of the focused control,
  /// else of the page (on step 3 of the focused field), else the table of
  /// contents.
  void HelpACTExecute();
  /// The task-help area shows (it is made when a step page first shows).
  bool IsTaskHelpShown() const;
  /// The background page shows its picture.
  bool HasBackgroundPicture() const;

  /// "CheckNewVersionOnStartup" of the user's settings (true when absent).
  bool GetCheckNewVersionOnStartup() const;
  void SetCheckNewVersionOnStartup(bool value);
  /// Opens the new-version notice in its start-up form on `info`, the
  /// record read at start-up: it shows itself only when a newer version is
  /// published. Its "do not show again" box goes to the backstage box and
  /// to the settings.
  void ShowNewVersionNotice(const TKVARNNewVersionInfo& info);
  /// "Vérifier maintenant" of the backstage "Info && Options" page: asks
  /// once, the window working meanwhile; the label tells the answer when
  /// it comes.
  void CheckNewVersionNow();
  /// The backstage box "do not show the new-version notice at start-up",
  /// as the page shows it, or would once built.
  bool DontCheckNewVersionOnStartup() const { return m_dontCheckNewVersionOnStartup; }
  /// What "Vérifier maintenant" last answered; empty until it ran.
  QString CheckVersionText() const;
  /// The buttons of the download link show.
  bool IsDownloadLinkShown() const;

  /// The analysis mode may be offered on this computer.
  bool ModeAnalyseAllowed() const { return FModeAnalyseAllowed; }
  /// The analysis mode is on.
  bool ModeAnalyse() const { return FModeAnalyse; }
  /// A debugger is attached and "Mode Prog." is down.
  bool ModeDebug() const { return FModeDEBUG; }
  /// The Alt + right-button gesture on a picture: grants or withdraws the
  /// permission on this computer.
  void ToggleModeAnalysePermission();
  /// The analysis-mode command ("Mode Analyse" and the hidden "Mode Prog.").
  void ModeAnalyseCommand();

  /// The file commands, which own the open project.
  TARNFileCommands& FileCommands() { return m_files; }
  /// The open project; null when none.
  TKVARNProject* Project() const { return m_files.Project(); }

  /// Decides which commands are enabled and which bars show (run by the
  /// idle pass), then the progression line.
  void ActionUpdate();

  TKVRibbon* Ribbon() const { return m_ribbon; }
  /// The ribbon's key tips.
  const TKVKeyTips& KeyTips() const { return *m_keyTips; }
  /// The backstage view; null until it is first needed (opened, or one of
  /// its commands run), as the window builds it then.
  TKVBackstageView* Backstage() const { return m_backstage; }
  /// Opens the backstage view on `tab` (its last tab when empty).
  void ShowBackstage(const QString& tab = {});
  void HideBackstage();
  bool IsBackstageShown() const;
  /// The window's actions (the ribbon's and the backstage's).
  const TARNMainActions& Actions() const { return m_a; }
  /// The backstage's "Récents" galleries (made when first asked for).
  QListWidget* RecentDocumentsGallery() {
    Recents();
    return m_gRecentDocuments;
  }
  QListWidget* CurrentFolderGallery() {
    Recents();
    return m_gCurrentFolder;
  }
  QListWidget* RecentPathsGallery() {
    Recents();
    return m_gRecentPaths;
  }
  /// The recent lists; null once the window has accepted to close.
  TdxRibbonRecentDocumentsController* RecentDocumentsController() { return Recents(); }
  /// The page of `step` (0 to 3); null for another number.
  QWidget* StepPage(int step) const;
  TARNEtape1Page& Etape1Page() const { return *tsEtape1; }
  TARNEtape2Page& Etape2Page() const { return *tsEtape2; }
  TARNEtape3Page& Etape3Page() const { return *tsEtape3; }
  /// The measure wizard: the program's form, else one of the window's own
  /// (made when first needed).
  TfrmAjoutMesure& AjoutMesure();

  /// The coalesced idle pass; its first handler is the task help.
  TKVIdlePass& IdlePass() const { return *m_idle; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // What the file commands ask of the window.
  void ShowProject() override;
  void ForgetProject() override;
  void ShowNoProject() override;
  void ShowProjectState(const QString& stateText) override;
  void PostPendingEdit() override;
  void ProjectSaved() override;
  void FileOpened(const QString& fileName) override;

  // Creation (ARNMainLayout.cpp).
  void BuildRibbon();
  // The backstage view and the task-help area are built the first time they
  // are needed: the first window shows neither.
  void EnsureBackstage();
  void BuildBackstage();
  QWidget* BuildInfoOptionsPage();
  QWidget* BuildRecentsPage();
  void BuildRecentGalleries();
  /// The recent lists, read at creation, in their galleries: both are made
  /// the first time they are needed (the backstage, an open, the close, the
  /// unattended-run state). Null once the window has accepted to close.
  TdxRibbonRecentDocumentsController* Recents();
  void BuildPages();
  void EnsureTaskHelp();
  void BuildStatusBar();

  void FormCreate();
  void FormShow();
  void Timer1Timer();
  // The start-up notice of `info`, once no other window of the program is
  // open.
  void StartupVersionRead(const TKVARNNewVersionInfo& info);
  void ShowCheckedVersion(const TKVARNNewVersionInfo& info);
  void SetDontCheckNewVersionOnStartupBox(bool checked);
  void AppIdle();
  // A link of the task help clicked: only an HTTPS address opens.
  void TaskHelpLinkClicked(const QUrl& url);
  void OpenFromCommandLine(const QString& argument);
  void ReleaseStepButtons();
  // Ribbon commands (ARNMainCommands.cpp).
  void ConnectCommands();
  void ConnectRecents();
  void Etape1Command();
  void Etape2Command();
  void Etape3Command();
  /// The submission: saved, confirmed, then reopened from disk on the step
  /// that was shown.
  void EtapeEnvoiCommand();
  void ShowAppuiTotal(const TARNAppuiTotal& total);
  void BatimentAjoutCommand();
  void BatimentSupprimerCommand();
  /// "Ajouter" of the "Mesures" bar: the measure wizard on the open project.
  void MesureAjoutCommand();
  /// "Modifier" (and a double-click or Enter on a measure row): the wizard
  /// on the selected measure.
  void MesureModifierCommand();
  /// "Supprimer": removes the selected measure, once confirmed.
  void MesureSupprimerCommand();
  /// The building and measure of the selected row, the focused editor's
  /// value posted; both null without a project or a selected measure.
  std::pair<TKVARNBatiment*, TKVARNMesureImplantee*> TakeSelectedMeasure();
  void RapportSaisieCommand();
  void ShowCalculatorCommand();
  /// "GES": the greenhouse-gas notice, modally.
  void OutilGESCommand();
  QString ProjectCaption() const;
  QString ProjectFileName() const;
  QString ProjectProgrammeText() const;
  QString ProgressionCaption(int step, bool possible) const;
  bool StepEnabledAfter(int step) const;
  void OpenDownloadLink();
  void CopyDownloadLink();
  // Connects `signal` of `sender` to `handler`, run guarded.
  template <typename Sender, typename Signal>
  void On(Sender* sender, Signal signal, std::function<void()> handler) {
    QObject::connect(sender, signal, this, [handler = std::move(handler)] { GuardedCall(handler); });
  }

  TARNMainServices m_services;
  TARNFileCommands m_files{*this, *this};

  // The program's fields.
  bool FIsFirstLoadGrille = false;
  bool FModeAnalyseAllowed = false;
  bool FModeAnalyse = false;
  bool FModeDEBUG = false;
  QLocale FFormatSettings;
  std::unique_ptr<TdxRibbonRecentDocumentsController> FRecentDocumentsController;
  // The recent lists as read at creation, until their galleries are made.
  std::unique_ptr<Kvarn::Platform::IUserSettings> m_recentLists;
  bool m_bStartup = false;
  QString m_OldAide;
  QString m_OldAideErreur;
  // The backstage box "do not show the new-version notice at start-up",
  // kept while the backstage is not built.
  bool m_dontCheckNewVersionOnStartup = false;

  bool m_shown = false;
  // The one-shot start-up timer of the new-version check.
  QTimer* Timer1 = nullptr;
  TKVIdlePass* m_idle = nullptr;
  TKVSkinController* m_ownSkinController = nullptr;
  // The skin controller in use: the visual resources' one, else its own.
  TKVSkinController* m_skins = nullptr;

  // Widgets.
  QStackedWidget* m_root = nullptr;  // the work area, or the backstage over it
  QWidget* m_workArea = nullptr;
  TKVRibbon* m_ribbon = nullptr;
  TKVBackstageView* m_backstage = nullptr;
  TKVKeyTips* m_keyTips = nullptr;
  QPointer<QWidget> m_focusBeforeBackstage;
  TARNMainActions m_a;

  QHBoxLayout* m_body = nullptr;  // the pages, then the task help
  QStackedWidget* pcEtapes = nullptr;
  QWidget* tsFond = nullptr;
  TARNEtape1Page* tsEtape1 = nullptr;
  TARNEtape2Page* tsEtape2 = nullptr;
  TARNEtape3Page* tsEtape3 = nullptr;
  TKVPictureView* Image2 = nullptr;
  QLabel* Image3 = nullptr;

  QWidget* lcAideTache = nullptr;
  QTextBrowser* reAideALaTache = nullptr;
  QLabel* lliErreur = nullptr;
  QLabel* lgProgressionPossible = nullptr;
  QLabel* lgProgressionImpossible = nullptr;
  QLabel* lliMontantAppui = nullptr;
  QWidget* lgRemunerationIncitative = nullptr;
  QLabel* lliRemunerationIncitative = nullptr;

  QList<QLabel*> m_statusPanels;
  // The measure wizard of a window made without the program's forms.
  std::unique_ptr<TfrmAjoutMesure> m_ownWizard;

  // Backstage "Info && Options".
  QLabel* Image4 = nullptr;
  QLabel* Image7 = nullptr;
  QLabel* lliVersion = nullptr;
  QLabel* lblProgrammeTremvalis = nullptr;
  QCheckBox* chkDontCheckNewVersionOnStartup = nullptr;
  QPushButton* btnVerifierMaintenant = nullptr;
  QLabel* lblCheckVersion = nullptr;
  QWidget* lgLienTelechargement = nullptr;
  QPushButton* btnCopierLien = nullptr;
  QPushButton* btnOuvrirLien = nullptr;
  QString m_downloadUrl;
  // The new-version document being read, at start-up and for "Vérifier
  // maintenant": the window works on while they wait.
  std::unique_ptr<TKVARNVerificationNouvelleVersion> m_startupCheck;
  std::unique_ptr<TKVARNVerificationNouvelleVersion> m_checkNow;

  // Backstage "Récents".
  QTextBrowser* reAvertissementNouveau = nullptr;
  QListWidget* m_gLocations = nullptr;
  QListWidget* m_gRecentDocuments = nullptr;
  QListWidget* m_gCurrentFolder = nullptr;
  QListWidget* m_gRecentPaths = nullptr;
  QStackedWidget* m_pcRecents = nullptr;
  QWidget* m_lblCurrentFolder = nullptr;
  QPushButton* m_btnRecherche = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmARNMain* frmARNMain = nullptr;

}  // namespace Kvarn::Ui
