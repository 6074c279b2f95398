// The measure wizard over the shipped reference data, shown modally by the
// test and driven while it waits: the building page, the catalogue page and
// its layout, the filters, the navigation, help and the close question; the
// input page's commit of a measure to its buildings, and the edit of a
// measure.
#include "ARNAjoutMesure.h"
#include "ARNBatimentPage.h"
#include "ARNCataloguePage.h"
#include "ARNSommairePage.h"
#include "KVWrapButton.h"
#include "../../framework/LogTestSupport.h"
#include "ARNCaptionText.h"
#include "ARNDataAccess.h"
#include "DevLog.h"
#include "ARNSaisieMesure.h"
#include "FichierProjet.h"
#include "KVCtrlEdit.h"
#include "KVDesktop.h"
#include "MainWindowTestSupport.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModalDriver.h"
#include "RecordedHelp.h"
#include "ModeleWizDoubles.h"
#include "Projet.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using W = TfrmAjoutMesure;

// Drives the real main window and its own wizard. Open prepares the project, Run blocks in
// Afficher while a lambda works on the shown wizard, and what Afficher returned is checked
// afterwards. A failed ASSERT inside such a lambda leaves just the lambda, so Run still goes on to
// close the wizard and the modal call can return.
class AjoutMesure : public Kvarn::Testing::MainWindowTest {
protected:
  // The window with a new project whose buildings have the characteristics
  // of `sites` (none: left undefined, as a new building is).
  TKVARNProject& Open(const std::vector<std::optional<Exemple>>& sites, const QString& answers = QStringLiteral("yes")) {
    // The answers go in before anything can ask a question. They are one string with a line per
    // message box, in the order the boxes come up: "no\nyes" refuses the first and accepts the
    // second.
    MakeWindow(answers);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FileCommands().NewProject();
    TKVARNProject& prj = *window->Project();
    for (size_t i = 0; i < sites.size(); ++i) {
      // A new project already holds one building, so the first entry reuses it and later entries
      // append theirs. With {B1, B2}, B1 lands on Items(0) and B2 on a building added here. The
      // Exemple::B1 passed when adding is a starting value that the branches below replace.
      TKVARNBatiment& site = i == 0 ? prj.Sites().Items(0) : AjouterBatiment(prj, Exemple::B1);
      if (sites[i]) {
        Caracteriser(site, *sites[i]);
      } else {
        // An added building arrives with the characteristics of B1, so an undefined one has to
        // have its four characteristics cleared by hand. Without this, two empty entries would be
        // grouped as B1 buildings and not under the empty key.
        site.SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
        site.SetNatureDetaillee(TKVARNNatureDetaillee::NonDefini);
        site.SetSource(TKVARNSourceEnergie::NonDefini);
        site.SetTarifDetaille(0);
      }
    }
    // Filling the buildings is setup, not something under test. Clearing the flag last lets a test
    // read IsModified as the effect of the wizard alone.
    prj.ClearModified();
    return prj;
  }
  // The wizard is reached through the window, so the reference must not be kept past
  // window.reset().
  TfrmAjoutMesure& Wizard() const { return window->AjoutMesure(); }

  // Afficher on the open project; `act` runs on the wizard once shown and
  // leaves it closed.
  TKVARNMesureImplantee* Run(const std::function<void(TfrmAjoutMesure&)>& act) {
    TfrmAjoutMesure& w = Wizard();
    return Kvarn::Testing::WithModal(
        [&](QWidget* shown) {
          EXPECT_EQ(shown, &w);
          act(w);
          // An act that finished or closed the wizard itself has nothing left to reject. One that
          // returns with the wizard still open, or that stopped at a failed ASSERT, is closed
          // here, since Afficher would otherwise go on waiting.
          if (w.isVisible()) w.reject();
        },
        [&] {
          // Afficher needs somewhere to report whether several buildings were served. The tests
          // that use Run don't look at it; RunAdd is the variant that hands it back.
          bool multiple = false;
          return w.Afficher(*window->Project(), multiple);
        });
  }
  // The colour of a label's text as it draws under the program's skin: its
  // darkest pixel.
  static QColor InkOf(QWidget* label) {
    const QImage picture = label->grab().toImage();
    // Starting from white, whose channels add up to 765, lets a darker pixel take over.
    // Antialiased edges are lighter than the core of a stroke, so the core wins. Red text works
    // too: pure red adds up to 255, far below a light background. A picture with nothing drawn
    // gives white.
    QColor ink = Qt::white;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (const QColor c = picture.pixelColor(x, y); c.red() + c.green() + c.blue() < ink.red() + ink.green() + ink.blue())
          ink = c;
    return ink;
  }
  // With KVARN_UI_SNAPSHOT_DIR set, the wizard as it shows, for a look.
  static void Snapshot(TfrmAjoutMesure& w, const char* name) {
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
  }
  // Until the one-shot timer has rebuilt the catalogue.
  static void Settle() { Kvarn::Testing::WaitForModalTimer("Timer1"); }
  // Without its filters, the catalogue shows whole.
  static void ShowTheWholeCatalogue(TfrmAjoutMesure& w) {
    // The first wait lets a rebuild that is already pending finish, so that it is not mistaken for
    // the one the filters cause.
    Settle();
    for (const char* name : {"chkNouvellesMesures", "chkMesuresAgricoles", "chkMesuresTarifG"}) {
      auto* box = w.findChild<QCheckBox*>(QString::fromLatin1(name));
      ASSERT_NE(box, nullptr) << name;
      // A click toggles, hence the test of isChecked first. It is a click and not setChecked
      // because Qt emits clicked() just for the former, and a handler tied to that signal would
      // not run otherwise.
      if (box->isChecked()) box->click();
    }
    Settle();
  }
  // The texts come back as the buttons hold them, with "&" doubled. Compare them with
  // EscapeAmpersands of a name, not with the bare name.
  static QStringList Captions(const TfrmAjoutMesure& w) {
    QStringList captions;
    for (const QAbstractButton* b : w.CataloguePage()->CatalogueButtons()) captions << b->text();
    return captions;
  }
  // The rows of two, their height, and a lone last button as wide as the first.
  static void ExpectCatalogueLayout(const TfrmAjoutMesure& w) {
    // Checks the page that shows now, whatever its number of buttons. Five buttons, for example,
    // need (5 + 1) / 2 = 3 rows of height 75, named Groupe0, Groupe2 and Groupe4; four need 2 rows
    // of height 100. Call it after Settle, or it measures the page that is about to go.
    const QList<QAbstractButton*> buttons = w.CataloguePage()->CatalogueButtons();
    const int n = static_cast<int>(buttons.size());
    SCOPED_TRACE(n);
    EXPECT_EQ(w.CataloguePage()->CatalogueRows().size(), (n + 1) / 2);
    const int height = n > 4 ? 75 : 100;
    EXPECT_EQ(w.CataloguePage()->CatalogueItemHeight(), height);
    for (const QAbstractButton* b : buttons) EXPECT_EQ(b->parentWidget()->height(), height);
    // A row is named after the index of its first button, so with two buttons a row the numbers go
    // up by two.
    for (int i = 0; i < w.CataloguePage()->CatalogueRows().size(); ++i)
      EXPECT_EQ(w.CataloguePage()->CatalogueRows()[i]->objectName(), QStringLiteral("Groupe%1").arg(2 * i));
    // With an odd count the last button has a row to itself, where a layout could stretch it over
    // the full width. It has to keep the width and the left edge of the first one. A single button
    // is left out, as it would be compared with itself.
    if (n % 2 == 1 && n > 1) {
      EXPECT_EQ(buttons.last()->parentWidget()->width(), buttons.first()->parentWidget()->width());
      EXPECT_EQ(buttons.last()->parentWidget()->x(), buttons.first()->parentWidget()->x());
    }
    // One height on the page and on each row, tops lined up; every caption
    // whole inside its button.
    for (const QAbstractButton* b : buttons) {
      SCOPED_TRACE(b->text().toStdString());
      // Height and y are relative to the button's parent, so equality with the first button means
      // that the tops line up within a row and that the offset is the same from row to row.
      EXPECT_EQ(b->height(), buttons.first()->height());
      EXPECT_EQ(b->y(), buttons.first()->y());
      // heightForWidth is the height the wrapped caption needs at the button's present width. If
      // it exceeded the actual height, the last line of a long caption would be cut.
      EXPECT_LE(b->heightForWidth(b->width()), b->height());
      EXPECT_LE(b->geometry().bottom(), b->parentWidget()->height());
    }
  }
  // Gives null for an empty catalogue, so the caller can ASSERT on the result and not index into
  // an empty list.
  static QAbstractButton* FirstButton(const TfrmAjoutMesure& w) {
    const auto buttons = w.CataloguePage()->CatalogueButtons();
    return buttons.isEmpty() ? nullptr : buttons.first();
  }
};

TEST_F(AjoutMesure, TheBuildingPageGroupsTheBuildingsThatShareTheirCharacteristics) {
  using E = Exemple;
  // One row per arrangement of buildings. The last case fixes the order: B2 is met first, so its
  // three buildings make row 1, and the two B1 buildings make row 2. A set of characteristics that
  // occurs once gives no row.
  struct Case {
    const char* name;
    std::vector<std::optional<E>> sites;
    QStringList rows;  // "Gr. nº", "Marché", "Nbre bât." of each row
  };
  // The expected texts come from the program's own function, so the table depends on which market
  // a building has and not on how it is worded. The cases pair B1 with the commercial market and
  // B2 with the industrial one.
  const QString commercial = MarcheDetailleTXT(TKVARNMarcheDetaille::Commercial);
  const QString industriel = MarcheDetailleTXT(TKVARNMarcheDetaille::Industriel);
  const Case cases[] = {
      {"three, two alike", {E::B1, E::B2, E::B1}, {QStringLiteral("1 ") + commercial + QStringLiteral(" 2")}},
      {"no two alike", {E::B1, E::B2, E::B3}, {}},
      {"the empty key",
       {std::nullopt, E::B2, std::nullopt},
       {QStringLiteral("1 ") + MarcheDetailleTXT(TKVARNMarcheDetaille::NonDefini) + QStringLiteral(" 2")}},
      {"rows in the order first met",
       {E::B2, E::B1, E::B1, E::B2, E::B2},
       {QStringLiteral("1 ") + industriel + QStringLiteral(" 3"), QStringLiteral("2 ") + commercial + QStringLiteral(" 2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.sites);
    Run([&](TfrmAjoutMesure& w) {
      EXPECT_EQ(w.ActivePage(), W::tsSelBatiment);
      EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant - sélection d’un bâtiment"));
      EXPECT_EQ(w.HeaderText(), QStringLiteral("Sélection du bâtiment ou du groupe de bâtiments"));
      EXPECT_TRUE(w.BatimentPage()->BatimentUnique()->isChecked());
      EXPECT_EQ(w.BatimentPage()->BatimentCombo()->count(), static_cast<int>(c.sites.size()));
      // No building is preselected, even though single mode is the default. That is why the Next
      // action is expected to be disabled further down until the combo has a choice.
      EXPECT_EQ(w.BatimentPage()->BatimentCombo()->currentIndex(), -1);
      QStringList rows;
      for (int i = 0; i < w.BatimentPage()->GroupGrid()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w.BatimentPage()->GroupGrid()->topLevelItem(i);
        EXPECT_EQ(row->checkState(0), Qt::Unchecked);
        // Columns 1, 2 and 6 are the number, the market and the count, joined by spaces to match
        // the strings of the table. Column 0 carries the tick box and is checked on its own.
        rows << row->text(1) + u' ' + row->text(2) + u' ' + row->text(6);
      }
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(w.BatimentPage()->BatimentGroupe()->isEnabled(), !c.rows.isEmpty());
      // Its label reads with it: greyed when there is no group to take.
      EXPECT_EQ(w.BatimentPage()->GroupLabel()->isEnabled(), !c.rows.isEmpty());
      if (c.rows.isEmpty()) {
        // isEnabled tells the state but not what is drawn, so the ink is measured as well.
        // Lightness runs from 0 to 255; the gap between 80 for normal text and 120 for greyed text
        // leaves room for differences in font rendering.
        EXPECT_GT(InkOf(w.BatimentPage()->GroupLabel()).lightness(), 120);
      } else {
        EXPECT_LT(InkOf(w.BatimentPage()->GroupLabel()).lightness(), 80);
      }
      // The keyboard starts on the page's first choice.
      EXPECT_EQ(w.focusWidget(), w.BatimentPage()->BatimentUnique());
      EXPECT_EQ(w.BatimentPage()->GroupBuildingGrid()->topLevelItemCount(), 0);
      EXPECT_FALSE(w.ActMoveNext()->isEnabled());
      EXPECT_FALSE(w.ActMovePrevious()->isEnabled());
      EXPECT_FALSE(w.ActComplet()->isEnabled());
      // Single mode: a building chosen is enough.
      w.BatimentPage()->BatimentCombo()->setCurrentIndex(1);
      // The states of the actions are worked out in UpdateActions. Calling it directly brings them
      // up to date with the choice just made, without waiting for the wizard to get round to it.
      w.UpdateActions();
      EXPECT_TRUE(w.ActMoveNext()->isEnabled());
    });
    // The next case builds its own window and data, so both are dropped here. The project and the
    // wizard of this case must not be touched afterwards.
    window.reset();
    ref.reset();
  }
}

// Follows the group choice through its states: greyed in single mode, red while a group is still
// to be ticked, plain grey once one is, then on to the catalogue and back. The four buildings make
// two groups, Items(0) and Items(1) in row 0, Items(2) and Items(3) in row 1.
TEST_F(AjoutMesure, GroupModeTakesTheOneTickedGroup) {
  using E = Exemple;
  TKVARNProject& prj = Open({E::B1, E::B1, E::B2, E::B2}, QStringLiteral("yes"));
  Run([&](TfrmAjoutMesure& w) {
    Snapshot(w, "wizard-building-single");
    // Kept as the reference for later: the label's final grey is judged against this ink and not
    // against a fixed colour.
    const QColor normal = InkOf(w.BatimentPage()->GroupLabel());
    EXPECT_LT(normal.lightness(), 80);
    EXPECT_EQ(w.BatimentPage()->GroupGrid()->topLevelItem(0)->foreground(1), w.BatimentPage()->GroupDisabledStyle());
    EXPECT_FALSE(w.BatimentPage()->GroupGrid()->isEnabled());
    w.BatimentPage()->BatimentGroupe()->click();
    EXPECT_FALSE(w.BatimentPage()->BatimentCombo()->isEnabled());
    EXPECT_TRUE(w.BatimentPage()->GroupGrid()->isEnabled());
    const QColor red = InkOf(w.BatimentPage()->GroupLabel());
    // Red with almost no green or blue is the label's prompt that group mode is on but no group is
    // ticked. The Next action has to stay disabled for the same reason.
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(std::max(red.green(), red.blue()), 60);
    EXPECT_NE(w.BatimentPage()->GroupGrid()->topLevelItem(0)->foreground(1), w.BatimentPage()->GroupDisabledStyle());
    w.UpdateActions();
    EXPECT_FALSE(w.ActMoveNext()->isEnabled());

    w.BatimentPage()->SetGroupChecked(0, true);
    w.BatimentPage()->SetGroupChecked(1, true);  // a second tick unticks the first
    EXPECT_EQ(w.BatimentPage()->GroupGrid()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.BatimentPage()->GroupGrid()->topLevelItem(1)->checkState(0), Qt::Checked);
    // Grey: neither red nor the normal dark text.
    const QColor grey = InkOf(w.BatimentPage()->GroupLabel());
    // Near equal red and blue channels rule out the red prompt, and the margin of 40 in lightness
    // below rules out the normal dark ink. Both checks are needed to tell the third state from the
    // other two.
    EXPECT_LT(std::abs(grey.red() - grey.blue()), 30);
    EXPECT_GT(grey.lightness(), normal.lightness() + 40);
    ASSERT_EQ(w.BatimentPage()->GroupBuildingGrid()->topLevelItemCount(), 2);
    // The lower grid follows the tick: after the second row was ticked it lists the buildings of
    // that group, beginning with the third building of the project.
    EXPECT_EQ(w.BatimentPage()->GroupBuildingGrid()->topLevelItem(0)->text(0), prj.Sites().Items(2).Nom());
    w.UpdateActions();
    ASSERT_TRUE(w.ActMoveNext()->isEnabled());
    Snapshot(w, "wizard-building-group");

    w.ActMoveNext()->trigger();
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    // The wizard keeps pointers to the project's own buildings, in project order. These are the
    // ones a finished measure is added to, so a copy or another order would matter at the commit.
    EXPECT_EQ(w.LstSiteAAppliquer(), (std::vector<TKVARNBatiment*>{&prj.Sites().Items(2), &prj.Sites().Items(3)}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant - sélection d’une mesure"));
    EXPECT_TRUE(w.MultiBuildingLabel()->isVisible());
    EXPECT_EQ(w.MultiBuildingLabel()->text(), QStringLiteral("La mesure sera ajoutée aux 2 bâtiments sélectionnés"));
    w.UpdateActions();
    ASSERT_TRUE(w.ActMovePrevious()->isEnabled());
    w.ActMovePrevious()->trigger();
    EXPECT_EQ(w.ActivePage(), W::tsSelBatiment);
    EXPECT_FALSE(w.MultiBuildingLabel()->isVisible());
    // Back to single mode: no row stays ticked.
    w.BatimentPage()->BatimentUnique()->click();
    // Leaving group mode drops the tick and empties the building list with it. A tick left behind
    // would reappear as a choice the user has given up.
    EXPECT_EQ(w.BatimentPage()->GroupGrid()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.BatimentPage()->GroupBuildingGrid()->topLevelItemCount(), 0);
  });
}

// The groups by keyboard alone: Down takes the group choice, Tab goes into
// the grid on its first row, which shows the focus, and Space ticks it.
TEST_F(AjoutMesure, TheGroupGridByKeyboard) {
  using E = Exemple;
  // B1 stands alone, so the single row is the group of Items(1) and Items(2). That explains the
  // name expected after the tick.
  TKVARNProject& prj = Open({E::B1, E::B2, E::B2});
  Run([&](TfrmAjoutMesure& w) {
    TARNBatimentPage& page = *w.BatimentPage();
    // The key goes to whatever has the focus at that moment, looked up anew for each press. A
    // press therefore lands where the previous one really led, and a broken focus path shows up
    // instead of being bypassed.
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // QApplication::focusWidget() gives nothing while no window of the program is active, so the
    // keys would have no target before this wait is over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), page.BatimentUnique());
    key(Qt::Key_Down);
    ASSERT_TRUE(page.BatimentGroupe()->isChecked());
    key(Qt::Key_Tab);
    QTreeWidget* grid = page.GroupGrid();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    ASSERT_NE(grid->currentItem(), nullptr);
    EXPECT_EQ(grid->indexOfTopLevelItem(grid->currentItem()), 0);
    key(Qt::Key_Space);
    EXPECT_EQ(grid->topLevelItem(0)->checkState(0), Qt::Checked);
    ASSERT_EQ(page.GroupBuildingGrid()->topLevelItemCount(), 2);
    EXPECT_EQ(page.GroupBuildingGrid()->topLevelItem(0)->text(0), prj.Sites().Items(1).Nom());
    w.UpdateActions();
    EXPECT_TRUE(w.ActMoveNext()->isEnabled());
    Snapshot(w, "wizard-building-group-keyboard");
    // Filled again for the next measure, the page keeps its first Tab
    // path: from the building list Tab passes over the group choice,
    // which is no longer checked.
    page.FillBatimentGroups(prj);
    ASSERT_TRUE(page.BatimentUnique()->isChecked());
    page.BatimentCombo()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), page.BatimentGroupe());
    // The Tab just tested moved the focus away from the list. It is put back so that Shift+Tab
    // starts from the same place and must reach the checked choice, the single building.
    page.BatimentCombo()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.BatimentCombo(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page.BatimentUnique());
  });
}

// With one building there is nothing to choose, so the wizard starts on the catalogue and hides
// the building page. The test goes down through the families to a measure, climbs back to the top
// and cancels, and expects the project to be as it was.
TEST_F(AjoutMesure, TheCatalogueOpensFamiliesAndComesBack) {
  TKVARNProject& prj = Open({Exemple::B1});
  const bool modifications = prj.IsModified();
  TKVARNMesureImplantee* result = Run([&](TfrmAjoutMesure& w) {
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    EXPECT_FALSE(w.TabVisible(W::tsSelBatiment));
    EXPECT_EQ(w.LstSiteAAppliquer(), std::vector<TKVARNBatiment*>{&prj.Sites().Items(0)});
    EXPECT_EQ(w.HeaderText(), QStringLiteral("Choisir une catégorie de mesure"));
    Settle();
    Snapshot(w, "wizard-catalogue-top");
    ExpectCatalogueLayout(w);
    // The top level: every active family whose parent id is 0 or below.
    QStringList expected;
    for (const TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
      if (f->ParentCatID() <= 0 && f->CurrentlyActive()) expected << EscapeAmpersands(f->Nom());
    EXPECT_EQ(Captions(w), expected);
    const QStringList top = Captions(w);
    w.UpdateActions();
    EXPECT_FALSE(w.ActMovePrevious()->isEnabled());
    w.AppCommand(1);  // browser back at the top: nothing
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);

    // Down the last family until measures show, checking each level (the
    // first holds the lighting lookup).
    QStringList path;
    const TKVARNMesureInfo* measure = nullptr;
    // The limit of six levels ends the loop even if a click leads nowhere. The ASSERT on `measure`
    // after it then reports that no input page was reached.
    for (int depth = 0; depth < 6 && !measure; ++depth) {
      const QList<QAbstractButton*> buttons = w.CataloguePage()->CatalogueButtons();
      ASSERT_FALSE(buttons.isEmpty());
      QAbstractButton* last = buttons.last();
      // The caption is copied before the click, because opening a family rebuilds the catalogue
      // and the button may be gone once Settle returns. For the same reason the list of buttons is
      // fetched again at each level.
      const QString caption = last->text();
      last->click();
      Settle();
      // The click opened a measure and not a family. Leaving here adds nothing to `path`, which
      // therefore holds exactly the families that were opened.
      if (w.ActivePage() == W::tsEditMesureStd) {
        measure = w.MesureImplantee()->MesureInfo();
        break;
      }
      ASSERT_NE(w.CurrentCategory(), nullptr);
      // The button doubles an "&" of the name; the header shows it once.
      EXPECT_EQ(caption, EscapeAmpersands(w.CurrentCategory()->Nom()));
      path << w.CurrentCategory()->Nom();
      EXPECT_EQ(w.HeaderText(), QStringLiteral("Catégorie : ") + path.join(QStringLiteral(" – ")));
      Snapshot(w, QStringLiteral("wizard-family-%1").arg(depth).toLatin1().constData());
      ExpectCatalogueLayout(w);
      w.UpdateActions();
      EXPECT_TRUE(w.ActMovePrevious()->isEnabled());
    }
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant - données sur la mesure"));
    EXPECT_EQ(w.MeasureNameLabel()->text(), measure->Nom());
    w.UpdateActions();
    EXPECT_FALSE(w.ActComplet()->isEnabled());
    EXPECT_FALSE(w.ActMoveNext()->isEnabled());

    // "Précédent" back to the catalogue, then browser-back up to the top.
    w.ActMovePrevious()->trigger();
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    EXPECT_EQ(w.MesureImplantee()->WizUsed(), TKVARNWizard::Aucun);
    // Previous returned to the family the measure was listed in, so it takes one step back per
    // family opened. With three names in `path`, the third step reaches the top level, where
    // CurrentCategory is null.
    for (int i = 0; i < path.size(); ++i) {
      w.AppCommand(1);
      Settle();
    }
    EXPECT_EQ(w.CurrentCategory(), nullptr);
    EXPECT_EQ(Captions(w), top);
  });
  EXPECT_EQ(result, nullptr);
  // Browsing creates a measure inside the wizard, but the project must not count that as a change.
  EXPECT_EQ(prj.IsModified(), modifications);
}

// The catalogue by keyboard: one stop of the Tab path, the arrows among its
// buttons two a row, every stop a widget that shows; a family opened by
// Space or a filter ticked keeps the focus where it was.
TEST_F(AjoutMesure, TheCatalogueIsOneTabStopWithArrowsInside) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    ShowTheWholeCatalogue(w);
    const QList<QAbstractButton*> buttons = w.CataloguePage()->CatalogueButtons();
    // The arrow checks use the first two rows, so buttons[3] has to exist.
    ASSERT_GE(buttons.size(), 4);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    // Once round the Tab path: every stop shows, the catalogue is one.
    w.CataloguePage()->FilterBox(1)->setFocus(Qt::OtherFocusReason);
    QList<QWidget*> path;
    // Forty presses is a ceiling, not the expected length. The loop stops when the focus is back
    // on the filter it started from, and the ASSERT below tells that apart from running out of
    // presses.
    for (int i = 0; i < 40; ++i) {
      key(Qt::Key_Tab);
      QWidget* now = focused();
      ASSERT_NE(now, nullptr);
      EXPECT_TRUE(now->isVisible() && now->width() > 0 && now->height() > 0)
          << now->metaObject()->className() << " " << now->objectName().toStdString();
      if (now == w.CataloguePage()->FilterBox(1)) break;
      path << now;
    }
    ASSERT_EQ(focused(), w.CataloguePage()->FilterBox(1));
    QStringList stops;
    for (QWidget* stop : path) stops << stop->objectName();
    // Counts the stops that are catalogue buttons. Exactly one means that Tab treats the catalogue
    // as a single control, and the check that follows says it is the first button.
    EXPECT_EQ(std::count_if(path.cbegin(), path.cend(),
                            [&](QWidget* stop) { return buttons.contains(qobject_cast<QAbstractButton*>(stop)); }),
              1)
        << stops.join(u' ').toStdString();
    EXPECT_TRUE(path.contains(buttons.first())) << stops.join(u' ').toStdString();

    // The arrows: along a row, then a row down; Tab leaves from where they
    // went, and Shift+Tab comes back there.
    buttons.first()->setFocus(Qt::TabFocusReason);
    // The buttons lie as 0 1 over 2 3. Right goes from 0 to 1, Down to 3, Left to 2 and Up back to
    // 0, so the round trip covers the four directions.
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), buttons[1]);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), buttons[3]);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), buttons[2]);
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), buttons[0]);
    // Down leaves the catalogue's place on button 2 and not on its first. The Shift+Tab below must
    // come back to that one, which shows that the Tab stop moves along with the arrows.
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_FALSE(buttons.contains(qobject_cast<QAbstractButton*>(focused())));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), buttons[2]);

    // A filter ticked by Space: the focus stays on its box.
    w.CataloguePage()->FilterBox(1)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    Settle();
    EXPECT_EQ(focused(), w.CataloguePage()->FilterBox(1));
    // The second Space puts the filter back as it was, so the catalogue has its full set of
    // buttons again for the rest of the test.
    key(Qt::Key_Space);
    Settle();
    // The rebuilt catalogue still comes after the filters.
    w.findChild<QToolButton*>(QStringLiteral("btnAideFiltre"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    // The page is asked again for its buttons from here on, since the rebuilds may have replaced
    // the widgets in `buttons`. That list now serves for its size alone.
    EXPECT_EQ(focused(), w.CataloguePage()->CatalogueButtons().first());

    // A family opened by Space: the focus on the first button of its page.
    ASSERT_EQ(w.CataloguePage()->CatalogueButtons().size(), buttons.size());
    w.CataloguePage()->CatalogueButtons().last()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    Settle();
    ASSERT_EQ(w.ActivePage(), W::tsSelMesure);
    ASSERT_FALSE(w.CataloguePage()->CatalogueButtons().isEmpty());
    EXPECT_EQ(focused(), w.CataloguePage()->CatalogueButtons().first());

    // Down to a measure: its input page's Tab path stops on its fields, not
    // on the area that scrolls them.
    for (int depth = 0; depth < 6 && w.ActivePage() == W::tsSelMesure; ++depth) {
      // The focus is on the first button after each rebuild, so Space alone goes down the first
      // family at each level until a measure's input page shows.
      key(Qt::Key_Space);
      Settle();
    }
    ASSERT_EQ(w.ActivePage(), W::tsEditMesureStd);
    QWidget* first = focused();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 40; ++i) {
      key(Qt::Key_Tab);
      QWidget* now = focused();
      ASSERT_NE(now, nullptr);
      // A scroll area that accepted the focus would be a stop where typing does nothing. The walk
      // ends early once it is back on the field it started from.
      EXPECT_EQ(qobject_cast<QScrollArea*>(now), nullptr) << now->objectName().toStdString();
      if (now == first) break;
    }
  });
}

// A family named with "&": its button doubles it (a button takes "&" for a
// mnemonic), the header, a label without a buddy, shows the name as it is.
// The skin gives the catalogue's captions their room, 8 pixels on every
// side, apart from the focus frame, which stays where a push button of the
// skin has it; a caption shows over the frame, in the ink of the others.
TEST_F(AjoutMesure, TheCatalogueTakesItsCaptionRoomFromTheSkin) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    ShowTheWholeCatalogue(w);
    const QList<QAbstractButton*> buttons = w.CataloguePage()->CatalogueButtons();
    ASSERT_GE(buttons.size(), 2);
    auto* first = qobject_cast<TKVWrapButton*>(buttons[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CaptionMargin(), 8);
    // The text is wrapped in the button's width less 8 pixels on either side: a button 200 wide
    // leaves 184. The height of 100000 puts no limit on the lines, so the result is the height the
    // caption really needs, to which 8 above and 8 below are added next.
    const QRect lines = first->fontMetrics().boundingRect(QRect(0, 0, first->width() - 16, 100000),
                                                          Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                                          first->text());
    EXPECT_EQ(first->heightForWidth(first->width()), lines.height() + 16);

    // A child of the wizard, so that it is drawn by the same skin as the catalogue's buttons.
    QPushButton plain(QStringLiteral("Fermer"), &w);
    // Asks the style where it would put the focus frame for a given rectangle. Passing the same
    // rectangle for both buttons takes their sizes out of the comparison, leaving the margin as
    // the one thing that could shift the frame.
    const auto focusFrame = [](QPushButton* b, const QRect& rect) {
      QStyleOptionButton option;
      option.initFrom(b);
      option.rect = rect;
      return b->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, b);
    };
    EXPECT_EQ(focusFrame(first, first->rect()), focusFrame(&plain, first->rect()));

    // The frame shows for a focus that the keyboard moved.
    w.setAttribute(Qt::WA_KeyboardFocusChange);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    // One button has the focus frame and the other does not. Equal darkest pixels mean that the
    // frame neither hides the caption nor brings in a darker ink of its own.
    EXPECT_EQ(InkOf(first), InkOf(buttons[1]));
  });
}

TEST_F(AjoutMesure, AnAmpersandOfAFamilyShowsOnceInTheHeader) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    ShowTheWholeCatalogue(w);
    // The captions are written as the buttons hold them, hence "&&" in the third. They are clicked
    // in this order because each one appears only on the page that the previous click opened.
    for (const char* caption : {"Éclairage", "Commandes d’éclairage", "Gradation && lumière naturelle"}) {
      QAbstractButton* found = nullptr;
      for (QAbstractButton* b : w.CataloguePage()->CatalogueButtons())
        if (b->text() == QString::fromUtf8(caption)) found = b;
      ASSERT_NE(found, nullptr) << caption;
      found->click();
      Settle();
    }
    ASSERT_EQ(w.ActivePage(), W::tsSelMesure);
    const auto* header = w.findChild<QLabel*>(QStringLiteral("lliHeader"));
    ASSERT_NE(header, nullptr);
    // A QLabel takes "&" for a mnemonic when it has a buddy. Giving this one a buddy would swallow
    // the character in the header.
    EXPECT_EQ(header->buddy(), nullptr);
    EXPECT_EQ(header->text(),
              QStringLiteral("Catégorie : Éclairage – Commandes d’éclairage – Gradation & lumière naturelle"));
    // The window's state names the header as the label shows it.
    EXPECT_EQ(DescribeWindowState(*window).value("modal").toObject().value("header").toString(), header->text());
    Snapshot(w, "wizard-family-ampersand");
  });
}

// Every page of the catalogue, without filters, down to the measures: the
// layout of each (captions of one, two and three lines side by side).
TEST_F(AjoutMesure, EveryCataloguePageLinesUpItsButtons) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    ShowTheWholeCatalogue(w);
    int measurePages = 0;
    // Walks the catalogue depth first. The rule it keeps is that a call returns with the wizard on
    // the page it was called for, so the caller's index still means the same button. Buttons are
    // fetched by index on each turn, because coming back rebuilds the page.
    std::function<void(int)> visit = [&](int depth) {
      ExpectCatalogueLayout(w);
      const TKVARNFamilleMesureInfo* here = w.CurrentCategory();
      const int count = static_cast<int>(w.CataloguePage()->CatalogueButtons().size());
      bool measures = false;
      for (int i = 0; i < count; ++i) {
        // The product lookups have pages of their own.
        const QString caption = w.CataloguePage()->CatalogueButtons()[i]->text();
        // A lookup is recognised by its caption alone, by searching the reference data for a
        // family of that name with an assistant number above 0. Clicking it would leave the path
        // the walk knows how to come back from.
        bool lookup = false;
        for (const TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
          lookup = lookup || (f->AssistantNo() > 0 && EscapeAmpersands(f->Nom()) == caption);
        if (lookup) continue;
        w.CataloguePage()->CatalogueButtons()[i]->click();
        Settle();
        // Still on the catalogue but in another category: the click opened a family, so the walk
        // goes down into it. Anything else is treated as a measure, which shows the input page. In
        // both cases one Previous undoes the click.
        if (w.ActivePage() == W::tsSelMesure && w.CurrentCategory() != here) {
          SCOPED_TRACE(w.HeaderText().toStdString());
          if (depth < 6) visit(depth + 1);
          w.ActMovePrevious()->trigger();
        } else {
          measures = measures || w.ActivePage() == W::tsEditMesureStd;
          w.ActMovePrevious()->trigger();
        }
        Settle();
        // Without this check a Previous that went too far, or not at all, would let the loop
        // continue with indexes of another page.
        ASSERT_EQ(w.ActivePage(), W::tsSelMesure);
        ASSERT_EQ(w.CurrentCategory(), here);
      }
      if (measures) ++measurePages;
    };
    visit(0);
    // Guards against a walk that passes because it found almost nothing to check.
    EXPECT_GT(measurePages, 3);
  });
}

TEST_F(AjoutMesure, AFamilyOfAnotherAssistantDoesNothing) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    Settle();
    QAbstractButton* first = FirstButton(w);
    // The first active top-level family of the reference data is the one behind the first button,
    // since the page lists them in that order. The loop below picks that family.
    ASSERT_NE(first, nullptr);
    TKVARNFamilleMesureInfo* famille = nullptr;
    for (TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
      if (f->ParentCatID() <= 0 && f->CurrentlyActive() && !famille) famille = f;
    ASSERT_NE(famille, nullptr);
    const int before = famille->AssistantNo();
    // The reference data is changed in place, so the number is put back at the end of the lambda.
    // Between the two there are just EXPECTs, which do not return early; an ASSERT added here
    // could leave the data altered.
    famille->SetAssistantNo(3);
    const QStringList top = Captions(w);
    first->click();
    Settle();
    EXPECT_EQ(w.CurrentCategory(), nullptr);
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    EXPECT_EQ(Captions(w), top);
    famille->SetAssistantNo(before);
  });
}

TEST_F(AjoutMesure, TheFiltersStartFromTheFirstBuilding) {
  using E = Exemple;
  // The boxes that must be ticked when the wizard opens, for each example building: B3 starts with
  // the agricultural filter, B1, B4 and B5 with the tariff G one, B2 with none. The filter for new
  // measures starts unticked in these cases.
  struct Case {
    E site;
    bool nouvelles, agricoles, tarifG;
  };
  const Case cases[] = {{E::B1, false, false, true}, {E::B2, false, false, false}, {E::B3, false, true, false},
                        {E::B4, false, false, true}, {E::B5, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.site));
    Open({c.site});
    Run([&](TfrmAjoutMesure& w) {
      EXPECT_EQ(w.CataloguePage()->FilterBox(1)->isChecked(), c.nouvelles);
      EXPECT_EQ(w.CataloguePage()->FilterBox(2)->isChecked(), c.agricoles);
      EXPECT_EQ(w.CataloguePage()->FilterBox(3)->isChecked(), c.tarifG);
      // What the page offers is the model's catalogue through those filters.
      AppARN()->ReInitChoixAjoutMesure(window->Project()->Sites().Items(0).Caracteristiques(), {});
      // The same filters are applied straight to the model, giving a second way to the list. The
      // page must show what this gives, in the same order.
      for (int filter = 1; filter <= 3; ++filter)
        if (w.CataloguePage()->FilterBox(filter)->isChecked()) AppARN()->AppliquerFiltreMesure(filter);
      QStringList expected;
      for (const TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
        if (f->ParentCatID() <= 0 && f->CurrentlyActive()) expected << EscapeAmpersands(f->Nom());
      Settle();
      EXPECT_EQ(Captions(w), expected);
      // Unticking every box offers the whole catalogue of the building.
      for (int filter = 1; filter <= 3; ++filter)
        if (w.CataloguePage()->FilterBox(filter)->isChecked()) w.CataloguePage()->FilterBox(filter)->click();
      EXPECT_GE(Captions(w).size(), expected.size());
    });
    window.reset();
    ref.reset();
  }
}

TEST_F(AjoutMesure, ClosingAsksWhetherToCancel) {
  // Two attempts to close get two answers. Escape is refused and the wizard has to stay; the close
  // after it is accepted.
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2}, QStringLiteral("no\nyes"));
  bool stayedOpen = false;
  TKVARNMesureImplantee* result = Run([&](TfrmAjoutMesure& w) {
    // A dialog with its close button only: neither minimised nor maximised.
    const Qt::WindowFlags flags = w.windowFlags();
    // The window type shares its bits with the hints, so it is masked out before it can be
    // compared with Qt::Dialog.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QTest::keyClick(&w, Qt::Key_Escape);
    // Noted while the wizard is up and checked after Run, once the second attempt has closed it.
    stayedOpen = w.isVisible();
    w.close();
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, nullptr);
  EXPECT_FALSE(Wizard().isVisible());
  ASSERT_EQ(Boxes().size(), 2);
  for (const QString& box : Boxes()) EXPECT_TRUE(box.endsWith(QStringLiteral(": Annuler l’ajout de la mesure ?"))) << box.toStdString();
  EXPECT_FALSE(prj.IsModified());
}

TEST_F(AjoutMesure, HelpOpensThePageTopics) {
  Open({Exemple::B1, Exemple::B2});
  Kvarn::Testing::TRecordedHelp help;
  // The expected pages are found by asking the program for the topic directly. The test then holds
  // topic numbers and no addresses, and stays right if the help moves.
  const auto urlOf = [&](int topic) { return help.Opened([topic] { AppARN()->ShowHelp(topic); }); };
  const QUrl batiment = urlOf(11011), categories = urlOf(11064), filtres = urlOf(11766);
  // Had nothing been opened, an invalid address would equal another invalid one, and the
  // comparisons below could pass without any help at all.
  ASSERT_TRUE(batiment.isValid());
  Run([&](TfrmAjoutMesure& w) {
    const auto opened = [&](const std::function<void()>& act) { return help.Opened(act); };
    w.BatimentPage()->BatimentCombo()->setFocus();
    EXPECT_EQ(opened([&] { QTest::keyClick(w.BatimentPage()->BatimentCombo(), Qt::Key_F1); }), batiment);
    EXPECT_EQ(opened([&] { w.findChild<QToolButton*>(QStringLiteral("btnHelp"))->click(); }), batiment);
    w.BatimentPage()->BatimentCombo()->setCurrentIndex(0);
    w.UpdateActions();
    w.ActMoveNext()->trigger();
    // The same help handler as on the building page now gives another topic, because the answer
    // depends on the active page. The filters' own button has a topic apart from both.
    EXPECT_EQ(opened([&] { w.btnHelpClick(); }), categories);
    EXPECT_EQ(opened([&] { w.findChild<QToolButton*>(QStringLiteral("btnAideFiltre"))->click(); }), filtres);
  });
}

TEST_F(AjoutMesure, TheAddCommandRunsTheWizardOnTheProject) {
  TKVARNProject& prj = Open({Exemple::B1});
  bool shown = false;
  Kvarn::Testing::WithModal(
      [&](QWidget* w) {
        // Both facts are read during the modal call: that the command showed this wizard, and that
        // one building takes it straight to the catalogue. The wizard is then cancelled, so the
        // project must be neither modified nor confirmed.
        shown = w == &Wizard() && Wizard().ActivePage() == W::tsSelMesure;
        Wizard().reject();
      },
      [&] { window->Actions().actMesureAjout->trigger(); });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(prj.IsModified());
  EXPECT_FALSE(prj.IsConfirmedByUser());
  // The wizard is shown fixed, at its design size, over the window's centre.
  EXPECT_EQ(Wizard().size(), QSize(W::kWidth, W::kHeight));
  // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
  EXPECT_EQ(Wizard().minimumSize(), Wizard().maximumSize());
  EXPECT_EQ(Wizard().property(kHelpContextProperty).toInt(), W::kHelpContext);
}

// ---------------------------------------------------------------------------
// The input page in the wizard: the commit and the edit.

class AjoutMesureSaisie : public AjoutMesure {
protected:
  // The id must exist, as the result is dereferenced at once. What comes back is the shared
  // reference entry and not a copy, so a setter called on it changes what the wizard reads.
  static TKVARNMesureInfo& Info(int id) { return *AppARN()->ListeFamilleMesure().FindMesureByID(id); }
  template <typename T = QWidget>
  static T* Child(const TfrmAjoutMesure& w, const char* name) {
    // A missing child is reported by name, which says more than a later failure would. The EXPECT
    // does not stop the caller, who then gets null.
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Goes through real key presses so that the field's own input handling runs, which setText would
  // skip. Selecting first makes the typed text replace the old value: "30" over "21" gives 30 and
  // not 2130.
  static void Type(TKVdxEditNumber* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // From the building page: ticks the first group and goes on to the catalogue.
  static void ChooseFirstGroup(TfrmAjoutMesure& w) {
    // Needs at least two buildings that share their characteristics, or there is no row 0 to tick.
    w.BatimentPage()->BatimentGroupe()->click();
    w.BatimentPage()->SetGroupChecked(0, true);
    w.UpdateActions();
    ASSERT_TRUE(w.ActMoveNext()->isEnabled());
    w.ActMoveNext()->trigger();
  }
  // "Terminer", once the inputs allow it.
  static void Finish(TfrmAjoutMesure& w) {
    w.UpdateActions();
    ASSERT_TRUE(w.ActComplet()->isEnabled());
    w.ActComplet()->trigger();
  }
  // Afficher with its Multiple.
  TKVARNMesureImplantee* RunAdd(const std::function<void(TfrmAjoutMesure&)>& act, bool& multiple) {
    // Same course as Run, but `multiple` belongs to the caller, who reads it after the wizard has
    // closed.
    TfrmAjoutMesure& w = Wizard();
    return Kvarn::Testing::WithModal(
        [&](QWidget*) {
          act(w);
          if (w.isVisible()) w.reject();
        },
        [&] { return w.Afficher(*window->Project(), multiple); });
  }
  bool RunEdit(TKVARNBatiment& site, TKVARNMesureImplantee& m, const std::function<void(TfrmAjoutMesure&)>& act) {
    // Gives what Modifier returned: true when the act ended with "Terminer", false when it left
    // the wizard open and the reject here cancelled it.
    TfrmAjoutMesure& w = Wizard();
    return Kvarn::Testing::WithModal(
        [&](QWidget*) {
          act(w);
          if (w.isVisible()) w.reject();
        },
        [&] { return w.Modifier(*window->Project(), site, m); });
  }
};

TEST_F(AjoutMesureSaisie, AMeasureForThreeBuildingsGoesToEachWithItsOwnNumber) {
  using E = Exemple;
  TKVARNProject& prj = Open({E::B1, E::B1, E::B1}, QStringLiteral("yes"));
  // Every additional field, filled, beside the lighting lookup's data.
  TKVARNMesureInfo& info = Info(30);
  // Switches on fields 6 to 12 of the reference measure, so the input page offers the inputs
  // filled in below.
  for (int numero = 6; numero <= 12; ++numero) info.SetAActif(numero, true);
  // Taken before the wizard runs, as the commit uses up numbers. If the last number was 0, the
  // three buildings get 1, 2 and 3.
  const int firstNumber = prj.DernNoMesure() + 1;
  bool multiple = false;
  TKVARNMesureImplantee* added = RunAdd(
      [&](TfrmAjoutMesure& w) {
        ChooseFirstGroup(w);
        // Stands in for a product lookup that has already succeeded, so no request is made. It
        // names measure 30, the same one opened below, which is why the measure is expected in the
        // state of an accepted suggestion.
        auto dlc = std::make_unique<Testing::FakeDLCModeleWiz>();
        dlc->productID = QStringLiteral("PAB12");
        dlc->fabricant = QStringLiteral("Lumenord");
        dlc->marque = QStringLiteral("Nordlite");
        dlc->modele = QStringLiteral("NL-120");
        dlc->json = QStringLiteral("{\"status\": {}}");
        dlc->flux = 12500;
        dlc->mesureID = 30;
        dlc->mesureSuggeree = info.Nom();
        dlc->dateRequise = true;
        dlc->dateDebut = QDate(2019, 3, 5).startOfDay(Qt::UTC);
        // The wizard takes ownership. This comes before OpenInputPage because the new measure gets
        // its lookup data when that page opens.
        w.SetLookups(std::move(dlc), nullptr);
        w.OpenInputPage(&info);
        ASSERT_EQ(w.ActivePage(), W::tsEditMesureStd);
        EXPECT_EQ(w.NextVisiblePage(), -1);  // the summary never shows
        // The quantity is the one number typed. The X value is never entered: the 12500 expected
        // later is the flux of the lookup.
        Type(Child<TKVdxEditNumber>(w, "edY1Quantite"), QStringLiteral("8"));
        Child<QLineEdit>(w, "edA6DescModele")->setText(QStringLiteral("HORT-1"));
        Child<QPlainTextEdit>(w, "memA7NoteComplementaire")->setPlainText(QStringLiteral("Note"));
        Child<QLineEdit>(w, "edA8DescFabricant")->setText(QStringLiteral("Fabricant"));
        Child<QLineEdit>(w, "edA9DescModele")->setText(QStringLiteral("M-9"));
        Child<QLineEdit>(w, "edA10NoAHRI")->setText(QStringLiteral("AHRI-10"));
        Child<QLineEdit>(w, "edA11NoFactureKVReference")->setText(QStringLiteral("1234 5678"));
        Child<QLineEdit>(w, "edA12IdentifiantUnique")->setText(QStringLiteral("7654321"));
        Snapshot(w, "wizard-input-lighting-and-fields");
        Finish(w);
      },
      multiple);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(multiple);
  // Consecutive numbers in the order of the buildings; the first building's is the one returned.
  std::vector<const TKVARNMesureImplantee*> measures;
  for (int i = 0; i < 3; ++i) {
    const auto& values = prj.Sites().Items(i).MesuresImplantees().Values();
    // Each building has to have received one measure of its own, neither none nor the three
    // together.
    ASSERT_EQ(values.size(), 1u);
    measures.push_back(values.front().get());
    EXPECT_EQ(measures.back()->NoSequentiel(), firstNumber + i);
  }
  EXPECT_EQ(measures[0], added);

  // Used for the measures in memory and again for those read back from the file, so a field that
  // is lost on saving fails under the same check. The description and the savings are compared
  // with the first building's measure, the other fields with what was entered.
  const auto expectSame = [&](const TKVARNMesureImplantee& m) {
    EXPECT_EQ(m.MesureInfo(), &info);
    EXPECT_DOUBLE_EQ(m.ValeurX(), 12500);
    EXPECT_EQ(m.ValeurXDesc(), added->ValeurXDesc());
    EXPECT_DOUBLE_EQ(m.ValeurY(), 8);
    EXPECT_EQ(m.ValeurYDesc(), QStringLiteral("8"));
    EXPECT_EQ(m.Etat(), TKVARNEtatMesure::DLCWizSuggestionAcceptee);
    EXPECT_EQ(m.WizUsed(), TKVARNWizard::DLC_SolidState);
    EXPECT_EQ(m.DLCModele(), QStringLiteral("PAB12"));
    EXPECT_TRUE(m.DLCEstVerifie());
    EXPECT_TRUE(m.DLCEstValide());
    EXPECT_EQ(m.WizDLCProductID(), QStringLiteral("PAB12"));
    EXPECT_EQ(m.WizDLCRepFabricant(), QStringLiteral("Lumenord"));
    EXPECT_EQ(m.WizDLCRepMarque(), QStringLiteral("Nordlite"));
    EXPECT_EQ(m.WizDLCRepModele(), QStringLiteral("NL-120"));
    EXPECT_EQ(m.WizDLCReponseJSON(), QStringLiteral("{\"status\": {}}"));
    EXPECT_DOUBLE_EQ(m.WizDLCRepFlux(), 12500);
    EXPECT_EQ(m.WizDLCRepMesureID(), 30);
    EXPECT_EQ(m.WizDLCRepMesureSuggeree(), info.Nom());
    EXPECT_TRUE(m.WizDLCMesureSuggereeAcceptee());
    EXPECT_TRUE(m.WizDLCDateDebutTravauxRequise());
    EXPECT_EQ(m.WizDLCDateDebutTravaux().date(), QDate(2019, 3, 5));
    EXPECT_EQ(m.DLCModeleHorticole(), QStringLiteral("HORT-1"));
    EXPECT_EQ(m.NoteComplementaire(), QStringLiteral("Note"));
    EXPECT_EQ(m.AgricoleFabricant(), QStringLiteral("Fabricant"));
    EXPECT_EQ(m.AgricoleNoModele(), QStringLiteral("M-9"));
    EXPECT_EQ(m.NoAHRI(), QStringLiteral("AHRI-10"));
    EXPECT_EQ(m.NoFactureKVRef(), QStringLiteral("1234 5678"));
    EXPECT_EQ(m.EnergyStarUniqueID(), QStringLiteral("7654321"));
    EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible),
              added->GetEnergieEconomie(TKVARNTypeEconomie::Admissible));
  };
  for (const TKVARNMesureImplantee* m : measures) {
    SCOPED_TRACE(m->NoSequentiel());
    expectSame(*m);
    // Looks the measure up through its own list and building, which shows that it is tied to the
    // building it was added to and can be found there by its id.
    EXPECT_EQ(m->Liste()->Site()->MesuresImplantees().Find(m->ID()), m);
  }
  EXPECT_NE(measures[0]->ID(), measures[1]->ID());

  // As saved and read again.
  const QString file = dir.filePath(QStringLiteral("trois.kvarn"));
  ASSERT_TRUE(prj.SaveToFile(file));
  // A second project read from the file, independent of the one in memory, so what is compared
  // below has really been through saving and loading.
  TKVARNProject reloaded(ContexteProjetAvecFichier(*AppARN(), *ARNDM()));
  ASSERT_TRUE(reloaded.LoadFromFile(file, false));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& values = reloaded.Sites().Items(i).MesuresImplantees().Values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.front()->NoSequentiel(), firstNumber + i);
    expectSame(*values.front());
  }
}

TEST_F(AjoutMesureSaisie, WhatALookupFoundIsInTheNewMeasure) {
  Open({Exemple::B1}, QStringLiteral("yes\nyes\nyes\nyes"));
  // Each case installs a lookup, opens the measure `id` and states what the new measure must
  // already hold before anything is typed.
  struct Case {
    const char* name;
    int id;
    std::function<void(TfrmAjoutMesure&)> lookup;
    std::function<void(const TKVARNMesureImplantee&)> expect;
  };
  const auto dlc = [](double flux, bool down) {
    // Captures by value, because the returned function runs long after the call that made it has
    // ended and its parameters are gone.
    return [=](TfrmAjoutMesure& w) {
      auto d = std::make_unique<Testing::FakeDLCModeleWiz>();
      d->productID = QStringLiteral("PAB12");
      d->flux = flux;
      d->mesureID = down ? 0 : 25;
      d->fabricant = QStringLiteral("Lumenord");
      d->dlcDown = down;
      w.SetLookups(std::move(d), nullptr);
    };
  };
  // What each lookup gives the measure is the model's (CopierRecherches):
  // here, that the wizard hands it over and takes it back.
  const Case cases[] = {
      {"a lighting product", 30, dlc(12500, false),
       [](const TKVARNMesureImplantee& m) { EXPECT_DOUBLE_EQ(m.ValeurX(), 12500); }},
      {"a heat pump", 314,
       [](TfrmAjoutMesure& w) {
         auto es = std::make_unique<Testing::FakeESModeleWiz>();
         es->uniqueID = QStringLiteral("1234567");
         es->heating = 35000;
         w.SetLookups(nullptr, std::move(es));
       },
       [](const TKVARNMesureImplantee& m) {
         EXPECT_DOUBLE_EQ(m.ValeurX(), 35000);
         EXPECT_EQ(m.WizUsed(), TKVARNWizard::EnerygyStar);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run([&](TfrmAjoutMesure& w) {
      c.lookup(w);
      // The lookup is installed first, as the measure is created from it here. In the other order
      // there would be nothing to copy when the page opens.
      w.OpenInputPage(&Info(c.id));
      ASSERT_NE(w.MesureImplantee(), nullptr);
      c.expect(*w.MesureImplantee());
      // Back to the catalogue: the lookups are gone with their marker.
      w.UpdateActions();
      // Going back must drop the lookups as well as the measure's marker. Kept, they would pass a
      // product's data on to the next measure chosen.
      w.ActMovePrevious()->trigger();
      EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
      EXPECT_EQ(w.DLCWiz(), nullptr);
      EXPECT_EQ(w.ESWiz(), nullptr);
      EXPECT_EQ(w.MesureImplantee()->WizUsed(), TKVARNWizard::Aucun);
    });
  }
}

TEST_F(AjoutMesureSaisie, ADuplicateEntryTellsWhereItShowsButNotWhenEdited) {
  TKVARNProject& prj = Open({Exemple::B1});
  bool multiple = false;
  TKVARNMesureImplantee* added = RunAdd(
      [&](TfrmAjoutMesure& w) {
        w.OpenInputPage(&Info(620));  // a copy of 320 under another family
        QWidget* lgA5 = w.SaisiePage()->Group(QStringLiteral("lgA5"));
        // isHidden tells whether the group was hidden explicitly, so the result does not depend on
        // whether its parents are on screen.
        EXPECT_FALSE(lgA5->isHidden());
        EXPECT_EQ(lgA5->findChild<QLabel*>()->text(),
                  QStringLiteral("La mesure sera affichée dans le tableau de l’étape 2 sous la catégorie :\n") +
                      Info(320).GetFamilleFullDesc());
        // The entry that was opened is 620, but the measure refers to 320, the one it duplicates.
        // The name shown and the measure committed follow 320 as well.
        EXPECT_EQ(w.MesureImplantee()->MesureInfo(), &Info(320));
        EXPECT_EQ(w.MeasureNameLabel()->text(), Info(320).Nom());
        Type(Child<TKVdxEditNumber>(w, "edX10Puissance_kW"), QStringLiteral("15"));
        Child<QComboBox>(w, "cboZ11ChaleurInjecte")->setCurrentIndex(0);
        Finish(w);
      },
      multiple);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(multiple);
  EXPECT_EQ(added->MesureInfo(), &Info(320));
  bool hidden = false;
  // The edit is abandoned without "Terminer", hence false. The state of the group is noted while
  // the page is up and checked once the wizard has closed.
  EXPECT_FALSE(RunEdit(prj.Sites().Items(0), *added, [&](TfrmAjoutMesure& w) {
    hidden = w.SaisiePage()->Group(QStringLiteral("lgA5"))->isHidden();
  }));
  EXPECT_TRUE(hidden);
}

// Takes one measure through three rounds: added, edited and cancelled, edited and finished. The
// first gives 21 · 150 · 1 = 3150, the cancelled one must leave that alone, and the last replaces
// it.
TEST_F(AjoutMesureSaisie, ModifierWritesBackOnlyOnTerminer) {
  TKVARNProject& prj = Open({Exemple::B1}, QStringLiteral("yes"));
  TKVARNBatiment& site = prj.Sites().Items(0);
  // 230: X1 (tonnes) and Z7; 21 tonnes at 0,75 and more give 3150 kWh.
  bool multiple = false;
  TKVARNMesureImplantee* m = RunAdd(
      [&](TfrmAjoutMesure& w) {
        w.OpenInputPage(&Info(230));
        Type(Child<TKVdxEditNumber>(w, "edX1CapaciteRefroidissement"), QStringLiteral("21"));
        auto* z = Child<QComboBox>(w, "cboZ7Ratio");
        // The choice is found by its text, so the test does not depend on its position in the
        // list.
        z->setCurrentIndex(z->findText(QStringLiteral("0,75 et plus")));
        Snapshot(w, "wizard-input-numeric-and-choice");
        Finish(w);
      },
      multiple);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetEnergieEconomie(TKVARNTypeEconomie::Admissible), 3150);
  EXPECT_EQ(m->ValeurXDesc(), QStringLiteral("21 tonnes"));

  // Cancelled: nothing changes, whatever was typed.
  struct Seen {
    // The starting values are ones the checks after the run would reject, so a lambda that never
    // ran could not pass for a success.
    int page = -1;
    bool otherTabs = true, multiLabel = true;
    QString title, x;
  } seen;
  EXPECT_FALSE(RunEdit(site, *m, [&](TfrmAjoutMesure& w) {
    seen.page = w.ActivePage();
    seen.title = w.windowTitle();
    // Cleared here, then set again if a page other than the input page has a visible tab. An edit
    // must offer no way to the building or catalogue pages.
    seen.otherTabs = false;
    for (int page = 0; page < W::kPageCount; ++page)
      if (page != W::tsEditMesureStd && w.TabVisible(page)) seen.otherTabs = true;
    seen.multiLabel = w.MultiBuildingLabel()->isVisible();
    auto* x = Child<TKVdxEditNumber>(w, "edX1CapaciteRefroidissement");
    seen.x = x->text();
    // Changes both inputs and leaves without finishing. The value, the choice and the savings
    // checked afterwards would show at once if the fields wrote straight into the project's
    // measure.
    Type(x, QStringLiteral("30"));
    Child<QComboBox>(w, "cboZ7Ratio")->setCurrentIndex(0);
  }));
  EXPECT_EQ(seen.page, W::tsEditMesureStd);
  EXPECT_EQ(seen.title, QStringLiteral("Assistant - données sur la mesure"));
  EXPECT_FALSE(seen.otherTabs);
  EXPECT_FALSE(seen.multiLabel);
  EXPECT_EQ(seen.x, QStringLiteral("21"));
  EXPECT_DOUBLE_EQ(m->ValeurX(), 21);
  // 1303 is the id of the choice "0,75 et plus" made when the measure was added; the finished edit
  // below changes it to 1301, that of "Moins de 0,50".
  EXPECT_EQ(m->ValeurZID(), 1303);
  EXPECT_EQ(m->GetEnergieEconomie(TKVARNTypeEconomie::Admissible), 3150);

  // "Terminer": written back and computed again (30 · 150 · 1,3).
  EXPECT_TRUE(RunEdit(site, *m, [&](TfrmAjoutMesure& w) {
    Type(Child<TKVdxEditNumber>(w, "edX1CapaciteRefroidissement"), QStringLiteral("30"));
    auto* z = Child<QComboBox>(w, "cboZ7Ratio");
    z->setCurrentIndex(z->findText(QStringLiteral("Moins de 0,50")));
    Finish(w);
  }));
  EXPECT_DOUBLE_EQ(m->ValeurX(), 30);
  EXPECT_EQ(m->ValeurXDesc(), QStringLiteral("30 tonnes"));
  EXPECT_EQ(m->ValeurZID(), 1301);
  EXPECT_EQ(m->GetEnergieEconomie(TKVARNTypeEconomie::Admissible), 5850);
  // An edit writes into the existing measure and must not add a second one beside it.
  EXPECT_EQ(site.MesuresImplantees().Count(), 1);
}

TEST_F(AjoutMesureSaisie, AWebRequestHoldsTheWizardAndItsTimers) {
  Open({Exemple::B1});
  struct Seen {
    bool enabled = true, idle = true, timer = true;
  } during, after;
  Run([&](TfrmAjoutMesure& w) {
    auto* idle = w.findChild<QTimer*>(QStringLiteral("tmrIdle"));
    auto* timer = w.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_TRUE(idle && timer);
    // Started by hand so that there is something to stop: a timer that was idle anyway would prove
    // nothing. The idle timer is expected to be running already while the wizard shows.
    timer->start();
    // The function given stands for the request and runs while the wizard is held, so `during`
    // records the state in the middle of it. `after` is read as soon as the call returns, which
    // shows that both timers are started again and not just left stopped.
    EXPECT_EQ(w.RunWebRequest([&] { during = {w.isEnabled(), idle->isActive(), timer->isActive()}; }),
              TKVWebRequestRunner::TResult::Done);
    after = {w.isEnabled(), idle->isActive(), timer->isActive()};
  });
  EXPECT_FALSE(during.enabled);
  EXPECT_FALSE(during.idle);
  EXPECT_FALSE(during.timer);
  EXPECT_TRUE(after.enabled);
  EXPECT_TRUE(after.idle);
  EXPECT_TRUE(after.timer);
}

TEST_F(AjoutMesureSaisie, TheSummaryNamesTheMeasureAndItsBuildings) {
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    ChooseFirstGroup(w);
    w.OpenInputPage(&Info(230));
    EXPECT_FALSE(w.TabVisible(W::tsSommaire));
    // No action leads there; shown by hand, it fills itself.
    w.ActivatePage(W::tsSommaire);
    // The title and the list come from the measure opened and the group chosen before, so those
    // two steps have to precede the page.
    EXPECT_EQ(w.SommairePage()->SommaireTitre()->text(),
              QStringLiteral("La mesure \"") + Info(230).Nom() + QStringLiteral("\" sera appliquée aux bâtiments suivants:"));
    ASSERT_EQ(w.SommairePage()->SommaireBatiments()->count(), 2);
    EXPECT_EQ(w.SommairePage()->SommaireBatiments()->item(1)->text(), prj.Sites().Items(1).Nom());
    EXPECT_NE(w.findChild<QLabel*>(QStringLiteral("lblSommaireNote")), nullptr);
  });
}

TEST_F(AjoutMesureSaisie, TheInputPageHelpButtonsOpenTheirTopics) {
  Open({Exemple::B1});
  Kvarn::Testing::TRecordedHelp help;
  auto devLog = std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("aide"));
  // Lets the test see help topics that lead to a log line instead of a page. The logger outlives
  // the test, so the appender is taken off again at the end.
  Kvarn::Framework::DevLog::Logger()->AddAppender(devLog);
  // What `act` opened: a page, or the help's word that the topic has none.
  const auto opened = [&](const std::function<void()>& act) {
    // Both records are emptied first, so the list returned belongs to this act alone and two calls
    // can be compared in either order.
    help.Clear();
    devLog->lines.clear();
    act();
    QStringList what;
    for (const QUrl& page : help.Pages()) what << page.toString();
    for (const QString& line : devLog->lines)
      if (line.contains(QStringLiteral("Aide en ligne"))) what << line;
    return what;
  };
  Run([&](TfrmAjoutMesure& w) {
    w.OpenInputPage(&Info(230));
    const std::pair<const char*, int> buttons[] = {{"btnAideNoModele", 11022}, {"btnAideQuantite", 11027},
                                                   {"btnAideX2", 11747},       {"btnAideX30", 11746},
                                                   {"btnAideX31", 11016},      {"btnAideX32", 11790},
                                                   {"btnAideA10", 11725}};
    for (const auto& [name, topic] : buttons) {
      SCOPED_TRACE(name);
      const QStringList expected = opened([topic = topic] { AppARN()->ShowHelp(topic); });
      // Exactly one outcome is required of the topic itself. Otherwise a button that did nothing
      // would match a topic that gave nothing.
      ASSERT_EQ(expected.size(), 1);
      // `name` is captured through an initialiser because it is a structured binding, which a
      // lambda cannot capture directly before C++20.
      EXPECT_EQ(opened([&, name = name] { Child<QToolButton>(w, name)->click(); }), expected);
    }
    // F1 in an input opens its own topic.
    auto* edit = Child<TKVdxEditNumber>(w, "edX1CapaciteRefroidissement");
    QApplication::setActiveWindow(&w);
    edit->setFocus();
    // F1 is answered for the field it is pressed in, so the focus has to be there before the key
    // is sent.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(opened([&] { QTest::keyClick(edit, Qt::Key_F1); }), opened([] { AppARN()->ShowHelp(11015); }));
  });
  // Reached even if a check inside the lambda stopped it early, since an ASSERT there returns from
  // the lambda and not from the test.
  Kvarn::Framework::DevLog::Logger()->RemoveAppender(devLog->GetName());
}

}  // namespace
