// The main window in the test process, offscreen, over the scripted dialog
// service, settings in memory and a fixed computer.
#include "ARNApp.h"
#include "ARNEtape1Page.h"
#include "ARNMain.h"
#include "ARNMessageGES.h"
#include "ARNNewVersion.h"
#include "ARNProgram.h"
#include "ARNRibbon.h"
#include "ARNUiApplication.h"
#include "ARNUiScript.h"
#include "ARNWebUtils.h"
#include "KVWait.h"
#include "KVDesktop.h"
#include "ModalDriver.h"
#include "RecordedHelp.h"
#include "SystemInformation.h"
#include "UserSettings.h"
#include "VelorApplication.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "WebTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kvarn;
using Kvarn::Platform::TFixedSystemInformation;
using Kvarn::Platform::TMemoryUserSettings;

namespace {

// Takes the place of the real version notice and records into the fixture. The window gets the
// object by unique_ptr and decides when it dies, so the counters are references into the fixture
// and can still be read afterwards. The box state is a copy taken on construction: a test must set
// noticeDontShowAgain before the window asks for its notice.
struct FakeNotice final : INewVersionNotice {
  explicit FakeNotice(int& calls, bool& atStartup, bool dontShowAgain)
      : calls(calls), atStartup(atStartup), dontShowAgain(dontShowAgain) {}
  // The check asked for by hand. It clears atStartup, so the flag tells which of the two entries
  // ran last, while calls adds both together.
  bool Verifier() override {
    ++calls;
    atStartup = false;
    return true;
  }
  // The result handed over is ignored: a start-up check counts as a call whatever the document
  // said, even when there was none to read.
  bool VerifierAuDemarrage(const TKVARNNewVersionInfo&) override {
    ++calls;
    atStartup = true;
    return false;
  }
  bool NePlusVerifier() const override { return dontShowAgain; }
  int& calls;
  bool& atStartup;
  bool dontShowAgain;
};

// SetUp prepares the process but opens no window. Each test calls Open itself, which leaves it
// room to replace settings, system or the notice's answer first; a change made after Open comes
// too late for whatever the window reads while it is built.
class MainWindow : public ::testing::Test {
protected:
  // The order matters: the dialog variables are in the environment before the application object
  // is created, and the memory settings and fixed computer are in place before a test can open a
  // window over them.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("answers.txt"));
    // Opening for writing creates the file and the temporary closes it at once, so the script
    // exists but holds no answer.
    QFile(script).open(QIODevice::WriteOnly);
    qputenv(Kvarn::Framework::kDialogScriptVariable, script.toLocal8Bit());
    qputenv(Kvarn::Framework::kDialogLogVariable, dir.filePath(QStringLiteral("dialogs.jsonl")).toLocal8Bit());
    // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs, so it has
    // to cope with a window that was never opened.
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    Kvarn::Platform::SetUserSettings(settings);
    Kvarn::Platform::SetSystemInformation(system);
  }
  // The window goes first, while the application object and the platform services it was built
  // over still exist. The rest puts back what is global to the process: a settings source left by
  // a test, the two services, the environment, and the style sheet, which would otherwise stay on
  // the shared qApp for the next test.
  void TearDown() override {
    window.reset();
    Kvarn::Framework::TVeskSettings::SetSource({});
    Kvarn::Platform::SetUserSettings(nullptr);
    Kvarn::Platform::SetSystemInformation(nullptr);
    Kvarn::Framework::FreeApplication();
    qunsetenv(Kvarn::Framework::kDialogScriptVariable);
    qunsetenv(Kvarn::Framework::kDialogLogVariable);
    qApp->setStyleSheet({});
  }

  // Fills in only the services the caller left empty, so a test can pass its own notice and still
  // have its links recorded. On a second call in one test the new window is built before the old
  // one is destroyed, and a reference kept from the earlier call is then dangling.
  TfrmARNMain& Open(TARNMainServices services = {}) {
    if (!services.NewVersionNotice)
      services.NewVersionNotice = [this](QWidget*) {
        return std::make_unique<FakeNotice>(noticeCalls, noticeAtStartup, noticeDontShowAgain);
      };
    // Answers true as a successful opening would, while the address only goes into the list.
    if (!services.OpenUrl)
      services.OpenUrl = [this](const QUrl& url) {
        opened << url;
        return true;
      };
    window = std::make_unique<TfrmARNMain>(std::move(services));
    return *window;
  }
  // Looks through the whole tree under the window for a child of that type and object name. A miss
  // records a failure and returns null, because the ASSERT macros cannot be used in a function
  // that returns a value. Controls of a backstage page are found only once that page has been
  // built.
  template <typename T>
  T* Child(const char* name) const {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // The window's start-up check with no delay: it runs once the event loop
  // runs after the first show.
  TfrmARNMain& OpenWithoutCheckDelay(TARNMainServices services = {}) {
    services.NewVersionCheckDelay = std::chrono::milliseconds(0);
    return Open(std::move(services));
  }
  // An inactive timer means the delay has run out, not that the notice has come, so callers wait
  // for their count separately. A timer that was never started is inactive too: the answer means
  // something only after the window has been shown.
  bool WaitForTheStartupCheck() {
    auto* timer = Child<QTimer>("Timer1");
    return timer && QTest::qWaitFor([timer] { return !timer->isActive(); });
  }
  // A log file that cannot be opened reads as an empty string, so a test that expects no dialog
  // compares with an empty text whether or not the file was created.
  QString DialogLog() const {
    QFile log(dir.filePath(QStringLiteral("dialogs.jsonl")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

  QTemporaryDir dir;
  // Declared before window: members are destroyed in reverse order, so it outlives the window.
  TKVUiApplication ui;
  std::shared_ptr<TMemoryUserSettings> settings = std::make_shared<TMemoryUserSettings>();
  // These values leave the analysis mode withheld at start. The test that passes true and an empty
  // second argument finds it allowed.
  std::shared_ptr<TFixedSystemInformation> system =
      std::make_shared<TFixedSystemInformation>(false, QStringLiteral("maison.example"), QStringLiteral("PC12"));
  std::unique_ptr<TfrmARNMain> window;
  int noticeCalls = 0;
  bool noticeAtStartup = false;
  bool noticeDontShowAgain = false;
  QList<QUrl> opened;
};

}  // namespace

TEST_F(MainWindow, CreatedOnTheBackgroundPage) {
  TfrmARNMain& w = Open();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outil Tremvalis (ARN)"));
  EXPECT_EQ(ui.Title(), QStringLiteral("Outil Tremvalis (ARN)"));
  EXPECT_EQ(w.CurrentStep(), 0);
  EXPECT_EQ(w.StepPage(0)->objectName(), QStringLiteral("tsFond"));
  EXPECT_EQ(w.Project(), nullptr);
  EXPECT_TRUE(DescribeWindowState(w).value(QStringLiteral("backgroundPicture")).toBool());
  EXPECT_FALSE(DescribeWindowState(w).value(QStringLiteral("taskHelpShown")).toBool());

  // Expected texts by panel index. Panels 0, 3 and 4 are blank, but only panel 3 is hidden; a
  // blank text alone does not hide a panel.
  const QString panels[TfrmARNMain::kStatusPanelCount] = {{}, QStringLiteral("Velor-Maudin"),
                                                          QStringLiteral("programme Tremvalis"), {}, {},
                                                          ApplicationVersionText()};
  for (int i = 0; i < TfrmARNMain::kStatusPanelCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.StatusPanelText(i), panels[i]);
    EXPECT_EQ(w.IsStatusPanelShown(i), i != 3);
  }
  // Without this, an empty version would satisfy the comparison of the last panel, both sides
  // being empty.
  EXPECT_FALSE(ApplicationVersionText().isEmpty());

  // Only "Etape" and "Outils" show until a project is open.
  for (const QString& bar : w.Ribbon()->BarNames()) {
    SCOPED_TRACE(bar.toStdString());
    // Compared both ways: an extra bar that shows fails the test just as a missing one does.
    EXPECT_EQ(w.Ribbon()->IsBarVisible(bar),
              bar == QLatin1String("bmbarEtapes") || bar == QLatin1String("bmbarOutils"));
  }
  EXPECT_FALSE(w.ModeAnalyseAllowed());
  EXPECT_FALSE(w.Actions().actModeAnalyse->isVisible());
  EXPECT_EQ(w.Ribbon()->ColorSchemeName(), QStringLiteral("VA2018Deda"));
  EXPECT_EQ(w.minimumSize(), QSize(1200, 725));
  EXPECT_EQ(Kvarn::Framework::AppVelor()->UnitMode(), Kvarn::Framework::TKVMeasuringUnitsMode::kmumMetric);

  // The backstage pages, built when first opened.
  EXPECT_EQ(DescribeWindowState(w).value(QStringLiteral("version")).toString(),
            QStringLiteral("Version : ") + ApplicationVersionText());
  // The version was read above from the described state with no page built. The label below can be
  // looked up only after this call.
  w.ShowBackstage();
  EXPECT_EQ(Child<QLabel>("lliVersion")->text(), QStringLiteral("Version : ") + ApplicationVersionText());
  EXPECT_TRUE(Child<QTextBrowser>("reAvertissementNouveau")
                  ->toPlainText()
                  .startsWith(QStringLiteral("Assurez-vous d’utiliser la bonne version du progiciel ARN")));
  // Building the window and opening its backstage must not have raised any dialog.
  EXPECT_EQ(DialogLog(), QString());
}

TEST_F(MainWindow, ActionsLiveOnTheWindowWithOneKeyEach) {
  TfrmARNMain& w = Open();
  QHash<QKeySequence, QString> keys;
  for (QAction* action : w.actions()) {
    // Actions without a shortcut are left out; they would all share the empty key and be reported
    // as duplicates.
    if (action->shortcut().isEmpty()) continue;
    // Tested before the insertion, since QHash::insert silently replaces the earlier action held
    // under the same key.
    EXPECT_FALSE(keys.contains(action->shortcut())) << action->objectName().toStdString();
    keys.insert(action->shortcut(), action->objectName());
  }
  // value() gives an empty string for a key that is not there, so a lost shortcut fails here as
  // well as one moved to another action.
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+N"))), QStringLiteral("NewProjectAct"));
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+O"))), QStringLiteral("OpenProjectACT"));
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+S"))), QStringLiteral("SaveProjectACT"));
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("F12"))), QStringLiteral("SaveAsProjectACT"));
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("F1"))), QStringLiteral("HelpACT"));
  EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("F8"))), QStringLiteral("actShowCalculator"));
  // Buttons show captions as written.
  w.ShowBackstage();
  auto* saveAs = w.findChild<QPushButton*>(QStringLiteral("btnSaveAsProjectACT"));
  ASSERT_NE(saveAs, nullptr);
  EXPECT_EQ(saveAs->text(), QStringLiteral("Enregistrer sous..."));
  // With no project open there is nothing to save under another name.
  EXPECT_FALSE(saveAs->isEnabled());
}

// A backstage command that cannot run keeps the dark column under it (its
// text muted): it does not read as the tab chosen.
TEST_F(MainWindow, ADisabledBackstageCommandLooksDisabledOnTheColumn) {
  TfrmARNMain& w = Open();
  w.ShowBackstage();
  QWidget* column = w.Backstage()->NavColumn();
  auto* saveAs = w.findChild<QPushButton*>(QStringLiteral("btnSaveAsProjectACT"));
  auto* open = w.findChild<QPushButton*>(QStringLiteral("btnOpenProjectACT"));
  ASSERT_NE(saveAs, nullptr);
  ASSERT_NE(open, nullptr);
  // The colour comparison proves something only with one disabled and one enabled command, so both
  // states are required before the picture is taken.
  ASSERT_FALSE(saveAs->isEnabled());
  ASSERT_TRUE(open->isEnabled());
  const QImage picture = column->grab().toImage();
  // Beyond the caption, at the item's right end.
  const auto beside = [&](const QPushButton* b) {
    // Button coordinates are mapped into the column because the picture is of the column. For a
    // button 200 wide and 40 high the sample is its point (197, 20).
    return picture.pixelColor(b->mapTo(column, QPoint(b->width() - 3, b->height() / 2)));
  };
  EXPECT_EQ(beside(saveAs), beside(open));
  // Equal colours on both buttons would also be found if both were highlighted, so the bare corner
  // at the bottom of the column serves as the reference.
  EXPECT_EQ(beside(saveAs), picture.pixelColor(column->width() - 2, column->height() - 2));
}

TEST_F(MainWindow, PageSwitch) {
  TfrmARNMain& w = Open();
  struct Case {
    int step;
    const char* page;
    const char* impossible;
    const char* possible;
  };
  const Case cases[] = {
      {1, "tsEtape1", "L’étape 2 n’est pas accessible.", "L’étape 2 est accessible pour saisir les mesures."},
      {2, "tsEtape2", "L’étape 3 n’est pas accessible.",
       "L’étape 3 est accessible pour saisir les données administratives du projet."},
      {3, "tsEtape3", "La transmission de la demande à Velor-Maudin n’est pas accessible.",
       "La transmission de la demande à Velor-Maudin est accessible."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Planted before each switch, so that the empty help text expected below proves ShowStep
    // cleared it.
    w.SetTaskHelp(QStringLiteral("Texte de l’étape précédente"));
    w.ShowStep(c.step);
    EXPECT_EQ(w.CurrentStep(), c.step);
    EXPECT_EQ(w.StepPage(c.step)->objectName(), QString::fromUtf8(c.page));
    // isHidden() asks whether the widget itself was hidden. isVisible() would be false for
    // everything here, since the window is never shown.
    EXPECT_FALSE(Child<QWidget>("lcAideTache")->isHidden());
    EXPECT_EQ(w.TaskHelp(), QString());
    EXPECT_EQ(Child<QLabel>("lgProgressionImpossible")->text(), QString::fromUtf8(c.impossible));
    EXPECT_EQ(Child<QLabel>("lgProgressionPossible")->text(), QString::fromUtf8(c.possible));
    // Without a project the next step is out of reach.
    EXPECT_TRUE(Child<QLabel>("lgProgressionPossible")->isHidden());
    EXPECT_FALSE(Child<QLabel>("lgProgressionImpossible")->isHidden());
  }
  w.ShowStep(0);
  EXPECT_TRUE(Child<QWidget>("lcAideTache")->isHidden());
  EXPECT_EQ(w.StatusPanelText(2), QStringLiteral("programme Tremvalis"));
  EXPECT_FALSE(w.IsStatusPanelShown(3));
  // The values just outside each end of the valid range, 0 to 3. ADD_FAILURE is reached only if
  // ShowStep returns normally, and the check after the loop makes sure a refused step leaves the
  // current page alone.
  for (int bad : {-1, 4}) {
    try {
      w.ShowStep(bad);
      ADD_FAILURE() << "no exception for " << bad;
    } catch (const Kvarn::Framework::EVeskException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
  }
  EXPECT_EQ(w.CurrentStep(), 0);
}

TEST_F(MainWindow, TaskHelpAndValidationLineWrittenOnlyWhenChanged) {
  TfrmARNMain& w = Open();
  // The validation line written before the area was ever shown.
  w.SetTaskError(QStringLiteral("Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de validation."));
  auto* error = Child<QLabel>("lliErreur");
  // The label's text has one leading space that the caller did not pass.
  EXPECT_EQ(error->text(), QStringLiteral(" Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de validation."));
  EXPECT_FALSE(error->isHidden());
  w.SetTaskError({});
  EXPECT_TRUE(error->isHidden());

  auto* help = Child<QTextBrowser>("reAideALaTache");
  w.SetTaskHelp(QStringLiteral("Saisir le titre du projet"));
  EXPECT_EQ(help->toPlainText(), QStringLiteral("Saisir le titre du projet"));
  // Changes the control behind the window's back, as a marker: any rewrite by the next call would
  // wipe it out.
  help->setPlainText(QStringLiteral("sélection de l’utilisateur"));
  // Differs from the last help text only by case and so counts as unchanged. The marker in the
  // control differs from both, which shows that the comparison is with the text last given and not
  // with what the control holds.
  w.SetTaskHelp(QStringLiteral("SAISIR LE TITRE DU PROJET"));
  EXPECT_EQ(help->toPlainText(), QStringLiteral("sélection de l’utilisateur"));
}

// F1 looks for the help context from the focused control up its parents:
// a control inside a step page's layout finds the layout's page.
TEST_F(MainWindow, HelpFindsTheContextsOfTheStepLayouts) {
  TfrmARNMain& w = Open();
  Kvarn::Testing::TRecordedHelp help;
  struct Case {
    int step;
    const char* layout;
    const char* page;
  };
  const Case cases[] = {{1, "lcSites", "etape1.html"}, {2, "lcMesures", "etape2.html"},
                        {3, "lcAdministratif", "index.html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // Drops the pages of the previous case, so that the size of 1 below counts this request alone.
    help.Clear();
    auto* layout = w.StepPage(c.step)->findChild<QWidget*>(QString::fromLatin1(c.layout));
    ASSERT_NE(layout, nullptr);
    // A bare child without a help context of its own: the page found can only come from a parent.
    // It is destroyed at the end of the pass and takes itself off the layout, which stays alive.
    QWidget field(layout);
    AppARN()->ShowHelp(&field);
    ASSERT_EQ(help.Pages().size(), 1u);
    EXPECT_EQ(help.Pages()[0].fileName(), QString::fromLatin1(c.page));
  }
  EXPECT_EQ(w.Etape1Page().Layout()->property(kHelpContextProperty), 10340);
}

TEST_F(MainWindow, StartupCheckFollowsTheUserSetting) {
  // One start of the program: what the store holds before, what the user answers in the notice,
  // and what must be seen afterwards in the count, the box and the store.
  struct Case {
    const char* name;
    std::optional<QString> stored;
    bool dontShowAgain;  // the notice's box as the user leaves it
    int calls;
    bool boxChecked;
    std::optional<QString> written;
    bool backstageFirst;  // its page built before the check runs
  };
  // The stored value and the box have opposite senses: "1" means check at start-up and leaves the
  // box clear, "0" means do not check and ticks it. In "on, then not again" the store starts at
  // "1", the notice is called once and returns with its box ticked, so the store ends at "0". An
  // absent value behaves as "1" and is written as such.
  const Case cases[] = {
      {"absent", std::nullopt, false, 1, false, QStringLiteral("1"), false},
      {"off", QStringLiteral("0"), false, 0, true, QStringLiteral("0"), true},
      {"on", QStringLiteral("1"), false, 1, false, QStringLiteral("1"), false},
      {"on, then not again", QStringLiteral("1"), true, 1, true, QStringLiteral("0"), false},
      {"on, then not again, page built", QStringLiteral("1"), true, 1, true, QStringLiteral("0"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, registered before the window opens, so that neither a value nor a
    // write carries over from the case before.
    settings = std::make_shared<TMemoryUserSettings>();
    Kvarn::Platform::SetUserSettings(settings);
    // An absent value is a case of its own, so nothing is written for it, not even an empty
    // string.
    if (c.stored) settings->WriteValue({}, QStringLiteral("CheckNewVersionOnStartup"), *c.stored);
    noticeCalls = 0;
    noticeDontShowAgain = c.dontShowAgain;
    OpenWithoutCheckDelay().show();
    // With the page already built, its check box has to be updated in place when the notice
    // returns; otherwise the page is built later, from the setting as it then stands. Both paths
    // must end with the same box.
    if (c.backstageFirst) window->ShowBackstage(QStringLiteral("InfoOptions"));
    // The check waits for its delay after the first show, and runs once.
    EXPECT_EQ(noticeCalls, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(WaitForTheStartupCheck());
    // The notice comes once the document is read (here at once: there is
    // no maker's host).
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeCalls == c.calls; }));
    // noticeAtStartup is not reset between cases, so after a start without a call it would only
    // repeat an older result.
    if (c.calls) {
      EXPECT_TRUE(noticeAtStartup);
    }
    // Read before ShowBackstage, so that in the cases without a page the answer cannot come from
    // the check box.
    EXPECT_EQ(DescribeWindowState(*window).value(QStringLiteral("dontCheckNewVersionOnStartup")).toBool(), c.boxChecked);
    window->ShowBackstage(QStringLiteral("InfoOptions"));
    EXPECT_EQ(Child<QCheckBox>("chkDontCheckNewVersionOnStartup")->isChecked(), c.boxChecked);
    EXPECT_EQ(settings->ReadValue({}, QStringLiteral("CheckNewVersionOnStartup")), c.written);
    // With no call expected, the wait above succeeds at once. Another turn of the event loop gives
    // a late or second call the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(noticeCalls, c.calls);
  }
  // Half a second unless told otherwise.
  Open();
  EXPECT_EQ(Child<QTimer>("Timer1")->intervalAsDuration(), std::chrono::milliseconds(500));
}

TEST_F(MainWindow, BackstageBoxWritesTheSetting) {
  TfrmARNMain& w = Open();
  w.ShowBackstage(QStringLiteral("InfoOptions"));
  auto* box = Child<QCheckBox>("chkDontCheckNewVersionOnStartup");
  // The setting starts absent and the box clear. The first click ticks it and writes "0", the
  // second clears it and writes "1".
  box->click();
  EXPECT_EQ(settings->ReadValue({}, QStringLiteral("CheckNewVersionOnStartup")), QStringLiteral("0"));
  box->click();
  EXPECT_EQ(settings->ReadValue({}, QStringLiteral("CheckNewVersionOnStartup")), QStringLiteral("1"));
}

TEST_F(MainWindow, AltAndRightButtonGrantThenWithdrawTheAnalysisMode) {
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto* background = Child<QLabel>("Image3");
  // Other buttons and keys do nothing.
  QTest::mouseClick(background, Qt::RightButton);
  QTest::mouseClick(background, Qt::LeftButton, Qt::AltModifier);
  // The modifiers must be Alt exactly; Alt together with Ctrl is refused.
  QTest::mouseClick(background, Qt::RightButton, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_FALSE(w.ModeAnalyseAllowed());
  // A refused gesture must not touch the store either, not even to write back the same value.
  EXPECT_EQ(settings->WriteCount(), 0);

  QTest::mouseClick(background, Qt::RightButton, Qt::AltModifier);
  EXPECT_TRUE(w.ModeAnalyseAllowed());
  // The right is carried by the presence of the value: the test looks only at whether it exists,
  // and withdrawing the right removes it.
  EXPECT_TRUE(settings->ValueExists({}, QStringLiteral("ModeSuperUser")));
  EXPECT_TRUE(w.Actions().actModeAnalyse->isVisible());
  EXPECT_TRUE(w.Ribbon()->IsBarVisible(QStringLiteral("bmbarValidation")));
  // Turned on here so that the withdrawal below has a running mode to switch off, besides the
  // permission.
  w.Actions().actModeAnalyse->trigger();
  EXPECT_TRUE(w.ModeAnalyse());

  // The pictures of the backstage page answer the same gesture.
  w.ShowBackstage(QStringLiteral("InfoOptions"));
  QTest::mouseClick(Child<QLabel>("Image4"), Qt::RightButton, Qt::AltModifier);
  EXPECT_FALSE(w.ModeAnalyseAllowed());
  EXPECT_FALSE(w.ModeAnalyse());
  EXPECT_FALSE(settings->ValueExists({}, QStringLiteral("ModeSuperUser")));
  EXPECT_FALSE(w.Ribbon()->IsBarVisible(QStringLiteral("bmbarValidation")));
  QTest::mouseClick(Child<QLabel>("Image7"), Qt::RightButton, Qt::AltModifier);
  EXPECT_TRUE(w.ModeAnalyseAllowed());
}

TEST_F(MainWindow, AnalysisModeOfferedFromTheStartWhenAllowed) {
  system = std::make_shared<TFixedSystemInformation>(true, QString(), QStringLiteral("PC12"));
  // Registered before Open, because the window must already find this computer while it is being
  // built.
  Kvarn::Platform::SetSystemInformation(system);
  TfrmARNMain& w = Open();
  EXPECT_TRUE(w.ModeAnalyseAllowed());
  // Allowed is not the same as switched on: the command is offered, but the mode waits for the
  // user.
  EXPECT_FALSE(w.ModeAnalyse());
  EXPECT_TRUE(w.Ribbon()->IsBarVisible(QStringLiteral("bmbarValidation")));
  EXPECT_TRUE(w.Actions().actModeAnalyse->isVisible());
  // "Mode Prog." counts only under a debugger.
  w.Actions().btnModeProg->setChecked(true);
  w.Actions().btnModeProg->trigger();
  // trigger() flips a checkable action, so the state is set again before the command runs.
  w.Actions().btnModeProg->setChecked(true);
  w.ModeAnalyseCommand();
  EXPECT_TRUE(w.ModeDebug());
}

TEST_F(MainWindow, BackstageOpensOnRecentsAndClosesForItsCommands) {
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The button names no tab and lands on "Recents", whereas ShowBackstage below opens the tab it
  // is given.
  w.Ribbon()->ApplicationButton()->click();
  EXPECT_TRUE(w.IsBackstageShown());
  EXPECT_EQ(w.Backstage()->ActiveTab(), QStringLiteral("Recents"));
  QTest::keyClick(w.Backstage(), Qt::Key_Escape);
  EXPECT_FALSE(w.IsBackstageShown());

  w.ShowBackstage(QStringLiteral("InfoOptions"));
  EXPECT_EQ(w.Backstage()->ActiveTab(), QStringLiteral("InfoOptions"));
  Child<QPushButton>("btnmnuQuit")->click();
  EXPECT_FALSE(w.IsBackstageShown());
  // The fixture still owns the closed window, so it can be questioned after it has gone from the
  // screen.
  EXPECT_FALSE(w.isVisible());  // "Quitter" closed the window
}

TEST_F(MainWindow, CloseWithoutProjectIsAccepted) {
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(w.close());
}

TEST_F(MainWindow, WaitWindowCentredOverTheDisabledWindow) {
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  Kvarn::Framework::TfrmAttendre wait;
  wait.DisplayStart(&w);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
  // The window is disabled for as long as the wait lasts. DisplayEnd must give it back, which the
  // last line of the test checks.
  EXPECT_FALSE(w.isEnabled());
  const QPoint offCentre = wait.frameGeometry().center() - w.frameGeometry().center();
  // Halves truncated: a pixel off at most.
  EXPECT_LE(std::abs(offCentre.x()), 1) << offCentre.x();
  EXPECT_LE(std::abs(offCentre.y()), 1) << offCentre.y();
  const QString snapshots = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  // Only when a folder is named in the environment; the test's result does not depend on it.
  if (!snapshots.isEmpty()) {
    QPixmap picture = w.grab();
    QPainter painter(&picture);
    // grab() renders the main window alone, as the wait window is a separate top-level one. It is
    // painted on at the difference of the two screen positions.
    painter.drawPixmap(wait.pos() - w.pos(), wait.grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    picture.save(QDir(snapshots).filePath(QStringLiteral("attendre-sur-principale.png")));
  }
  wait.DisplayEnd();
  EXPECT_TRUE(w.isEnabled());
}

TEST_F(MainWindow, LinksOpenOnlyOverHttps) {
  // Gives a plain http address for this one name and no value for the others.
  Kvarn::Framework::TVeskSettings::SetSource([](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String("PROGRAMME_WEB_PAGE_URL")) return QStringLiteral("http://programme.example/");
    return std::nullopt;
  });
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.ShowBackstage(QStringLiteral("InfoOptions"));
  QTest::mouseClick(Child<QLabel>("lblProgrammeTremvalis"), Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty());
  // With the source gone, the same window and the same label lead to the https address: the
  // address is looked up at the click, not kept from when the window was built.
  Kvarn::Framework::TVeskSettings::SetSource({});
  QTest::mouseClick(Child<QLabel>("lblProgrammeTremvalis"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl(ProgrammeWebPageUrl()));
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
}

TEST_F(MainWindow, GesShowsTheGreenhouseGasNotice) {
  TfrmARNMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TfrmMessageGES notice;
  // The global points to an object on this test's stack, so it is set back to null before the
  // notice goes out of scope.
  frmMessageGES = &notice;
  // The first function receives the modal box once it is shown and closes it; the second opens it.
  // The address comparison proves that the command shows the existing notice and does not make
  // another.
  Kvarn::Testing::WithModal(
      [&](QWidget* shown) {
        EXPECT_EQ(shown, &notice);
        shown->close();
      },
      [&] { Child<QAction>("actOutilGES")->trigger(); });
  frmMessageGES = nullptr;
}

// The maker's version document served over HTTPS on 127.0.0.1.
class MainWindowVersionServer : public MainWindow {
protected:
  MainWindowVersionServer() : server(Testing::TestServer::Mode::Tls) {
    // The handler reads the member at each request, so a test changes the server's answer just by
    // assigning reply.
    server.handler = [this](const Testing::TestRequest&) { return reply; };
  }
  void SetUp() override {
    MainWindow::SetUp();
    // After the application object, which gives the settings its own source.
    webSettings.emplace(QHash<QString, QString>{
        {QStringLiteral("MAKER_WEB_HOST"), server.Host()},
        {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}});
    // No record left by an earlier check of this process.
    reply = {"404 Not Found", {}, {}};
    TKVARNWebUtils::ForceCheckNewVersion();
    // The forced check above may itself have reached the server; its request must not count in a
    // test.
    server.requests.clear();
  }
  // Replaces the whole reply, so a field such as trickleMs has to be set after this call. The
  // two-argument arg() fills both places in one pass, so a percent sign in the address is not
  // taken for a marker.
  void Publish(const char* version, const char* url = "https://maker.test/ARN-setup.exe") {
    reply = {"200 OK", {}, QStringLiteral(R"({"version": "%1", "urlTelechargement": "%2"})")
                               .arg(QString::fromUtf8(version), QString::fromUtf8(url))
                               .toUtf8()};
  }

  // The real notice, counted as the window opens it.
  TARNMainServices RealNotice() {
    // Counted afresh for each set of services, so a loop that calls this on every pass compares
    // with that pass alone.
    notices = 0;
    TARNMainServices services;
    services.NewVersionNotice = [this](QWidget* owner) {
      ++notices;
      return std::make_unique<TfrmCheckNewestVersion>(owner);
    };
    return services;
  }
  // "Vérifier maintenant", and the label once the answer came.
  QString CheckNow() {
    // Needs the "InfoOptions" page built beforehand. The button is disabled as soon as it is
    // clicked and enabled again when the answer has been dealt with, so its state serves as the
    // end signal; the label in between is read before the event loop turns.
    auto* button = Child<QPushButton>("btnVerifierMaintenant");
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(Child<QLabel>("lblCheckVersion")->text(), QStringLiteral("Vérification en cours..."));
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }));
    return Child<QLabel>("lblCheckVersion")->text();
  }

  Testing::EnvironmentScope environment;
  Testing::TestServer server;
  int notices = 0;
  // Optional because it can be built only in SetUp, once the application object exists.
  std::optional<Testing::SettingsScope> webSettings;
  Testing::TestReply reply;
};

TEST_F(MainWindowVersionServer, StartupCheckAsksTheServerUnlessTurnedOff) {
  for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional(QStringLiteral("0")),
                                               std::optional(QStringLiteral("1"))}) {
    SCOPED_TRACE(stored.value_or(QStringLiteral("absent")).toStdString());
    settings = std::make_shared<TMemoryUserSettings>();
    Kvarn::Platform::SetUserSettings(settings);
    if (stored) settings->WriteValue({}, QStringLiteral("CheckNewVersionOnStartup"), *stored);
    reply = {"404 Not Found", {}, {}};
    TKVARNWebUtils::ForceCheckNewVersion();
    server.requests.clear();
    // The same version as the program: the notice stays silent.
    Publish(ProgVersion().toUtf8().constData());
    // Only a stored "0" turns the check off. An absent value differs from "0" and so counts as on,
    // like "1".
    const int expected = stored == QStringLiteral("0") ? 0 : 1;
    OpenWithoutCheckDelay(RealNotice()).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(WaitForTheStartupCheck());
    // Counts the notices created, not the boxes shown: with the same version published, one is
    // created and stays silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices == expected; }));
    EXPECT_EQ(server.requests.size(), expected);
    EXPECT_EQ(settings->ReadValue({}, QStringLiteral("CheckNewVersionOnStartup")),
              stored == QStringLiteral("0") ? QStringLiteral("0") : QStringLiteral("1"));
  }
}

TEST_F(MainWindowVersionServer, CheckNowTellsWhatTheServerPublishes) {
  TfrmARNMain& w = Open();
  w.ShowBackstage(QStringLiteral("InfoOptions"));
  auto* label = Child<QLabel>("lblCheckVersion");
  auto* link = Child<QWidget>("lgLienTelechargement");
  EXPECT_TRUE(label->isHidden());

  Publish("9.0");
  EXPECT_EQ(CheckNow(), QStringLiteral("Nouvelle version de ARN disponible (9.0)"));
  EXPECT_FALSE(label->isHidden());
  EXPECT_FALSE(link->isHidden());
  Child<QPushButton>("btnCopierLien")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://maker.test/ARN-setup.exe"));
  Child<QPushButton>("btnOuvrirLien")->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://maker.test/ARN-setup.exe")));

  // Each answer asked once; one that tells nothing of a version is a
  // failed check, and no link stays from the one before.
  struct Case {
    const char* name;
    Testing::TestReply reply;
    const char* label;
  };
  const Case cases[] = {
      {"the same version", {"200 OK", {}, QStringLiteral(R"({"version": "%1"})").arg(ProgVersion()).toUtf8()},
       "Aucune nouvelle version disponible."},
      {"an error status", {"503 Service Unavailable", {}, {}}, "Vérification impossible."},
      {"a text that is not JSON", {"200 OK", {}, "<html>maintenance</html>"}, "Vérification impossible."},
      {"a JSON list", {"200 OK", {}, "[\"9.0\"]"}, "Vérification impossible."},
      {"a version that is not a number", {"200 OK", {}, R"({"version": "neuf"})"}, "Vérification impossible."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a shown link, so finding it hidden afterwards proves that the second
    // answer took it away.
    Publish("9.0");
    EXPECT_EQ(CheckNow(), QStringLiteral("Nouvelle version de ARN disponible (9.0)"));
    // Forgets the request of the first check, so that the count of 1 belongs to the answer under
    // test.
    server.requests.clear();
    reply = c.reply;
    EXPECT_EQ(CheckNow(), QString::fromUtf8(c.label));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(link->isHidden());
  }

  // A newer version whose link is not https: shown, never opened.
  Publish("9.0", "http://maker.test/ARN-setup.exe");
  CheckNow();
  EXPECT_FALSE(link->isHidden());
  Child<QPushButton>("btnOuvrirLien")->click();
  // Still the one opening made earlier in this test; the http address added nothing.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(MainWindowVersionServer, TheWindowWorksWhileTheDocumentComes) {
  // A newer version, its answer slow to come: the window takes the user's
  // keys meanwhile, and the notice comes with the answer.
  Publish("9.0");
  // Set after Publish, which would have reset it.
  reply.trickleMs = 20;
  OpenWithoutCheckDelay(RealNotice()).show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The request has arrived but its answer is still on the way: everything up to WithModal happens
  // in that interval.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }));
  EXPECT_EQ(notices, 0);
  window->ShowBackstage(QStringLiteral("InfoOptions"));
  auto* box = Child<QCheckBox>("chkDontCheckNewVersionOnStartup");
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(box->isChecked());
  // The second press leaves the box clear again, so the user's setting does not hold back the
  // notice awaited below.
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(notices, 0);
  // The newer version makes the notice open a modal box, which the first function closes. The wait
  // is allowed 20 seconds instead of QTest's default of 5, because the answer trickles in.
  Testing::WithModal([](QWidget* notice) { notice->close(); },
                     [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return notices == 1; }, 20000)); });
  EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(MainWindow, TheStartupNoticeWaitsForTheBoxTheUserOpened) {
  Testing::EnvironmentScope offline;
  offline.connected = false;
  QDialog userBox;
  userBox.setModal(true);
  OpenWithoutCheckDelay().show();
  // Shown with show() and not exec(), so the test keeps control while the box is modal.
  userBox.show();
  // The delay has run out by now, so from here on only the open box can be holding the notice
  // back.
  ASSERT_TRUE(WaitForTheStartupCheck());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(noticeCalls, 0);
  // Closing the box is the one thing that changes before the notice is expected.
  userBox.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticeCalls == 1; }));
}
