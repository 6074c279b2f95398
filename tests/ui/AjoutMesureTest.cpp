// The measure wizard over the shipped reference data, shown modally by the
// test and driven while it waits: the building page, the catalogue page and
// its layout, the filters, the navigation, help and the close question.
#include "ARNAjoutMesure.h"
#include "KVDesktop.h"
#include "MainWindowTestSupport.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

using namespace KV::ARN;

namespace {

using W = TfrmAjoutMesure;

// A group's key is one '|' and one text for each characteristic that is defined, in the fixed
// order market, source, nature, tariff. Buildings fall into the same group when their keys are
// equal, so the order and the separators matter as much as the texts.
TEST(BatimentGroupInfo, KeyAndDescriptionNameTheDefinedCharacteristics) {
  using MD = TKVARNMarcheDetaille;
  using ND = TKVARNNatureDetaillee;
  using S = TKVARNSourceEnergie;
  // The expected texts come from the same functions that give the program its captions, so the
  // cases check how the key is put together and not the wording.
  const QString m = MarcheDetailleTXT(MD::Commercial), s = SourceEnergieTXT(S::Electrique),
                n = NatureDetailleeTXT(ND::BatimentExistant), t = TarifDetailleTXT(11);
  struct Case {
    MD marche;
    S source;
    ND nature;
    TKVARNTarifDetaille tarif;
    QString key;
  };
  // An undefined characteristic adds neither text nor separator, and tariff 0 counts as undefined.
  // With source and tariff alone the key is "|source|tariff", with no gap for the market and
  // nature left out; with nothing defined it is empty, which is still a valid key.
  const Case cases[] = {
      {MD::NonDefini, S::NonDefini, ND::NonDefini, 0, QString()},
      {MD::Commercial, S::NonDefini, ND::NonDefini, 0, u'|' + m},
      {MD::NonDefini, S::Electrique, ND::NonDefini, 11, u'|' + s + u'|' + t},
      {MD::Commercial, S::Electrique, ND::BatimentExistant, 11, u'|' + m + u'|' + s + u'|' + n + u'|' + t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(TBatimentGroupInfo::GetKey(c.marche, c.source, c.nature, c.tarif), c.key);
    const TBatimentGroupInfo group(c.marche, c.source, c.nature, c.tarif);
    EXPECT_EQ(group.Fkey, c.key);
    // The description is the key with every '|' turned into ", ", the leading one included, so
    // "|a|b" reads ", a, b". QString::replace changes its object in place, hence the copy of the
    // const key.
    EXPECT_EQ(group.GetDesc(), QString(c.key).replace(u'|', QStringLiteral(", ")));
  }
}

// Each test calls Open to get a window and a project in a known state, then Run to show the wizard
// and act on it. The wizard is reached through the window, so a reference to it is good only until
// the window is reset.
class AjoutMesure : public kvarn::test::MainWindowTest {
protected:
  // The window with a new project whose buildings have the characteristics
  // of `sites` (none: left undefined, as a new building is).
  TKVARNProject& Open(const std::vector<std::optional<Exemple>>& sites, const QString& answers = QStringLiteral("yes")) {
    // MakeWindow comes first because it loads the reference data and creates the window that the
    // next steps use. `answers` holds the replies to the boxes, in the order they come up.
    MakeWindow(answers);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FileCommands().NewProject();
    TKVARNProject& prj = *window->Project();
    for (size_t i = 0; i < sites.size(); ++i) {
      // The new project's own first building serves as sites[0]; only the later entries add one.
      // The added building starts as B1, and its characteristics are then set by the branch below.
      TKVARNBatiment& site = i == 0 ? prj.Sites().Items(0) : AjouterBatiment(prj, Exemple::B1);
      if (sites[i]) {
        Caracteriser(site, *sites[i]);
      } else {
        // An added building already has the characteristics of B1, so the four that make up the
        // group key are undone one by one. Such a building then has the empty key.
        site.SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
        site.SetNatureDetaillee(TKVARNNatureDetaillee::NonDefini);
        site.SetSource(TKVARNSourceEnergie::NonDefini);
        site.SetTarifDetaille(0);
      }
    }
    // Setting up the buildings may mark the project as modified. Clearing the mark last lets a
    // test put any later modification down to the wizard.
    prj.ClearModified();
    return prj;
  }
  TfrmAjoutMesure& Wizard() const { return window->AjoutMesure(); }

  // Afficher on the open project; `act` runs on the wizard once shown and
  // leaves it closed.
  TKVARNMesureImplantee* Run(const std::function<void(TfrmAjoutMesure&)>& act) {
    TfrmAjoutMesure& w = Wizard();
    // Afficher blocks in the wizard's own event loop, and WithModal's timer calls the first lambda
    // from within that loop. Run therefore returns only once the wizard is closed, with what
    // Afficher returned. A failed ASSERT inside `act` leaves that lambda only: the wizard is still
    // closed and the test goes on after Run.
    return kvarn::test::WithModal(
        [&](QWidget* shown) {
          EXPECT_EQ(shown, &w);
          act(w);
          // If `act` leaves the wizard open, this ends its loop. Otherwise Afficher would go on
          // waiting until the watchdog of WithModal closed the window 10 s later and failed the
          // test.
          if (w.isVisible()) w.reject();
        },
        [&] {
          bool multiple = false;
          return w.Afficher(*window->Project(), multiple);
        });
  }
  // With KVARN_UI_SNAPSHOT_DIR set, the wizard as it shows, for a look.
  static void Snapshot(TfrmAjoutMesure& w, const char* name) {
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
  }
  // Lets the one-shot timer rebuild the catalogue.
  static void Settle() { QTest::qWait(30); }
  // The texts are copied, so a list taken earlier can still be compared after the catalogue has
  // replaced its buttons.
  static QStringList Captions(const TfrmAjoutMesure& w) {
    QStringList captions;
    for (const QAbstractButton* b : w.CatalogueButtons()) captions << b->text();
    return captions;
  }
  // The rows of two, their height, and a lone last button as wide as the first.
  static void ExpectCatalogueLayout(const TfrmAjoutMesure& w) {
    const QList<QAbstractButton*> buttons = w.CatalogueButtons();
    const int n = static_cast<int>(buttons.size());
    SCOPED_TRACE(n);
    // Rounds up for an odd count: 4 buttons take 2 rows, 5 take 3, and an empty catalogue takes
    // none.
    EXPECT_EQ(w.CatalogueRows().size(), (n + 1) / 2);
    // Rows become lower from the fifth button on: 4 buttons make 2 rows of 100, 5 make 3 rows of
    // 75.
    const int height = n > 4 ? 75 : 100;
    EXPECT_EQ(w.CatalogueItemHeight(), height);
    for (const QAbstractButton* b : buttons) EXPECT_EQ(b->parentWidget()->height(), height);
    // A row is named after the index of its first button, not its own: rows 0, 1 and 2 are
    // Groupe0, Groupe2 and Groupe4.
    for (int i = 0; i < w.CatalogueRows().size(); ++i)
      EXPECT_EQ(w.CatalogueRows()[i]->objectName(), QStringLiteral("Groupe%1").arg(2 * i));
    // A last button alone in its row keeps to the left column instead of stretching over both. A
    // single button is left out, as it would only be compared with itself.
    if (n % 2 == 1 && n > 1) {
      EXPECT_EQ(buttons.last()->parentWidget()->width(), buttons.first()->parentWidget()->width());
      EXPECT_EQ(buttons.last()->parentWidget()->x(), buttons.first()->parentWidget()->x());
    }
  }
  // Gives nullptr for an empty catalogue, so the caller has to check before clicking.
  static QAbstractButton* FirstButton(const TfrmAjoutMesure& w) {
    const auto buttons = w.CatalogueButtons();
    return buttons.isEmpty() ? nullptr : buttons.first();
  }
};

TEST_F(AjoutMesure, TheBuildingPageGroupsTheBuildingsThatShareTheirCharacteristics) {
  using E = Exemple;
  struct Case {
    const char* name;
    std::vector<std::optional<E>> sites;
    QStringList rows;  // "Gr. nº", "Marché", "Nbre bât." of each row
  };
  const QString commercial = MarcheDetailleTXT(TKVARNMarcheDetaille::Commercial);
  const QString industriel = MarcheDetailleTXT(TKVARNMarcheDetaille::Industriel);
  // A row needs at least two buildings with the same key, so a building unlike the others appears
  // in the combo only. In the last case B2 is met first, at index 0, and gets row 1 with 3
  // buildings (indexes 0, 3 and 4); B1 gets row 2 with 2. Undefined buildings form a group like
  // any other, under the empty key.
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
      EXPECT_TRUE(w.BatimentUnique()->isChecked());
      EXPECT_EQ(w.BatimentCombo()->count(), static_cast<int>(c.sites.size()));
      // No building is preselected, although single mode is on. That is why Next is still disabled
      // below.
      EXPECT_EQ(w.BatimentCombo()->currentIndex(), -1);
      QStringList rows;
      for (int i = 0; i < w.GroupGrid()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w.GroupGrid()->topLevelItem(i);
        EXPECT_EQ(row->checkState(0), Qt::Unchecked);
        // Columns 1, 2 and 6 hold the group number, the market and the number of buildings; column
        // 0 carries the check box.
        rows << row->text(1) + u' ' + row->text(2) + u' ' + row->text(6);
      }
      EXPECT_EQ(rows, c.rows);
      // Group mode can be chosen only when there is at least one group to tick.
      EXPECT_EQ(w.BatimentGroupe()->isEnabled(), !c.rows.isEmpty());
      EXPECT_EQ(w.GroupBuildingGrid()->topLevelItemCount(), 0);
      EXPECT_FALSE(w.ActMoveNext()->isEnabled());
      EXPECT_FALSE(w.ActMovePrevious()->isEnabled());
      EXPECT_FALSE(w.ActComplet()->isEnabled());
      // Single mode: a building chosen is enough.
      w.BatimentCombo()->setCurrentIndex(1);
      // The actions are brought up to date here by hand, so that the check does not depend on when
      // the program next does it.
      w.UpdateActions();
      EXPECT_TRUE(w.ActMoveNext()->isEnabled());
    });
    // The window goes before the reference data, as in TearDown. The next Open would otherwise
    // replace the data while the old window still stood on it.
    window.reset();
    ref.reset();
  }
}

TEST_F(AjoutMesure, GroupModeTakesTheOneTickedGroup) {
  using E = Exemple;
  // The four buildings make two groups: row 0 holds buildings 0 and 1, row 1 holds buildings 2 and
  // 3.
  TKVARNProject& prj = Open({E::B1, E::B1, E::B2, E::B2}, QStringLiteral("yes"));
  Run([&](TfrmAjoutMesure& w) {
    Snapshot(w, "wizard-building-single");
    // Taken before the switch to group mode. The label has three looks: this one in single mode,
    // red while no group is ticked, and a third once one is, which is why the checks after the
    // ticks exclude both other colours.
    const QColor normal = w.GroupLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(w.GroupGrid()->topLevelItem(0)->foreground(1), w.GroupDisabledStyle());
    EXPECT_FALSE(w.GroupGrid()->isEnabled());
    w.BatimentGroupe()->click();
    EXPECT_FALSE(w.BatimentCombo()->isEnabled());
    EXPECT_TRUE(w.GroupGrid()->isEnabled());
    EXPECT_EQ(w.GroupLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(w.GroupGrid()->topLevelItem(0)->foreground(1), w.GroupDisabledStyle());
    w.UpdateActions();
    EXPECT_FALSE(w.ActMoveNext()->isEnabled());

    w.SetGroupChecked(0, true);
    w.SetGroupChecked(1, true);  // a second tick unticks the first
    EXPECT_EQ(w.GroupGrid()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.GroupGrid()->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_NE(w.GroupLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(w.GroupLabel()->palette().color(QPalette::WindowText), normal);
    ASSERT_EQ(w.GroupBuildingGrid()->topLevelItemCount(), 2);
    // The lower grid lists the buildings of the ticked row, so its first line is building 2 and
    // not building 0.
    EXPECT_EQ(w.GroupBuildingGrid()->topLevelItem(0)->text(0), prj.Sites().Items(2).Nom());
    w.UpdateActions();
    // A disabled QAction ignores trigger(), so Next must be enabled before it is triggered, or the
    // page checks that follow would fail for the wrong reason.
    ASSERT_TRUE(w.ActMoveNext()->isEnabled());
    Snapshot(w, "wizard-building-group");

    w.ActMoveNext()->trigger();
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    // The list points at the project's own buildings, in project order.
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
    w.BatimentUnique()->click();
    EXPECT_EQ(w.GroupGrid()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.GroupBuildingGrid()->topLevelItemCount(), 0);
  });
}

TEST_F(AjoutMesure, TheCatalogueOpensFamiliesAndComesBack) {
  TKVARNProject& prj = Open({Exemple::B1});
  const bool modifications = prj.IsModified();
  TKVARNMesureImplantee* result = Run([&](TfrmAjoutMesure& w) {
    EXPECT_EQ(w.ActivePage(), W::tsSelMesure);
    // With a single building there is nothing to choose, so the wizard opens straight on the
    // catalogue and its building page stays hidden.
    EXPECT_FALSE(w.TabVisible(W::tsSelBatiment));
    EXPECT_EQ(w.LstSiteAAppliquer(), std::vector<TKVARNBatiment*>{&prj.Sites().Items(0)});
    EXPECT_EQ(w.HeaderText(), QStringLiteral("Choisir une catégorie de mesure"));
    Settle();
    Snapshot(w, "wizard-catalogue-top");
    ExpectCatalogueLayout(w);
    // The top level: every active family whose parent id is 0 or below.
    QStringList expected;
    // Button texts treat '&' as a shortcut mark, so the family names are escaped before they are
    // compared with the captions.
    for (const TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
      if (f->ParentCatID() <= 0 && f->CurrentlyActive()) expected << TfrmARNMain::EscapeAmpersands(f->Nom());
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
    // The depth limit keeps the descent from running on if no measure is ever reached; the ASSERT
    // after the loop then reports it.
    for (int depth = 0; depth < 6 && !measure; ++depth) {
      // Fetched anew at each level, because choosing a family rebuilds the catalogue and its
      // buttons.
      const QList<QAbstractButton*> buttons = w.CatalogueButtons();
      ASSERT_FALSE(buttons.isEmpty());
      QAbstractButton* last = buttons.last();
      // Read before the click, since the button may be gone once the catalogue has been rebuilt.
      const QString caption = last->text();
      last->click();
      Settle();
      // The button of a measure leads to the edit page instead of another catalogue level. Its
      // caption is not added to `path`, which holds families only.
      if (w.ActivePage() == W::tsEditMesureStd) {
        measure = w.MesureImplantee()->MesureInfo();
        break;
      }
      path << caption;
      ASSERT_NE(w.CurrentCategory(), nullptr);
      // The header spells out the whole way down: after families A and B it reads "Catégorie : A –
      // B".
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
    // Going back drops the choice of assistant made with the measure, so another measure can be
    // chosen from a clean state.
    EXPECT_EQ(w.MesureImplantee()->WizUsed(), TKVARNWizard::Aucun);
    // Each browser-back climbs one level, so it takes as many as there are families in `path` to
    // reach the top, where no category is current.
    for (int i = 0; i < path.size(); ++i) {
      w.AppCommand(1);
      Settle();
    }
    EXPECT_EQ(w.CurrentCategory(), nullptr);
    EXPECT_EQ(Captions(w), top);
  });
  // Leaving the wizard after a measure was looked at but not completed gives no measure and does
  // not touch the project's modified state.
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(prj.IsModified(), modifications);
}

TEST_F(AjoutMesure, AFamilyOfAnotherAssistantDoesNothing) {
  Open({Exemple::B1});
  Run([&](TfrmAjoutMesure& w) {
    Settle();
    QAbstractButton* first = FirstButton(w);
    ASSERT_NE(first, nullptr);
    TKVARNFamilleMesureInfo* famille = nullptr;
    // The captions follow the order of the family list, so the first active top-level family is
    // the one behind the first button.
    for (TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
      if (f->ParentCatID() <= 0 && f->CurrentlyActive() && !famille) famille = f;
    ASSERT_NE(famille, nullptr);
    const int before = famille->AssistantNo();
    // The number changes once the buttons are already there, so the click itself has to take it
    // into account. The family belongs to the application's shared reference data, hence the old
    // value put back at the end.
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
  struct Case {
    E site;
    bool nouvelles, agricoles, tarifG;
  };
  // The three flags are the expected states of filter boxes 1, 2 and 3. B2 starts with none
  // ticked, B3 with the agricultural one, the others with the tariff G one.
  const Case cases[] = {{E::B1, false, false, true}, {E::B2, false, false, false}, {E::B3, false, true, false},
                        {E::B4, false, false, true}, {E::B5, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.site));
    Open({c.site});
    Run([&](TfrmAjoutMesure& w) {
      EXPECT_EQ(w.FilterBox(1)->isChecked(), c.nouvelles);
      EXPECT_EQ(w.FilterBox(2)->isChecked(), c.agricoles);
      EXPECT_EQ(w.FilterBox(3)->isChecked(), c.tarifG);
      // What the page offers is the model's catalogue through those filters.
      AppARN()->ReInitChoixAjoutMesure(window->Project()->Sites().Items(0).Caracteristiques(), {});
      // Filters are applied after the choice has been reset for the building, each one to what is
      // then active, as the boxes ticked in the wizard ask.
      for (int filter = 1; filter <= 3; ++filter)
        if (w.FilterBox(filter)->isChecked()) AppARN()->AppliquerFiltreMesure(filter);
      QStringList expected;
      for (const TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator())
        if (f->ParentCatID() <= 0 && f->CurrentlyActive()) expected << TfrmARNMain::EscapeAmpersands(f->Nom());
      Settle();
      EXPECT_EQ(Captions(w), expected);
      // Unticking every box offers the whole catalogue of the building.
      for (int filter = 1; filter <= 3; ++filter)
        if (w.FilterBox(filter)->isChecked()) w.FilterBox(filter)->click();
      // Not strictly more: for B2 no box was ticked, so nothing is clicked and the count stays the
      // same.
      EXPECT_GE(Captions(w).size(), expected.size());
    });
    window.reset();
    ref.reset();
  }
}

TEST_F(AjoutMesure, ClosingAsksWhetherToCancel) {
  // One answer per line, used in turn: "no" for the question that Escape raises, "yes" for the one
  // that close() raises.
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2}, QStringLiteral("no\nyes"));
  bool stayedOpen = false;
  TKVARNMesureImplantee* result = Run([&](TfrmAjoutMesure& w) {
    QTest::keyClick(&w, Qt::Key_Escape);
    // Noted at once, between the two attempts, because the wizard is closed by the time Run
    // returns.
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
  auto desktop = std::make_shared<Kvarn::Platform::TKVDesktopRecorder>();
  // The desktop service is shared by the process, so the one in place is kept and put back at the
  // end. The recorder stands in for it and notes each address to open.
  const auto previous = Kvarn::Platform::SetDesktop(desktop);
  // The expected addresses are obtained by asking the application for each topic, so the test
  // depends on the topic numbers and not on where the help pages are.
  const auto urlOf = [&](int topic) {
    desktop->Clear();
    AppARN()->ShowHelp(topic);
    return desktop->Calls().empty() ? QUrl() : desktop->Calls().back().url;
  };
  const QUrl batiment = urlOf(11011), categories = urlOf(11064), filtres = urlOf(11766);
  // Two empty QUrl compare equal, so without a valid address here the comparisons below could pass
  // with no help opened at all.
  ASSERT_TRUE(batiment.isValid());
  Run([&](TfrmAjoutMesure& w) {
    const auto opened = [&](const std::function<void()>& act) {
      desktop->Clear();
      act();
      // Exactly one call is accepted. None or several give an empty address, which fails the
      // comparison.
      return desktop->Calls().size() == 1 ? desktop->Calls()[0].url : QUrl();
    };
    w.BatimentCombo()->setFocus();
    EXPECT_EQ(opened([&] { QTest::keyClick(w.BatimentCombo(), Qt::Key_F1); }), batiment);
    EXPECT_EQ(opened([&] { w.findChild<QToolButton*>(QStringLiteral("btnHelp"))->click(); }), batiment);
    w.BatimentCombo()->setCurrentIndex(0);
    w.UpdateActions();
    // Moving to the catalogue page changes the topic of the general help button, while the filters
    // have a button and a topic of their own.
    w.ActMoveNext()->trigger();
    EXPECT_EQ(opened([&] { w.btnHelpClick(); }), categories);
    EXPECT_EQ(opened([&] { w.findChild<QToolButton*>(QStringLiteral("btnAideFiltre"))->click(); }), filtres);
  });
  Kvarn::Platform::SetDesktop(previous);
}

TEST_F(AjoutMesure, TheAddCommandRunsTheWizardOnTheProject) {
  TKVARNProject& prj = Open({Exemple::B1});
  bool shown = false;
  // The menu action shows the wizard itself, so WithModal is used directly here instead of Run,
  // which calls Afficher.
  kvarn::test::WithModal(
      [&](QWidget* w) {
        // The page is noted while the wizard is up and checked afterwards, since it is rejected on
        // the next line.
        shown = w == &Wizard() && Wizard().ActivePage() == W::tsSelMesure;
        Wizard().reject();
      },
      [&] { window->Actions().actMesureAjout->trigger(); });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(prj.IsModified());
  EXPECT_FALSE(prj.IsConfirmedByUser());
  // The wizard is shown fixed, at its design size, over the window's centre.
  EXPECT_EQ(Wizard().size(), QSize(W::kWidth, W::kHeight));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  EXPECT_EQ(Wizard().minimumSize(), Wizard().maximumSize());
  EXPECT_EQ(Wizard().property(kHelpContextProperty).toInt(), W::kHelpContext);
}

}  // namespace
