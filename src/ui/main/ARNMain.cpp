/*
 * Builds and runs the main window: a stack with two pages, the work area (ribbon, step pages,
 * status bar) and a backstage view made on first use. The constructor fills in the missing
 * services, makes the widgets, connects the commands and ends with FormCreate(), which sets the
 * starting state; the first show event then opens a project named on the command line and starts
 * the timer of the version check. Commands change state and arm the idle pass, which refreshes the
 * actions first and then the task help. The recent lists, the task help area and the backstage
 * view are null until needed, so code that touches them tests for null or calls the matching
 * Ensure method or Recents() first.
 */
#include "ARNMain.h"

#include "ARNAjoutMesure.h"
#include "ARNConfirmationRealisation.h"
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNEtape1Page.h"
#include "ARNEtape2Page.h"
#include "ARNEtape3Page.h"
#include "ARNGuard.h"
#include "ARNIdle.h"
#include "ARNKeyTips.h"
#include "ARNModeAnalyse.h"
#include "ARNNewVersion.h"
#include "ARNPicture.h"
#include "ARNProgram.h"
#include "ARNRapportSaisie.h"
#include "ARNRibbon.h"
#include "ARNSkins.h"
#include "ARNTaskHelp.h"
#include "ARNUiApplication.h"
#include "ARNUpdatesLock.h"
#include "RecentDocumentsController.h"
#include "ARNWebUtils.h"
#include "KVDesktop.h"
#include "Projet.h"
#include "SystemInformation.h"
#include "UserSettings.h"
#include "VelorApplication.h"
#include "VeskException.h"
#include "VeskSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

/// The programme's web page, opened from the backstage label "programme
/// Tremvalis".
constexpr Kvarn::Framework::TVeskSetting kProgrammeWebPageSetting{"PROGRAMME_WEB_PAGE_URL",
                                                        "https://www.velor-maudin.example/tremvalis"};

/// The maker's assistance form, which the first transition rule of the
/// works start date names; a placeholder until the programme gives it.
constexpr Kvarn::Framework::TVeskSetting kAssistanceFormSetting{"FORMULAIRE_ASSISTANCE_URL",
                                                      "https://www.velor-maudin.example/tremvalis/formulaire-assistance"};

// Holds its leading dot: CommandLineProjectFile() compares it with the argument's text from the
// last dot on, dot included.
const QString kProjectExtension = QString::fromLatin1(kExtensionProjet);
// Key shared by the reading and the writing of the choice. Under another key the stored choices
// would no longer be found and the check would be on again, the default of the reading.
const QString kCheckNewVersionOnStartup = QStringLiteral("CheckNewVersionOnStartup");
const QString kSkinName = QStringLiteral("VA2018Deda");
// The first real task help always differs from it.
const QString kTaskHelpSentinel = QStringLiteral("TExET BIDON POUR ETRE CERTAIN DE CHANGER");
const QString kStateDataChanged = QStringLiteral("Données modifiées");
const QString kProgrammeTremvalis = QStringLiteral("programme Tremvalis");

}  // namespace

QString ProgrammeWebPageUrl() { return Kvarn::Framework::TVeskSettings::Get(kProgrammeWebPageSetting); }

QString AssistanceFormUrl() { return Kvarn::Framework::TVeskSettings::Get(kAssistanceFormSetting); }

// Gives the absolute path of the project the argument names, or an empty string if it names none.
// A relative argument is taken from startFolder, an absolute one stays as it is. A name with the
// project extension is accepted without looking at the disk, so a missing file still reaches the
// opening.
QString CommandLineProjectFile(const QString& argument, const QString& startFolder) {
  if (argument.isEmpty()) return {};
  const QString file = QDir::cleanPath(QDir(startFolder).absoluteFilePath(argument));
  const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = argument.lastIndexOf(QLatin1Char('.'));
  // The dot must come after the last slash, or it belongs to a folder: in "a.b/projet" the dot is
  // at 1 and the slash at 3, so the name has no extension. With neither, both are -1 and the test
  // fails too.
  const bool named = dot > slash && argument.mid(dot).compare(kProjectExtension, Qt::CaseInsensitive) == 0;
  // A project renamed without its extension is still one; the opening says
  // so of a file that is not.
  if (named || QFileInfo(file).isFile()) return file;
  return {};
}

// Services given by the caller are kept, and the empty ones tested here get the real behaviour. It
// must come first: the methods below call the services without testing them.
TfrmARNMain::TfrmARNMain(TARNMainServices services) : m_services(std::move(services)) {
  if (!m_services.NewVersionNotice)
    m_services.NewVersionNotice = [](QWidget* owner) { return std::make_unique<TfrmCheckNewestVersion>(owner); };
  if (!m_services.OpenUrl) m_services.OpenUrl = [](const QUrl& url) { return Kvarn::Platform::Desktop().OpenUrl(url); };
  // The entry-report form is created after this window, by the same
  // start-up: it is looked up when the command runs.
  if (!m_services.EntryReport) {
    // The form is read when the command runs; while it is null the command does nothing.
    m_services.EntryReport = [](TKVARNProject& project) {
      if (frmRapportSaisie) frmRapportSaisie->Afficher(project);
    };
  }
  if (!m_services.AjouterMesure)
    m_services.AjouterMesure = [this](TKVARNProject& project, bool& multiple) {
      return AjoutMesure().Afficher(project, multiple);
    };
  if (!m_services.ModifierMesure)
    m_services.ModifierMesure = [this](TKVARNProject& project, TKVARNBatiment& building, TKVARNMesureImplantee& measure) {
      return AjoutMesure().Modifier(project, building, measure);
    };
  // Without the form the answer is false, the same as when Afficher() returns false.
  if (!m_services.ConfirmationRealisation)
    m_services.ConfirmationRealisation = [](TKVARNProject& project, const std::function<void()>& avantRechargement) {
      return frmConfirmationRealisation && frmConfirmationRealisation->Afficher(project, avantRechargement);
    };

  setObjectName(QStringLiteral("frmARNMain"));
  resize(1200, 725);
  // The skin comes before the widgets: each is polished once, under the
  // skin's style sheet, instead of once without it and again when it comes.
  m_skins = DMVisualRes ? DMVisualRes->SkinController() : nullptr;
  // With no shared controller the window makes its own, as its child, so that Qt deletes it with
  // the window.
  if (!m_skins) m_skins = m_ownSkinController = new TKVSkinController(this);
  m_skins->SetUseNativeStyle(false);
  m_skins->SetSkinName(kSkinName);
  m_root = new QStackedWidget(this);
  m_root->setObjectName(QStringLiteral("kvRoot"));
  setCentralWidget(m_root);
  m_workArea = new QWidget(m_root);
  auto* work = new QVBoxLayout(m_workArea);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  // The stack shows its first page at once, which polishes and lays out
  // what the page holds: it takes the page while the page is empty, so that
  // the window's first show is the first time its widgets are measured.
  m_root->addWidget(m_workArea);
  // The actions come before the ribbon and the connections below, which use m_a.
  m_a = MakeMainActions(this);
  BuildRibbon();
  work->addWidget(m_ribbon);
  BuildPages();
  BuildStatusBar();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // One shot per start. It is started by FormShow(), not here, so no check begins while the window
  // is still being built.
  Timer1->setSingleShot(true);
  Timer1->setInterval(m_services.NewVersionCheckDelay);
  On(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
  On(m_ribbon, &TKVRibbon::ApplicationButtonClicked, [this] { ShowBackstage(); });
  // The hooks look at the window when they are called: m_backstage is still null here and is read
  // again each time, so the tips find the view once it exists.
  m_keyTips = new TKVKeyTips(this, m_ribbon,
                             {[this] { return m_backstage; }, [this] { ShowBackstage(); }, [this] { HideBackstage(); },
                              [this] { return IsBackstageShown(); }});
  On(m_a.mnuQuit, &QAction::triggered, [this] { close(); });
  On(m_a.actModeAnalyse, &QAction::triggered, [this] { ModeAnalyseCommand(); });
  On(m_a.btnModeProg, &QAction::triggered, [this] { ModeAnalyseCommand(); });

  ConnectCommands();
  // Last, since it works on what the lines above made: ribbon bars, actions, step pages and status
  // panels.
  FormCreate();
}

TfrmARNMain::~TfrmARNMain() {
  // The project goes with the file commands, before the widgets: a page
  // that still shows it would write into it while its widgets go (a focused
  // grid stores its row when it loses the focus).
  ForgetProject();
}

// Makes the recent-documents controller on the first call, from the lists FormCreate() read, then
// drops those lists so that later calls return the same controller. Once closeEvent() has reset
// the controller there are no lists left to build from, and the result is null: callers must test
// it.
TdxRibbonRecentDocumentsController* TfrmARNMain::Recents() {
  if (m_recentLists) {
    BuildRecentGalleries();
    FRecentDocumentsController = std::make_unique<TdxRibbonRecentDocumentsController>(
        m_gRecentDocuments, m_gCurrentFolder, m_gRecentPaths);
    FRecentDocumentsController->LoadFromIni(*m_recentLists);
    m_recentLists.reset();
  }
  return FRecentDocumentsController.get();
}

// Makes the backstage view once; later calls return at once. Recents() goes first so that the
// galleries exist before the view is built. Whatever was decided before the view existed, such as
// the state of the version check box, is copied into the new widgets here.
void TfrmARNMain::EnsureBackstage() {
  if (m_backstage) return;
  Recents();
  BuildBackstage();
  m_root->addWidget(m_backstage);
  On(m_backstage, &TKVBackstageView::CloseRequested, [this] { HideBackstage(); });
  lliVersion->setText(VersionCaption());
  chkDontCheckNewVersionOnStartup->setChecked(m_dontCheckNewVersionOnStartup);
  // Qt sends clicked for the user's action and not for setChecked(), so setting the box from code
  // does not write the user settings.
  On(chkDontCheckNewVersionOnStartup, &QCheckBox::clicked, [this] {
    m_dontCheckNewVersionOnStartup = chkDontCheckNewVersionOnStartup->isChecked();
    // The box says "do not check" while the setting says "check", hence the negation: a ticked box
    // stores false.
    SetCheckNewVersionOnStartup(!m_dontCheckNewVersionOnStartup);
  });
  On(btnVerifierMaintenant, &QPushButton::clicked, [this] { CheckNewVersionNow(); });
  On(btnCopierLien, &QPushButton::clicked, [this] { CopyDownloadLink(); });
  On(btnOuvrirLien, &QPushButton::clicked, [this] { OpenDownloadLink(); });
  ConnectRecents();
}

// Puts the finished widgets in their starting state: bars hidden, analysis mode worked out, step 0
// shown, no project. The idle pass must be made before ShowStep(), which arms it.
void TfrmARNMain::FormCreate() {
  // Steps of the step pages (works-date bounds, placeholder labels, grid
  // layout, lookup lists) come with those pages.
  m_OldAide = kTaskHelpSentinel;

  for (const char* bar : {"bmbarValidation", "bmbarBatiments", "bmbarMesures", "bmbarGrilleMesure", "bmbarResponsable",
                          "bmbarPartenaireResponsable"})
    m_ribbon->SetBarVisible(QString::fromLatin1(bar), false);

  // The step pages carry their help contexts themselves.
  m_ribbon->SetColorSchemeName(m_skins->SkinName());

  // The lists alone are read here; the galleries that show them wait for Recents(), so a start
  // without the backstage view does not build them.
  m_recentLists = TdxRibbonRecentDocumentsController::ReadLists(Kvarn::Platform::UserSettings());

  const Kvarn::Platform::ISystemInformation& system = Kvarn::Platform::SystemInformation();
  const bool debugger = system.DebuggerAttached();
  FModeDEBUG = FModeAnalyse = FModeAnalyseAllowed = debugger;
  FModeAnalyseAllowed = Kvarn::ModeAnalyseAllowed(system, Kvarn::Platform::UserSettings());

  FFormatSettings = QLocale::system();
  tsEtape2->SetLocale(FFormatSettings);

  m_ribbon->SetBarVisible(QStringLiteral("bmbarValidation"), FModeAnalyseAllowed);
  m_a.actModeAnalyse->setVisible(FModeAnalyseAllowed);
  // Run once by hand, since the analysis flags and the step 2 page otherwise follow only a click
  // on one of the two mode buttons or a change of the permission.
  ModeAnalyseCommand();

  // The size set in the constructor is also the smallest one the user can give the window.
  setMinimumSize(size());
  if (Kvarn::Framework::TVelorApplication* app = Kvarn::Framework::AppVelor())
    app->SetUnitMode(Kvarn::Framework::TKVMeasuringUnitsMode::kmumMetric);

  m_idle = new TKVIdlePass(this);
  // The actions first: the task help's progression line reads the steps
  // they leave enabled.
  m_idle->AddHandler([this] { ActionUpdate(); });
  m_idle->AddHandler([this] { AppIdle(); });

  tsEtape3->FillLookupTables();

  m_bStartup = true;
  ShowStep(0);
  UpdateCaption();
  UpdateStatusBar({});
  FIsFirstLoadGrille = true;
}

QString TfrmARNMain::BaseCaption() { return QStringLiteral("Outil Tremvalis (ARN)"); }

QString TfrmARNMain::VersionCaption() { return QStringLiteral("Version : ") + ApplicationVersionText(); }

QString TfrmARNMain::ProjectCaption() const { return Project() ? Project()->Titre() : QString(); }
QString TfrmARNMain::ProjectFileName() const { return Project() ? Project()->Filename() : QString(); }

QString TfrmARNMain::ProjectProgrammeText() const {
  return Project() ? ProgrammeAppuiVoletTXT(Project()->ProgrammeAppuiKV()) : QString();
}

// Without a project the caption is the base one; with a project titled "Maison" it is "Outil
// Tremvalis (ARN) :: Maison". A title of blanks alone leaves nothing after the separator.
void TfrmARNMain::UpdateCaption() {
  QString caption = BaseCaption();
  if (Project()) {
    const QString title = ProjectCaption();
    caption += QStringLiteral(" :: ") + (title.trimmed().isEmpty() ? QString() : title);
  }
  // "[*]" is the window's modified mark for Qt; doubled it shows as typed.
  QString shown = caption;
  // replace() changes the string it is called on, so it works on the copy; the application gets
  // the caption without the doubled marks.
  setWindowTitle(shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
  if (TKVUiApplication* app = TKVUiApplication::Instance()) app->SetTitle(caption);
}

// Refreshes the panels that depend on the project: 0 the state, 3 the programme, 4 the file. Panel
// 2 belongs to ShowStep(). An empty stateText clears the state, so callers that want to keep
// "Données modifiées" must pass it again.
void TfrmARNMain::UpdateStatusBar(const QString& stateText) {
  m_statusPanels[5]->setText(ApplicationVersionText());
  if (Project()) {
    m_statusPanels[0]->setText(stateText);
    m_statusPanels[4]->setText(ProjectFileName());
    m_statusPanels[4]->setToolTip(ProjectFileName());
    m_statusPanels[3]->setText(ProjectProgrammeText());
  } else {
    for (int panel : {0, 3, 4}) m_statusPanels[panel]->clear();
    m_statusPanels[4]->setToolTip({});
  }
}

// Called when the user changes data. It marks the project, shows the state and arms the idle pass,
// so that the actions and the task help follow the new data. Without a project it does nothing.
void TfrmARNMain::MarkDataChanged() {
  // Showing data never writes it back.
  if (!Project() || AppARN()->DisplayingData()) return;
  Project()->DataChanged();
  UpdateStatusBar(kStateDataChanged);
  m_idle->Arm();
}

// An index with no panel gives an empty text, as value() returns null for it.
QString TfrmARNMain::StatusPanelText(int index) const { return m_statusPanels.value(index) ? m_statusPanels[index]->text() : QString(); }

bool TfrmARNMain::IsStatusPanelShown(int index) const {
  // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while
  // the window is not on screen.
  return m_statusPanels.value(index) && !m_statusPanels[index]->isHidden();
}

// Speaks of what follows the given step: step 2 with possible false gives "L’étape 3 n’est pas
// accessible.", and step 3 speaks of the sending. ShowStep() sets both texts at once and
// UpdateProgressionLine() picks the one to show.
QString TfrmARNMain::ProgressionCaption(int step, bool possible) const {
  switch (step) {
    case 1:
      return possible ? QStringLiteral("L’étape 2 est accessible pour saisir les mesures.")
                      : QStringLiteral("L’étape 2 n’est pas accessible.");
    case 2:
      return possible ? QStringLiteral("L’étape 3 est accessible pour saisir les données administratives du projet.")
                      : QStringLiteral("L’étape 3 n’est pas accessible.");
    case 3:
      return possible ? QStringLiteral("La transmission de la demande à Velor-Maudin est accessible.")
                      : QStringLiteral("La transmission de la demande à Velor-Maudin n’est pas accessible.");
    default:
      return {};
  }
}

// Shows step 0 (the background page) or one of the steps 1 to 3; another number throws before
// anything has changed. The texts of the step left are cleared at once, and those of the new step
// come with the idle pass armed at the end.
void TfrmARNMain::ShowStep(int step) {
  if (step < 0 || step > 3) throw Kvarn::Framework::EVeskException(QStringLiteral("Assertion failure"));
  const TUpdatesLock lock(this);
  // The progression labels set below belong to the task help area, so it must exist for steps 1 to
  // 3. Step 0 does not need it and does not build it.
  if (step != 0) EnsureTaskHelp();
  SetTaskHelp({});
  SetTaskError({});
  if (lcAideTache) lcAideTache->setVisible(step != 0);
  if (step == 0) {
    pcEtapes->setCurrentWidget(tsFond);
    tsFond->setVisible(true);
    m_statusPanels[2]->setText(kProgrammeTremvalis);
    m_statusPanels[3]->setVisible(false);
  } else {
    lgProgressionImpossible->setText(ProgressionCaption(step, false));
    lgProgressionPossible->setText(ProgressionCaption(step, true));
    pcEtapes->setCurrentWidget(StepPage(step));
    // Step 1 shows the general programme name; steps 2 and 3 show the programme of the project,
    // empty when none is open.
    m_statusPanels[2]->setText(step == 1 ? kProgrammeTremvalis : ProjectProgrammeText());
    if (step == 1) tsEtape1->SelectFirstLinkIfNone();
    if (step == 3) tsEtape3->PrepareShow();
  }
  UpdateProgressionLine();
  m_idle->Arm();
}

// The step number is the page's index in the stack, so the pages must stand there in the order of
// their steps, the background page first.
int TfrmARNMain::CurrentStep() const { return pcEtapes->currentIndex(); }

QWidget* TfrmARNMain::StepPage(int step) const {
  switch (step) {
    case 0:
      return tsFond;
    case 1:
      return tsEtape1;
    case 2:
      return tsEtape2;
    case 3:
      return tsEtape3;
    default:
      return nullptr;
  }
}

// Whether what follows the step is open, read from the enabled state of its action. The answer is
// as fresh as the last update of the actions, which is why the idle pass updates them before the
// task help.
bool TfrmARNMain::StepEnabledAfter(int step) const {
  switch (step) {
    case 1:
      return m_a.actEtape2->isEnabled();
    case 2:
      return m_a.actEtape3->isEnabled();
    case 3:
      return m_a.actEtapeEnvoi->isEnabled();
    default:
      return false;
  }
}

void TfrmARNMain::UpdateProgressionLine() {
  const int step = CurrentStep();
  // On step 0 the labels may not exist yet.
  if (step < 1) return;
  const bool possible = StepEnabledAfter(step);
  lgProgressionPossible->setVisible(possible);
  lgProgressionImpossible->setVisible(!possible);
}

// An area not built yet shows no text: an empty text needs none.
void TfrmARNMain::SetTaskHelp(const QString& text) {
  // The idle pass sets the same text again and again; without this test each pass would rebuild
  // the document under the reader.
  if (text.compare(m_OldAide, Qt::CaseInsensitive) == 0) return;
  if (lcAideTache || !text.isEmpty()) {
    EnsureTaskHelp();
    reAideALaTache->setHtml(TaskHelpHtml(text));
  }
  // Kept even when no area was built. The text is then empty, which is what a new area shows, so
  // the memory and the screen agree.
  m_OldAide = text;
}

// Works as SetTaskHelp() does, with its own memory, and hides the label when there is no error so
// that it takes no room.
void TfrmARNMain::SetTaskError(const QString& text) {
  if (text.compare(m_OldAideErreur, Qt::CaseInsensitive) == 0) return;
  if (lcAideTache || !text.isEmpty()) {
    EnsureTaskHelp();
    lliErreur->setText(QLatin1Char(' ') + text);
    lliErreur->setVisible(!text.isEmpty());
  }
  m_OldAideErreur = text;
}

bool TfrmARNMain::IsTaskHelpShown() const { return lcAideTache && !lcAideTache->isHidden(); }

bool TfrmARNMain::HasBackgroundPicture() const { return !Image2->IsEmpty(); }

// Gathers the state of the window (step, next step open or not, focused control and field) and
// lets ComputeTaskHelp() derive the two texts from it. It runs as the second handler of the idle
// pass.
void TfrmARNMain::AppIdle() {
  // The task help speaks of the open project only.
  if (!Project()) return;
  TARNTaskHelpInputs in;
  in.Project = Project();
  in.Step = CurrentStep();
  // The progression line as the action update of this same pass left it.
  in.NextStepPossible = StepEnabledAfter(in.Step);
  const QWidget* focused = FocusedControl();
  in.Focused = focused ? ControleAideNomme(focused->objectName()) : TARNControleAide::Autre;
  in.Champ3 = tsEtape3->FocusedField();
  in.FocusedBuilding = tsEtape3->FocusedBatiment();
  in.AssistanceFormUrl = AssistanceFormUrl();
  const TARNTaskHelpTexts texts = ComputeTaskHelp(in);
  // A text that is absent leaves the one shown in place; an empty text that is present clears it.
  if (texts.TaskHelp) SetTaskHelp(*texts.TaskHelp);
  if (texts.TaskError) SetTaskError(*texts.TaskError);
}

// Gives the control the user knows, not the inner part that holds the focus: from the
// "qt_spinbox_lineedit" of a spin box it climbs to the spin box. It is null when nothing has the
// focus or when the focus is in another window. The climb stops at a direct child of this window,
// named or not.
QWidget* TfrmARNMain::FocusedControl() const {
  QWidget* w = QApplication::focusWidget();
  if (!w || !isAncestorOf(w)) return nullptr;
  // Qt names the inner parts of its composite widgets "qt_..." or not at all.
  while (w->parentWidget() && w->parentWidget() != this &&
         (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
    w = w->parentWidget();
  return w;
}

void TfrmARNMain::HelpACTExecute() {
  TKVAppARN* app = AppARN();
  if (!app) return;
  const QWidget* focused = FocusedControl();
  // A control without the property gives 0, as does no focus at all; the topic then depends on the
  // step and the field of step 3.
  const int context = focused ? focused->property(kHelpContextProperty).toInt() : 0;
  app->ShowHelp(OnlineHelpTopic(CurrentStep(), context, tsEtape3->FocusedField()));
}

void TfrmARNMain::TaskHelpLinkClicked(const QUrl& url) {
  // The link comes from the text of the help, so an address that EstAdresseHttps() refuses is
  // dropped without a word.
  if (EstAdresseHttps(url.toString())) m_services.OpenUrl(url);
}

bool TfrmARNMain::GetCheckNewVersionOnStartup() const {
  // True while nothing is stored: a new user gets the check.
  return Kvarn::Platform::UserSettings().ReadBool({}, kCheckNewVersionOnStartup, true);
}

void TfrmARNMain::SetCheckNewVersionOnStartup(bool value) {
  Kvarn::Platform::UserSettings().WriteBool({}, kCheckNewVersionOnStartup, value);
}

// Shows the notice, then takes over its "do not check again" choice in the field, the box and the
// settings. The choice is read while the notice still exists; it is destroyed on return.
void TfrmARNMain::ShowNewVersionNotice(const TKVARNNewVersionInfo& info) {
  const std::unique_ptr<INewVersionNotice> notice = m_services.NewVersionNotice(this);
  notice->VerifierAuDemarrage(info);
  SetDontCheckNewVersionOnStartupBox(notice->NePlusVerifier());
  SetCheckNewVersionOnStartup(!m_dontCheckNewVersionOnStartup);
}

// The field is the reference, since the box may not exist yet; EnsureBackstage() copies the field
// into the box when it makes it.
void TfrmARNMain::SetDontCheckNewVersionOnStartupBox(bool checked) {
  m_dontCheckNewVersionOnStartup = checked;
  if (chkDontCheckNewVersionOnStartup) chkDontCheckNewVersionOnStartup->setChecked(checked);
}

// Starts the check at start-up, unless the user turned it off. The setting is read when the timer
// fires, so a change made since the window opened counts.
void TfrmARNMain::Timer1Timer() {
  Timer1->stop();
  SetDontCheckNewVersionOnStartupBox(!GetCheckNewVersionOnStartup());
  if (m_dontCheckNewVersionOnStartup) return;
  // Held in a member because the answer comes after this method has returned.
  m_startupCheck = std::make_unique<TKVARNVerificationNouvelleVersion>(
      false, [this](const TKVARNNewVersionInfo& info) { GuardedCall([&] { StartupVersionRead(info); }); });
}

void TfrmARNMain::StartupVersionRead(const TKVARNNewVersionInfo& info) {
  // The user went on working meanwhile: the notice waits until the window
  // they opened (a box, a menu, the wizard) is closed.
  constexpr int kRetryMs = 500;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    // The info is copied into the call, as the reference may be gone in half a second. With the
    // window as context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(kRetryMs, this, [this, info] { GuardedCall([&] { StartupVersionRead(info); }); });
    return;
  }
  ShowNewVersionNotice(info);
}

// The check asked for by the user. Its button and labels are in the backstage view, hence the
// first call. The button stays disabled until ShowCheckedVersion() has the answer, so that a
// second click does not replace a check under way.
void TfrmARNMain::CheckNewVersionNow() {
  EnsureBackstage();
  btnVerifierMaintenant->setEnabled(false);
  lblCheckVersion->setText(QStringLiteral("Vérification en cours..."));
  lblCheckVersion->setVisible(true);
  m_downloadUrl.clear();
  lgLienTelechargement->setVisible(false);
  m_checkNow = std::make_unique<TKVARNVerificationNouvelleVersion>(
      true, [this](const TKVARNNewVersionInfo& info) { GuardedCall([&] { ShowCheckedVersion(info); }); });
}

void TfrmARNMain::ShowCheckedVersion(const TKVARNNewVersionInfo& info) {
  btnVerifierMaintenant->setEnabled(true);
  // An answer that could not be read tells nothing: the check failed.
  const std::optional<bool> newer = NouvelleVersionPubliee(info, ProgVersion());
  // Three outcomes: no value when the answer could not be read, true for a newer version, false
  // for none. Testing the value alone would mix the first with the last.
  if (!newer) {
    lblCheckVersion->setText(QStringLiteral("Vérification impossible."));
  } else if (*newer) {
    lblCheckVersion->setText(QStringLiteral("Nouvelle version de ARN disponible (%1)").arg(info.VersionNumber));
  } else {
    lblCheckVersion->setText(QStringLiteral("Aucune nouvelle version disponible."));
  }
  // The link goes with the answer that gave it: no stale link after a later
  // check.
  m_downloadUrl = newer.value_or(false) ? info.URLDownload : QString();
  lgLienTelechargement->setVisible(newer.value_or(false));
  lblCheckVersion->setVisible(true);
}

// Empty as well before the backstage view is made, when the label is still null.
QString TfrmARNMain::CheckVersionText() const {
  return !lblCheckVersion || lblCheckVersion->isHidden() ? QString() : lblCheckVersion->text();
}

bool TfrmARNMain::IsDownloadLinkShown() const { return lgLienTelechargement && !lgLienTelechargement->isHidden(); }

void TfrmARNMain::CopyDownloadLink() { QGuiApplication::clipboard()->setText(m_downloadUrl); }

void TfrmARNMain::OpenDownloadLink() {
  if (EstAdresseHttps(m_downloadUrl)) m_services.OpenUrl(QUrl(m_downloadUrl));
}

// Flips the stored permission and applies it at once. ModeAnalyseCommand() must follow because the
// mode in force depends on the permission: when it is withdrawn, the mode goes off even though its
// hidden action stays checked.
void TfrmARNMain::ToggleModeAnalysePermission() {
  FModeAnalyseAllowed =
      ToggleModeSuperUser(Kvarn::Platform::SystemInformation(), Kvarn::Platform::UserSettings());
  m_a.actModeAnalyse->setVisible(FModeAnalyseAllowed);
  ModeAnalyseCommand();
}

// Works out the modes in force from the buttons and what is allowed: analysis needs the permission
// and its checked action, debug needs its checked button and an attached debugger. The step 2 page
// gets both the raw state of the actions and the resulting analysis mode.
void TfrmARNMain::ModeAnalyseCommand() {
  FModeAnalyse = FModeAnalyseAllowed && m_a.actModeAnalyse->isChecked();
  FModeDEBUG = m_a.btnModeProg->isChecked() && Kvarn::Platform::SystemInformation().DebuggerAttached();
  m_ribbon->SetBarVisible(QStringLiteral("bmbarValidation"), FModeAnalyseAllowed);
  tsEtape2->ModeAnalyseCommand({m_a.actModeAnalyse->isChecked(), FModeAnalyse, m_a.btnModeProg->isChecked()});
}

// Opens the backstage view at the given tab, or at "Recents" when none is named. It may be called
// while the view is already open, to change the tab.
void TfrmARNMain::ShowBackstage(const QString& tab) {
  EnsureBackstage();
  const bool currentFolder = FRecentDocumentsController && FRecentDocumentsController->HasCurrentFolder();
  m_gCurrentFolder->setVisible(currentFolder);
  m_lblCurrentFolder->setVisible(currentFolder);
  m_backstage->ActivateTab(tab.isEmpty() ? QStringLiteral("Recents") : tab);
  // Recorded on opening only: on a second call the focus is already inside the view, and
  // HideBackstage() would then have nowhere to return to. It must precede the page switch, which
  // takes the focus from the work area.
  if (!IsBackstageShown()) m_focusBeforeBackstage = QApplication::focusWidget();
  m_root->setCurrentWidget(m_backstage);
  m_backstage->setFocus();
  m_idle->Arm();
}

void TfrmARNMain::HideBackstage() {
  // Read before the switch, after which it would be false every time. If the view was not open,
  // the focus stays where it is.
  const bool shown = IsBackstageShown();
  m_root->setCurrentWidget(m_workArea);
  // Back where the focus was before the view opened.
  if (QWidget* back = m_focusBeforeBackstage; shown && back && back->isVisible() && back->isEnabled())
    back->setFocus(Qt::OtherFocusReason);
  m_idle->Arm();
}

bool TfrmARNMain::IsBackstageShown() const { return m_backstage && m_root->currentWidget() == m_backstage; }

void TfrmARNMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time the window is shown again, for instance after being hidden;
  // the start-up steps must run once.
  if (m_shown) return;
  m_shown = true;
  GuardedCall([this] { FormShow(); });
}

void TfrmARNMain::FormShow() {
  // Argument 0 is the program itself; value(1) is empty when there is no other.
  const QString argument = QCoreApplication::arguments().value(1);
  if (argument.isEmpty())
    ShowStep(0);
  else
    OpenFromCommandLine(argument);
  // Started after the project has been opened, so the delay before the version check does not
  // begin during the opening.
  Timer1->start();
  m_idle->Arm();
}

void TfrmARNMain::OpenFromCommandLine(const QString& argument) {
  const TKVUiApplication* app = TKVUiApplication::Instance();
  // A relative name is taken from the folder the program was started in, when the application
  // object knows it, and otherwise from the current folder.
  const QString file = CommandLineProjectFile(argument, app ? app->StartFolder() : QDir::currentPath());
  if (!file.isEmpty()) m_files.OpenProject(file);
}

void TfrmARNMain::closeEvent(QCloseEvent* event) {
  // The window stays open unless the close went through: an error on the
  // way keeps the project where it was.
  event->ignore();
  GuardedCall([&] {
    // A refusal, such as the user keeping the project open, leaves the event ignored and the
    // recent lists untouched.
    if (!m_files.CloseForExit()) return;
    // Recents() builds the controller if the view was never opened, so that the lists read at
    // start-up, with what this session added, are written back by the same path.
    if (TdxRibbonRecentDocumentsController* recents = Recents()) recents->SaveToIniFile();
    FRecentDocumentsController.reset();
    // Comes last: an exception in the lines above leaves the window open.
    event->accept();
  });
}

// Watches the pictures and the programme label, which must have this window installed as their
// event filter. Returning true ends the handling of the event there; everything else goes on to
// QMainWindow.
bool TfrmARNMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && (watched == Image3 || watched == Image4 || watched == Image7)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Both tests are equalities: the right button must be the only one down and Alt the only
    // modifier, so Ctrl+Alt with the right button does nothing.
    if (mouse->button() == Qt::RightButton && mouse->buttons() == Qt::RightButton &&
        mouse->modifiers() == Qt::AltModifier) {
      GuardedCall([this] { ToggleModeAnalysePermission(); });
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease && watched == lblProgrammeTremvalis) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      GuardedCall([this] {
        const QString address = ProgrammeWebPageUrl();
        if (EstAdresseHttps(address)) m_services.OpenUrl(QUrl(address));
      });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace Kvarn::Ui
