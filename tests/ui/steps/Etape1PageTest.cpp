// The step-1 page in the main window over the shipped reference data: the
// characteristic buttons and their slots, what storing and showing a
// building write, "Ajouter", "Supprimer", the passage to step 2, and the
// keyboard.
#include "ARNEtape1Page.h"
#include "ARNMain.h"
#include "ARNNewVersion.h"
#include "ARNRibbon.h"
#include "ARNSkins.h"
#include "ARNUiApplication.h"
#include "ARNUiScript.h"
#include "Batiment.h"
#include "MainWindowTestSupport.h"
#include "ModelTestHelpers.h"
#include "ProjetTestFixture.h"
#include "SystemInformation.h"
#include "UserSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// The lightness of the darkest pixel of the group's title, as it shows: a
// greyed title is lighter.
float TitleInk(const QGroupBox& group) {
  // initFrom fills in the widget's state, palette and font metrics but not its text, so the title
  // and the label sub-control are set by hand before the style is asked where the title lies. An
  // empty title rectangle gives no pixels, and the result then stays 1.
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.subControls = QStyle::SC_GroupBoxLabel;
  const QRect title = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  // QWidget::grab is not const, hence the cast. Only the title's rectangle is drawn, so the
  // buttons below it can't supply the darkest pixel.
  const QImage picture = const_cast<QGroupBox&>(group).grab(title).toImage();
  // Lightness runs from 0 (black) to 1 (white), so 1 is the neutral start for a minimum.
  float darkest = 1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) darkest = std::min(darkest, picture.pixelColor(x, y).lightnessF());
  return darkest;
}

using MD = TKVARNMarcheDetaille;
using ND = TKVARNNatureDetaillee;
using S = TKVARNSourceEnergie;

// Drives the page as a user would: buttons are found by object name and clicked, and the result is
// read from the model, the skins or the focus. Open comes first in a test, because the helpers
// that reach the page or the project dereference the window it makes.
class Etape1 : public Kvarn::Testing::MainWindowTest {
protected:
  // The window shown and active, with a new project.
  TfrmARNMain& Open(const QString& answers = {}) {
    // The answers are split by line and used up in order by the questions a test raises: "no\nyes"
    // refuses the first and accepts the second.
    MakeWindow(answers);
    window->show();
    window->activateWindow();
    // Key and focus checks need an active window, since QApplication::focusWidget() is null
    // without one. EXPECT is used because GoogleTest's ASSERT macros can't return from a function
    // that yields a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FileCommands().NewProject();
    return *window;
  }
  TARNEtape1Page& Page() const { return window->Etape1Page(); }
  TKVARNProject& Prj() const { return *window->Project(); }
  // The reference belongs to the window's current project. Fetch it again after a building is
  // removed or another project is opened.
  TKVARNBatiment& Site(int i) const { return Prj().Sites().Items(i); }
  QToolButton* Button(const char* name) const {
    auto* b = Page().findChild<QToolButton*>(QString::fromLatin1(name));
    // A failed EXPECT doesn't stop the test, so a wrong name is reported here first and the null
    // pointer then reaches the caller.
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void Click(const char* name) const { Button(name)->click(); }
  // The actions of the nature (tariff) slots shown, in slot order.
  QStringList Slots(const char* prefix, int count) const {
    // "btnNature" with 6 reads btnNature1 to btnNature6. Hidden slots are left out, so the list
    // may be shorter than the count. The action's name is taken, not the button's, because the
    // same slot carries another action under another market.
    QStringList names;
    for (int i = 1; i <= count; ++i) {
      QToolButton* b = Button(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i).toLatin1().constData());
      if (b->isVisibleTo(&Page())) names << b->defaultAction()->objectName();
    }
    return names;
  }
  QStringList Highlighted() const {
    // Names come in the order of CharacteristicButtons(), which the expected lists follow: market,
    // nature, source, tariff. The skin is read rather than the checked state, as it is what marks
    // a choice on a sealed building.
    QStringList names;
    for (const QToolButton* b : Page().CharacteristicButtons())
      if (TKVSkinController::SkinOf(b) == QLatin1String("VA2018DedaSpecialButton")) names << b->objectName();
    return names;
  }
  // Characteristics given through the page, as a user gives them.
  void Characterise(const char* market, const char* nature, const char* source, const char* tarif) const {
    // The market has to be clicked first: until then the nature and tariff slots hold only the
    // placeholder action. A null name skips its group.
    for (const char* button : {market, nature, source, tarif})
      if (button) Click(button);
  }
  QString FocusName() const {
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
  }
};

TEST_F(Etape1, TheActionsCarryTheirCaptionsHintsAndValues) {
  Open();
  const TARNEtape1Actions& a = Page().Actions();
  EXPECT_EQ(a.All().size(), 22);
  // The trailing space is part of the caption compared, so trimming it in the action breaks this
  // check.
  EXPECT_EQ(a.actNatureModernisationEquipements->text(), QStringLiteral("Modernisation des équipements "));
  EXPECT_EQ(a.actNatureModernisationEquipements->toolTip(), QStringLiteral("Bâtiment existant"));
  EXPECT_EQ(a.actNatureAgrandissement->toolTip(), QStringLiteral("Nouveau bâtiment"));
  EXPECT_EQ(a.actTarifGroupe3a->text(), QStringLiteral("DP && DM"));
  EXPECT_EQ(a.actTarifGroupe3a->property("category").toString(), QStringLiteral("Tarif"));
  EXPECT_EQ(a.actSourceEnergyElectricity->property("category").toString(), QStringLiteral("Source énergie"));
  EXPECT_EQ(a.actNatureDummy->text(), QStringLiteral("<sélectionner un marché>"));
  EXPECT_FALSE(a.actNatureDummy->isCheckable());
  // Exclusive, unlike ExclusiveOptional, keeps the checked action checked when it is clicked
  // again, so a choice can be replaced from its group but not clicked away.
  for (QActionGroup* g : {a.Marche, a.Nature, a.Source, a.Tarif})
    EXPECT_EQ(g->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
  EXPECT_EQ(a.Marche->actions().size(), 5);
  // The industrial market shows six natures and the other markets tested below four, two of which
  // are common to both: 6 + 4 - 2 = 8.
  EXPECT_EQ(a.Nature->actions().size(), 8);
  // Five markets, six nature slots, three sources and three tariff slots: 17 buttons. The eight
  // natures share the six slots, so buttons and actions don't pair one to one.
  EXPECT_EQ(Page().CharacteristicButtons().size(), 17);
  // The "&" gives the group its Alt+S, used by the keyboard test. The comparison is exact down to
  // the apostrophes, straight in "d'énergie" and curly in "l’implantation".
  EXPECT_EQ(Page().findChild<QGroupBox*>(QStringLiteral("lgSiteSource"))->title(),
            QStringLiteral("&Source d'énergie pour le chauffage (après l’implantation des mesures)"));
}

// The slots of each summary market; "Commercial" keeps the layout with the
// placeholders in place of slots 5 and 6.
TEST_F(Etape1, TheSlotsFollowTheMarket) {
  Open();
  // With no market chosen, all nine slots are shown and carry one and the same placeholder, the
  // tariff slots included.
  EXPECT_EQ(Slots("btnNature", 6), QStringList(6, QStringLiteral("actNatureDummy")));
  EXPECT_EQ(Slots("btnTarifGroupe", 3), QStringList(3, QStringLiteral("actNatureDummy")));
  QWidget* dummy = Page().findChild<QWidget*>(QStringLiteral("liNatureDummy1"));
  // Only the third tariff slot is given per row, because the first two carry the same actions
  // under the four markets listed.
  const struct {
    const char* market;
    QStringList natures;
    const char* third;
  } rows[] = {
      {"btnSiteMarcheIndustriel",
       {"actNatureAjoutEquipementIndustriel", "actNatureModernisationEquipements", "actNatureModernisationBatiment",
        "actNatureAgrandissement", "actNatureNouvelleUsine", "actNatureRenovationMajeure"},
       "actTarifGroupe3a"},
      {"btnSiteMarcheCommercial",
       {"actNatureBatimentExistant", "actNatureNouveauBatiment", "actNatureAgrandissement",
        "actNatureRenovationMajeure"},
       "actTarifGroupe3a"},
      {"btnSiteMarcheAgricole",
       {"actNatureBatimentExistant", "actNatureNouveauBatiment", "actNatureAgrandissement",
        "actNatureRenovationMajeure"},
       "actTarifGroupe3b"},
      {"btnSiteMarcheInstitutionnelPrive",
       {"actNatureBatimentExistant", "actNatureNouveauBatiment", "actNatureAgrandissement",
        "actNatureRenovationMajeure"},
       "actTarifGroupe3a"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.market);
    // Taken before the click and compared after it: going from six slots to four, or back, must
    // neither move nor resize the nature group. The placeholder widget is shown just when there
    // are four.
    const QRect nature = Page().findChild<QGroupBox*>(QStringLiteral("lgSiteNature"))->geometry();
    Click(r.market);
    EXPECT_EQ(Slots("btnNature", 6), r.natures);
    EXPECT_EQ(Slots("btnTarifGroupe", 3),
              (QStringList{QStringLiteral("actTarifGroupe1"), QStringLiteral("actTarifGroupe2"), QString::fromLatin1(r.third)}));
    EXPECT_EQ(dummy->isVisibleTo(&Page()), r.natures.size() == 4);
    EXPECT_EQ(Page().findChild<QGroupBox*>(QStringLiteral("lgSiteNature"))->geometry(), nature);
  }
  // Slot 3 is read under two markets in a row to show that its text follows the action it is
  // given: group 3b here, then 3a.
  Click("btnSiteMarcheAgricole");
  EXPECT_EQ(Button("btnTarifGroupe3")->text(), QStringLiteral("D, DM, DP, DT, Flex D"));
  Click("btnSiteMarcheCommercial");
  EXPECT_EQ(Button("btnTarifGroupe3")->text(), QStringLiteral("DP && DM"));  // drawn "DP & DM"
}

// What a market change does to the nature and the tariff, from the page.
TEST_F(Etape1, AMarketChangeKeepsOrResetsTheNatureAndTheTariff) {
  // A nature or tariff survives when the new market offers it too, whatever its slot. Major
  // renovation goes from industrial slot 6 to commercial slot 4 and is kept. Equipment
  // modernisation isn't offered to agricultural buildings and becomes NonDefini. Slot 3 is tariff
  // 14 for agricultural and 13 for the others listed, so crossing between them resets it to 0,
  // while 11 and 12 carry over.
  const struct {
    const char* name;
    const char* from;
    const char* nature;  // slot pressed under `from`
    const char* tarif;
    const char* to;
    ND nature_after;
    TKVARNTarifDetaille tarif_after;
  } rows[] = {
      {"new building to industrial", "btnSiteMarcheCommercial", "btnNature2", "btnTarifGroupe1",
       "btnSiteMarcheIndustriel", ND::NonDefini, 11},
      {"major renovation to commercial", "btnSiteMarcheIndustriel", "btnNature6", "btnTarifGroupe2",
       "btnSiteMarcheCommercial", ND::RenovationMajeureBatiment, 12},
      {"equipment modernisation to agricultural", "btnSiteMarcheIndustriel", "btnNature2", "btnTarifGroupe3",
       "btnSiteMarcheAgricole", ND::NonDefini, 0},
      {"tariff 14 to commercial", "btnSiteMarcheAgricole", "btnNature1", "btnTarifGroupe3",
       "btnSiteMarcheCommercial", ND::BatimentExistant, 0},
      {"private institutional to institutional", "btnSiteMarcheInstitutionnelPrive", "btnNature3", "btnTarifGroupe3",
       "btnSiteMarcheInstitutionnel", ND::Agrandissement, 13},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Open();
    Characterise(r.from, r.nature, "btnSiteSourceElec", r.tarif);
    // Characterising the building has already marked the project, so the mark is cleared to make
    // sure that the one seen below comes from the market click alone.
    Prj().ClearModified();
    Click(r.to);
    EXPECT_EQ(Site(0).NatureDetaillee(), r.nature_after);
    EXPECT_EQ(Site(0).TarifDetaille(), r.tarif_after);
    EXPECT_EQ(Site(0).Tarif(), r.tarif_after);
    EXPECT_TRUE(Prj().IsModified());
    EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Données modifiées"));
    // The page shows what the building holds: no hidden pressed button.
    int pressedNatures = 0;
    for (const char* b : {"btnNature1", "btnNature2", "btnNature3", "btnNature4", "btnNature5", "btnNature6"})
      pressedNatures += Button(b)->isVisibleTo(&Page()) && Button(b)->isChecked();
    // The sum gains 1 for each slot both shown and checked. A kept nature gives exactly 1 even if
    // its slot has changed, and a reset one gives 0.
    EXPECT_EQ(pressedNatures, r.nature_after == ND::NonDefini ? 0 : 1);
    EXPECT_EQ(Page().Actions().Tarif->checkedAction() != nullptr, r.tarif_after != 0);
    // Ends the row before the next Open() makes another window. GoogleTest calls TearDown once
    // more after the test body, so it has to bear running twice.
    TearDown();
  }
}

TEST_F(Etape1, StoringWritesThePageAndShowingNeverMarksTheProject) {
  TfrmARNMain& w = Open();
  EXPECT_EQ(Page().NavBar()->count(), 1);
  EXPECT_EQ(Page().CurrentSite(), &Site(0));
  EXPECT_EQ(Page().SiteTitleEdit()->text(), QStringLiteral("Bâtiment 1"));
  Characterise("btnSiteMarcheCommercial", "btnNature1", "btnSiteSourceComb", "btnTarifGroupe2");
  EXPECT_EQ(Site(0).MarcheDetaille(), MD::Commercial);
  EXPECT_EQ(Site(0).NatureDetaillee(), ND::BatimentExistant);
  EXPECT_EQ(Site(0).Source(), S::Combustible);
  EXPECT_EQ(Site(0).TarifDetaille(), 12);

  // A name with "&" and a name longer than the editor lets anyone type.
  Page().SiteTitleEdit()->setFocus();
  // Selecting the whole name makes the first key replace "Bâtiment 1" instead of adding to it. The
  // model is then read with the focus still in the editor, so the name must be stored while
  // typing, not on leaving the field.
  Page().SiteTitleEdit()->selectAll();
  QTest::keyClicks(Page().SiteTitleEdit(), QStringLiteral("Usine & bureaux"));
  EXPECT_EQ(Site(0).Nom(), QStringLiteral("Usine & bureaux"));
  EXPECT_EQ(Page().NavBar()->item(0)->text(), QStringLiteral("Usine & bureaux"));
  // The 15 characters already there and these 120 make 135, so the check on the length holds only
  // while kMaxTyped is no more than 135. The 150 of longName below are thus beyond what can be
  // typed.
  QTest::keyClicks(Page().SiteTitleEdit(), QString(120, QLatin1Char('x')));
  EXPECT_EQ(Site(0).Nom().size(), TKVSiteTitleEdit::kMaxTyped);

  // A longer name of the model is shown and stored back whole.
  const QString longName = QString(150, QLatin1Char('n'));
  TKVARNBatiment& second = AddBuilding(Prj());
  second.SetNom(longName);
  // The building was added to the model directly, behind the page's back, so the bar has to be
  // refilled. Passing the building makes it the one shown.
  Page().FillBuildingNavBar(&second);
  EXPECT_EQ(Page().SiteTitleEdit()->text(), longName);
  // Changing row stores the building being left, which sends the long name from the editor back to
  // the model.
  Page().NavBar()->setCurrentRow(0);
  EXPECT_EQ(second.Nom(), longName);
  files->Queue(dir.filePath(QStringLiteral("etape1.kvarn")));
  ASSERT_TRUE(w.FileCommands().SaveProject(true));

  // Reopened: shown, stored back by link clicks, never marked modified.
  w.FileCommands().OpenProject(dir.filePath(QStringLiteral("etape1.kvarn")));
  // From here the buildings are read again through Site(), which follows the window's current
  // project; `second` belonged to the one open before.
  ASSERT_NE(w.Project(), nullptr);
  EXPECT_EQ(Site(1).Nom(), longName);
  EXPECT_FALSE(Prj().IsModified());
  EXPECT_EQ(Page().CurrentSite(), &Site(0));
  EXPECT_EQ(Page().NavBar()->item(0)->text(), Site(0).Nom());
  EXPECT_TRUE(Button("btnSiteMarcheCommercial")->isChecked());
  EXPECT_TRUE(Button("btnTarifGroupe2")->isChecked());
  Page().NavBar()->setCurrentRow(1);
  EXPECT_EQ(Page().SiteTitleEdit()->text(), longName);
  Page().NavBar()->setCurrentRow(0);
  EXPECT_EQ(Site(1).Nom(), longName);
  // Both row changes stored a building with the values it already held, and storing equal values
  // must not count as a change.
  EXPECT_FALSE(Prj().IsModified());
  EXPECT_EQ(w.StatusPanelText(0), QString());
}

TEST_F(Etape1, AjouterShowsTheNewBuildingWithNothingPressed) {
  TfrmARNMain& w = Open();
  Characterise("btnSiteMarcheInstitutionnelPrive", "btnNature2", "btnSiteSourceElec", "btnTarifGroupe1");
  Prj().ClearModified();
  w.Actions().actBatimentAjout->trigger();
  // An ASSERT, because Site(1) is read just below and needs the second building.
  ASSERT_EQ(Prj().Sites().Count(), 2);
  EXPECT_EQ(Page().CurrentSite(), &Site(1));
  EXPECT_EQ(Page().NavBar()->currentRow(), 1);
  EXPECT_EQ(Site(0).MarcheDetaille(), MD::InstitutionnelPrive);  // stored before the new one showed
  for (const QToolButton* b : Page().CharacteristicButtons()) EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
  EXPECT_EQ(Slots("btnNature", 6), QStringList(6, QStringLiteral("actNatureDummy")));
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));
  // The whole proposed name is selected, so typing replaces it at once.
  EXPECT_EQ(Page().SiteTitleEdit()->selectedText(), QStringLiteral("Bâtiment 2"));
  EXPECT_TRUE(Prj().IsModified());
  EXPECT_EQ(Site(1).MarcheDetaille(), MD::NonDefini);
}

TEST_F(Etape1, SupprimerAsksAndRemovesTheBuildingWithItsMeasures) {
  TfrmARNMain& w = Open(QStringLiteral("no\nyes"));
  w.ActionUpdate();
  EXPECT_FALSE(w.Actions().actBatimentSupprimer->isEnabled());  // a single building
  w.Actions().actBatimentAjout->trigger();
  // This name must turn up in the question checked further down, with its "&" single and not
  // doubled.
  Page().SiteTitleEdit()->setText(QStringLiteral("Entrepôt & quai"));
  Characterise("btnSiteMarcheIndustriel", "btnNature1", "btnSiteSourceElec", "btnTarifGroupe1");
  AjouterThermostats(Prj(), Site(1), 10);
  w.ActionUpdate();
  // QAction::trigger() does nothing on a disabled action, so the ActionUpdate() made after the
  // second building was added is what lets the two triggers below run.
  EXPECT_TRUE(w.Actions().actBatimentSupprimer->isEnabled());
  w.Actions().actBatimentSupprimer->trigger();  // No
  EXPECT_EQ(Prj().Sites().Count(), 2);
  EXPECT_EQ(Page().CurrentSite(), &Site(1));
  // Cleared between the two answers, so that the modified mark checked below can come only from
  // the deletion.
  Prj().ClearModified();
  w.Actions().actBatimentSupprimer->trigger();  // Yes
  ASSERT_EQ(Prj().Sites().Count(), 1);
  // The removed building was the one shown, so the page must move to a remaining one rather than
  // keep pointing at it.
  EXPECT_EQ(Page().CurrentSite(), &Site(0));
  EXPECT_EQ(Page().NavBar()->count(), 1);
  EXPECT_EQ(Page().SiteTitleEdit()->text(), QStringLiteral("Bâtiment 1"));
  EXPECT_TRUE(Prj().IsModified());
  // The whole list is compared: one question for each of the two triggers, with no other box in
  // between.
  EXPECT_EQ(Boxes(), QStringList(2, QStringLiteral("information: Supprimer le bâtiment «Entrepôt & quai» ?")));
  w.ActionUpdate();
  EXPECT_FALSE(w.Actions().actBatimentSupprimer->isEnabled());
}

// Step 2: No stays; a refused seal shows the project's message and stays;
// a seal shows the building read-only with its four choices highlighted.
TEST_F(Etape1, StepTwoSealsOnlyWhenAnsweredYesAndComplete) {
  TfrmARNMain& w = Open(QStringLiteral("no\nyes\nyes"));
  const auto stepTwo = [&] {
    // Enabled by hand, since a trigger on a disabled action is ignored and the question would not
    // be asked.
    w.Actions().actEtape2->setEnabled(true);
    w.Actions().actEtape2->trigger();
  };
  Characterise("btnSiteMarcheAgricole", "btnNature4", "btnSiteSourceMultiple", "btnTarifGroupe3");
  QStringList titles;
  QList<float> inks;
  // Titles and their ink are recorded while the groups are still enabled. They are the baseline
  // for the sealed look below, so this must stay ahead of the passage to step 2.
  for (const QGroupBox* g : Page().CharacteristicGroups()) {
    titles << g->title();
    inks << TitleInk(*g);
  }
  EXPECT_EQ(titles.filter(QStringLiteral("&")).size(), titles.size()) << titles.join(u' ').toStdString();
  stepTwo();  // No
  EXPECT_EQ(w.CurrentStep(), 1);
  EXPECT_TRUE(w.Actions().actEtape1->isChecked());
  EXPECT_FALSE(Site(0).Confirme());

  w.Actions().actBatimentAjout->trigger();  // incomplete
  // Adding the building marked the project. Clearing that shows that a refused seal leaves the
  // project unmarked.
  Prj().ClearModified();
  stepTwo();  // Yes, refused
  EXPECT_EQ(w.CurrentStep(), 1);
  EXPECT_TRUE(w.Actions().actEtape1->isChecked());
  EXPECT_FALSE(Site(0).Confirme());
  EXPECT_EQ(Boxes().last(), QStringLiteral("error: Tous les bâtiments ne sont pas correctement saisis."));
  EXPECT_FALSE(Prj().IsModified());

  Characterise("btnSiteMarcheAgricole", "btnNature1", "btnSiteSourceElec", "btnTarifGroupe1");
  Prj().ClearModified();
  // Completing the second building left it on show. Returning to the first makes its four choices
  // the ones expected as highlighted after the seal.
  Page().NavBar()->setCurrentRow(0);
  stepTwo();  // Yes
  EXPECT_EQ(w.CurrentStep(), 2);
  EXPECT_TRUE(w.Actions().actEtape2->isChecked());
  EXPECT_TRUE(Prj().BatimentsTousConfirmes());
  // Both buildings are agricultural, and sealing them settles the programme of the project.
  EXPECT_EQ(Prj().ProgrammeAppuiKV(), TKVARNProgrammeAppui::Agricole);
  EXPECT_TRUE(Prj().IsModified());
  EXPECT_EQ(w.StatusPanelText(0), QStringLiteral("Données modifiées"));
  EXPECT_EQ(Boxes().filter(QStringLiteral("Voulez-vous passer à l’étape 2 ?")).size(), 3);
  for (const QGroupBox* g : Page().CharacteristicGroups()) EXPECT_FALSE(g->isEnabled());
  // The sealed groups' titles read as disabled: greyed, no letter underlined.
  for (int i = 0; i < titles.size(); ++i) {
    const QGroupBox& g = *Page().CharacteristicGroups()[i];
    // The mnemonic goes with the group's use: "&Source d'énergie…" reads "Source d'énergie…" once
    // sealed.
    EXPECT_EQ(g.title(), QString(titles[i]).remove(QLatin1Char('&')));
    // The margin of 0.1, on a scale from 0 to 1, asks for visible greying: a title whose darkest
    // pixel was at 0.2 must now be above 0.3.
    EXPECT_GT(TitleInk(g), inks[i] + 0.1) << g.objectName().toStdString();
  }
  // The seal covers the four characteristics but not the name, which can still be edited.
  EXPECT_TRUE(Page().SiteTitleEdit()->isEnabled());
  EXPECT_EQ(Highlighted(), (QStringList{QStringLiteral("btnSiteMarcheAgricole"), QStringLiteral("btnNature4"),
                                        QStringLiteral("btnSiteSourceMultiple"), QStringLiteral("btnTarifGroupe3")}));
  // Back on step 1 the sealed building stays so; another shows its own.
  w.Actions().actEtape1->trigger();
  Page().NavBar()->setCurrentRow(1);
  EXPECT_EQ(Highlighted(), (QStringList{QStringLiteral("btnSiteMarcheAgricole"), QStringLiteral("btnNature1"),
                                        QStringLiteral("btnSiteSourceElec"), QStringLiteral("btnTarifGroupe1")}));
  EXPECT_EQ(Boxes().filter(QStringLiteral("Voulez-vous passer à l’étape 2 ?")).size(), 3);  // not asked again
}

// The page's controls are made after the window, yet Tab leaves the page
// for the task help at both of its ends and comes back to it from there.
TEST_F(Etape1, TabLeavesThePageForTheTaskHelpAtBothEnds) {
  Open();
  Click("btnSiteMarcheCommercial");
  // FocusEntry() puts the focus on the building bar, the page's first stop, so a single Shift+Tab
  // must already leave the page.
  Page().FocusEntry();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("reAideALaTache"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("nbSites"));
  // The tariff group is the last stop and counts as one: Tab from its first button leaves the page
  // without passing the other two.
  Button("btnTarifGroupe1")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("reAideALaTache"));
}

// Tab order, mnemonics, arrows that move without pressing, Space that
// presses, F6 to the ribbon's "Ajouter".
TEST_F(Etape1, TheKeyboardReachesEveryControl) {
  TfrmARNMain& w = Open();
  Click("btnSiteMarcheCommercial");
  Click("btnNature2");
  Page().FocusEntry();
  EXPECT_EQ(FocusName(), QStringLiteral("nbSites"));
  QStringList path;
  // Five Tabs from the bar make five stops: the name, then one button per group. A group with a
  // choice is entered on its pressed button, here btnNature2; source and tariff have none and are
  // entered on their first.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    path << FocusName();
  }
  EXPECT_EQ(path, (QStringList{QStringLiteral("edSiteTitle"), QStringLiteral("btnSiteMarcheCommercial"),
                               QStringLiteral("btnNature2"), QStringLiteral("btnSiteSourceElec"),
                               QStringLiteral("btnTarifGroupe1")}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("btnSiteSourceElec"));

  const struct {
    Qt::Key letter;
    const char* focus;
  } mnemonics[] = {{Qt::Key_N, "edSiteTitle"},        {Qt::Key_M, "btnSiteMarcheCommercial"},
                   {Qt::Key_A, "btnNature2"},         {Qt::Key_S, "btnSiteSourceElec"},
                   {Qt::Key_T, "btnTarifGroupe1"},    {Qt::Key_I, "edSiteTitle"}};
  for (const auto& m : mnemonics) {
    Page().NavBar()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), m.letter, Qt::AltModifier);
    EXPECT_EQ(FocusName(), QString::fromLatin1(m.focus)) << m.focus;
  }

  // Arrows in the market group pass Industriel without pressing it.
  QTest::keyClick(Page().NavBar(), Qt::Key_M, Qt::AltModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(FocusName(), QStringLiteral("btnSiteMarcheIndustriel"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(FocusName(), QStringLiteral("btnSiteMarcheAgricole"));
  // The focus is now two buttons away from Commercial, yet market and nature are as clicked:
  // moving by arrow stores nothing.
  EXPECT_EQ(Site(0).MarcheDetaille(), MD::Commercial);
  EXPECT_EQ(Site(0).NatureDetaillee(), ND::NouveauBatiment);
  // From Agricole, three steps left go to Industriel, to Commercial, then past the first button to
  // the last.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // round to the last
  EXPECT_EQ(FocusName(), QStringLiteral("btnSiteMarcheInstitutionnelPrive"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(Site(0).MarcheDetaille(), MD::InstitutionnelPrive);
  // The nature stays because the private institutional market offers it as well.
  EXPECT_EQ(Site(0).NatureDetaillee(), ND::NouveauBatiment);
  QTest::keyClick(Page().NavBar(), Qt::Key_S, Qt::AltModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(Site(0).Source(), S::Combustible);

  // Up and Down in the bar show a building.
  w.Actions().actBatimentAjout->trigger();
  Page().NavBar()->setFocus();
  // The added building is in row 1, so Up goes to row 0 and must bring back its source, pressed by
  // keyboard above. Down returns to row 1.
  QTest::keyClick(Page().NavBar(), Qt::Key_Up);
  EXPECT_EQ(Page().CurrentSite(), &Site(0));
  EXPECT_TRUE(Button("btnSiteSourceComb")->isChecked());
  QTest::keyClick(Page().NavBar(), Qt::Key_Down);
  EXPECT_EQ(Page().CurrentSite(), &Site(1));

  // F6: the task help, then the ribbon's bars shown, whose buttons run with
  // Space.
  w.ActionUpdate();
  QStringList areas;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    areas << FocusName();
  }
  EXPECT_EQ(areas, (QStringList{QStringLiteral("reAideALaTache"), QStringLiteral("btnactEtape1"),
                                QStringLiteral("btnactBatimentAjout")}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // Two buildings before the key, three after: Space ran the ribbon button, and the focus went on
  // to the new building's name as it does after a click.
  EXPECT_EQ(Prj().Sites().Count(), 3);
  EXPECT_EQ(FocusName(), QStringLiteral("edSiteTitle"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("btnmnuAide1"));  // the last bar, before the page
}

}  // namespace
