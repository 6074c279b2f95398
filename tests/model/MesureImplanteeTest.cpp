// The implemented measure and the per-building list that owns it: copying,
// clearing inputs, grid values, and the list's adding, which computes first.

#include "Batiment.h"
#include "CalculTestFixture.h"
#include "CatalogueTestFixture.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using M = TKVARNMesureImplantee;
using Lire = std::function<QVariant(const M&)>;

// Turns an address into a number that QVariant can compare. MesureInfo and Liste are thus compared
// by identity, not by content: a copy has to point at the same object.
QVariant Pointeur(const void* p) { return QVariant::fromValue(reinterpret_cast<quintptr>(p)); }

// Every field of a measure set to a value that no new measure has.
void Remplir(M& m, const TKVARNMesureInfo* info, TKVARNMesureImplanteeList* liste) {
  // One counter feeds the three generators below, so the numbers and texts all differ and a value
  // copied from the wrong field shows up. The first calls give NoMesureID 101, ValeurXID 102,
  // ValeurX 103.25 and ValeurXDesc "t104". The count restarts at 100 with each call of Remplir, so
  // two measures filled with the same arguments hold the same values.
  int n = 100;
  auto entier = [&] { return ++n; };
  // The added 0.25 makes a loss of the decimals visible, for instance when a value passes through
  // an int.
  auto reel = [&] { return ++n + 0.25; };
  auto texte = [&] { return QStringLiteral("t%1").arg(++n); };
  m.SetNoMesureID(entier());
  m.SetMesureInfo(info);
  m.SetListe(liste);
  m.SetValeurXID(entier()), m.SetValeurX(reel()), m.SetValeurXDesc(texte());
  m.SetValeurYID(entier()), m.SetValeurY(reel()), m.SetValeurYDesc(texte()), m.SetValeurYFactRecherche(reel());
  m.SetValeurZID(entier()), m.SetValeurZ(reel()), m.SetValeurZDesc(texte());
  m.SetValeurKID(entier()), m.SetValeurK_Gain(reel()), m.SetValeurK_Dollars(reel()), m.SetValeurKDesc(texte());
  m.SetValeurNID(entier()), m.SetValeurN_Gain(reel()), m.SetValeurN_Dollars(reel()), m.SetValeurNDesc(texte());
  m.SetValeurPID(entier()), m.SetValeurP_Gain(reel()), m.SetValeurP_Dollars(reel()), m.SetValeurPDesc(texte());
  m.SetValeurSID(entier()), m.SetValeurS(reel()), m.SetValeurSDesc(texte());
  // A flag can differ from that of a new measure in one way only, so the flags are all set to
  // true.
  m.SetDLCModele(texte()), m.SetDLCEstVerifie(true), m.SetDLCEstValide(true);
  m.SetDLCDateValidation(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
  m.SetDLCResultatValidation(texte()), m.SetEnergyStarUniqueID(texte()), m.SetDLCModeleHorticole(texte());
  m.SetNoteComplementaire(texte()), m.SetNoAHRI(texte()), m.SetNoFactureKVRef(texte());
  // Both values must differ from those of a new measure, NonDefini and Aucun, or the comparison in
  // the Duplicate test would prove nothing.
  m.SetEtat(TKVARNEtatMesure::DLCHorticole), m.SetWizUsed(TKVARNWizard::EnerygyStar);
  m.SetWizDLCProductID(texte()), m.SetWizDLCDateDebutTravauxRequise(true);
  m.SetWizDLCDateDebutTravaux(QDateTime(QDate(2022, 1, 2), QTime(3, 4)));
  m.SetWizDLCReponseJSON(texte()), m.SetWizDLCRepFabricant(texte()), m.SetWizDLCRepMarque(texte());
  m.SetWizDLCRepModele(texte()), m.SetWizDLCRepFlux(reel()), m.SetWizDLCRepMesureID(entier());
  m.SetWizDLCRepMesureSuggeree(texte()), m.SetWizDLCMesureSuggereeAcceptee(true), m.SetWizDLCNoteJustificative(texte());
  m.SetWizDLCIsDown(true);
  m.SetWizESUniqueID(texte()), m.SetWizESReponseFrom(texte()), m.SetWizESReponseJSON(texte());
  m.SetWizESRepMarque(texte()), m.SetWizESRepModele(texte()), m.SetWizESRepColdClimat(true);
  m.SetWizESRepCoolingCapacity(reel()), m.SetWizESRepHeatingCapacity(reel()), m.SetWizESRepMesureID(entier());
  m.SetAgricoleNoModele(texte()), m.SetAgricoleFabricant(texte()), m.SetExclusIncitatifAgricole(true);
  // The seven values fill TKVARNAppuiCourbe in the order its members are declared. A member added
  // or moved there needs the same change in this row.
  for (TKVARNTypeCourbe t : {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance, TKVARNTypeCourbe::PuissanceGDP})
    m.Appui(t) = {reel(), entier(), true, true, reel(), reel(), entier()};
  m.SetEnergieAppuiUnitaireMultiple(reel());
  m.SetPuissanceAppuiUnitaireMultiple(reel());
  m.SetPuissanceGDPAppuiUnitaireMultiple(reel());
  // Savings are set for both kinds, so that Duplicate can be seen to leave them behind: the copy
  // must hold the starting value of a new measure again.
  for (TKVARNTypeEconomie e : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
    m.SetEnergieEcono(e, entier());
    m.SetPuissanceEcono(e, reel());
    m.SetPuissanceGDPEcono(e, reel());
  }
}

// One field of the measure as the Duplicate test sees it: a name for the failure message and a
// reader that puts any field type into a QVariant, so that one loop can compare them all.
struct Champ {
  const char* nom;
  Lire lire;
  // True when the copy must equal the original, false when it must equal a freshly built measure.
  bool copie;
};

// Builds the name and the reader from one getter name, so the two cannot drift apart. It fits
// getters without arguments; pointers and the savings, which take a kind, are written out as Champ
// rows. fromValue is used because it also takes enum types such as that of Etat.
#define CHAMP(Prop, copie) Champ{#Prop, [](const M& m) { return QVariant::fromValue(m.Prop()); }, copie}

// The table is built at the first call and then shared. A field added to the measure needs a
// setter call in Remplir and a row here: a row without the setter call stops the Duplicate test,
// but a field missing from both goes unchecked.
const std::vector<Champ>& ChampsDuplicate() {
  static const std::vector<Champ> champs = {
      CHAMP(NoMesureID, true),
      Champ{"MesureInfo", [](const M& m) { return Pointeur(m.MesureInfo()); }, true},
      CHAMP(ValeurXID, true), CHAMP(ValeurX, true), CHAMP(ValeurXDesc, true),
      CHAMP(ValeurYID, true), CHAMP(ValeurY, true), CHAMP(ValeurYDesc, true), CHAMP(ValeurYFactRecherche, true),
      CHAMP(ValeurZID, true), CHAMP(ValeurZ, true), CHAMP(ValeurZDesc, true),
      CHAMP(ValeurKID, true), CHAMP(ValeurK_Gain, true), CHAMP(ValeurK_Dollars, true), CHAMP(ValeurKDesc, true),
      CHAMP(ValeurNID, true), CHAMP(ValeurN_Gain, true), CHAMP(ValeurN_Dollars, true), CHAMP(ValeurNDesc, true),
      CHAMP(ValeurPID, true), CHAMP(ValeurP_Gain, true), CHAMP(ValeurP_Dollars, true), CHAMP(ValeurPDesc, true),
      CHAMP(ValeurSID, true), CHAMP(ValeurS, true), CHAMP(ValeurSDesc, true),
      CHAMP(DLCModele, true), CHAMP(DLCEstVerifie, true), CHAMP(DLCEstValide, true), CHAMP(DLCDateValidation, true),
      CHAMP(DLCResultatValidation, true), CHAMP(EnergyStarUniqueID, true), CHAMP(DLCModeleHorticole, true),
      CHAMP(NoteComplementaire, true), CHAMP(NoAHRI, true), CHAMP(NoFactureKVRef, true),
      CHAMP(Etat, true), CHAMP(WizUsed, true),
      CHAMP(WizDLCProductID, true), CHAMP(WizDLCDateDebutTravauxRequise, true), CHAMP(WizDLCDateDebutTravaux, true),
      CHAMP(WizDLCReponseJSON, true), CHAMP(WizDLCRepFabricant, true), CHAMP(WizDLCRepMarque, true),
      CHAMP(WizDLCRepModele, true), CHAMP(WizDLCRepFlux, true), CHAMP(WizDLCRepMesureID, true),
      CHAMP(WizDLCRepMesureSuggeree, true), CHAMP(WizDLCMesureSuggereeAcceptee, true),
      CHAMP(WizDLCNoteJustificative, true), CHAMP(WizDLCIsDown, true),
      CHAMP(WizESUniqueID, true), CHAMP(WizESReponseFrom, true), CHAMP(WizESReponseJSON, true),
      CHAMP(WizESRepMarque, true), CHAMP(WizESRepModele, true), CHAMP(WizESRepColdClimat, true),
      CHAMP(WizESRepCoolingCapacity, true), CHAMP(WizESRepHeatingCapacity, true), CHAMP(WizESRepMesureID, true),
      CHAMP(AgricoleNoModele, true), CHAMP(AgricoleFabricant, true), CHAMP(ExclusIncitatifAgricole, true),
      // Unit support: level, percentage and flags of energy and power; never
      // the multiple, nothing of GDP power.
      CHAMP(EnergieNiveauAppuiUnitaire, true), CHAMP(EnergiePctAppuiUnitaire, true),
      CHAMP(EnergieAppuiUnitaireMultX, true), CHAMP(EnergieAppuiUnitaireMultY, true),
      CHAMP(EnergieAppuiUnitaireMultiple, false),
      CHAMP(PuissanceNiveauAppuiUnitaire, true), CHAMP(PuissancePctAppuiUnitaire, true),
      CHAMP(PuissanceAppuiUnitaireMultX, true), CHAMP(PuissanceAppuiUnitaireMultY, true),
      CHAMP(PuissanceAppuiUnitaireMultiple, false),
      CHAMP(PuissanceGDPNiveauAppuiUnitaire, false), CHAMP(PuissanceGDPPctAppuiUnitaire, false),
      CHAMP(PuissanceGDPAppuiUnitaireMultX, false), CHAMP(PuissanceGDPAppuiUnitaireMultY, false),
      CHAMP(PuissanceGDPAppuiUnitaireMultiple, false),
      // Curves: the energy row in full, the power row without its fixed support.
      CHAMP(EnergieAppuiFixe, true), CHAMP(EnergieNiveauAppui, true), CHAMP(EnergieMesureCourbeID, true),
      CHAMP(PuissanceAppuiFixe, false), CHAMP(PuissanceNiveauAppui, true), CHAMP(PuissanceMesureCourbeID, true),
      CHAMP(PuissanceGDPAppuiFixe, false), CHAMP(PuissanceGDPNiveauAppui, false),
      CHAMP(PuissanceGDPMesureCourbeID, false),
      Champ{"Liste", [](const M& m) { return Pointeur(m.Liste()); }, false},
      Champ{"EnergieEcono", [](const M& m) { return QVariant(m.EnergieEcono(TKVARNTypeEconomie::Electrique)); }, false},
      Champ{"PuissanceEcono", [](const M& m) { return QVariant(m.PuissanceEcono(TKVARNTypeEconomie::Admissible)); }, false},
      Champ{"PuissanceGDPEcono",
            [](const M& m) { return QVariant(m.PuissanceGDPEcono(TKVARNTypeEconomie::Electrique)); }, false},
  };
  return champs;
}

// Gives each test a small catalogue with one family and one measure. GoogleTest builds a new
// fixture for each test, so flags that a test sets on info do not carry over to the next.
class MesureImplanteeTest : public ::testing::Test {
protected:
  MesureImplanteeTest() {
    eclairage = &cat.Famille(1, QStringLiteral("Éclairage"), 0);
    info = &cat.Mesure(*eclairage, 10, QStringLiteral("Lampes DEL"));
  }

  // eclairage and info point to objects obtained from this builder, so it has to live as long as
  // they are used.
  CatalogueBuilder cat;
  TKVARNFamilleMesureInfo* eclairage = nullptr;
  TKVARNMesureInfo* info = nullptr;
};

}  // namespace

TEST_F(MesureImplanteeTest, ANewMeasureCountsForNothingUntilComputedAndValid) {
  M m(17);
  EXPECT_EQ(m.NoSequentiel(), 17);
  // The text id does not follow the sequential number: it is "1" for number 17 here and again for
  // the copy numbered 42 in the Duplicate test.
  EXPECT_EQ(m.UniqueID(), QStringLiteral("1"));
  EXPECT_FALSE(m.ID().isNull());
  EXPECT_EQ(m.ID().version(), QUuid::Random);
  EXPECT_EQ(m.ID().variant(), QUuid::DCE);
  // Two measures with the same sequential number still get different ids; the list relies on that,
  // since it finds and removes measures by id.
  EXPECT_NE(m.ID(), M(17).ID());
  EXPECT_EQ(m.Etat(), TKVARNEtatMesure::NonDefini);
  EXPECT_EQ(m.WizUsed(), TKVARNWizard::Aucun);
  EXPECT_EQ(m.Liste(), nullptr);
  for (TKVARNTypeEconomie e : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
    // The stored savings start at 9999 and not at 0. Totals must therefore go through the
    // Get...Economie methods, which give 0 as long as the state does not count; reading the stored
    // value directly would add 9999 for a measure not yet computed.
    EXPECT_EQ(m.EnergieEcono(e), 9999);
    EXPECT_EQ(m.PuissanceEcono(e), 9999.0);
    EXPECT_EQ(m.PuissanceGDPEcono(e), 9999.0);
    EXPECT_EQ(m.GetEnergieEconomie(e), 0);  // NonDefini does not count
    EXPECT_EQ(m.GetPuissanceEconomie(e), 0.0);
    EXPECT_EQ(m.GetPuissanceGDPEconomie(e), 0.0);
  }
  EXPECT_FALSE(m.GetEtatValidePourRapportAttestation());
  // Without a catalogue measure the description is empty rather than an error, so a measure can be
  // shown before its MesureInfo is set.
  EXPECT_EQ(m.GetDescription(), QString());
  m.SetMesureInfo(info);
  EXPECT_EQ(m.GetDescription(), QStringLiteral("Lampes DEL"));
}

TEST_F(MesureImplanteeTest, TheStatesThatCount) {
  // A suggestion that was refused or not verified still counts, like an accepted one. NonDefini,
  // NonValide and EnAttente do not.
  const std::pair<TKVARNEtatMesure, bool> etats[] = {
      {TKVARNEtatMesure::NonDefini, false},
      {TKVARNEtatMesure::Valide, true},
      {TKVARNEtatMesure::NonValide, false},
      {TKVARNEtatMesure::EnAttente, false},
      {TKVARNEtatMesure::DLCWizSuggestionAcceptee, true},
      {TKVARNEtatMesure::DLCWizSuggestionRefusee, true},
      {TKVARNEtatMesure::DLCWizNonVerifiee, true},
      {TKVARNEtatMesure::DLCHorticole, true},
  };
  for (auto [etat, compte] : etats) {
    M m(1);
    m.SetEtat(etat);
    // The stored 5 stays in place in every state; the state decides whether the getter gives 5 or
    // 0.
    m.SetEnergieEcono(TKVARNTypeEconomie::Admissible, 5);
    EXPECT_EQ(m.GetEtatValidePourRapportAttestation(), compte) << Ord(etat);
    EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible), compte ? 5 : 0) << Ord(etat);
  }
}

TEST_F(MesureImplanteeTest, DuplicateCopiesItsSubsetIntoANewMeasure) {
  // The list serves here as an address for the Liste field, so it needs no building and no
  // project. It is declared before the measure that points to it and is therefore destroyed after
  // it.
  TKVARNMesureImplanteeList liste(nullptr, nullptr);
  M original(3);
  Remplir(original, info, &liste);
  const std::unique_ptr<M> copie = original.Duplicate(42);
  // The yardstick for fields that are not copied: they must hold what a new measure holds,
  // whatever that value is, so no default is repeated in the table.
  const M neuve(42);

  EXPECT_EQ(copie->NoSequentiel(), 42);
  EXPECT_EQ(copie->UniqueID(), QStringLiteral("1"));
  EXPECT_FALSE(copie->ID().isNull());
  EXPECT_NE(copie->ID(), original.ID());
  for (const Champ& c : ChampsDuplicate()) {
    SCOPED_TRACE(c.nom);
    // If Remplir left a field at its default, the original and a new measure would be equal and
    // the check below would pass whether the field was copied or not. The assertion ends the test
    // in that case.
    ASSERT_NE(c.lire(original), c.lire(neuve)) << "the original must differ from a new measure";
    EXPECT_EQ(c.lire(*copie), c.copie ? c.lire(original) : c.lire(neuve));
  }
}

TEST_F(MesureImplanteeTest, ViderPutsOneInputBackToNeutral) {
  // Each input's fields with their neutral value: id 0, empty text, 1.0.
  struct Entree {
    // The input that the field belongs to; it is matched against the letters of each operation
    // below.
    char lettre;
    const char* nom;
    Lire lire;
    QVariant neutre;
  };
  const std::vector<Entree> entrees = {
      {'X', "ValeurXID", [](const M& m) { return QVariant(m.ValeurXID()); }, 0},
      {'X', "ValeurX", [](const M& m) { return QVariant(m.ValeurX()); }, 1.0},
      {'X', "ValeurXDesc", [](const M& m) { return QVariant(m.ValeurXDesc()); }, QString()},
      {'Y', "ValeurYID", [](const M& m) { return QVariant(m.ValeurYID()); }, 0},
      {'Y', "ValeurY", [](const M& m) { return QVariant(m.ValeurY()); }, 1.0},
      {'Y', "ValeurYFactRecherche", [](const M& m) { return QVariant(m.ValeurYFactRecherche()); }, 1.0},
      {'Y', "ValeurYDesc", [](const M& m) { return QVariant(m.ValeurYDesc()); }, QString()},
      {'Z', "ValeurZID", [](const M& m) { return QVariant(m.ValeurZID()); }, 0},
      {'Z', "ValeurZ", [](const M& m) { return QVariant(m.ValeurZ()); }, 1.0},
      {'Z', "ValeurZDesc", [](const M& m) { return QVariant(m.ValeurZDesc()); }, QString()},
      {'S', "ValeurSID", [](const M& m) { return QVariant(m.ValeurSID()); }, 0},
      {'S', "ValeurS", [](const M& m) { return QVariant(m.ValeurS()); }, 1.0},
      {'S', "ValeurSDesc", [](const M& m) { return QVariant(m.ValeurSDesc()); }, QString()},
      {'K', "ValeurKID", [](const M& m) { return QVariant(m.ValeurKID()); }, 0},
      {'K', "ValeurK_Gain", [](const M& m) { return QVariant(m.ValeurK_Gain()); }, 1.0},
      {'K', "ValeurK_Dollars", [](const M& m) { return QVariant(m.ValeurK_Dollars()); }, 1.0},
      {'K', "ValeurKDesc", [](const M& m) { return QVariant(m.ValeurKDesc()); }, QString()},
      {'N', "ValeurNID", [](const M& m) { return QVariant(m.ValeurNID()); }, 0},
      {'N', "ValeurN_Gain", [](const M& m) { return QVariant(m.ValeurN_Gain()); }, 1.0},
      {'N', "ValeurN_Dollars", [](const M& m) { return QVariant(m.ValeurN_Dollars()); }, 1.0},
      {'N', "ValeurNDesc", [](const M& m) { return QVariant(m.ValeurNDesc()); }, QString()},
      {'P', "ValeurPID", [](const M& m) { return QVariant(m.ValeurPID()); }, 0},
      {'P', "ValeurP_Gain", [](const M& m) { return QVariant(m.ValeurP_Gain()); }, 1.0},
      {'P', "ValeurP_Dollars", [](const M& m) { return QVariant(m.ValeurP_Dollars()); }, 1.0},
      {'P', "ValeurPDesc", [](const M& m) { return QVariant(m.ValeurPDesc()); }, QString()},
  };
  // Each operation is listed with the letters of the inputs it has to clear. A field whose letter
  // is missing must keep its value, so clearing too much fails just like clearing too little.
  const std::pair<QString, std::function<void(M&)>> operations[] = {
      {QStringLiteral("X"), [](M& m) { m.ViderValeurX(); }},
      {QStringLiteral("Y"), [](M& m) { m.ViderValeurY(); }},
      {QStringLiteral("Z"), [](M& m) { m.ViderValeurZ(); }},
      {QStringLiteral("S"), [](M& m) { m.ViderValeurS(); }},
      {QStringLiteral("K"), [](M& m) { m.ViderValeurK(); }},
      {QStringLiteral("N"), [](M& m) { m.ViderValeurN(); }},
      {QStringLiteral("P"), [](M& m) { m.ViderValeurP(); }},
      {QStringLiteral("XYZSKNP"), [](M& m) { m.ViderTousLesValeurs(); }},
  };
  for (const auto& [lettres, vider] : operations) {
    // This measure is filled exactly like m but never cleared, and so supplies the expected value
    // of the untouched fields.
    M rempli(1);
    Remplir(rempli, info, nullptr);
    M m(1);
    Remplir(m, info, nullptr);
    vider(m);
    for (const Entree& e : entrees) {
      SCOPED_TRACE(std::string(e.nom) + " after Vider " + lettres.toStdString());
      // After ViderValeurK, for example, ValeurKID must be 0 and ValeurK_Gain 1.0, while ValeurXID
      // must still be the 102 that Remplir gave it.
      EXPECT_EQ(e.lire(m), lettres.contains(QLatin1Char(e.lettre)) ? e.neutre : e.lire(rempli));
    }
  }
}

TEST_F(MesureImplanteeTest, InitValeurClearsTheEnergyAndPowerCurveResultsOnly) {
  M m(1);
  Remplir(m, info, nullptr);
  // A copy by value taken before the call. A reference would follow any change made by InitValeur
  // and the comparisons at the end could not fail.
  const TKVARNAppuiCourbe gdp = m.Appui(TKVARNTypeCourbe::PuissanceGDP);
  const double unitaire = m.EnergieNiveauAppuiUnitaire();
  // Both arguments are null, so the clearing has to work without them.
  m.InitValeur(nullptr, nullptr);
  for (TKVARNTypeCourbe t : {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance}) {
    EXPECT_EQ(m.Appui(t).AppuiFixe, 0.0);
    EXPECT_EQ(m.Appui(t).NiveauAppui, 0.0);
    EXPECT_EQ(m.Appui(t).MesureCourbeID, 0);
  }
  // The unit support level is an input to the computation's support figures with its own setter
  // path, not one of the three curve results, and must survive.
  EXPECT_EQ(m.EnergieNiveauAppuiUnitaire(), unitaire);
  EXPECT_EQ(m.PuissanceGDPAppuiFixe(), gdp.AppuiFixe);
  EXPECT_EQ(m.PuissanceGDPNiveauAppui(), gdp.NiveauAppui);
  EXPECT_EQ(m.PuissanceGDPMesureCourbeID(), gdp.MesureCourbeID);
}

TEST_F(MesureImplanteeTest, ResultatDLC) {
  struct Cas {
    bool a1, verifie, valide;
    const char* attendu;
  };
  // The rows show the order of the tests: without A1 the result is empty whatever the other flags
  // say, and a model not yet verified gives "non vérifié" even when its valid flag is true.
  const Cas cas[] = {
      {false, true, true, ""},
      {true, true, true, "Valide"},
      {true, true, false, "non valide"},
      {true, false, true, "non vérifié"},
  };
  for (const Cas& c : cas) {
    // info is shared by all rows, so A1 is written in each one, also when it is false.
    info->SetAActif(1, c.a1);
    M m(1);
    m.SetMesureInfo(info);
    m.SetDLCEstVerifie(c.verifie);
    m.SetDLCEstValide(c.valide);
    EXPECT_EQ(m.GetResultatDLC(), QString::fromUtf8(c.attendu));
  }
  EXPECT_EQ(M(1).GetResultatDLC(), QString());  // no catalogue measure
}

TEST_F(MesureImplanteeTest, GridValuesInTheirOrder) {
  struct Cas {
    const char* nom;
    // Changes the catalogue measure and the implemented measure for one row. It runs after the
    // descriptions are set, so it needs to touch only flags, types and lookup results.
    std::function<void(TKVARNMesureInfo&, M&)> preparer;
    TKVARNSourceEnergie source;
    QStringList attendu;
  };
  // Switches on all seven inputs and gives X and S a type. The first two rows share it and differ
  // only in the building's energy source, which decides whether S gets a cell.
  auto entrees = [](TKVARNMesureInfo& i, M&) {
    i.X().Actif = i.Y().Actif = i.Z().Actif = i.K().Actif = i.N().Actif = i.P().Actif = i.S().Actif = true;
    i.X().TypeSaisiCODE = 1;
    i.S().TypeSaisiCODE = TKVARNTypeSaisiSCode::tss_S1;
  };
  using S = TKVARNSourceEnergie;
  // The grid puts P before N, unlike the K, N, P order used when the fields are filled. In the
  // last row A12 opens the cell after Y and A1 the one at the end; both show "dlc" and the text
  // "es" does not appear.
  const Cas cas[] = {
      {"every input asked, in the grid's order", entrees, S::Multiple,
       {"dX", "dY", "dZ", "dK", "dP", "dN", "dS"}},
      {"S of type 1 is asked only of a multi-source building", entrees, S::Electrique,
       {"dX", "dY", "dZ", "dK", "dP", "dN"}},
      {"X of type 100 has no cell",
       [](TKVARNMesureInfo& i, M&) { i.X().Actif = true, i.X().TypeSaisiCODE = 100; }, S::Electrique, {}},
      {"X has no cell when the lighting lookup's suggested measure was accepted",
       [](TKVARNMesureInfo& i, M& m) {
         i.X().Actif = true;
         // Both settings are needed to remove the X cell: the row after this one uses the same
         // lookup without the acceptance and keeps "dX".
         m.SetWizUsed(TKVARNWizard::DLC_SolidState), m.SetWizDLCMesureSuggereeAcceptee(true);
       },
       S::Electrique, {}},
      {"X keeps its cell when the suggestion was refused",
       [](TKVARNMesureInfo& i, M& m) { i.X().Actif = true, m.SetWizUsed(TKVARNWizard::DLC_SolidState); },
       S::Electrique, {"dX"}},
      {"X has no cell after a heat-pump lookup",
       [](TKVARNMesureInfo& i, M& m) { i.X().Actif = true, m.SetWizUsed(TKVARNWizard::EnerygyStar); },
       S::Electrique, {}},
      {"A12: the ENERGY STAR id after Y",
       [](TKVARNMesureInfo& i, M&) { i.X().Actif = i.Y().Actif = i.Z().Actif = true, i.SetAActif(12, true); },
       S::Electrique, {"dX", "dY", "es", "dZ"}},
      {"A1: the lighting model last", [](TKVARNMesureInfo& i, M&) { i.Z().Actif = true, i.SetAActif(1, true); },
       S::Electrique, {"dZ", "dlc"}},
      {"A6: the horticultural model", [](TKVARNMesureInfo& i, M&) { i.SetAActif(6, true); }, S::Electrique,
       {"horti"}},
      {"A8: manufacturer and model", [](TKVARNMesureInfo& i, M&) { i.SetAActif(8, true); }, S::Electrique,
       {"fab | mod"}},
      {"A9: manufacturer and model", [](TKVARNMesureInfo& i, M&) { i.SetAActif(9, true); }, S::Electrique,
       {"fab | mod"}},
      {"A10: the AHRI number", [](TKVARNMesureInfo& i, M&) { i.SetAActif(10, true); }, S::Electrique, {"ahri"}},
      {"A11: the invoice number", [](TKVARNMesureInfo& i, M&) { i.SetAActif(11, true); }, S::Electrique,
       {"facture"}},
      {"the first flag that applies names the product in both cells",
       [](TKVARNMesureInfo& i, M&) { i.SetAActif(1, true), i.SetAActif(12, true); }, S::Electrique,
       {"dlc", "dlc"}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // A new catalogue for each row, because the flags set by preparer would otherwise stay on for
    // the rows that follow.
    CatalogueBuilder catalogue;
    TKVARNMesureInfo& i = catalogue.Mesure(catalogue.Famille(1, QStringLiteral("F"), 0), 1, QStringLiteral("M"));
    M m(1);
    m.SetMesureInfo(&i);
    // Every text is different and is set in every row, even for inputs that are off. The resulting
    // list thus shows which field filled which cell and that an inactive input added none.
    m.SetValeurXDesc(QStringLiteral("dX")), m.SetValeurYDesc(QStringLiteral("dY")), m.SetValeurZDesc(QStringLiteral("dZ"));
    m.SetValeurKDesc(QStringLiteral("dK")), m.SetValeurNDesc(QStringLiteral("dN")), m.SetValeurPDesc(QStringLiteral("dP"));
    m.SetValeurSDesc(QStringLiteral("dS"));
    m.SetDLCModele(QStringLiteral("dlc")), m.SetDLCModeleHorticole(QStringLiteral("horti"));
    m.SetAgricoleFabricant(QStringLiteral("fab")), m.SetAgricoleNoModele(QStringLiteral("mod"));
    m.SetNoAHRI(QStringLiteral("ahri")), m.SetNoFactureKVRef(QStringLiteral("facture"));
    m.SetEnergyStarUniqueID(QStringLiteral("es"));
    c.preparer(i, m);
    TKVARNBatiment site(nullptr);
    site.SetSource(c.source);

    QQueue<QVariant> valeurs;
    // An entry already in the queue shows that GetValeurGrille appends. It must return the number
    // of cells it added itself: 7 in the first row, where the queue then holds 8 entries.
    valeurs.enqueue(QStringLiteral("avant"));
    EXPECT_EQ(m.GetValeurGrille(site, valeurs), c.attendu.size());
    QStringList obtenu;
    for (const QVariant& v : valeurs) obtenu << v.toString();
    EXPECT_EQ(obtenu, QStringList{QStringLiteral("avant")} + c.attendu);
  }
}

TEST_F(MesureImplanteeTest, ListsOfStringsForGridAndReport) {
  M m(1);
  // The list is not empty at the start, which separates the two methods: the report call leaves
  // "a" in place, the grid call empties the list, and both return true.
  QStringList lst{QStringLiteral("a")};
  EXPECT_TRUE(m.GetInfoPourRapport(lst));
  EXPECT_EQ(lst, QStringList{QStringLiteral("a")});
  EXPECT_TRUE(m.GetInfoPourGrille(lst));
  EXPECT_TRUE(lst.isEmpty());
}

// ---------------------------------------------------------------------------

class MesureImplanteeListTest : public MesureImplanteeTest {
protected:
  // Builds a measure whose inputs other than X are 1, so that the expected saving depends on x and
  // the curve alone. The state is Valide because the saving would otherwise read as 0. It comes as
  // a unique_ptr since the list takes ownership.
  std::unique_ptr<M> Mesure(const TKVARNMesureInfo* i, double x = 1) {
    auto m = std::make_unique<M>(1);
    m->SetMesureInfo(i);
    m->SetValeurX(x);
    m->SetValeurY(1), m->SetValeurZ(1), m->SetValeurS(1), m->SetValeurYFactRecherche(1);
    m->SetValeurK_Gain(1), m->SetValeurP_Gain(1), m->SetValeurN_Gain(1);
    m->SetEtat(TKVARNEtatMesure::Valide);
    return m;
  }

  // The order of these members matters: projet is built from ref, site from projet, and liste
  // refers to the list inside site. Members are built in this order and destroyed in reverse, so
  // moving one would use an object that does not exist yet.
  ReferenceCourbesEssai ref;
  ProjetEssai projet{ref.Contexte()};
  TKVARNBatiment site{&projet};
  TKVARNMesureImplanteeList& liste = site.MesuresImplantees();
};

TEST_F(MesureImplanteeListTest, AjouterComputesThenAdds) {
  ref.Inserer({.m = 3});
  EXPECT_EQ(liste.Site(), &site);
  EXPECT_EQ(liste.Projet(), &projet);
  std::unique_ptr<M> nouvelle = Mesure(info, 2);
  // The plain pointer is kept because the move leaves nouvelle empty. It shows that the list
  // stores this very object and not a copy.
  M* brute = nouvelle.get();
  M& m = liste.Ajouter(std::move(nouvelle));
  EXPECT_EQ(&m, brute);
  EXPECT_EQ(m.Liste(), &liste);
  // X is 2 and the curve was inserted with m = 3, so the saving is 2 * 3 = 6.
  EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Electrique), 6);
  EXPECT_EQ(liste.Count(), 1);
  EXPECT_EQ(liste.Find(m.ID()), &m);

  // A copy for the building: a measure of its own, computed on adding.
  M& copie = liste.Ajouter(m.Duplicate(2));
  EXPECT_NE(copie.ID(), m.ID());
  // Duplicate carries X and the state Valide but not the savings, which are back at 9999 in the
  // copy. The 6 can therefore only come from the computation done by Ajouter.
  EXPECT_EQ(copie.GetEnergieEconomie(TKVARNTypeEconomie::Electrique), 6);
  EXPECT_EQ(liste.Count(), 2);

  // Adding without computing keeps what the measure holds.
  std::unique_ptr<M> lue = Mesure(info);
  // A value that the computation would not give: with X = 1 and m = 3 it would be 3. Reading 77
  // back proves that Add did not compute.
  lue->SetEnergieEcono(TKVARNTypeEconomie::Electrique, 77);
  M& gardee = liste.Add(std::move(lue));
  EXPECT_EQ(gardee.Liste(), &liste);
  EXPECT_EQ(gardee.GetEnergieEconomie(TKVARNTypeEconomie::Electrique), 77);

  // Replaces the curve after the measures were added, so updateCalcul has to look it up anew. The
  // two measures with X = 2 go from 6 to 20, and the one added with 77 becomes 10.
  ref.Vider();
  ref.Inserer({.m = 10});
  liste.updateCalcul();
  for (const auto& each : liste.Values())
    EXPECT_EQ(each->GetEnergieEconomie(TKVARNTypeEconomie::Electrique), static_cast<int>(each->ValeurX() * 10));
}

TEST_F(MesureImplanteeListTest, AMeasureWhoseComputationFailsIsFreedAndNotAdded) {
  // With X = 1 the saving would be 1e10, far above 2147483647, the largest value of a 32-bit int.
  // The integer energy saving cannot hold it and the computation must raise an error rather than
  // store a cut value.
  ref.Inserer({.m = 1e10});
  EXPECT_THROW(liste.Ajouter(Mesure(info)), EKVARNRangeError);
  // Without its table the curve lookup itself fails, which gives a second kind of exception on the
  // same path through Ajouter.
  ref.db.Execute(QStringLiteral("DROP TABLE tblMesureCourbe"));
  EXPECT_THROW(liste.Ajouter(Mesure(info)), Kvarn::Storage::EDbError);
  // Because the computation comes before the insertion, both failures leave the list as it was,
  // with no half-computed measure in it.
  EXPECT_EQ(liste.Count(), 0);  // and the sanitizer build finds no leak
}

TEST_F(MesureImplanteeListTest, RemoveClearAndContientMesure) {
  TKVARNMesureInfo& autre = cat.Mesure(*eclairage, 11, QStringLiteral("Autre"));
  // Add is used instead of Ajouter, so no curve is needed. The same catalogue measure may stand in
  // the list twice, as the entries are told apart by their own ids.
  M& a = liste.Add(Mesure(info));
  M& b = liste.Add(Mesure(info));
  EXPECT_TRUE(liste.ContientMesure(info));
  EXPECT_FALSE(liste.ContientMesure(&autre));
  EXPECT_FALSE(liste.ContientMesure(nullptr));

  // Copied by value before the removal: Remove destroys the measure, so the reference a must not
  // be used after it, not even to read its id.
  const QUuid idA = a.ID();
  liste.Remove(idA);
  EXPECT_FALSE(liste.ContainsKey(idA));
  EXPECT_EQ(liste.Count(), 1);
  // The other measure must remain the same object at the same address, so references to it stay
  // usable after a removal.
  EXPECT_EQ(liste.Values().front().get(), &b);
  liste.Remove(idA);  // absent: nothing
  EXPECT_EQ(liste.Count(), 1);
  liste.Clear();
  EXPECT_EQ(liste.Count(), 0);
  EXPECT_FALSE(liste.ContientMesure(info));
}

TEST_F(MesureImplanteeListTest, TheEnumeratorSortsByFamilyPathAndName) {
  TKVARNFamilleMesureInfo& chauffage = cat.Famille(2, QStringLiteral("Chauffage"), 0);
  TKVARNFamilleMesureInfo& eau = cat.Famille(3, QStringLiteral("Eau"), 0);
  const TKVARNMesureInfo& pompe = cat.Mesure(chauffage, 20, QStringLiteral("Pompe"));
  const TKVARNMesureInfo& chauffeEau = cat.Mesure(eau, 30, QStringLiteral("Chauffe-eau"));
  const TKVARNMesureInfo& ampoules = cat.Mesure(*eclairage, 12, QStringLiteral("ampoules"));
  // The measures are added out of order, so the sorted result cannot come from the order of
  // insertion. The casts give all the elements one type, which the braced list of a range loop
  // requires: info is a pointer to non-const and a bare nullptr has a type of its own.
  for (const TKVARNMesureInfo* i : {static_cast<const TKVARNMesureInfo*>(nullptr), &chauffeEau,
                                    static_cast<const TKVARNMesureInfo*>(info), &pompe, &ampoules})
    liste.Add(Mesure(i));
  QStringList noms;
  // The family decides first: Chauffage, Eau, Éclairage. Within Éclairage "ampoules" comes before
  // "Lampes DEL", so case is ignored; by character code the capital L would come first. The
  // measure without a catalogue entry, written as "?", goes last.
  for (M* m : liste.GetEnumerator()) noms << (m->MesureInfo() ? m->GetDescription() : QStringLiteral("?"));
  // "Eau" sorts before "Éclairage" (E-a before E-c once accents are dropped).
  EXPECT_EQ(noms, (QStringList{QStringLiteral("Pompe"), QStringLiteral("Chauffe-eau"), QStringLiteral("ampoules"),
                               QStringLiteral("Lampes DEL"), QStringLiteral("?")}));
}
