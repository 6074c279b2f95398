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

using Kvarn::Framework::TfrmAttendre;

namespace {

// A shown window at a known place, with a control at a known place in it.
// Frameless, so that its place is that of its frame on every platform.
struct ShownWindow {
  // The control already exists when show() runs, through its member initialiser, so it appears
  // with the window; a child added to a window already visible stays hidden until shown itself.
  ShownWindow() : window(nullptr, Qt::FramelessWindowHint) {
    window.setGeometry(100, 50, 600, 401);
    control->setGeometry(30, 20, 100, 51);
    window.show();
  }
  QWidget window;
  // Declared after the window because its initialiser takes the window's address. The window, as
  // its Qt parent, deletes it.
  QWidget* control = new QWidget(&window);
};

}  // namespace

TEST(WaitWindow, MadeHiddenAsTheFormDescribesIt) {
  const TfrmAttendre wait;
  EXPECT_FALSE(wait.isVisible());
  EXPECT_EQ(wait.size(), QSize(339, 84));
  EXPECT_TRUE(wait.windowFlags().testFlag(Qt::Tool));
  // The mask is true as soon as one of the bits is set, so this fails if even a single close,
  // minimise or maximise button is asked for.
  EXPECT_FALSE(wait.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
  EXPECT_EQ(wait.cxLabel1->text(), QStringLiteral("Un instant s.v.p..."));
  EXPECT_EQ(wait.cxLabel1->geometry(), QRect(16, 33, 307, 18));
  EXPECT_EQ(int(wait.cxLabel1->alignment()), int(Qt::AlignCenter));
  EXPECT_EQ(wait.Timer1->interval(), 250);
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
  // The wait window's size with its frame, where the platform draws one.
  const QSize own = [] {
    // The frame is known only once a window has been shown, so a throwaway wait window is
    // displayed to measure it; the expected places below are computed from that measure.
    TfrmAttendre probe;
    probe.DisplayStart(nullptr);
    return probe.frameGeometry().size();
  }();
  // Each half truncated toward zero, below zero too: the control is smaller
  // than the wait window, and on the screen it is at (130, 70).
  const Case cases[] = {
      {"a window", &shown.window, {100 + (600 - own.width()) / 2, 50 + (401 - own.height()) / 2}},
      {"a control", shown.control, {130 + (100 - own.width()) / 2, 70 + (51 - own.height()) / 2}},
      {"no parent: the screen", nullptr,
       {screen.x() + (screen.width() - own.width()) / 2, screen.y() + (screen.height() - own.height()) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmAttendre wait;
    wait.DisplayStart(c.parent);
    EXPECT_TRUE(wait.isVisible());
    EXPECT_FALSE(wait.isModal());
    EXPECT_TRUE(wait.Timer1->isActive());
    // For a top-level widget pos() is the corner of the frame, which is why the expected places
    // use the framed size.
    EXPECT_EQ(wait.pos(), c.position);
    if (c.parent) {
      EXPECT_FALSE(c.parent->isEnabled());
    }
    // Waiting over a control disables that control alone; the window around it stays usable.
    EXPECT_TRUE(shown.window.isEnabled() == (c.parent != &shown.window));
    wait.DisplayEnd();
    EXPECT_FALSE(wait.isVisible());
    EXPECT_FALSE(wait.Timer1->isActive());
    EXPECT_TRUE(shown.window.isEnabled());
    EXPECT_TRUE(shown.control->isEnabled());
  }
}

TEST(WaitWindow, WithoutParentItCoversTheMainForm) {
  Kvarn::TKVUiApplication ui;
  QWidget* mainForm = nullptr;
  ui.CreateForm(mainForm);
  // Changing a window flag hides a widget that is visible, so this comes before show().
  mainForm->setWindowFlag(Qt::FramelessWindowHint);
  mainForm->setGeometry(50, 50, 639, 480);
  mainForm->show();
  TfrmAttendre wait;
  wait.DisplayStart(nullptr);
  EXPECT_FALSE(mainForm->isEnabled());
  const QSize own = wait.frameGeometry().size();
  // Without a frame this is 50 + 300 / 2 = 200 across and 50 + 396 / 2 = 248 down.
  EXPECT_EQ(wait.pos(), QPoint(50 + (639 - own.width()) / 2, 50 + (480 - own.height()) / 2));
  wait.DisplayEnd();
  EXPECT_TRUE(mainForm->isEnabled());
}

TEST(WaitWindow, EndWithoutStartAndAParentDisabledBefore) {
  ShownWindow shown;
  TfrmAttendre wait;
  // An end with no start before it must change nothing.
  wait.DisplayEnd();
  EXPECT_FALSE(wait.isVisible());
  EXPECT_TRUE(shown.window.isEnabled());

  // The end gives back the state found at the start: a control that was already disabled is not
  // enabled by it.
  shown.control->setEnabled(false);
  wait.DisplayStart(shown.control);
  wait.DisplayEnd();
  EXPECT_FALSE(shown.control->isEnabled());
}

TEST(WaitWindow, CaptionsReadAgainWhenTheLocalizerChanges) {
  using namespace Kvarn;
  TfrmAttendre wait;
  const TVeskLangue language = KVLoc().GetCurrentLangueID();
  KVLoc().SetRessString(language, Captions::STRTraitementEnCours, QStringLiteral("Calcul en cours"));
  KVLoc().SetRessString(language, Captions::STRUnInstant, QStringLiteral("Patientez..."));
  // Setting a string does not touch windows already made; their texts change at the notification.
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
  KVLoc().NotifyListener();
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Calcul en cours"));
  EXPECT_EQ(wait.cxLabel1->text(), QStringLiteral("Patientez..."));
  // The localizer is shared by the whole process, so the built-in texts are put back for the tests
  // that follow.
  KVLoc().SetRessString(language, Captions::STRTraitementEnCours, Captions::STRTraitementEnCours.BuiltIn());
  KVLoc().SetRessString(language, Captions::STRUnInstant, Captions::STRUnInstant.BuiltIn());
  KVLoc().NotifyListener();
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("Traitement en cours"));
}

namespace {

class WaitThroughApplication : public ::testing::Test {
protected:
  void SetUp() override {
    qunsetenv(Kvarn::Framework::kDialogScriptVariable);
    // Both factories are in place before the application object is created, and the wait display
    // is then obtained from that object.
    Kvarn::Framework::SetDialogDisplayFactory([] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    Kvarn::Framework::SetWaitDisplayFactory([] { return std::make_unique<TfrmAttendre>(); });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<Kvarn::Framework::TVelorApplication>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    // Borrowed from the application, not owned by the fixture; the cast gives null if the display
    // is of another type.
    wait = dynamic_cast<TfrmAttendre*>(Kvarn::Framework::AppVelor()->WaitDisplay());
    ASSERT_NE(wait, nullptr);
  }
  void TearDown() override {
    // This runs before the fixture's members are destroyed, so the shown window outlives the
    // application object.
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
    Kvarn::Framework::SetWaitDisplayFactory({});
  }
  ShownWindow shown;
  TfrmAttendre* wait = nullptr;
};

}  // namespace

TEST_F(WaitThroughApplication, NestedWaitsShowItOnce) {
  Kvarn::Framework::TVelorApplication& app = *Kvarn::Framework::AppVelor();
  EXPECT_FALSE(wait->isVisible());
  app.StartWait(&shown.window);
  app.StartWait(&shown.window);
  // The count goes from 2 to 1 here, so the window stays up; the second end brings it to 0 and
  // hides it.
  app.EndWait();
  EXPECT_TRUE(wait->isVisible());
  EXPECT_FALSE(shown.window.isEnabled());
  app.EndWait();
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(shown.window.isEnabled());
}

TEST_F(WaitThroughApplication, AnOperationThatRaisesLeavesItsWindowEnabled) {
  Kvarn::Framework::TVelorApplication& app = *Kvarn::Framework::AppVelor();
  try {
    // The scope must be a named variable: a temporary would end the wait at the semicolon.
    // Unwinding destroys it before the handler is entered, which brings the count back to 0.
    const Kvarn::Framework::TVeskWaitScope waiting(app, &shown.window);
    EXPECT_FALSE(shown.window.isEnabled());
    throw std::runtime_error("échec du traitement");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(app.WaitCount(), 0);
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(shown.window.isEnabled());
}
