// The ribbon by keyboard in the main window: key tips shown by Alt or F10,
// their letters running a command or opening a level, Escape stepping back
// and the focus returning, the arrows among the commands, Alt+F.
#include "ARNEtape1Page.h"
#include "ARNKeyTips.h"
#include "ARNMain.h"
#include "ARNModeAnalyse.h"
#include "ARNRibbon.h"
#include "MainWindowTestSupport.h"
#include "Projet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace Kvarn;

namespace {

using Level = TKVKeyTips::TLevel;

class KeyTips : public Kvarn::Testing::MainWindowTest {
protected:
  // The window shown and active on step 1 of a new project, the focus in
  // the building's name.
  TfrmARNMain& Open() {
    MakeWindow(QStringLiteral("no\nno\nno\n"));
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FileCommands().NewProject();
    window->ActionUpdate();
    Name()->setFocus(Qt::OtherFocusReason);
    return *window;
  }
  QWidget* Name() const { return window->findChild<QLineEdit*>(QStringLiteral("edSiteTitle")); }
  const TKVKeyTips& Tips() const { return window->KeyTips(); }
  // The letters shown, and the object names of their targets.
  std::map<QString, QString> Shown() const {
    std::map<QString, QString> shown;
    for (const auto& tip : Tips().Tips()) shown[tip.Letter] = tip.Target->objectName();
    return shown;
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, key, modifiers);
  }
  // Alt pressed and released alone.
  static void Alt() {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyPress(to, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
  }
  QString FocusName() const {
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
  }
};

TEST_F(KeyTips, AltShowsTheTipsOfTheRibbonUniqueAndDrawnOnTheWindow) {
  Open();
  Alt();
  ASSERT_EQ(Tips().Level(), Level::Ribbon);
  const std::map<QString, QString> shown = Shown();
  EXPECT_EQ(shown.size(), Tips().Tips().size());  // one letter a target
  EXPECT_EQ(shown.at(QStringLiteral("F")), QStringLiteral("btnFichier"));
  EXPECT_EQ(shown.at(QStringLiteral("P")), QStringLiteral("tabProjet"));
  EXPECT_EQ(shown.at(QStringLiteral("U")), QStringLiteral("btnactEtape1"));
  EXPECT_EQ(shown.at(QStringLiteral("A")), QStringLiteral("btnactBatimentAjout"));
  EXPECT_EQ(shown.at(QStringLiteral("R")), QStringLiteral("btnActRappSaisie"));
  // Every command of the tab shown has its tip, a letter.
  for (QToolButton* b : window->Ribbon()->CurrentPanel()->findChildren<QToolButton*>())
    if (b->isVisible()) {
      const QString tip = b->property(kKeyTipProperty).toString();
      EXPECT_EQ(tip.size(), 1) << b->objectName().toStdString();
      EXPECT_TRUE(tip[0].isLetter());
      EXPECT_EQ(shown.count(tip), 1u) << b->objectName().toStdString();
    }
  // Each tip a label of the window, styled by the skin, under its target.
  const QList<QLabel*> labels = window->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^keyTip")));
  EXPECT_EQ(labels.size(), qsizetype(shown.size()));
  for (QLabel* label : labels) {
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->property("kvKeyTip").toBool());
  }
  // Escape: the tips go, the focus is where it was.
  Key(Qt::Key_Escape);
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));
  EXPECT_TRUE(window->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^keyTip"))).isEmpty());
  // F10 shows them too, and Alt again hides them.
  Key(Qt::Key_F10);
  EXPECT_EQ(Tips().Level(), Level::Ribbon);
  Alt();
  EXPECT_EQ(Tips().Level(), Level::None);
  // Alt with a letter is the page's mnemonic, no tip.
  Key(Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_EQ(FocusName(), QStringLiteral("btnSiteMarcheCommercial"));
}

TEST_F(KeyTips, ATipsLetterRunsItsCommandWhereTheFocusWas) {
  Open();
  TKVARNProject& prj = *window->Project();
  Alt();
  Key(Qt::Key_A);  // Ajouter (building)
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_EQ(prj.Sites().Count(), 2);
  // A disabled command's letter does nothing; a letter of no tip neither.
  window->ActionUpdate();
  Name()->setFocus(Qt::OtherFocusReason);
  Alt();
  Key(Qt::Key_R);  // Rapport de saisie: disabled
  Key(Qt::Key_Z);
  EXPECT_EQ(Tips().Level(), Level::Ribbon);
  // The tab's letter: the tips of its commands alone; Escape back.
  Key(Qt::Key_P);
  EXPECT_EQ(Tips().Level(), Level::Tab);
  EXPECT_EQ(Shown().count(QStringLiteral("F")), 0u);
  EXPECT_EQ(Shown().at(QStringLiteral("S")), QStringLiteral("btnactBatimentSupprimer"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(Tips().Level(), Level::Ribbon);
  // The arrows: into the commands, the tips gone; Enter runs the focused one.
  Key(Qt::Key_Right);
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_EQ(FocusName(), QStringLiteral("btnactEtape1"));
  std::vector<QString> path{FocusName()};
  for (int i = 0; i < 3; ++i) {
    Key(Qt::Key_Right);
    path.push_back(FocusName());
  }
  // Disabled commands are passed over.
  EXPECT_EQ(path, (std::vector<QString>{"btnactEtape1", "btnactBatimentAjout", "btnactBatimentSupprimer",
                                       "btnmnuAide1"}));
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  EXPECT_EQ(FocusName(), QStringLiteral("btnactBatimentAjout"));
  Key(Qt::Key_Return);
  EXPECT_EQ(prj.Sites().Count(), 3);
  // Escape from the commands gives the focus back.
  Name()->setFocus(Qt::OtherFocusReason);
  Key(Qt::Key_F10);
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusName(), QStringLiteral("btnactEtape1"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));
}

TEST_F(KeyTips, TheBackstageByItsTipsAndBack) {
  Open();
  // Alt+F opens the backstage view at once, with the tips of its column.
  Key(Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(window->IsBackstageShown());
  EXPECT_EQ(Tips().Level(), Level::Backstage);
  const std::map<QString, QString> column = Shown();
  EXPECT_EQ(column.at(QStringLiteral("N")), QStringLiteral("btnNewProjectAct"));
  EXPECT_EQ(column.at(QStringLiteral("I")), QStringLiteral("tabInfoOptions"));
  EXPECT_EQ(column.at(QStringLiteral("R")), QStringLiteral("tabRecents"));
  EXPECT_EQ(column.at(QStringLiteral("Q")), QStringLiteral("btnmnuQuit"));
  // A tab's letter: its page, the focus in it, the tips of what it holds.
  Key(Qt::Key_I);
  EXPECT_EQ(window->Backstage()->ActiveTab(), QStringLiteral("InfoOptions"));
  EXPECT_EQ(Tips().Level(), Level::Page);
  EXPECT_EQ(FocusName(), QStringLiteral("chkDontCheckNewVersionOnStartup"));
  EXPECT_EQ(Shown().at(QStringLiteral("V")), QStringLiteral("btnVerifierMaintenant"));
  // A box's letter ticks it; the view stays, and Escape closes it.
  const bool dontCheck = window->DontCheckNewVersionOnStartup();
  Key(Qt::Key_D);
  EXPECT_EQ(window->DontCheckNewVersionOnStartup(), !dontCheck);
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_TRUE(window->IsBackstageShown());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(window->IsBackstageShown());
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));

  // Escape steps back: the page, the column, the ribbon, then out.
  Alt();
  Key(Qt::Key_F);
  Key(Qt::Key_R);
  EXPECT_EQ(Tips().Level(), Level::Page);
  EXPECT_EQ(FocusName(), QStringLiteral("gLocations"));
  EXPECT_EQ(Shown().at(QStringLiteral("D")), QStringLiteral("gRecentDocuments"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(Tips().Level(), Level::Backstage);
  Key(Qt::Key_Escape);
  EXPECT_EQ(Tips().Level(), Level::Ribbon);
  EXPECT_FALSE(window->IsBackstageShown());
  Key(Qt::Key_Escape);
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));

  // A command of the column runs on the window: "Fermer" closes the project.
  Key(Qt::Key_F, Qt::AltModifier);
  Key(Qt::Key_F);
  EXPECT_FALSE(window->IsBackstageShown());
  EXPECT_EQ(window->Project(), nullptr);
}

// The column by the arrows, Enter choosing the item focused.
TEST_F(KeyTips, TheBackstageColumnFollowsTheArrows) {
  Open();
  window->ShowBackstage(QStringLiteral("Recents"));
  QWidget* nouveau = window->Backstage()->findChild<QWidget*>(QStringLiteral("btnNewProjectAct"));
  nouveau->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusName(), QStringLiteral("btnSaveAsProjectACT"));  // "Enregistrer" is disabled
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusName(), QStringLiteral("tabInfoOptions"));
  Key(Qt::Key_Return);
  EXPECT_EQ(window->Backstage()->ActiveTab(), QStringLiteral("InfoOptions"));
  Key(Qt::Key_Up);
  EXPECT_EQ(FocusName(), QStringLiteral("btnmnuFermer1"));
}

// The ink of the texts under `tip` (a rectangle of the window): for every
// widget with a text there, the pixels that change when its text is drawn
// in no colour.
// Each widget is named with the count of its pixels covered.
QStringList TextsUnder(const QWidget& window, const QRect& tip) {
  QStringList covered;
  const QList<QWidget*> widgets = window.findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    auto* button = qobject_cast<QAbstractButton*>(w);
    auto* label = qobject_cast<QLabel*>(w);
    if (!(button || label) || !w->isVisible() || w->objectName().startsWith(QLatin1String("keyTip"))) continue;
    const QString text = button ? button->text() : label->text();
    const QRect inWidget = QRect(w->mapFrom(&window, tip.topLeft()), tip.size()).intersected(w->rect());
    if (text.isEmpty() || inWidget.isEmpty()) continue;
    const QImage with = w->grab().toImage();
    // The widget's own style sheet wins over the skin's: its text drawn
    // in no colour, all else in place.
    const QString sheet = w->styleSheet();
    w->setStyleSheet(QStringLiteral("color: transparent;"));
    const QImage without = w->grab().toImage();
    w->setStyleSheet(sheet);
    int ink = 0;
    for (int y = inWidget.top(); y <= inWidget.bottom(); ++y)
      for (int x = inWidget.left(); x <= inWidget.right(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) ++ink;
    if (ink > 0) covered << QStringLiteral("%1 (%2 px)").arg(w->objectName().isEmpty() ? text : w->objectName()).arg(ink);
  }
  return covered;
}

}  // namespace

// A tip sits over or beside its command's picture: it never hides a letter
// (an accent, a mnemonic's line) of its command's text or another's, on
// the ribbon of each step nor in the backstage view.
TEST_F(KeyTips, NoTipCoversAText) {
  // This computer may analyse: step 2 shows its "Validation" command too.
  settings->WriteValue({}, QStringLiteral("ModeSuperUser"), ComputeSuperUserCode(QStringLiteral("PC12")));
  Open();
  const auto check = [this](const char* where) {
    SCOPED_TRACE(where);
    ASSERT_FALSE(Tips().Tips().isEmpty());
    const QList<QLabel*> labels = window->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^keyTip")));
    for (QLabel* label : labels) {
      const QRect tip(label->mapTo(window.get(), QPoint(0, 0)), label->size());
      const QStringList covered = TextsUnder(*window, tip);
      EXPECT_TRUE(covered.isEmpty()) << label->text().toStdString() << " covers " << covered.join(u", ").toStdString();
    }
  };
  for (const auto& [step, where] : {std::pair{1, "step 1"}, {2, "step 2"}, {3, "step 3"}}) {
    window->ShowStep(step);
    window->ActionUpdate();
    Name()->setFocus(Qt::OtherFocusReason);
    if (step > 1) window->StepPage(step)->setFocus(Qt::OtherFocusReason);
    Alt();
    ASSERT_EQ(Tips().Level(), Level::Ribbon);
    if (step == 2) {
      EXPECT_EQ(Shown().count(QStringLiteral("Y")), 1u);
    }
    check(where);
    Key(Qt::Key_P);
    ASSERT_EQ(Tips().Level(), Level::Tab);
    check(where);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    ASSERT_EQ(Tips().Level(), Level::None);
  }
  Key(Qt::Key_F, Qt::AltModifier);
  ASSERT_EQ(Tips().Level(), Level::Backstage);
  check("the backstage column");
  Key(Qt::Key_I);
  ASSERT_EQ(Tips().Level(), Level::Page);
  check("Info & Options");
}

// A target that goes while the tips show (a ribbon bar made again, a window
// closed) takes the tips with it: no tip is left on a widget that is gone,
// and its letter does nothing.
TEST_F(KeyTips, ATargetDestroyedWhileTheTipsShowEndsThem) {
  Open();
  Alt();
  ASSERT_EQ(Tips().Level(), Level::Ribbon);
  const std::map<QString, QString> shown = Shown();
  ASSERT_EQ(shown.count(QStringLiteral("A")), 1u);
  auto* target = window->findChild<QWidget*>(shown.at(QStringLiteral("A")));
  ASSERT_NE(target, nullptr);
  const int sites = window->Project()->Sites().Count();
  delete target;
  EXPECT_EQ(Tips().Level(), Level::None);
  EXPECT_TRUE(Tips().Tips().isEmpty());
  EXPECT_TRUE(window->findChildren<QLabel*>(QStringLiteral("keyTip") + shown.at(QStringLiteral("A"))).isEmpty());
  Name()->setFocus(Qt::OtherFocusReason);
  Key(Qt::Key_A);
  EXPECT_EQ(window->Project()->Sites().Count(), sites);
}
