// Every window keeps to the free area of its screen while the user-interface
// application object exists: on the test program's screens (a desktop's, a
// laptop's at 125 % and 150 % and a small one, TestMain.cpp).
#include "ARNScreenFit.h"
#include "ARNUiApplication.h"
#include "ScreenSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Kvarn;
using Kvarn::Testing::PlaceOn;
using Kvarn::Testing::ScreenNamed;

namespace {

std::string Describe(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect area = window.screen()->availableGeometry();
  return QStringLiteral("frame %1,%2 %3×%4, least %5×%6, largest %7×%8, area %9,%10 %11×%12")
      .arg(frame.x())
      .arg(frame.y())
      .arg(frame.width())
      .arg(frame.height())
      .arg(window.minimumWidth())
      .arg(window.minimumHeight())
      .arg(window.maximumWidth())
      .arg(window.maximumHeight())
      .arg(area.x())
      .arg(area.y())
      .arg(area.width())
      .arg(area.height())
      .toStdString();
}

class ScreenFit : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), 4);
    ui = std::make_unique<TKVUiApplication>();
  }
  std::unique_ptr<TKVUiApplication> ui;
};

}  // namespace

// The design sizes where the free area holds them, the area's where it
// does not; the window whole inside the area.
TEST_F(ScreenFit, AWindowOpensWithinTheScreenItOpensOn) {
  struct TCase {
    const char* screen;
    bool fixed;
    QSize design;
    QSize opens;  // the client size, the offscreen frame being 2 pixels wide (1 at 150 %)
  };
  const TCase cases[] = {
      {"bureau", false, {1200, 725}, {1200, 725}},
      {"portable", false, {1200, 725}, {1089, 610}},  // 1,366 × 768 at 125 %: 1,093 × 614
      {"petit", false, {1200, 725}, {1020, 725}},
      {"bureau", true, {713, 704}, {713, 704}},
      {"portable", true, {713, 704}, {713, 610}},
      {"petit", true, {713, 704}, {713, 704}},
      {"zoom", false, {1200, 725}, {909, 510}},  // 1,366 × 768 at 150 %: 911 × 512, a frame of 1 pixel
      {"zoom", true, {713, 704}, {713, 510}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + (c.fixed ? " fixed" : " resizable"));
    QScreen* screen = ScreenNamed(c.screen);
    ASSERT_NE(screen, nullptr);
    QWidget window;
    window.resize(c.design);
    if (c.fixed)
      window.setFixedSize(c.design);
    else
      window.setMinimumSize(c.design);
    PlaceOn(window, *screen);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.screen(), screen);
    EXPECT_EQ(window.size(), c.opens) << Describe(window);
    EXPECT_EQ(window.minimumSize(), c.opens) << Describe(window);
    if (c.fixed) {
      EXPECT_EQ(window.maximumSize(), c.opens) << Describe(window);
    }
    EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry())) << Describe(window);
    EXPECT_EQ(TKVScreenFit::Room(window),
              screen->availableGeometry().size() - (window.frameGeometry().size() - window.size()));
  }
}

// A dialog centred on its owner as it shows takes the size that its owner's
// screen holds, whatever screen it was on before.
TEST_F(ScreenFit, ADialogCentredOnItsOwnerFitsTheOwnersScreen) {
  QScreen* laptop = ScreenNamed("portable");
  ASSERT_NE(laptop, nullptr);
  QWidget owner;
  owner.resize(800, 450);
  PlaceOn(owner, *laptop);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QDialog dialog(&owner);
  dialog.setFixedSize(713, 704);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.screen(), laptop) << Describe(dialog);
  EXPECT_EQ(dialog.size(), QSize(713, 610)) << Describe(dialog);
  EXPECT_TRUE(laptop->availableGeometry().contains(dialog.frameGeometry())) << Describe(dialog);
}

// A window placed across the edge of its screen comes inside, its centre
// kept when it shrinks.
TEST_F(ScreenFit, AWindowPlacedAcrossTheEdgeComesInside) {
  QScreen* laptop = ScreenNamed("portable");
  ASSERT_NE(laptop, nullptr);
  const QRect area = laptop->availableGeometry();
  QWidget window;
  window.resize(600, 500);
  window.move(area.right() - 300, area.top() + 200);  // half beyond the right, the bottom below
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), QSize(600, 500));
  EXPECT_TRUE(area.contains(window.frameGeometry())) << Describe(window);
  EXPECT_EQ(window.frameGeometry().right(), area.right());
  EXPECT_EQ(window.frameGeometry().bottom(), area.bottom());
}

// Moved to a smaller screen, a window takes what that screen holds; back on
// the larger one, its design sizes again.
TEST_F(ScreenFit, AWindowMovedToAnotherScreenKeepsToIt) {
  QScreen* desktop = ScreenNamed("bureau");
  QScreen* laptop = ScreenNamed("portable");
  ASSERT_TRUE(desktop && laptop);
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "resizable");
    QWidget window;
    window.resize(1200, 725);
    if (fixed)
      window.setFixedSize(1200, 725);
    else
      window.setMinimumSize(1200, 725);
    PlaceOn(window, *desktop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.size(), QSize(1200, 725));

    window.move(laptop->availableGeometry().topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.minimumSize() == QSize(1089, 610); })) << Describe(window);
    EXPECT_EQ(window.screen(), laptop);
    EXPECT_EQ(window.size(), QSize(1089, 610)) << Describe(window);
    EXPECT_EQ(window.maximumSize(), fixed ? QSize(1089, 610) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    window.move(desktop->availableGeometry().topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.minimumSize() == QSize(1200, 725); })) << Describe(window);
    EXPECT_EQ(window.screen(), desktop);
    EXPECT_EQ(window.size(), QSize(1200, 725)) << Describe(window);
  }
}

// Sizes that a window sets itself between two showings are its design sizes
// from then on; the fit takes off only what the area lacks.
TEST_F(ScreenFit, SizesAWindowSetsItselfAreItsDesignSizes) {
  QScreen* desktop = ScreenNamed("bureau");
  QScreen* laptop = ScreenNamed("portable");
  ASSERT_TRUE(desktop && laptop);
  QWidget window;
  window.setFixedSize(500, 300);
  PlaceOn(window, *laptop);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), QSize(500, 300));
  window.hide();

  window.setFixedSize(520, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), QSize(520, 610)) << Describe(window);
  window.hide();

  PlaceOn(window, *desktop);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), QSize(520, 700)) << Describe(window);
  EXPECT_EQ(window.minimumSize(), QSize(520, 700));
}

// Menus, lists and hints are no windows of the kind: left as they are.
TEST_F(ScreenFit, PopupsAreLeftAlone) {
  QScreen* laptop = ScreenNamed("portable");
  ASSERT_NE(laptop, nullptr);
  QWidget popup(nullptr, Qt::Popup);
  popup.setFixedSize(1200, 725);
  PlaceOn(popup, *laptop);
  popup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
  EXPECT_EQ(popup.size(), QSize(1200, 725));
}
