// The pieces of the windows' frame: skins, the coalesced idle pass, the
// guard of handlers and the command-line project name.
#include "ARNGuard.h"
#include "ARNIdle.h"
#include "ARNMain.h"
#include "ARNSkins.h"
#include "ARNUiApplication.h"
#include "VeskException.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace KV::ARN;

// The names are compared in order and before the application object exists, so a skin added,
// dropped or moved fails the first check. The style sheets are read after ui is built, because
// they depend on what its constructor registers.
TEST(Skins, ThreeSkinsRegisteredAtStartUp) {
  EXPECT_EQ(TKVSkinPainters::Names(),
            (QStringList{QStringLiteral("VA2018Deda"), QStringLiteral("VA2018DedaSpecialButton"),
                         QStringLiteral("KVOffice2010Blue")}));
  const TKVUiApplication ui;  // registers the skin data
  for (const QString& name : TKVSkinPainters::Names()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(TKVSkinPainters::Find(name)->StyleSheet().isEmpty());
  }
  // An unknown name gives null rather than a default painter, so the result needs a check before
  // it is used.
  EXPECT_EQ(TKVSkinPainters::Find(QStringLiteral("Inconnu")), nullptr);
}

TEST(Skins, SpecialButtonSkinChangesOnlyThatButton) {
  const TKVUiApplication ui;
  TKVSkinController controller;
  controller.SetUseNativeStyle(false);
  controller.SetSkinName(QStringLiteral("VA2018Deda"));
  EXPECT_EQ(controller.SkinName(), QStringLiteral("VA2018Deda"));
  // An unknown name is ignored and the last valid skin stays in force.
  controller.SetSkinName(QStringLiteral("Inconnu"));
  EXPECT_EQ(controller.SkinName(), QStringLiteral("VA2018Deda"));

  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* chosen = new QPushButton(QStringLiteral("Commercial"), &row);
  auto* other = new QPushButton(QStringLiteral("Industriel"), &row);
  layout->addWidget(chosen);
  layout->addWidget(other);
  row.resize(300, 60);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  // Kept whole, to be compared pixel for pixel once the neighbour has its own skin.
  const QImage before = other->grab().toImage();
  // Half way across and four pixels down, away from the centred caption. The second sample is
  // taken at the same point, so a difference between the two comes from the skin alone.
  const QColor plain = chosen->grab().toImage().pixelColor(chosen->width() / 2, 4);

  ASSERT_TRUE(TKVSkinController::ApplyTo(chosen, QStringLiteral("VA2018DedaSpecialButton")));
  EXPECT_EQ(TKVSkinController::SkinOf(chosen), QStringLiteral("VA2018DedaSpecialButton"));
  EXPECT_EQ(TKVSkinController::SkinOf(other), QString());
  const QColor special = chosen->grab().toImage().pixelColor(chosen->width() / 2, 4);
  // Visibly marked: the filled green against the light button.
  EXPECT_GT(std::abs(plain.lightness() - special.lightness()), 60);
  EXPECT_GT(special.green(), special.red());
  EXPECT_EQ(other->grab().toImage(), before);

  EXPECT_FALSE(TKVSkinController::ApplyTo(other, QStringLiteral("Inconnu")));
  // An empty name takes the button's own skin off and counts as success, unlike the unknown name
  // above, which returns false.
  ASSERT_TRUE(TKVSkinController::ApplyTo(chosen, {}));
  EXPECT_EQ(TKVSkinController::SkinOf(chosen), QString());
  // A style sheet left on qApp would outlive the controller and restyle the tests that follow in
  // the same process.
  qApp->setStyleSheet({});
}

TEST(IdlePass, InputAsksForOneCoalescedPass) {
  TKVIdlePass idle;
  int runs = 0;
  idle.AddHandler([&] { ++runs; });
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  // Showing the window can itself bring passes, so the checks below count from this value and not
  // from zero.
  const int settled = idle.PassCount();

  // Each click delivers a press and a release: ten key events, plus the explicit Arm() below, must
  // still end in settled + 1.
  for (int i = 0; i < 5; ++i) QTest::keyClick(&window, Qt::Key_A);
  idle.Arm();
  // Arming does not run the pass on the spot; it waits for the event loop to turn.
  EXPECT_TRUE(idle.IsArmed());
  QCoreApplication::processEvents();
  EXPECT_EQ(idle.PassCount(), settled + 1);
  // The handler was added before the window was shown, so it has run once for each pass since the
  // start.
  EXPECT_EQ(runs, idle.PassCount());

  // Nothing comes in: no pass, and nothing stays armed.
  QElapsedTimer clock;
  // The loop turns for 100 ms so that a pass which armed itself again would have time to raise the
  // count.
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(idle.PassCount(), settled + 1);
  EXPECT_FALSE(idle.IsArmed());
}

// The first handler throws and the second still runs, so failures are caught handler by handler
// and not around the whole pass. Handlers added later can rely on being reached.
TEST(IdlePass, HandlerFailureIsReportedAndTheNextHandlerRuns) {
  TKVIdlePass idle;
  bool second = false;
  idle.AddHandler([] { throw Morvex::EVeskException(QStringLiteral("Échec de l’aide")); });
  idle.AddHandler([&] { second = true; });
  testing::internal::CaptureStderr();
  // Runs the handlers directly, with neither arming nor an event loop. The capture has to start
  // before this call, since the report goes to stderr during it.
  idle.RunNow();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second);
  EXPECT_NE(err.find("Échec de l’aide"), std::string::npos) << err;
}

TEST(Guard, ExceptionsStopAtTheGuard) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(GuardedCall([] {}));
  EXPECT_FALSE(GuardedCall([] { throw Morvex::EVeskException(QStringLiteral("Fichier illisible")); }));
  // An int has no message to show, so this failure gets the general text checked below, while the
  // exception before it is reported with its own message.
  EXPECT_FALSE(GuardedCall([] { throw 42; }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Fichier illisible"), std::string::npos);
  EXPECT_NE(err.find("Erreur inattendue."), std::string::npos);
}

TEST(CommandLine, ProjectFileOfTheFirstArgument) {
  struct Case {
    const char* argument;
    const char* expected;  // "" when not a project
  };
  const Case cases[] = {
      {"Projet.kvarn", "/home/u/depart/Projet.kvarn"},
      {"Projet.KVARN", "/home/u/depart/Projet.KVARN"},
      {"sous/../Projet.Kvarn", "/home/u/depart/Projet.Kvarn"},
      {"../autre/Projet.kvarn", "/home/u/autre/Projet.kvarn"},
      {"/srv/p/Projet.kvarn", "/srv/p/Projet.kvarn"},
      {"Projet.kvarn.txt", ""},
      {"Projet.txt", ""},
      {"Projet", ""},
      {"dossier.kvarn/Projet", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The relative argument is joined to the start directory and then cleaned:
    // "../autre/Projet.kvarn" climbs out of depart and gives /home/u/autre/Projet.kvarn. An
    // absolute path ignores the directory. The extension is matched without regard to case, at the
    // end of the file name, so "dossier.kvarn/Projet" gives an empty result.
    EXPECT_EQ(CommandLineProjectFile(QString::fromUtf8(c.argument), QStringLiteral("/home/u/depart/")),
              QString::fromUtf8(c.expected));
  }
}
