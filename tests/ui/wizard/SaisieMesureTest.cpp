// The input page of the measure wizard on its own, over the shipped
// reference data: its controls, how it loads a measure, its checks, the
// bounds while typing, the lighting-code check against a local server, and
// what it writes into the measure.
#include "ARNApp.h"
#include "ARNHttpClient.h"
#include "ARNSaisieMesure.h"
#include "ARNWebText.h"
#include "Batiment.h"
#include "KVCtrlEdit.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModalDriver.h"
#include "ProjetTestFixture.h"
#include "Projet.h"
#include "WebTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using E = TKVEntreeSaisie;

// The page over one building of a new project, on a catalogue measure that a
// test may change (the reference data is made again for each test).
class SaisiePage : public ::testing::Test {
protected:
  // Members are built before this body runs, so `site` can be filled in and the page shown
  // straight away. The wait matters because later tests depend on keyboard focus and on markers
  // that are really visible. A constructor cannot use ASSERT, so a window that never appears is
  // only recorded as a failure.
  explicit SaisiePage(const QString& answers = {}) : ref(answers) {
    Caracteriser(site, Exemple::B1);
    page.resize(690, 560);
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // Hands back the catalogue entry itself, so a change made here is seen by whatever measure uses
  // that entry until the fixture is rebuilt. The id must exist, because the result is dereferenced
  // directly.
  static TKVARNMesureInfo& Info(int id) {
    return *AppARN()->ListeFamilleMesure().FindMesureByID(id);
  }
  // A new measure of catalogue entry `id`, shown on the page.
  TKVARNMesureImplantee& Configure(int id) {
    // Replacing the measure destroys the one before it, so a reference from an earlier Configure
    // is dead from here on. Reconfigure gives the page the new pointer at once, and the page must
    // not be used in between.
    mesure = std::make_unique<TKVARNMesureImplantee>(-1);
    mesure->SetMesureInfo(&Info(id));
    return Reconfigure();
  }
  // Loads the current measure into the page again. Tests call it directly after setting stored
  // values on `mesure`, since Configure would replace the object and lose them. The page gets raw
  // pointers, while ownership stays with the fixture.
  TKVARNMesureImplantee& Reconfigure() {
    page.ConfigureInputs({mesure.get(), mesure->MesureInfo(), nullptr, &site});
    return *mesure;
  }
  template <typename T = QWidget>
  T* Child(const char* name) const {
    // EXPECT is used because ASSERT needs a function returning void. A name that matches nothing
    // is reported, and null goes back to the caller.
    T* w = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // isHidden reads the flag set on the group itself, whereas isVisible would also depend on its
  // parents being on screen.
  bool Shown(const char* group) const { return !page.Group(QString::fromLatin1(group))->isHidden(); }
  // Types `text` into a numeric control as the keyboard does, over its text.
  static void Type(TKVdxEditNumber* edit, const QString& text) {
    // Selecting the old text makes the first key replace it. Keys go in one at a time, so the page
    // reacts to each intermediate text: "60" passes through "6" first.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The out-of-bounds button is the first action of the edit. value(0) gives null when the edit
  // has no action, which the control table test checks for.
  static QAction* Marker(const TKVdxEditNumber* edit) { return edit->actions().value(0); }
  // A choice list of the test, added to the reference data.
  static const TKVARNListeChoix& AddList(int id, const std::vector<TKVARNListeChoixValeurDonnees>& values) {
    // The list goes into the application's own reference data, keyed by `id`, with each value
    // keyed by its own ID. The const_cast is needed because the application exposes these lists as
    // const.
    auto liste = std::make_unique<TKVARNListeChoix>(id, QStringLiteral("TEST"));
    for (const auto& v : values) liste->ListeChoix().Add(v.ID, std::make_unique<TKVARNListeChoixValeur>(v));
    return const_cast<TKVARNListeChoixDict&>(AppARN()->ListeListeChoix()).Add(id, std::move(liste));
  }
  static QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // Message boxes raised so far, oldest first, each as its kind, a colon and its text, for example
  // "error: ...". They add up over a whole test, so loops compare the count before and after.
  QStringList Boxes() const { return ref.Boxes(); }
  static void Snapshot(QWidget& w, const char* name) {
    // Pictures are written only when this variable names a folder; an ordinary run leaves here
    // without doing anything.
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (dir.isEmpty()) return;
    // What is queued (the layouts) is done before the picture.
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
  }

  // The order of these members matters. The reference data comes first because the project is
  // built over it, and `site` refers into the project. The page is last, so it is destroyed first,
  // while the measure and building it points to still exist.
  ReferenceExpediee ref;
  std::unique_ptr<TKVARNProject> prj = ReferenceExpediee::NouveauProjet();
  TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B1);
  std::unique_ptr<TKVARNMesureImplantee> mesure;
  // The page receives its way of running web requests from outside. The lambda names `page` while
  // it is being initialised, which works because the body runs only when a request is made.
  TARNSaisieMesurePage page{[this](const std::function<void()>& request) {
    return TKVWebRequestRunner::Run(page, request);
  }};
};

// Checks the definition table in both directions: equal sizes, then a lookup of each row by letter
// and code. As no two rows share a letter and code, a definition added to the page without a row
// here makes the sizes differ.
TEST_F(SaisiePage, EveryInputTypeCodeHasItsControl) {
  struct Row {
    E entree;
    int code;
    const char* control;
    const char* caption;
    const char* unit;  // null: a choice
    int decimals;
    int help;
  };
  // As the programme's input page names and shows them.
  const Row rows[] = {
      {E::X, 1, "edX1CapaciteRefroidissement", "Capacité de refroidissement", "tonnes", 0, 11015},
      {E::X, 2, "edX2CapaciteChauffage", "Capacité de chauffage", "kW", 1, 11747},
      {E::X, 3, "edX3COPConception", "COP du système", "", 2, 11017},
      {E::X, 4, "edX4DebitAlimentation", "Débit d’alimentation", "l/s", 0, 11018},
      {E::X, 5, "edX5DebitEvacuation", "Débit d’évacuation", "l/s", 0, 11019},
      {E::X, 6, "edX6FluxLumineux", "Flux lumineux", "lumens", 0, 11020},
      {E::X, 7, "edX7Quantite", "Quantité", "", 0, 11027},
      {E::X, 8, "edX8LongueurHotte", "Longueur de la hotte", "m", 2, 11021},
      {E::X, 9, "cboX9Puissance", "Puissance", nullptr, 0, 11024},
      {E::X, 10, "edX10Puissance_kW", "Puissance", "kW", 0, 11024},
      {E::X, 11, "edX11Puissance_HP", "Puissance", "W", 0, 11024},
      {E::X, 12, "edX12Superficie_Vise", "Superficie de l’élément visé", "m²", 0, 11030},
      {E::X, 13, "edX13SuperficiePlanEau", "Superficie du plan d'eau", "m²", 0, 11031},
      {E::X, 14, "cboX14TemperatureCondensationMin", "Température minimale de condensation", nullptr, 0, 11033},
      {E::X, 15, "edX15PuissanceEquipRecup_KW", "Puissance de l’équipement de récupération", "kW", 0, 11025},
      {E::X, 16, "cboX16PuissanceVentTourRefroid", "Puissance du ventilateur de la tour de refroidissement", nullptr, 0,
       11026},
      {E::X, 17, "edX17SuperficieBatiment_m2", "Superficie du bâtiment", "m²", 0, 11032},
      {E::X, 18, "edX18CapaciteRefrigeration_TR", "Capacité de réfrigération", "TR", 0, 11014},
      {E::X, 19, "edX19Efficacite_BHP_TR", "Efficacité", "BHP/TR", 2, 11466},
      {E::X, 20, "edX20CapaciteStockage_kWh", "Capacité de stockage", "kWh", 0, 11563},
      {E::X, 21, "edX21VolumeEau_L", "Volume d’eau", "L", 0, 11561},
      {E::X, 22, "edX22CapaciteRefrigeration_TR", "Capacité de réfrigération", "TR", 1, 11014},
      {E::X, 23, "cboX23NombreGlace", "Nombre de glace", nullptr, 0, 11028},
      {E::X, 24, "cboX24NombrePiste", "Nombre de piste", nullptr, 0, 11626},
      {E::X, 25, "cboX25FluxLumineux", "Flux lumineux", nullptr, 0, 11020},
      {E::X, 26, "cboX26FluxPhoton", "Flux de photon photosynthétique", nullptr, 0, 11629},
      {E::X, 27, "edX27VolumeInterieur_L", "Volume intérieur", "L", 0, 11630},
      {E::X, 28, "edX28CapaciteVolumetrique_scfm", "Capacité volumétrique", "scfm", 0, 11625},
      {E::X, 29, "edX29DiametrePales_po", "Diamètre des pâles", "pouces", 0, 11630},
      {E::X, 30, "edX30CapaciteChauffage_btuh", "Capacité de chauffage", "btu/h", 0, 11016},
      {E::X, 31, "edX31CapaciteChauffage_kW", "Capacité de chauffage", "kW", 1, 11016},
      {E::X, 32, "edX32PuissanceReelle_kW", "Puissance réelle facturée", "kW", 0, 11790},
      {E::X, 33, "cboX33FactureEnPuissance", "Contrat facturé en puissance", nullptr, 0, 11780},
      {E::X, 34, "edX34NbLuminairesTotauxControles", "Nombre de luminaires totaux contrôlés", "luminaires", 0, 11790},
      {E::X, 35, "edX35CapaciteEchangeur_kW", "Capacité de l’échangeur", "kW", 1, 11871},
      {E::X, 36, "edX36CapaciteRecuperation_tonnes", "Capacité de récupération", "tonnes", 0, 11872},
      {E::Y, 1, "edY1Quantite", "Quantité", "", 0, 11027},
      {E::Y, 2, "cboY2NombreGlace", "Nombre de glace", nullptr, 0, 11028},
      {E::Y, 3, "cboY3TarifOuOptionTarifaire", "Précisez le tarif ou l’option tarifaire", nullptr, 0, 11794},
      {E::Z, 1, "cboZ1OptionMesurageContinue", "Option de mesurage en continu", nullptr, 0, 11023},
      {E::Z, 2, "cboZ2RegulationAjoutee", "Type de régulation ajoutée", nullptr, 0, 11034},
      {E::Z, 3, "cboZ3Vocation", "Vocation", nullptr, 0, 11036},
      {E::Z, 4, "cboZ4SourceEnergieECS", "Type de chauffe-eau", nullptr, 0, 11029},
      {E::Z, 5, "cboZ5PresenceEFVCompresseur", "Présence d’un EFV", nullptr, 0, 11467},
      {E::Z, 6, "edZ6CapaciteRefrigeration_TR", "Capacité de réfrigération", "TR", 0, 11014},
      {E::Z, 7, "cboZ7Ratio", "Rapport", nullptr, 0, 11468},
      {E::Z, 8, "cboZ8DifferenceTemperature", "Différence de température", nullptr, 0, 11564},
      {E::Z, 9, "cboZ9CondenseursMicroClimat", "Condenseurs situés dans un microclimat", nullptr, 0, 11726},
      {E::Z, 10, "cboZ10FournisseurElectricite", "Fournisseur d’électricité", nullptr, 0, 11781},
      {E::Z, 11, "cboZ11ChaleurInjecte", "???", nullptr, 0, 11784},
      {E::Z, 12, "cboZ12HeureOperationParSemaine", "???", nullptr, 0, 0},
      {E::Z, 13, "cboZ13OptionChauffage", "Option de chauffage", nullptr, 0, 11789},
      {E::K, 1, "cboK1TypePuits", "Options", nullptr, 0, 11788},
      {E::K, 2, "cboK2TypeAccumulateur", "Type d’accumulateur", nullptr, 0, 11798},
      {E::K, 3, "cboK3Options", "Type d’équipement pour l’injection de chaleur", nullptr, 0, 11795},
      {E::K, 4, "cboK4SourceEnergie", "Type de puits", nullptr, 0, 11797},
      {E::K, 5, "cboK5Utilisation", "Condenseurs situés dans un microclimat", nullptr, 0, 11726},
      {E::K, 6, "cboK6HeureOperationParSemaine", "Heures d’opération (par semaine)", nullptr, 0, 11784},
      {E::K, 7, "cboK7TypeCapteurSolaire", "Type de capteur solaire", nullptr, 0, 11974},
      {E::K, 8, "cboK8TypeRecuperation", "Type de récupération", nullptr, 0, 11973},
      {E::P, 1, "cboP1OptionChauffage", "Option de chauffage", nullptr, 0, 11789},
      {E::P, 2, "cboP2TypeCompresseur", "Type de compresseur", nullptr, 0, 11796},
      {E::P, 3, "cboP3HeureOperationParSemaine", "Heures d’opération (par semaine)", nullptr, 0, 11784},
      {E::N, 1, "cboN1TypeCompresseur", "Type de compresseur", nullptr, 0, 11796},
      {E::S, 1, "cboS1SourceEnergie", "Source d’énergie", nullptr, 0, 11464},
      {E::S, 2, "cboS2UtilisationEnergieRecuperee", "Utilisation de l’énergie récupérée", nullptr, 0, 11465},
      {E::S, 3, "cboS3TypeChauffeEau", "Type de chauffe-eau", nullptr, 0, 11029},
  };
  // Every code of the page is in the table and each row is a control of the page.
  EXPECT_EQ(DefinitionsSaisie().size(), std::size(rows));
  // For each row the path is definition, then group name, then group, then control inside that
  // group. A control placed in the wrong group therefore fails even if its name is right.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    const TKVDefinitionSaisie* def = TrouverDefinitionSaisie(row.entree, row.code);
    ASSERT_NE(def, nullptr);
    QWidget* group = page.Group(TARNSaisieMesurePage::GroupName(*def));
    ASSERT_NE(group, nullptr);
    QWidget* control = group->findChild<QWidget*>(QString::fromLatin1(row.control));
    ASSERT_NE(control, nullptr);
    // The caption has to be the first label of its group and the unit the second, as both are
    // found by position. Adding a label in front of them would break these checks.
    const auto* caption = group->findChildren<QLabel*>().value(0);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QString::fromUtf8(row.caption));
    EXPECT_EQ(caption->buddy(), control);
    EXPECT_EQ(control->property(kHelpContextProperty).toInt(), row.help);
    // This is null for a choice, and is tested only in the branch for numbers.
    auto* edit = qobject_cast<TKVdxEditNumber*>(control);
    // The pointer is tested, not the text. An empty unit, as for X3, still means a number whose
    // unit label exists and is blank; only a null unit means a choice.
    if (row.unit) {
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->Decimals(), row.decimals);
      EXPECT_TRUE(edit->PositiveOnly());
      EXPECT_EQ(group->findChildren<QLabel*>().value(1)->text(), QString::fromUtf8(row.unit));
      ASSERT_NE(Marker(edit), nullptr);
    } else {
      const auto* combo = qobject_cast<QComboBox*>(control);
      ASSERT_NE(combo, nullptr);
      EXPECT_FALSE(combo->isEditable());
    }
  }
  // An unknown code gives null instead of some default definition. Measure 242 depends on this in
  // a later test: its X code 100 simply shows no control.
  EXPECT_EQ(TrouverDefinitionSaisie(E::X, 100), nullptr);

  struct Field {
    const char* group;
    const char* control;
    const char* caption;
    int help;
    int maxLength;  // 0: not a one-line edit
  };
  const Field fields[] = {
      {"lgA1", "edA1DescModele", "Code DLC (Product ID)", 11022, 20},
      {"lgA6", "edA6DescModele", "Code DLC (Product ID)", 11022, 20},
      {"lgA7", "memA7NoteComplementaire", "Note complémentaire : ", 11627, 0},
      {"lgA8", "edA8DescFabricant", "Fabricant", 11022, 100},
      {"lgA9", "edA9DescModele", "N° du modèle", 11675, 100},
      {"lgA10", "edA10NoAHRI", "N° AHRI", 11725, 100},
      {"lgA11", "edA11NoFactureKVReference", "N° de facture Velor-Maudin", 11786, 0},
      {"lgA12", "edA12IdentifiantUnique", "Identifiant unique (Unique ID) ENERGY STAR", 11022, 20},
  };
  // These additional fields are found by their group names directly and do not go through the
  // letter and code table used above.
  for (const Field& f : fields) {
    SCOPED_TRACE(f.control);
    QWidget* group = page.Group(QString::fromLatin1(f.group));
    ASSERT_NE(group, nullptr);
    auto* control = group->findChild<QWidget*>(QString::fromLatin1(f.control));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(group->findChildren<QLabel*>().value(0)->text(), QString::fromUtf8(f.caption));
    EXPECT_EQ(control->property(kHelpContextProperty).toInt(), f.help);
    // Zero skips the length check. That covers A7, which is a multi-line edit, and also A11, which
    // is a QLineEdit but has no length given in its row.
    if (f.maxLength) {
      EXPECT_EQ(qobject_cast<QLineEdit*>(control)->maxLength(), f.maxLength);
    }
  }
  // The trailing spaces are part of the caption and are compared exactly.
  EXPECT_EQ(Child<QLabel>("liA1ResultatDLC")->text(), QStringLiteral("Résultat de la vérification (DLC)     "));
  EXPECT_EQ(page.Group(QStringLiteral("lgA4"))->findChild<QLabel*>()->text(),
            QStringLiteral("Cette mesure doit-être présentée à l'Offre sur mesure du programme Tremvalis."));
  EXPECT_EQ(page.Group(QStringLiteral("lgA0"))->findChild<QLabel*>()->text(),
            QStringLiteral("Cette mesure ne comporte aucun paramètres à spécifier. Cliquer sur le bouton Terminer pour "
                           "ajouter cette mesure."));
}

// Traced on list 9901: order 1 holds Zèbre, Élan and eau, which sort as eau, elan, zebre; then
// comes b with order 2. The value "neuf" has order 0 and would lead the list if it were not
// filtered out for an existing building.
TEST_F(SaisiePage, ChoicesFollowTheBuildingsNatureThenOrderThenTextWithoutAccents) {
  using V = TKVARNListeChoixValeurDonnees;
  // Existing buildings see every value but "neuf"; order 1 comes first, and
  // within it the text without regard to case or accents.
  AddList(9901, {V{1, 2, QStringLiteral("b"), 0, true, true, 2, 2},
                 V{2, 1, QStringLiteral("Zèbre"), 0, true, true, 3, 3},
                 V{3, 1, QStringLiteral("Élan"), 0, true, true, 4, 4},
                 V{4, 1, QStringLiteral("eau"), 0, true, true, 5, 5},
                 V{5, 0, QStringLiteral("neuf"), 0, false, true, 6, 6}});
  // Each nature is offered exactly one value here, so an existing building sees only "seule". This
  // sets up the case where a single choice must still be made by the user.
  AddList(9902, {V{21, 1, QStringLiteral("seule"), 0, true, false, 1, 1},
                 V{22, 1, QStringLiteral("autre"), 0, false, true, 1, 1}});
  TKVARNMesureInfo& info = Info(231);  // X16, a choice
  info.X().ListeChoixID = 9901;
  struct Case {
    const char* name;
    int list;
    int storedID;
    QStringList items;
    int selected;
  };
  // A selected index of -1 means nothing is chosen. Stored id 3 is Élan, at index 1 after sorting.
  // Stored id 5 is "neuf", which is not offered, so the page selects nothing and does not fall
  // back to another entry.
  const Case cases[] = {
      {"a new measure", 9901, 0, {"eau", "Élan", "Zèbre", "b"}, -1},
      {"a stored value", 9901, 3, {"eau", "Élan", "Zèbre", "b"}, 1},
      {"a stored id that is not offered", 9901, 5, {"eau", "Élan", "Zèbre", "b"}, -1},
      {"one value for the nature", 9902, 0, {"seule"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info.X().ListeChoixID = c.list;
    // Built by hand and not through Configure, because the stored id has to be on the measure
    // before the page loads it.
    mesure = std::make_unique<TKVARNMesureImplantee>(-1);
    mesure->SetMesureInfo(&info);
    mesure->SetValeurXID(c.storedID);
    Reconfigure();
    auto* combo = Child<QComboBox>("cboX16PuissanceVentTourRefroid");
    EXPECT_TRUE(Shown("lgX16"));
    EXPECT_EQ(Items(combo), c.items);
    EXPECT_EQ(combo->currentIndex(), c.selected);
    // A choice is needed, even among one.
    EXPECT_EQ(page.InputsValid(), c.selected >= 0);
  }
}

// The comparison is on the exact list, so both an extra group and an absent one fail. The groups
// are listed in the order in which the page's widget tree gives them, which is why lgK8 stands
// before lgS1.
TEST_F(SaisiePage, TheInputsOfTheCatalogueMeasureShowAndNoOther) {
  struct Case {
    int id;
    TKVARNSourceEnergie source;
    QStringList groups;
  };
  const Case cases[] = {
      {230, TKVARNSourceEnergie::Electrique, {"lgX1", "lgZ7"}},
      // S1 to S3 only for a multi-source building.
      {220, TKVARNSourceEnergie::Electrique, {"lgX4", "lgK8"}},
      {220, TKVARNSourceEnergie::Multiple, {"lgX4", "lgK8", "lgS1"}},
      {214, TKVARNSourceEnergie::Multiple, {"lgX21", "lgS3"}},
      {210, TKVARNSourceEnergie::Electrique, {"lgX31", "lgZ13", "lgK4", "lgA10"}},
      {242, TKVARNSourceEnergie::Electrique, {"lgZ1"}},  // X100 has no control
      {40, TKVARNSourceEnergie::Electrique, {"lgX34", "lgA7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The source has to be set before Configure, since the page decides on the S inputs while it
    // loads. Measure 220 shows this: same entry, but lgS1 appears only with the multiple source.
    site.SetSource(c.source);
    Configure(c.id);
    QStringList shown;
    // The pattern takes names with "lg" and a capital, so the two lookup panels,
    // lgDLCInfoComplementaire and lgESInfoComplementaire, are caught as well and must be hidden in
    // these cases. Only lgInfoComplementaire is left out by name.
    for (QWidget* w : page.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^lg[A-Z]"))))
      if (!w->isHidden() && w->objectName() != u"lgInfoComplementaire") shown << w->objectName();
    EXPECT_EQ(shown, c.groups);
    EXPECT_EQ(page.MeasureNameLabel()->text(), Info(c.id).Nom());
  }
}

class SaisiePageFrCA : public SaisiePage {
protected:
  // The base constructor has already built the page at this point. The French decimal comma
  // expected below therefore has to come from formatting done later, when a measure is loaded or a
  // value is replaced.
  SaisiePageFrCA() { QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada)); }
  // The default locale belongs to the whole process. Other tests expect a decimal point, as in
  // "4.50", so it must go back to the C locale even when a test stops early.
  ~SaisiePageFrCA() override { QLocale::setDefault(QLocale::c()); }
};

// Both bounds are inclusive: 1 and 50 pass, 0 becomes 1 and 60 becomes 50. Measure 232 covers a
// control with two decimals, where the bounds in the message and the replaced text both read
// "50,00".
TEST_F(SaisiePageFrCA, AValueOutOfBoundsOffersTheButtonThatPutsTheNearestBound) {
  struct Case {
    int id;
    const char* control;
    const char* typed;
    bool outside;
    const char* bounds;  // as the message gives them
    const char* after;   // the control's text after the button
  };
  const Case cases[] = {
      {230, "edX1CapaciteRefroidissement", "60", true, "1 et 50", "50"},
      {230, "edX1CapaciteRefroidissement", "0", true, "1 et 50", "1"},
      {230, "edX1CapaciteRefroidissement", "50", false, "", ""},
      {230, "edX1CapaciteRefroidissement", "1", false, "", ""},
      {232, "edX3COPConception", "60", true, "1,00 et 50,00", "50,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.typed);
    TKVARNMesureInfo& info = Info(c.id);
    // The limits are written into the catalogue entry so that the expected texts do not depend on
    // the shipped values. They must be in place before Configure loads the page.
    info.X().ValeurMin = 1;
    info.X().ValeurMax = 50;
    // With Y and Z switched off, X alone decides whether the inputs are valid, so InputsValid can
    // be compared directly with `outside`.
    info.Y().Actif = false;
    info.Z().Actif = false;
    Configure(c.id);
    auto* edit = Child<TKVdxEditNumber>(c.control);
    // A freshly loaded measure shows no marker; it may appear only once something has been typed.
    EXPECT_FALSE(Marker(edit)->isVisible());
    Type(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(Marker(edit)->isVisible(), c.outside);
    EXPECT_EQ(page.InputsValid(), !c.outside);
    if (!c.outside) continue;
    // QByteArray compares the characters; comparing the two char pointers would only compare
    // addresses.
    if (c.id == 230 && QByteArray(c.typed) == "60") Snapshot(page, "input-out-of-range");
    // Earlier cases have left their own messages in the list, so the new box is counted from here.
    const qsizetype before = Boxes().size();
    Marker(edit)->trigger();
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().last(), QStringLiteral("error: La valeur saisie doit être comprise entre ") +
                                  QString::fromUtf8(c.bounds) +
                                  QStringLiteral(". La valeur saisie sera donc remplacée par la valeur limite."));
    // The replacement goes through the control's own formatting, hence "50" without decimals and
    // "50,00" with two.
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
    EXPECT_FALSE(Marker(edit)->isVisible());
    EXPECT_TRUE(page.InputsValid());
    // Focus has to be in the edit after the message box, so that the user can go on typing.
    EXPECT_TRUE(edit->hasFocus());
  }
}

// "75" loses its digits one by one, and once the edit is empty it reads 20, the lower limit of
// measure 230 in the shipped data. The 20 must also end up selected, otherwise typing 35 would add
// to it and not replace it.
TEST_F(SaisiePage, AnEmptiedValueBecomesTheMinimum) {
  Configure(230);
  auto* edit = Child<TKVdxEditNumber>("edX1CapaciteRefroidissement");
  Type(edit, QStringLiteral("75"));
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("20"));
  EXPECT_FALSE(Marker(edit)->isVisible());
  // Typing goes on over it.
  QTest::keyClicks(edit, QStringLiteral("35"));
  EXPECT_EQ(edit->text(), QStringLiteral("35"));
}

// The description is the number in the control's decimals, then a space and the unit. Typing 12
// gives "12 tonnes". X3 has no unit, so 4.5 gives "4.50" with no space after it.
TEST_F(SaisiePage, TheStoredDescriptionOfANumberCarriesItsUnit) {
  struct Case {
    int id;
    const char* control;
    const char* typed;
    QString description;
    double value;
  };
  const Case cases[] = {
      {230, "edX1CapaciteRefroidissement", "12", QStringLiteral("12 tonnes"), 12},
      {232, "edX3COPConception", "4.5", QStringLiteral("4.50"), 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    TKVARNMesureImplantee& m = Configure(c.id);
    Type(Child<TKVdxEditNumber>(c.control), QString::fromLatin1(c.typed));
    page.StoreInputs();
    // -1 marks a value that was typed, as opposed to the id of a value chosen from a list.
    EXPECT_EQ(m.ValeurXID(), -1);
    EXPECT_DOUBLE_EQ(m.ValeurX(), c.value);
    EXPECT_EQ(m.ValeurXDesc(), c.description);
  }
}

// S and K differ in what they store: S takes one number from its chosen value, while K takes two,
// a gain and an amount in dollars. The multiple source is needed for S1 to be asked at all.
TEST_F(SaisiePage, ChoicesStoreTheirValuesForTheNature) {
  // 220: X4, S1 (list 8) and K8 (list 29).
  site.SetSource(TKVARNSourceEnergie::Multiple);
  TKVARNMesureImplantee& m = Configure(220);
  Type(Child<TKVdxEditNumber>("edX4DebitAlimentation"), QStringLiteral("250"));
  auto* s = Child<QComboBox>("cboS1SourceEnergie");
  auto* k = Child<QComboBox>("cboK8TypeRecuperation");
  // Both lists must have entries before an index is picked, as count() - 1 on an empty list would
  // be -1, which selects nothing.
  ASSERT_GT(s->count(), 0);
  ASSERT_GT(k->count(), 0);
  EXPECT_FALSE(page.InputsValid());
  // The last entry is taken here and the first one for K below, so storing the first value of a
  // list regardless of the choice would fail, provided the S list has more than one entry.
  s->setCurrentIndex(s->count() - 1);
  // One of the two choices is still open, so the page must remain invalid; filling K completes it.
  EXPECT_FALSE(page.InputsValid());
  k->setCurrentIndex(0);
  EXPECT_TRUE(page.InputsValid());
  page.StoreInputs();
  // The values chosen, found in their lists by what the entries read.
  const auto chosen = [](int liste, const QComboBox* combo) -> const TKVARNListeChoixValeur* {
    for (const TKVARNListeChoixValeur* v : AppARN()->ListeListeChoix().Find(liste)->ListeChoix().Values())
      if (v->Description() == combo->currentText()) return v;
    return nullptr;
  };
  // Lists 8 and 29 are the ones measure 220 uses for S and K. The search is by description, so the
  // expected values come from the reference data and not from the page.
  const TKVARNListeChoixValeur* sv = chosen(8, s);
  const TKVARNListeChoixValeur* kv = chosen(29, k);
  ASSERT_TRUE(sv && kv);
  // Each list value holds separate numbers per nature, so the expected figures are read for the
  // building's nature, an existing building.
  const TKVARNNature nature = TKVARNNature::BatimentExistant;
  EXPECT_EQ(m.ValeurSID(), sv->ID());
  EXPECT_DOUBLE_EQ(m.ValeurS(), sv->Valeur(nature));
  EXPECT_EQ(m.ValeurSDesc(), sv->Description());
  EXPECT_EQ(m.ValeurKID(), kv->ID());
  EXPECT_DOUBLE_EQ(m.ValeurK_Gain(), kv->Valeur(nature));
  EXPECT_DOUBLE_EQ(m.ValeurK_Dollars(), kv->Valeur2(nature));
  EXPECT_EQ(m.ValeurKDesc(), kv->Description());
  EXPECT_EQ(m.ValeurX(), 250);
  // The inputs not asked are neutral.
  EXPECT_EQ(m.ValeurYID(), 0);
  // A factor of 1.0 leaves a product unchanged, so an input the measure does not ask for has no
  // effect. Its id is 0, unlike the -1 of a typed number.
  EXPECT_DOUBLE_EQ(m.ValeurY(), 1.0);
  EXPECT_DOUBLE_EQ(m.ValeurYFactRecherche(), 1.0);
  EXPECT_DOUBLE_EQ(m.ValeurP_Gain(), 1.0);
}

// The cases also fix which rule wins. A required condition beats an accepted lookup, a service
// that is down beats an accepted suggestion, and a state already on the measure beats the
// unverified code that would otherwise give NonValide.
TEST_F(SaisiePage, TheStateFollowsConditionsLookupsAndChecks) {
  struct Case {
    const char* name;
    int id;
    std::function<void(TKVARNMesureInfo&, TKVARNMesureImplantee&)> prepare;
    TKVARNEtatMesure etat;
  };
  using S = TKVARNEtatMesure;
  const auto lighting = [](bool down, bool accepted) {
    // Captured by value, because the returned function runs long after `down` and `accepted` have
    // gone out of scope.
    return [=](TKVARNMesureInfo&, TKVARNMesureImplantee& m) {
      m.SetWizUsed(TKVARNWizard::DLC_SolidState);
      m.SetWizDLCIsDown(down);
      m.SetWizDLCMesureSuggereeAcceptee(accepted);
    };
  };
  const Case cases[] = {
      {"no condition, no lookup", 230, {}, S::Valide},
      {"a required condition", 40, {}, S::EnAttente},
      {"a required condition over a lookup", 40, lighting(false, true), S::EnAttente},
      {"service down", 30, lighting(true, true), S::DLCWizNonVerifiee},
      {"suggestion accepted", 30, lighting(false, true), S::DLCWizSuggestionAcceptee},
      {"suggestion refused", 30, lighting(false, false), S::DLCWizSuggestionRefusee},
      {"horticultural code", 230, [](TKVARNMesureInfo& i, TKVARNMesureImplantee&) { i.SetAActif(6, true); },
       S::DLCHorticole},
      {"lighting code verified valid", 30,
       [](TKVARNMesureInfo&, TKVARNMesureImplantee& m) {
         // With this lookup the state comes from the two verification flags: both set gives
         // Valide, neither set gives NonValide, as the next case shows.
         m.SetWizUsed(TKVARNWizard::EnerygyStar);
         m.SetDLCEstVerifie(true);
         m.SetDLCEstValide(true);
       },
       S::Valide},
      {"lighting code not verified", 30,
       [](TKVARNMesureInfo&, TKVARNMesureImplantee& m) { m.SetWizUsed(TKVARNWizard::EnerygyStar); }, S::NonValide},
      {"a state already set", 30,
       [](TKVARNMesureInfo&, TKVARNMesureImplantee& m) {
         m.SetWizUsed(TKVARNWizard::EnerygyStar);
         m.SetEtat(S::DLCHorticole);
       },
       S::DLCHorticole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes to the catalogue entry last until the end of the test. The horticultural case
    // switches on A6 for measure 230, so the plain case on 230 has to stay ahead of it.
    TKVARNMesureInfo& info = Info(c.id);
    mesure = std::make_unique<TKVARNMesureImplantee>(-1);
    mesure->SetMesureInfo(&info);
    // Cases without preparation hold an empty std::function, and calling one would throw.
    if (c.prepare) c.prepare(info, *mesure);
    Reconfigure();
    // Nothing has been typed or chosen, so the state is worked out on storing whether or not the
    // inputs are complete.
    page.StoreInputs();
    EXPECT_EQ(mesure->Etat(), c.etat);
  }
}

// The accepted forms are four groups of three digits or two groups of four, separated by spaces.
// "123 456" starts like the first form but is too short, and an empty number is refused because
// the field is required once A11 is active.
TEST_F(SaisiePage, TheInvoiceNumberTakesOneOfItsTwoForms) {
  TKVARNMesureInfo& info = Info(230);
  info.SetAActif(11, true);
  TKVARNMesureImplantee& m = Configure(230);
  // X1 and Z7 are the other inputs of measure 230. Filling them leaves the invoice number as the
  // one thing that decides validity below.
  Type(Child<TKVdxEditNumber>("edX1CapaciteRefroidissement"), QStringLiteral("25"));
  Child<QComboBox>("cboZ7Ratio")->setCurrentIndex(0);
  auto* edit = Child<QLineEdit>("edA11NoFactureKVReference");
  struct Case {
    QString text;
    bool valid;
  };
  const Case cases[] = {{QStringLiteral("123 456 789 012"), true},
                        {QStringLiteral("1234 5678"), true},
                        {QString(), false},
                        {QStringLiteral("123 456"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    edit->setText(c.text);
    EXPECT_EQ(page.InputsValid(), c.valid);
  }
  // Typing keeps to what can still become a number of either form.
  edit->clear();
  edit->setFocus();
  // The keys "a" and "x" are refused as they arrive, and the rest goes through: "12", "34", the
  // space and "5678" make "1234 5678".
  QTest::keyClicks(edit, QStringLiteral("12a34 x5678"));
  EXPECT_EQ(edit->text(), QStringLiteral("1234 5678"));
  page.StoreInputs();
  EXPECT_EQ(m.NoFactureKVRef(), QStringLiteral("1234 5678"));
}

TEST_F(SaisiePage, AMeasureForTheCustomOfferCanNeverBeFinished) {
  // A4 is the notice that sends the measure to another offer. It must be switched on before
  // Configure, as the page reads it when loading.
  Info(240).SetAActif(4, true);
  Configure(240);
  EXPECT_TRUE(Shown("lgA4"));
  // The quantity is filled so that an empty input cannot be the reason for the page staying
  // invalid.
  Type(Child<TKVdxEditNumber>("edX7Quantite"), QStringLiteral("10"));
  EXPECT_FALSE(page.InputsValid());
}

TEST_F(SaisiePage, TheAdditionalFieldsLoadAndStore) {
  TKVARNMesureInfo& info = Info(240);
  // Switches on A6 to A12 together. A4 stays off, since it would keep the page invalid whatever is
  // entered.
  for (int numero = 6; numero <= 12; ++numero) info.SetAActif(numero, true);
  mesure = std::make_unique<TKVARNMesureImplantee>(-1);
  mesure->SetMesureInfo(&info);
  // The stored texts are set before Reconfigure, because the page copies them into its edits when
  // it loads the measure.
  mesure->SetDLCModeleHorticole(QStringLiteral("HORT-1"));
  mesure->SetNoteComplementaire(QStringLiteral("Note\nsur deux lignes"));
  mesure->SetAgricoleFabricant(QStringLiteral("Fabricant"));
  mesure->SetAgricoleNoModele(QStringLiteral("M-2"));
  mesure->SetNoAHRI(QStringLiteral("AHRI-3"));
  mesure->SetNoFactureKVRef(QStringLiteral("123 456 789 012"));
  mesure->SetEnergyStarUniqueID(QStringLiteral("1234567"));
  Reconfigure();
  for (const char* group : {"lgA6", "lgA7", "lgA8", "lgA9", "lgA10", "lgA11", "lgA12"}) EXPECT_TRUE(Shown(group)) << group;
  EXPECT_EQ(Child<QPlainTextEdit>("memA7NoteComplementaire")->toPlainText(), QStringLiteral("Note\nsur deux lignes"));
  Type(Child<TKVdxEditNumber>("edX7Quantite"), QStringLiteral("10"));
  // The identifier is required only with a lookup; the others always.
  Child<QLineEdit>("edA12IdentifiantUnique")->clear();
  // No lookup was used on this measure, so an empty identifier is accepted. Emptying the
  // manufacturer just after blocks the page.
  EXPECT_TRUE(page.InputsValid());
  Child<QLineEdit>("edA8DescFabricant")->clear();
  EXPECT_FALSE(page.InputsValid());
  Child<QLineEdit>("edA8DescFabricant")->setText(QStringLiteral("Autre"));
  // Only the manufacturer and the identifier were changed on the page. The other texts must come
  // back as they were loaded, including the line break in the note, and the emptied identifier
  // must be stored as empty.
  page.StoreInputs();
  EXPECT_EQ(mesure->AgricoleFabricant(), QStringLiteral("Autre"));
  EXPECT_EQ(mesure->DLCModeleHorticole(), QStringLiteral("HORT-1"));
  EXPECT_EQ(mesure->NoteComplementaire(), QStringLiteral("Note\nsur deux lignes"));
  EXPECT_EQ(mesure->EnergyStarUniqueID(), QString());
  // The active A6 field is what gives this state, as in the horticultural case of the state test.
  EXPECT_EQ(mesure->Etat(), TKVARNEtatMesure::DLCHorticole);
}

TEST_F(SaisiePage, ALookupShowsWhatItFoundAndHidesWhatItFilled) {
  // Set here for grouped numbers and French dates, and put back on the last line. The test uses
  // only EXPECT, because an ASSERT that failed would return early and leave the French locale in
  // place for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
  // Lighting, the suggestion accepted: the flux filled X6, which hides.
  {
    mesure = std::make_unique<TKVARNMesureImplantee>(-1);
    mesure->SetMesureInfo(&Info(30));
    TKVARNMesureImplantee& m = *mesure;
    m.SetWizUsed(TKVARNWizard::DLC_SolidState);
    m.SetWizDLCProductID(QStringLiteral("PAB12"));
    m.SetWizDLCRepFabricant(QStringLiteral("Lumenord"));
    m.SetWizDLCRepMarque(QStringLiteral("Nordlite"));
    m.SetWizDLCRepModele(QStringLiteral("NL-120"));
    // The flux is shown as a whole number, so 12500.4 reads 12 500. The space is a no-break space,
    // the group separator expected for this locale.
    m.SetWizDLCRepFlux(12500.4);
    m.SetWizDLCDateDebutTravauxRequise(true);
    // The label must read 5 March. West of Greenwich the start of that day in UTC is still 4 March
    // locally, so there the date must be shown without converting it to local time.
    m.SetWizDLCDateDebutTravaux(QDate(2019, 3, 5).startOfDay(Qt::UTC));
    m.SetWizDLCMesureSuggereeAcceptee(true);
    m.SetValeurX(12500);
    Reconfigure();
    EXPECT_TRUE(Shown("lgDLCInfoComplementaire"));
    EXPECT_FALSE(Shown("lgESInfoComplementaire"));
    EXPECT_FALSE(Shown("lgX6"));
    EXPECT_FALSE(Shown("lgA1"));
    // The quantity stays on the page, since the lookup has no answer for it.
    EXPECT_TRUE(Shown("lgY1"));
    EXPECT_EQ(Child<QLabel>("liDLCFluxValeur")->text(), QStringLiteral("12\u00A0500"));
    EXPECT_EQ(Child<QLabel>("liDLCDateDebutTravauxValeur")->text(), QStringLiteral("5 mars 2019"));
    EXPECT_EQ(Child<QLabel>("liDLCFabricantValeur")->text(), QStringLiteral("Lumenord"));
    EXPECT_TRUE(Child("liDLCMesureAssociee")->isHidden());
    Snapshot(page, "input-lighting-lookup");
    // Refused, the suggested measure and the note show, and so does X.
    m.SetWizDLCMesureSuggereeAcceptee(false);
    m.SetWizDLCRepMesureSuggeree(QStringLiteral("Luminaire DEL intérieur homologué DLC"));
    m.SetWizDLCNoteJustificative(QStringLiteral("Usage extérieur"));
    m.SetWizDLCDateDebutTravauxRequise(false);
    // The same measure is loaded again, so only the display has to change: what the accepted
    // suggestion hid must reappear.
    Reconfigure();
    EXPECT_TRUE(Shown("lgX6"));
    EXPECT_FALSE(Child("liDLCMesureAssociee")->isHidden());
    EXPECT_EQ(Child<QLabel>("liDLCNoteJustificativeValeur")->text(), QStringLiteral("Usage extérieur"));
    EXPECT_TRUE(Child("liDLCDateDebutTravaux")->isHidden());
    // The service down: the code alone.
    m.SetWizDLCIsDown(true);
    // The panel stays but its items are hidden one by one, even though the measure still holds a
    // manufacturer and a model from before.
    Reconfigure();
    EXPECT_FALSE(Child("liDLCProductID")->isHidden());
    for (const char* item : {"liDLCFabricant", "liDLCMarque", "liDLCModele", "liDLCMesureAssociee"})
      EXPECT_TRUE(Child(item)->isHidden()) << item;
  }
  // Heat pump: the capacities; X and the identifier hide.
  {
    mesure = std::make_unique<TKVARNMesureImplantee>(-1);
    mesure->SetMesureInfo(&Info(314));
    TKVARNMesureImplantee& m = *mesure;
    m.SetWizUsed(TKVARNWizard::EnerygyStar);
    m.SetWizESUniqueID(QStringLiteral("1234567"));
    m.SetWizESRepMarque(QStringLiteral("Frimatic"));
    m.SetWizESRepModele(QStringLiteral("OU-36"));
    m.SetWizESRepHeatingCapacity(35000);
    // Rounded and not cut off: 34000.6 reads 34 001, while the flux above was rounded down.
    m.SetWizESRepCoolingCapacity(34000.6);
    m.SetWizESRepColdClimat(true);
    m.SetValeurX(35000);
    m.SetEnergyStarUniqueID(QStringLiteral("1234567"));
    Reconfigure();
    EXPECT_TRUE(Shown("lgESInfoComplementaire"));
    EXPECT_FALSE(Shown("lgDLCInfoComplementaire"));
    EXPECT_FALSE(Shown("lgX30"));
    EXPECT_FALSE(Shown("lgA12"));
    EXPECT_TRUE(Shown("lgP1"));
    EXPECT_EQ(Child<QLabel>("liESCapaciteChauffageValeur")->text(), QStringLiteral("35\u00A0000"));
    EXPECT_EQ(Child<QLabel>("liESCapaciteRefroidissementValeur")->text(), QStringLiteral("34\u00A0001"));
    EXPECT_EQ(Child<QLabel>("liESClimatFroidValeur")->text(), QStringLiteral("Oui"));
    Snapshot(page, "input-heat-pump-lookup");
    // The hidden X is the measure's X all the same.
    Child<QComboBox>("cboP1OptionChauffage")->setCurrentIndex(0);
    // The option P1 was the last open input. The hidden X and identifier already have their values
    // and must not hold the page back.
    EXPECT_TRUE(page.InputsValid());
    page.StoreInputs();
    EXPECT_DOUBLE_EQ(m.ValeurX(), 35000);
    // The description is still built for a hidden control, with its unit and the grouping of the
    // current locale.
    EXPECT_EQ(m.ValeurXDesc(), QStringLiteral("35\u00A0000 btu/h"));
    EXPECT_EQ(m.EnergyStarUniqueID(), QStringLiteral("1234567"));
  }
  // The default locale is shared by the whole process, so it is put back for the tests that run
  // after this one.
  QLocale::setDefault(QLocale::c());
}

TEST_F(SaisiePage, AnAcceptedLightingLookupWithoutAMatchingChoiceLeavesXToTheUser) {
  // 25: X25, a flux class; no class fits 2 000 000 lm.
  mesure = std::make_unique<TKVARNMesureImplantee>(-1);
  // An accepted suggestion normally hides X, but here the measure carries no class id for X. The
  // page must then ask for it, or the measure could not be completed.
  mesure->SetMesureInfo(&Info(25));
  mesure->SetWizUsed(TKVARNWizard::DLC_SolidState);
  mesure->SetWizDLCMesureSuggereeAcceptee(true);
  mesure->SetWizDLCRepFlux(2000000);
  mesure->SetDLCModele(QStringLiteral("PAB12"));  // as the lookup gives it
  Reconfigure();
  EXPECT_TRUE(Shown("lgX25"));
  Type(Child<TKVdxEditNumber>("edY1Quantite"), QStringLiteral("4"));
  // The quantity is in, so the open flux class is what keeps the page invalid; choosing one
  // completes it.
  EXPECT_FALSE(page.InputsValid());
  Child<QComboBox>("cboX25FluxLumineux")->setCurrentIndex(0);
  EXPECT_TRUE(page.InputsValid());
  // With a match, X hides and keeps the class.
  mesure->SetValeurXID(103);
  // Nothing was stored in between, so loading the measure again drops the quantity typed above,
  // and it has to be typed once more.
  Reconfigure();
  EXPECT_FALSE(Shown("lgX25"));
  Type(Child<TKVdxEditNumber>("edY1Quantite"), QStringLiteral("4"));
  EXPECT_TRUE(page.InputsValid());
  page.StoreInputs();
  EXPECT_EQ(mesure->ValeurXID(), 103);
  // X holds the number attached to class 103, not the flux that the lookup reported.
  EXPECT_DOUBLE_EQ(mesure->ValeurX(), 0.350);
}

// The lighting code against the lookup service of a local HTTPS server.
class SaisieVerificationDLC : public SaisiePage {
protected:
  // `server` has to be declared before `settings`, as its host is read while the settings are
  // built. The certificate file lets the client accept the local server. The 20 second timeout is
  // longer than the 8 second slow reply used below, so there it is the cancel that ends the
  // request.
  SaisieVerificationDLC()
      : server(Testing::TestServer::Mode::Tls),
        settings({{QStringLiteral("DLC_LOOKUP_HOST"), server.Host()},
                  {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile},
                  {QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000")}}) {
    // The answers are looked up when a request arrives, so a test can add them after the server
    // has started. A product without an entry gets a 404.
    server.handler = [this](const Testing::TestRequest& r) {
      const QString product = QUrlQuery(QUrl(QString::fromLatin1(r.target))).queryItemValue(QStringLiteral("product"));
      return answers.value(product, Testing::TestReply{"404 Not Found", {}, ""});
    };
  }
  // Builds a successful reply for `code`. The product named in the reply can differ from the one
  // asked for, which is how an unknown code is simulated. An empty delisting date stands for a
  // product still listed.
  static Testing::TestReply Product(const QString& code, const char* delisted = "") {
    return {"200 OK",
            {},
            QStringLiteral(R"({"status": {"return": "success", "product": "%1"},
                "result": {"Category": "Indoor Luminaires", "Classification": "Standard",
                           "Date Delisted": "%2", "Model Number": "M"}, "versionHistory": []})")
                .arg(code, QString::fromLatin1(delisted))
                .toUtf8()};
  }
  // Leaves the code edit with `code` typed in it, as the user does.
  void Verify(const QString& code) {
    // Enter has to come before the text is changed, because the check on leaving depends on the
    // text having changed since then. The handlers are called directly, so no real focus is
    // needed.
    auto* edit = Child<QLineEdit>("edA1DescModele");
    page.edA1DescModeleEnter(edit);
    edit->setText(code);
    page.edA1DescModeleExit(edit);
  }

  Testing::EnvironmentScope environment;
  Testing::TestServer server;
  Testing::SettingsScope settings;
  QHash<QString, Testing::TestReply> answers;
};

// The two delisted products show that the date counts: one removed on 2018-06-01 is refused, one
// removed on 2019-06-01 is still accepted. INCONNU gets a successful reply that names AUTRE, and
// this mismatch makes the code invalid.
TEST_F(SaisieVerificationDLC, TheCodeIsCheckedWhenLeftChanged) {
  answers.insert(QStringLiteral("VALIDE"), Product(QStringLiteral("VALIDE")));
  answers.insert(QStringLiteral("RETIRE2018"), Product(QStringLiteral("RETIRE2018"), "2018-06-01"));
  answers.insert(QStringLiteral("RETIRE2019"), Product(QStringLiteral("RETIRE2019"), "2019-06-01"));
  // The service answers for another product: the code is unknown.
  answers.insert(QStringLiteral("INCONNU"), Product(QStringLiteral("AUTRE")));
  struct Case {
    const char* code;
    bool verifie, valide;
    const char* resultat;
  };
  const Case cases[] = {
      {"VALIDE", true, true, "Valide"},
      {"INCONNU", true, false, "non valide"},
      {"RETIRE2018", true, false, "non valide"},
      {"RETIRE2019", true, true, "Valide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh measure each time, so the flags of one code cannot carry over to the next.
    TKVARNMesureImplantee& m = Configure(30);
    const QDateTime before = WallClockNow();
    Verify(QString::fromLatin1(c.code));
    EXPECT_EQ(m.DLCEstVerifie(), c.verifie);
    EXPECT_EQ(m.DLCEstValide(), c.valide);
    // A refused code gets a validation date too. One second of tolerance is allowed against the
    // clock read before the check.
    EXPECT_GE(m.DLCDateValidation(), before.addSecs(-1));
    EXPECT_EQ(Child<QLabel>("lblA1ResultatDLC")->text(), QString::fromUtf8(c.resultat));
    // The page is disabled while a request runs, as the cancel test shows, and must be usable
    // again afterwards.
    EXPECT_TRUE(page.isEnabled());
  }
  // A refused code is reported in the result label alone, with no message box.
  EXPECT_TRUE(Boxes().isEmpty());
  // Leaving the edit for another control checks it; the window losing the
  // keyboard does not.
  {
    TKVARNMesureImplantee& m = Configure(30);
    auto* edit = Child<QLineEdit>("edA1DescModele");
    // Without an active window, setFocus would not move the real keyboard focus, and the focus
    // events this block relies on would not occur.
    QApplication::setActiveWindow(&page);
    edit->setFocus(Qt::MouseFocusReason);
    edit->setText(QStringLiteral("VALIDE"));
    // Imitates the user switching to another application: the edit gets a focus-out whose reason
    // is the window and not another control. The changed code must stay unchecked.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &away);
    EXPECT_FALSE(m.DLCEstVerifie());
    // A real move to another control. The check has finished by the time setFocus returns, so the
    // flags can be read on the next line.
    Child<QWidget>("edY1Quantite")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(m.DLCEstVerifie());
    EXPECT_TRUE(m.DLCEstValide());
  }
  // The same text in other letters is no change: no request.
  const qsizetype requests = server.requests.size();
  auto* edit = Child<QLineEdit>("edA1DescModele");
  // The edit holds VALIDE from the block above, and "valide" differs only in case. Counting the
  // server's requests proves that nothing was sent, which the flags alone could not show.
  page.edA1DescModeleEnter(edit);
  edit->setText(QStringLiteral("valide"));
  page.edA1DescModeleExit(edit);
  EXPECT_EQ(server.requests.size(), requests);
}

TEST_F(SaisieVerificationDLC, AServerDownSaysSoAndACancelSaysNothing) {
  // A port with no listener refuses the connection. Changing the setting after the page is built
  // works because the host is read for each request.
  settings.Set(QStringLiteral("DLC_LOOKUP_HOST"), QStringLiteral("127.0.0.1:%1").arg(Testing::ClosedPort()));
  TKVARNMesureImplantee& m = Configure(30);
  Verify(QStringLiteral("PAB12"));
  EXPECT_FALSE(m.DLCEstVerifie());
  // This differs from "non valide": no answer came, so nothing is said about the code itself.
  EXPECT_EQ(Child<QLabel>("lblA1ResultatDLC")->text(), QStringLiteral("non vérifié"));
  ASSERT_EQ(Boxes().size(), 1);
  EXPECT_EQ(Boxes()[0], QStringLiteral("information: La vérification automatique du code DLC n’a pas été effectuée en "
                                       "raison d’une absence de connexion aux serveurs."));

  // A slow answer that the user cancels from the progress window.
  settings.Set(QStringLiteral("DLC_LOOKUP_HOST"), server.Host());
  Testing::TestReply slow = Product(QStringLiteral("LENT"));
  // The delay must outlast the moment the timer below fires, or the reply would arrive before the
  // cancel button could be pressed.
  slow.delayMs = 8000;
  answers.insert(QStringLiteral("LENT"), slow);
  // Typed before the check to prove at the end that a cancelled request leaves the other inputs
  // alone.
  Type(Child<TKVdxEditNumber>("edY1Quantite"), QStringLiteral("6"));
  bool disabled = false;
  QString shownText;
  // The timer is armed before Verify, because Verify returns only when the request has ended. It
  // fires while the request is waiting, 300 ms after the progress window is due.
  QTimer::singleShot(TKVWebRequestRunner::kProgressDelayMs + 300, [&] {
    TKVWebRequestProgress* progress = TKVWebRequestRunner::Progress();
    // If the window did not appear, `disabled` stays false and the expectation after Verify fails,
    // with no null pointer used here.
    if (!progress) return;
    disabled = !page.isEnabled();
    shownText = progress->TextLabel()->text();
    Snapshot(*progress, "input-progress");
    progress->CancelButton()->click();
  });
  Verify(QStringLiteral("LENT"));
  EXPECT_TRUE(disabled);
  EXPECT_EQ(shownText, QStringLiteral("Vérification en cours..."));
  // A cancel leaves the code unverified, just as a server that is down does, but without a
  // message.
  EXPECT_FALSE(m.DLCEstVerifie());
  EXPECT_FALSE(m.DLCEstValide());
  EXPECT_EQ(Child<QLabel>("lblA1ResultatDLC")->text(), QStringLiteral("non vérifié"));
  EXPECT_EQ(Boxes().size(), 1);  // no second box
  EXPECT_TRUE(page.isEnabled());
  // The code the user typed is kept, so it can be checked again without being entered anew.
  EXPECT_EQ(Child<QLineEdit>("edA1DescModele")->text(), QStringLiteral("LENT"));
  EXPECT_EQ(Child<TKVdxEditNumber>("edY1Quantite")->text(), QStringLiteral("6"));
}

}  // namespace
