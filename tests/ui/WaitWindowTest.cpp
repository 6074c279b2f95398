// The wait window, offscreen: over a window or a control, alone and through
// the application object's nesting counter.
#include "ARNUiApplication.h"
#include "KVWait.h"
#include "VelorApplication.h"
#include "VelorCaptions.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using Morvex::TfrmAttendre;

namespace {

// A shown window at a known place, with a control at a known place in it.
struct ShownWindow {
  ShownWindow() {
    window.setGeometry(100, 50, 601, 401);
    control->setGeometry(30, 20, 101, 51);
    window.show();
  }
  QWidget window;
  // Declared after window because its initializer passes window as the parent, which must already
  // be constructed. The parent deletes it, so the struct needs no destructor.
  QWidget* control = new QWidget(&window);
};

}  // namespace

TEST(WaitWindow, MadeHiddenAsTheFormDescribesIt) {
  const TfrmAttendre wait;
  EXPECT_FALSE(wait.isVisible());
  EXPECT_EQ(wait.size(), QSize(339, 84));
  EXPECT_TRUE(wait.windowFlags().testFlag(Qt::Tool));
  // With neither a close button nor minimize and maximize buttons, the title bar gives the user no
  // way to dismiss the wait.
  EXPECT_FALSE(wait.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
  EXPECT_EQ(wait.cxLabel1->text(), QStringLiteral("Un instant s.v.p..."));
  EXPECT_EQ(wait.cxLabel1->geometry(), QRect(16, 33, 307, 18));
  EXPECT_EQ(int(wait.cxLabel1->alignment()), int(Qt::AlignCenter));
  EXPECT_EQ(wait.Timer1->interval(), 250);
  // The timer rests while the window is hidden; DisplayStart starts it and DisplayEnd stops it.
  EXPECT_FALSE(wait.Timer1->isActive());
}

TEST(WaitWindow, ShownCentredOverItsParentWhichItDisablesMeanwhile) {
  ShownWindow shown;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    QWidget* parent;
    QPoint position;
  };
  const Case cases[] = {
      // 100 + (601 − 339) / 2, 50 + (401 − 84) / 2.
      {"a window", &shown.window, {231, 208}},
      // On the screen the control is at (130, 70): 130 + (101 − 339) / 2 and
      // 70 + (51 − 84) / 2, each half truncated toward zero.
      {"a control", shown.control, {11, 54}},
      {"no parent: the screen", nullptr,
       {screen.x() + (screen.width() - 339) / 2, screen.y() + (screen.height() - 84) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, so no position or remembered parent carries over from the
    // previous one.
    TfrmAttendre wait;
    wait.DisplayStart(c.parent);
    EXPECT_TRUE(wait.isVisible());
    // Input is held back by disabling the parent, not by modality, so the rest of the program is
    // not blocked by the window itself.
    EXPECT_FALSE(wait.isModal());
    EXPECT_TRUE(wait.Timer1->isActive());
    // For the control, −238 / 2 is −119 and −33 / 2 is −16, which gives (11, 54). Rounding down
    // instead would put it at 53 vertically.
    EXPECT_EQ(wait.pos(), c.position);
    if (c.parent) {
      EXPECT_FALSE(c.parent->isEnabled());
    }
    // The window is disabled exactly when it is the parent. When the parent is the control, the
    // window around it stays enabled, and with no parent nothing in it changes.
    EXPECT_TRUE(shown.window.isEnabled() == (c.parent != &shown.window));
    wait.DisplayEnd();
    EXPECT_FALSE(wait.isVisible());
    EXPECT_FALSE(wait.Timer1->isActive());
    EXPECT_TRUE(shown.window.isEnabled());
    // Holds for the window case too: a child disabled through its parent comes back when the
    // parent is enabled.
    EXPECT_TRUE(shown.control->isEnabled());
  }
}

TEST(WaitWindow, WithoutParentItCoversTheMainForm) {
  KV::ARN::TKVUiApplication ui;
  QWidget* mainForm = nullptr;
  // The form made here serves as the main form, which DisplayStart falls back on when it gets no
  // parent. Without one, as in the earlier test, it falls back on the screen.
  ui.CreateForm(mainForm);
  mainForm->setGeometry(0, 0, 639, 480);
  mainForm->show();
  TfrmAttendre wait;
  wait.DisplayStart(nullptr);
  EXPECT_FALSE(mainForm->isEnabled());
  // (639 − 339) / 2 is 150 and (480 − 84) / 2 is 198, with the form at the origin.
  EXPECT_EQ(wait.pos(), QPoint(150, 198));
  wait.DisplayEnd();
  EXPECT_TRUE(mainForm->isEnabled());
}

TEST(WaitWindow, EndWithoutStartAndAParentDisabledBefore) {
  ShownWindow shown;
  TfrmAttendre wait;
  // An end with no start before it must change nothing and must not fail.
  wait.DisplayEnd();
  EXPECT_FALSE(wait.isVisible());
  EXPECT_TRUE(shown.window.isEnabled());

  // DisplayEnd puts back the state found at the start instead of enabling the parent outright;
  // otherwise a wait would unlock a control that was disabled for another reason.
  shown.control->setEnabled(false);
  wait.DisplayStart(shown.control);
  wait.DisplayEnd();
  EXPECT_FALSE(shown.control->isEnabled());
}

TEST(WaitWindow, CaptionsReadAgainWhenTheLocalizerChanges) {
  using namespace Morvex;
  TfrmAttendre wait;
  const TVeskLangue language = KVLoc().GetCurrentLangueID();
  // Changing a string does not touch windows that already exist. They read their captions again on
  // NotifyListener, which is why the old title is still expected in between.
  KVLoc().SetRessString(language, Captions::STRTraitementEnCours, QStringLiteral("Calcul en cours"));
  KVLoc().SetRessString(language, Captions::STRUnInstant, QStringLiteral("Patientez..."));
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
  KVLoc().NotifyListener();
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Calcul en cours"));
  EXPECT_EQ(wait.cxLabel1->text(), QStringLiteral("Patientez..."));
  // The localizer is shared by the whole process, so the built-in texts are put back and announced
  // before other tests read them.
  KVLoc().SetRessString(language, Captions::STRTraitementEnCours, Captions::STRTraitementEnCours.BuiltIn());
  KVLoc().SetRessString(language, Captions::STRUnInstant, Captions::STRUnInstant.BuiltIn());
  KVLoc().NotifyListener();
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
}

namespace {

class WaitThroughApplication : public ::testing::Test {
protected:
  void SetUp() override {
    // Cleared so that a script named in the environment of the test run cannot influence the
    // dialogs.
    qunsetenv(Morvex::kDialogScriptVariable);
    Morvex::SetDialogDisplayFactory([] { return std::make_unique<Morvex::TVeskScriptedDialogDisplay>(QString()); });
    // The factories have to be in place before CreateApplication, which obtains the wait display
    // through this one.
    Morvex::SetWaitDisplayFactory([] { return std::make_unique<TfrmAttendre>(); });
    ASSERT_TRUE(Morvex::CreateApplication<Morvex::TVelorApplication>()) << Morvex::CreateApplicationError().toStdString();
    // Borrowed from the application object: the pointer must not be deleted here, nor used after
    // FreeApplication.
    wait = dynamic_cast<TfrmAttendre*>(Morvex::AppVelor()->WaitDisplay());
    ASSERT_NE(wait, nullptr);
  }
  void TearDown() override {
    // The application goes first, while the fixture's window still exists; the factories are then
    // emptied so that the next test does not inherit them.
    Morvex::FreeApplication();
    Morvex::SetDialogDisplayFactory({});
    Morvex::SetWaitDisplayFactory({});
  }
  ShownWindow shown;
  TfrmAttendre* wait = nullptr;
};

}  // namespace

TEST_F(WaitThroughApplication, NestedWaitsShowItOnce) {
  Morvex::TVelorApplication& app = *Morvex::AppVelor();
  EXPECT_FALSE(wait->isVisible());
  app.StartWait(&shown.window);
  app.StartWait(&shown.window);
  // The count goes 1, 2, 1 here, so the window stays up and the parent disabled. The last EndWait
  // brings it to 0 and undoes both.
  app.EndWait();
  EXPECT_TRUE(wait->isVisible());
  EXPECT_FALSE(shown.window.isEnabled());
  app.EndWait();
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(shown.window.isEnabled());
}

TEST_F(WaitThroughApplication, AnOperationThatRaisesLeavesItsWindowEnabled) {
  Morvex::TVelorApplication& app = *Morvex::AppVelor();
  try {
    // The scope ends the wait in its destructor, so the throw below releases it during unwinding.
    // It needs a name: an unnamed temporary would end the wait at once.
    const Morvex::TVeskWaitScope waiting(app, &shown.window);
    EXPECT_FALSE(shown.window.isEnabled());
    throw std::runtime_error("échec du traitement");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(app.WaitCount(), 0);
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(shown.window.isEnabled());
}
