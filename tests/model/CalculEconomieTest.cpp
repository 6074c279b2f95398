// The savings and support calculation over a small encrypted reference
// database: one table of cases, each a few curve rows, a building and a
// measure's inputs, with the savings and amounts worked out by hand; then the
// paths around it (missing curves, negative results, failures, the reuse of
// the prepared statements).

#include "Batiment.h"
#include "CalculTestFixture.h"
#include "CatalogueTestFixture.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using T = TKVARNTypeCourbe;
constexpr T kP = T::Puissance;
constexpr T kGDP = T::PuissanceGDP;

struct SiteEssai {
  TKVARNNatureDetaillee nature = TKVARNNatureDetaillee::BatimentExistant;
  TKVARNMarcheDetaille marche = TKVARNMarcheDetaille::Commercial;
  TKVARNTarifDetaille tarif = 12;
  TKVARNSourceEnergie source = TKVARNSourceEnergie::Electrique;
};

struct Entrees {
  double x = 1, y = 1, facteur = 1, z = 1, s = 1;
  double kGain = 1, pGain = 1, nGain = 1;
  double kDollars = 1, pDollars = 1, nDollars = 1;
  TKVARNEtatMesure etat = TKVARNEtatMesure::Valide;
};

struct Attendu {
  int elec = 0, adm = 0;        // kWh
  double kw = 0, kwGdp = 0;     // power savings (both kinds alike)
  double energie = 0, puissance = 0, gdp = 0;  // amounts
  double unitaire = 0, fixe = 0, total = 0;
  double gdpTotal = 0;          // GDP amount + GDP unit support
  std::optional<int> courbeEnergie{};
};

void Caracteriser(TKVARNBatiment& b, const SiteEssai& s) {
  b.SetNatureDetaillee(s.nature);
  b.SetMarcheDetaille(s.marche);
  b.SetTarifDetaille(s.tarif);
  b.SetSource(s.source);
}

std::unique_ptr<TKVARNMesureImplantee> MesureEssai(const TKVARNMesureInfo* info, const Entrees& e) {
  auto m = std::make_unique<TKVARNMesureImplantee>(1);
  m->SetMesureInfo(info);
  m->SetNoMesureID(info->ID());
  m->SetValeurX(e.x);
  m->SetValeurY(e.y);
  m->SetValeurYFactRecherche(e.facteur);
  m->SetValeurZ(e.z);
  m->SetValeurS(e.s);
  m->SetValeurK_Gain(e.kGain);
  m->SetValeurP_Gain(e.pGain);
  m->SetValeurN_Gain(e.nGain);
  m->SetValeurK_Dollars(e.kDollars);
  m->SetValeurP_Dollars(e.pDollars);
  m->SetValeurN_Dollars(e.nDollars);
  m->SetEtat(e.etat);
  return m;
}

void Verifier(const TKVARNMesureImplantee& m, const Attendu& a) {
  EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Electrique), a.elec);
  EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible), a.adm);
  EXPECT_EQ(m.GetPuissanceEconomie(TKVARNTypeEconomie::Admissible), a.kw);
  EXPECT_EQ(m.GetPuissanceEconomie(TKVARNTypeEconomie::Electrique), a.kw);
  EXPECT_EQ(m.GetPuissanceGDPEconomie(TKVARNTypeEconomie::Admissible), a.kwGdp);
  EXPECT_DOUBLE_EQ(m.GetEnergieAppui(), a.energie);
  EXPECT_DOUBLE_EQ(m.GetPuissanceAppui(), a.puissance);
  EXPECT_DOUBLE_EQ(m.GetPuissanceGDPAppui(), a.gdp);
  EXPECT_DOUBLE_EQ(m.GetUnitaireAppui(), a.unitaire);
  EXPECT_DOUBLE_EQ(m.GetFixeAppui(), a.fixe);
  EXPECT_DOUBLE_EQ(m.GetAppuiTotal(), a.total);
  EXPECT_DOUBLE_EQ(m.GetPuissanceGDPAppuiTotal(), a.gdpTotal);
  if (a.courbeEnergie) {
    EXPECT_EQ(m.EnergieMesureCourbeID(), *a.courbeEnergie);
  }
}

struct Cas {
  const char* nom;
  std::vector<LigneCourbeEssai> lignes;
  SiteEssai site;
  Entrees e;
  Attendu a;
};

class CalculEconomieTest : public ::testing::Test {
protected:
  CalculEconomieTest() {
    mesure10 = &cat.Mesure(cat.Famille(1, QStringLiteral("Éclairage"), 0), 10, QStringLiteral("Lampes DEL"));
  }

  std::unique_ptr<TKVARNMesureImplantee> Mesure(const Entrees& e) const { return MesureEssai(mesure10, e); }

  ReferenceCourbesEssai ref;
  JournalEssai journal;
  CatalogueBuilder cat;
  TKVARNMesureInfo* mesure10 = nullptr;
  ProjetEssai projet{ref.Contexte()};
};

// Every row of a case is for measure 10 and, unless it says otherwise, any
// building (NULL selection columns), a limit that covers every key and a
// percentage of 100. The building is existing, commercial, tariff 12,
// electric, unless the case says otherwise; every input and factor is 1.
const Cas kCas[] = {
    // (10·2 + 5·1)·1 + 0.0001 = 25.0001 → 25.
    {"X = 10, M = 2, B = 5: 25 kWh", {{.m = 2, .b = 5}}, {}, {.x = 10}, {.elec = 25, .adm = 25, .courbeEnergie = 1}},
    // EcoElec: 24.99995 + 0.0001 = 25.00005 → 25; EcoAdm: 24.9998 + 0.0001 = 24.9999 → 24.
    {"24.99995 becomes 25 and 24.9998 becomes 24", {{.m = 24.99995, .mAdm = 24.9998}}, {}, {}, {.elec = 25, .adm = 24}},
    // 1,234 kWh × 0.05 = 61.70.
    {"0.05 $/kWh on 1,234 kWh", {{.niveau = 0.05, .m = 1234}}, {}, {},
     {.elec = 1234, .adm = 1234, .energie = 61.70, .total = 61.70}},
    {"a K dollar factor of 0 is skipped, not applied", {{.niveau = 0.05, .m = 1234}}, {}, {.kDollars = 0},
     {.elec = 1234, .adm = 1234, .energie = 61.70, .total = 61.70}},
    // 0.05 × 2 × 1.5 × 0.5 = 0.075 $/kWh; 1,234 × 0.075 = 92.55.
    {"K, P and N dollar factors multiply a positive level", {{.niveau = 0.05, .m = 1234}}, {},
     {.kDollars = 2, .pDollars = 1.5, .nDollars = 0.5}, {.elec = 1234, .adm = 1234, .energie = 92.55, .total = 92.55}},
    // The level stays -0.05: 1,234 × -0.05 = -61.70, half up to the cent (-6,170 + 0.5 taken down to
    // -6,170, not truncated up to -6,169: a negative amount keeps its last cent).
    {"a negative level is not multiplied by the dollar factors", {{.niveau = -0.05, .m = 1234}}, {},
     {.kDollars = 2, .pDollars = 3}, {.elec = 1234, .adm = 1234, .energie = -61.70, .total = -61.70}},
    // 0.05 × -1 = -0.05, after which P (3) no longer applies: -61.70.
    {"a factor that makes the level negative stops the next ones", {{.niveau = 0.05, .m = 1234}}, {},
     {.kDollars = -1, .pDollars = 3}, {.elec = 1234, .adm = 1234, .energie = -61.70, .total = -61.70}},
    // Bonus columns: 1,000 × 0.10 = 100.00; fixed 200 × 50 % = 100; unit 0.4 × 50 % = 0.20.
    {"tariff 11 with a private institutional market takes the bonus columns",
     {{.niveau = 0.05, .niveauBonifie = 0.10, .fixe = 100, .fixeBonifie = 200, .pct = 50, .unitaire = 0.2,
       .unitaireBonifie = 0.4, .m = 1000}},
     {.marche = TKVARNMarcheDetaille::InstitutionnelPrive, .tarif = 11}, {},
     {.elec = 1000, .adm = 1000, .energie = 100, .unitaire = 0.20, .fixe = 100, .total = 200.20}},
    // Normal columns: 1,000 × 0.05 = 50.00; fixed 100 × 50 % = 50; unit 0.2 × 50 % = 0.10.
    {"tariff 11 with an institutional market takes the normal columns",
     {{.niveau = 0.05, .niveauBonifie = 0.10, .fixe = 100, .fixeBonifie = 200, .pct = 50, .unitaire = 0.2,
       .unitaireBonifie = 0.4, .m = 1000}},
     {.marche = TKVARNMarcheDetaille::Institutionnel, .tarif = 11}, {},
     {.elec = 1000, .adm = 1000, .energie = 50, .unitaire = 0.10, .fixe = 50, .total = 100.10}},
    // Row 1 (tariff 14, the smaller limit) never matches; row 2 (tariff 13): 100 × 0.02 = 2.00.
    {"tariff 14 selects the rows of tariff 13",
     {{.id = 1, .tarif = 14, .limite = 5, .niveau = 0.01, .m = 100},
      {.id = 2, .tarif = 13, .limite = 10, .niveau = 0.02, .m = 100}},
     {.tarif = 14}, {}, {.elec = 100, .adm = 100, .energie = 2, .total = 2, .courbeEnergie = 2}},
    {"a 0 or NULL selection column matches every building",
     {{.id = 1, .nature = 1, .limite = 1, .m = 3}, {.id = 2, .nature = 0, .tarif = 0, .limite = 2, .m = 7}}, {}, {},
     {.elec = 7, .adm = 7, .courbeEnergie = 2}},
    // Existing (2), commercial (1), tariff 12, electric (1): only row 3 has all four.
    {"each selection column must match",
     {{.id = 1, .nature = 2, .marche = 1, .tarif = 12, .source = 3, .limite = 1, .m = 1},
      {.id = 2, .nature = 2, .marche = 2, .tarif = 12, .source = 1, .limite = 2, .m = 2},
      {.id = 3, .nature = 2, .marche = 1, .tarif = 12, .source = 1, .limite = 3, .m = 5}},
     {}, {}, {.elec = 5, .adm = 5, .courbeEnergie = 3}},
    // Key 15: row 2 (limit 20) is the smallest that covers it; 15 × 2 = 30.
    {"the row with the smallest limit that covers X",
     {{.id = 1, .limite = 10, .m = 1}, {.id = 2, .limite = 20, .m = 2}, {.id = 3, .limite = 30, .m = 3}}, {},
     {.x = 15}, {.elec = 30, .adm = 30, .courbeEnergie = 2}},
    // Key 50 / 2 = 25: row 3 (limit 30); (50 × 3 + 4 × 2) = 158.
    {"the key is X divided by the Y search factor",
     {{.id = 1, .limite = 10, .m = 1}, {.id = 2, .limite = 20, .m = 2}, {.id = 3, .limite = 30, .m = 3, .b = 4}}, {},
     {.x = 50, .facteur = 2}, {.elec = 158, .adm = 158, .courbeEnergie = 3}},
    // Key 0: row 2 (limit 0, the smallest non-negative); 50 × 2 + 100 × 0 = 100.
    {"a search factor of 0 makes the key 0 and drops B",
     {{.id = 1, .limite = -5, .m = 9}, {.id = 2, .limite = 0, .m = 2, .b = 100}, {.id = 3, .limite = 1, .m = 9}}, {},
     {.x = 50, .facteur = 0}, {.elec = 100, .adm = 100, .courbeEnergie = 2}},
    // (3 × 10) · 2 · 1.5 · 0.5 · 2 · 0.5 · 3 = 135.
    {"Y, Z, S and the three gains multiply the savings", {{.m = 10}}, {},
     {.x = 3, .y = 2, .z = 1.5, .s = 0.5, .kGain = 2, .pGain = 0.5, .nGain = 3}, {.elec = 135, .adm = 135}},
    // 2 × -5 + 0.0001 = -9.9999 → -9 → 0.
    {"a negative result becomes 0", {{.m = -5}}, {}, {.x = 2}, {.elec = 0, .adm = 0}},
    // Power 3 × 2.75 = 8.25 → 8 kW × 10 $ = 80; GDP 3 × 1.5 + 0.25 = 4.75 → 4 kW × 20 $ = 80.
    {"power and GDP savings are whole kW", {{.type = kP, .niveau = 10, .m = 2.75}, {.type = kGDP, .niveau = 20, .m = 1.5, .b = 0.25}},
     {}, {.x = 3}, {.kw = 8, .kwGdp = 4, .puissance = 80, .gdp = 80, .total = 160, .gdpTotal = 80}},
    // 1 kWh × 0.125 = 0.125 → 12.5 + 0.5 = 13 → 0.13; unit 0.125 → 12.5 truncated → 0.12.
    {"0.125 rounds to 0.13, a unit support of 0.125 truncates to 0.12", {{.niveau = 0.125, .unitaire = 0.125, .m = 1}},
     {}, {}, {.elec = 1, .adm = 1, .energie = 0.13, .unitaire = 0.12, .total = 0.25}},
    // 0.5 × (4 × 2.5) × 80 % = 4, × K dollars 3 = 12; the savings line is 0.
    {"the unit support multiplies by X and Y by the row's flags, then by K dollars",
     {{.pct = 80, .unitaire = 0.5, .multX = true, .multY = true}}, {}, {.x = 4, .y = 2.5, .kDollars = 3, .pDollars = 7},
     {.unitaire = 12, .total = 12}},
    // Energy 150.75 × 50 % = 75.375; power -20 left out; GDP not part of it: 75.
    {"the fixed support: positive energy and power parts, whole dollars",
     {{.fixe = 150.75, .pct = 50}, {.type = kP, .fixe = -20}, {.type = kGDP, .fixe = 1000}}, {}, {},
     {.fixe = 75, .total = 75}},
    // Power unit 1.234 + energy unit 2.5 = 3.734 → 3.73; GDP unit 5 only in the GDP total.
    {"the unit total is energy plus power, truncated; GDP apart",
     {{.unitaire = 2.5}, {.type = kP, .unitaire = 1.234}, {.type = kGDP, .unitaire = 5}}, {}, {},
     {.unitaire = 3.73, .total = 3.73, .gdpTotal = 5}},
    {"a measure that does not count earns nothing",
     {{.niveau = 0.05, .fixe = 100, .unitaire = 1, .m = 1234}, {.type = kP, .niveau = 1, .m = 5}}, {},
     {.etat = TKVARNEtatMesure::EnAttente}, {.courbeEnergie = 1}},
    {"a lighting-lookup state counts",
     {{.niveau = 0.05, .m = 1234}}, {}, {.etat = TKVARNEtatMesure::DLCWizNonVerifiee},
     {.elec = 1234, .adm = 1234, .energie = 61.70, .total = 61.70}},
};

}  // namespace

TEST_F(CalculEconomieTest, SavingsAndSupportFromTheCurves) {
  for (const Cas& c : kCas) {
    SCOPED_TRACE(c.nom);
    ref.Vider();
    for (const LigneCourbeEssai& l : c.lignes) ref.Inserer(l);
    TKVARNBatiment site(&projet);
    Caracteriser(site, c.site);
    Verifier(site.MesuresImplantees().Ajouter(Mesure(c.e)), c.a);
  }
  EXPECT_EQ(AppARN()->CourbesCalcul().Preparations(), 3);  // prepared once for every case
}

TEST_F(CalculEconomieTest, AComputationLeavesTheRowParametersInTheMeasure) {
  ref.Inserer({.id = 7, .niveau = 0.05, .niveauBonifie = 0.5, .fixe = 40, .pct = 25, .unitaire = 0.3,
               .multX = true, .m = 2});
  ref.Inserer({.type = kP, .id = 8, .niveau = 12, .fixe = 60, .pct = 50, .unitaire = 2, .multY = true, .m = 1});
  TKVARNBatiment site(&projet);
  mesure10->SetExclusIncitatifAgricole(true);
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({.x = 4, .y = 3}));

  // Energy: row 7, fixed 40 × 25 % = 10; savings (4 × 2) × 3 = 24.
  EXPECT_EQ(m.EnergieMesureCourbeID(), 7);
  EXPECT_EQ(m.EnergiePctAppuiUnitaire(), 25);
  EXPECT_TRUE(m.EnergieAppuiUnitaireMultX());
  EXPECT_FALSE(m.EnergieAppuiUnitaireMultY());
  EXPECT_DOUBLE_EQ(m.EnergieNiveauAppui(), 0.05);
  EXPECT_DOUBLE_EQ(m.EnergieAppuiFixe(), 10);
  EXPECT_DOUBLE_EQ(m.EnergieNiveauAppuiUnitaire(), 0.3);
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Admissible), 24);
  // Power: row 8, fixed 60 × 50 % = 30; savings 4 × 3 = 12 kW.
  EXPECT_EQ(m.PuissanceMesureCourbeID(), 8);
  EXPECT_DOUBLE_EQ(m.PuissanceAppuiFixe(), 30);
  EXPECT_DOUBLE_EQ(m.PuissanceEcono(TKVARNTypeEconomie::Electrique), 12);
  // The power computation copies the catalogue measure's exclusion.
  EXPECT_TRUE(m.ExclusIncitatifAgricole());

  // The unit-support getters store the multiple they used: X for energy (4),
  // Y for power (3); 0.3 × 4 × 25 % = 0.30 and 2 × 3 × 50 % = 3.
  EXPECT_DOUBLE_EQ(m.GetUnitaireAppuiEnergie(), 0.3);
  EXPECT_DOUBLE_EQ(m.GetUnitaireAppuiPuissance(), 3);
  EXPECT_DOUBLE_EQ(m.EnergieAppuiUnitaireMultiple(), 4);
  EXPECT_DOUBLE_EQ(m.PuissanceAppuiUnitaireMultiple(), 3);
  // Energy 24 × 0.05 = 1.20 plus its unit support; power 12 × 12 = 144 plus 3.
  EXPECT_DOUBLE_EQ(m.GetEnergieAppuiTotal(), 1.2 + 0.3);
  EXPECT_DOUBLE_EQ(m.GetPuissanceAppuiTotal(), 147);
}

TEST_F(CalculEconomieTest, MissingCurvesAndNegativeResultsGoToTheDeveloperLog) {
  ref.Inserer({.m = -1});
  ref.Inserer({.type = kP, .m = -3});
  TKVARNBatiment site(&projet);
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({.x = 2}));
  EXPECT_EQ(journal.Lignes(), (QStringList{
                                  QStringLiteral("ERROR|Calcul des économies Energie < 0"),
                                  QStringLiteral("ERROR|Calcul des économies Energie < 0"),
                                  QStringLiteral("ERROR|Calcul des économies Puissance < 0"),
                                  QStringLiteral("ERROR|Calcul des économies Puissance < 0"),
                                  QStringLiteral("ERROR|Aucune information trouvée dans la base de données (pas de "
                                                 "courbe) Puissance GDP"),
                              }));
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 0);
  EXPECT_EQ(m.PuissanceEcono(TKVARNTypeEconomie::Admissible), 0.0);
  EXPECT_FALSE(std::signbit(m.PuissanceEcono(TKVARNTypeEconomie::Admissible)));

  ref.Vider();
  journal.Effacer();
  m.UpdateEconomie(&projet);
  EXPECT_EQ(journal.Lignes(),
            (QStringList{QStringLiteral("ERROR|Aucune information trouvée dans la base de données (pas de courbe)"),
                         QStringLiteral("ERROR|Aucune information trouvée dans la base de données (pas de courbe)"),
                         QStringLiteral("ERROR|Aucune information trouvée dans la base de données (pas de courbe) "
                                        "Puissance GDP")}));
}

TEST_F(CalculEconomieTest, ARecomputationWithoutCurveClearsWhatTheLastOneLeft) {
  for (T type : {T::Energie, kP, kGDP})
    ref.Inserer({.type = type, .id = 5, .niveau = 1, .fixe = 10, .pct = 50, .unitaire = 2, .multX = true,
                 .multY = true, .m = 3});
  TKVARNBatiment site(&projet);
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({}));
  ASSERT_EQ(m.PuissanceGDPMesureCourbeID(), 5);
  ASSERT_GT(m.GetAppuiTotal(), 0);

  ref.Vider();
  m.UpdateEconomie(&projet);
  for (T type : {T::Energie, kP, kGDP}) {
    const TKVARNAppuiCourbe& a = m.Appui(type);
    EXPECT_EQ(a.MesureCourbeID, 0);
    EXPECT_EQ(a.PctAppuiUnitaire, 0);
    EXPECT_FALSE(a.AppuiUnitaireMultX);
    EXPECT_FALSE(a.AppuiUnitaireMultY);
    EXPECT_EQ(a.NiveauAppui, 0);
    EXPECT_EQ(a.AppuiFixe, 0);
    EXPECT_EQ(a.NiveauAppuiUnitaire, 0);
  }
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 0);
  EXPECT_EQ(m.PuissanceGDPEcono(TKVARNTypeEconomie::Admissible), 0);
  EXPECT_EQ(m.GetAppuiTotal(), 0);
}

TEST_F(CalculEconomieTest, FailuresReachTheCallerWithTheFieldsOfTheirKindReset) {
  ref.Inserer({.limite = 1e12, .niveau = 1, .m = 3});
  ref.Inserer({.type = kP, .niveau = 1, .m = 4});
  TKVARNBatiment site(&projet);
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({}));
  ASSERT_EQ(m.PuissanceEcono(TKVARNTypeEconomie::Admissible), 4);

  // A database failure of the power query: energy is computed, power reset.
  ref.db.Execute(QStringLiteral("DROP TABLE tblMesureCourbePuissance"));
  m.SetValeurX(2);
  EXPECT_THROW(m.UpdateEconomie(&projet), Kvarn::Storage::EDbError);
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Admissible), 6);
  EXPECT_EQ(m.PuissanceEcono(TKVARNTypeEconomie::Admissible), 0);
  EXPECT_EQ(m.PuissanceNiveauAppui(), 0);

  // Energy beyond 32 bits: 3 × 1e10.
  m.SetValeurX(1e10);
  EXPECT_EQ(MessageOf<EKVARNRangeError>([&] { m.UpdateEconomie(&projet); }), QStringLiteral("Range check error"));
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 0);

  // A measure that belongs to no building has nothing to compute with.
  TKVARNMesureImplantee seule(2);
  EXPECT_THROW(seule.UpdateEconomie(&projet), EKVARNAssertionFailed);
}

TEST_F(CalculEconomieTest, TheStatementsArePreparedOnceOverTheReferenceConnection) {
  ref.Inserer({.m = 1});
  TKVARNBatiment site(&projet);
  for (int i = 0; i < 5; ++i) site.MesuresImplantees().Ajouter(Mesure({}));
  EXPECT_EQ(AppARN()->CourbesCalcul().Preparations(), 3);

  // A new initialisation reads the reference data again, and prepares anew.
  AppARN()->Initialize();
  ref.Vider();
  ref.Inserer({.m = 9});
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({}));
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 9);
  EXPECT_EQ(AppARN()->CourbesCalcul().Preparations(), 3);
}

TEST(CalculSansReferenceTest, WithoutAReferenceConnectionTheComputationFails) {
  ProjetEssai projet;
  TKVARNBatiment site(&projet);
  const QString attendu = QStringLiteral("Base de données de référence non ouverte");
  EXPECT_EQ(MessageOf([&] { site.MesuresImplantees().Ajouter(std::make_unique<TKVARNMesureImplantee>(1)); }), attendu);
  EXPECT_EQ(site.MesuresImplantees().Count(), 0);
  // The application's lookups, before its initialisation: no data module yet.
  ApplicationEssai application;
  ProjetEssai projetApplication(application.App().ContexteProjet());
  TKVARNBatiment siteApplication(&projetApplication);
  EXPECT_EQ(MessageOf([&] { siteApplication.MesuresImplantees().Ajouter(std::make_unique<TKVARNMesureImplantee>(1)); }),
            attendu);
  EXPECT_EQ(siteApplication.MesuresImplantees().Count(), 0);
}

// ---------------------------------------------------------------------------
// The shipped reference database: one case for each path through its curves,
// with the example buildings of its comments.

namespace {

using ND = TKVARNNatureDetaillee;
using MD = TKVARNMarcheDetaille;
using SE = TKVARNSourceEnergie;

const SiteEssai B1{ND::BatimentExistant, MD::Commercial, 11, SE::Electrique};           // bonus
const SiteEssai B2{ND::NouveauBatiment, MD::Industriel, 13, SE::Multiple};
const SiteEssai B3{ND::BatimentExistant, MD::Agricole, 14, SE::Electrique};              // curves of tariff 13
const SiteEssai B4{ND::NouveauBatiment, MD::InstitutionnelPrive, 11, SE::Electrique};    // bonus
const SiteEssai B5{ND::BatimentExistant, MD::Institutionnel, 11, SE::Combustible};       // not bonus
const SiteEssai kAgricole11{ND::BatimentExistant, MD::Agricole, 11, SE::Electrique};     // bonus
const SiteEssai kAgricole12{ND::BatimentExistant, MD::Agricole, 12, SE::Electrique};

struct CasLivre {
  const char* nom;
  int mesure;
  SiteEssai site;
  Entrees e;
  Attendu a;
};

// Savings v = trunc((X·M + B·F)·Y·Z·S·gains + 0.0001); amounts half up to the cent.
const CasLivre kCasLivres[] = {
    // Row 1 (market 1, limit 5000): 4000·0.0175·20 = 1400 kWh · 0.0625 = 87.50; power 4000·0.000005·20 = 0.4 → 0.
    {"lighting 30, first range", 30, B1, {.x = 4000, .y = 20}, {.elec = 1400, .adm = 1400, .energie = 87.50, .total = 87.50, .courbeEnergie = 1}},
    // The key equals the limit: row 1; 5000·0.0175 = 87.5 → 87 kWh · 0.0625 = 5.4375 → 5.44.
    {"lighting 30, key at the limit", 30, B1, {.x = 5000}, {.elec = 87, .adm = 87, .energie = 5.44, .total = 5.44, .courbeEnergie = 1}},
    // Row 2: 5001·0.02 = 100.02 → 100 kWh · 0.0625 = 6.25.
    {"lighting 30, second range", 30, B1, {.x = 5001}, {.elec = 100, .adm = 100, .energie = 6.25, .total = 6.25, .courbeEnergie = 2}},
    // Row 7 (market 3): 1400 kWh · 0.05 = 70.00.
    {"lighting 30, institutional, not bonus", 30, B5, {.x = 4000, .y = 20}, {.elec = 1400, .adm = 1400, .energie = 70, .total = 70, .courbeEnergie = 7}},
    // 0.6·4300·10 = 25800 kWh · 0.0625 = 1612.50; power 0.6·1·10 = 6 kW · 50 = 300.00.
    {"outdoor lighting 25", 25, B1, {.x = 0.6, .y = 10},
     {.elec = 25800, .adm = 25800, .kw = 6, .energie = 1612.50, .puissance = 300, .total = 1912.50, .courbeEnergie = 13}},
    // Tariff 14 looked up as 13 reaches row 20 (limit 999998): 6000·0.04·50 = 12000 kWh · 0.0625 = 750.00;
    // power row 13: 6000·0.000005·50 = 1.5 → 1 kW · 40 = 40.00.
    {"agricultural lighting 309, tariff 14", 309, B3, {.x = 6000, .y = 50},
     {.elec = 12000, .adm = 12000, .kw = 1, .energie = 750, .puissance = 40, .total = 790, .courbeEnergie = 20}},
    // Row 21, bonus: 12000 · 0.0625 = 750.00; 1 kW · 50 = 50.00.
    {"agricultural lighting 309, tariff 11", 309, kAgricole11, {.x = 6000, .y = 50},
     {.elec = 12000, .adm = 12000, .kw = 1, .energie = 750, .puissance = 50, .total = 800, .courbeEnergie = 21}},
    // Row 21: 12000 · 0.05 = 600.00; 1 kW · 40 = 40.00.
    {"agricultural lighting 309, tariff 12", 309, kAgricole12, {.x = 6000, .y = 50},
     {.elec = 12000, .adm = 12000, .kw = 1, .energie = 600, .puissance = 40, .total = 640, .courbeEnergie = 21}},
    // 120·90 = 10800 kWh · 0.0625 = 675.00; no power curve.
    {"lighting controls 40", 40, B1, {.x = 120}, {.elec = 10800, .adm = 10800, .energie = 675, .total = 675, .courbeEnergie = 30}},
    // Row 40 (existing): 36000·0.12 = 4320 kWh · 0.0625 = 270.00; power 36000·0.00005 = 1.8 → 1 kW · 60.
    {"heat pump 314, existing building", 314, B1, {.x = 36000},
     {.elec = 4320, .adm = 4320, .kw = 1, .energie = 270, .puissance = 60, .total = 330, .courbeEnergie = 40}},
    // Row 41 (new): 36000·0.08 = 2880 kWh · 0.0625 = 180.00; 1 kW · 60.
    {"heat pump 314, new building", 314, B4, {.x = 36000},
     {.elec = 2880, .adm = 2880, .kw = 1, .energie = 180, .puissance = 60, .total = 240, .courbeEnergie = 41}},
    // P gain 0.7: 4320·0.7 = 3024 kWh · (0.05·0.8) = 120.96; power 1.8·0.7 = 1.26 → 1 kW · (50·0.8) = 40.00.
    {"heat pump 314, P gain and dollar factor", 314, B5, {.x = 36000, .pGain = 0.7, .pDollars = 0.8},
     {.elec = 3024, .adm = 3024, .kw = 1, .energie = 120.96, .puissance = 40, .total = 160.96, .courbeEnergie = 40}},
    // Row 42: 5400 kWh · 0.075 = 405.00; power 36000·0.0001 = 3.6 → 3 kW · 60 = 180.00; peak 3 kW · 36 = 108.00.
    {"heat pump 315, with a peak curve", 315, B1, {.x = 36000},
     {.elec = 5400, .adm = 5400, .kw = 3, .kwGdp = 3, .energie = 405, .puissance = 180, .gdp = 108, .total = 693,
      .gdpTotal = 108, .courbeEnergie = 42}},
    // 300·6 = 1800 kWh · 0.0625 = 112.50; unit 350 (bonus) × 1 × 100 % = 350.00.
    {"water heater 214, unit support", 214, B1, {.x = 300},
     {.elec = 1800, .adm = 1800, .energie = 112.50, .unitaire = 350, .total = 462.50, .courbeEnergie = 53}},
    // S 0.60: 1080 kWh · 0.05 = 54.00; unit 300.00.
    {"water heater 214, multi-source", 214, B2, {.x = 300, .s = 0.6},
     {.elec = 1080, .adm = 1080, .energie = 54, .unitaire = 300, .total = 354, .courbeEnergie = 53}},
    // Row 60 (electricity): 200000 kWh · 0.0625 = 12500.00; power row 40: 40 kW · 60 = 2400.00.
    {"ventilation 220, electric source", 220, B1, {.x = 2000},
     {.elec = 200000, .adm = 200000, .kw = 40, .energie = 12500, .puissance = 2400, .total = 14900, .courbeEnergie = 60}},
    // Row 61 (multi-source): 2000·90·0.6 = 108000 kWh · 0.05 = 5400.00; power 2000·0.018·0.6 = 21.6 → 21 kW · 50.
    {"ventilation 220, multi-source", 220, B2, {.x = 2000, .s = 0.6},
     {.elec = 108000, .adm = 108000, .kw = 21, .energie = 5400, .puissance = 1050, .total = 6450, .courbeEnergie = 61}},
    // 4·3000·1.2 = 14400 kWh · (0.0625·1.25) = 1125.00; unit 500·4·75 % = 1500 · 1.25 = 1875.00.
    {"kitchen hood 222, K gain and dollar factor", 222, B1, {.x = 4, .kGain = 1.2, .kDollars = 1.25},
     {.elec = 14400, .adm = 14400, .energie = 1125, .unitaire = 1875, .total = 3000, .courbeEnergie = 63}},
    // K dollars 0 skipped: 12000 kWh · 0.05 = 600.00; unit 400·4·75 % = 1200.00.
    {"kitchen hood 222, K dollars 0", 222, B2, {.x = 4, .kDollars = 0},
     {.elec = 12000, .adm = 12000, .energie = 600, .unitaire = 1200, .total = 1800, .courbeEnergie = 63}},
    // 21·150 = 3150 kWh · 0.0625 = 196.875 → 196.88; power 2.1 → 2 kW · 60 = 120.00.
    {"air conditioning 230, half up", 230, B1, {.x = 21},
     {.elec = 3150, .adm = 3150, .kw = 2, .energie = 196.88, .puissance = 120, .total = 316.88, .courbeEnergie = 70}},
    // (4·2000 − 5000)·3 = 9000 kWh · 0.05 = 450.00.
    {"chiller 232, negative intercept", 232, B2, {.x = 4, .y = 3},
     {.elec = 9000, .adm = 9000, .energie = 450, .total = 450, .courbeEnergie = 72}},
    // 4·150 = 600 kWh at no level; unit 25·4 = 100.00.
    {"thermostats 240, not bonus", 240, B3, {.x = 4}, {.elec = 600, .adm = 600, .unitaire = 100, .total = 100, .courbeEnergie = 80}},
    // Unit 50 (bonus) · 10 = 500.00.
    {"thermostats 240, bonus", 240, B1, {.x = 10}, {.elec = 1500, .adm = 1500, .unitaire = 500, .total = 500, .courbeEnergie = 80}},
    {"thermostats 240, threshold of 2,500", 240, B2, {.x = 100},
     {.elec = 15000, .adm = 15000, .unitaire = 2500, .total = 2500, .courbeEnergie = 80}},
    // 10000·10 = 100000 kWh · 0.05 = 5000.00; fixed 5000 · 50 % = 2500.
    {"building controls 241, fixed support", 241, B5, {.x = 10000},
     {.elec = 100000, .adm = 100000, .energie = 5000, .fixe = 2500, .total = 7500, .courbeEnergie = 81}},
    // Z 0.8: 80000 kWh · 0.0625 = 5000.00; bonus fixed 6000 · 50 % = 3000.
    {"building controls 241, bonus fixed support", 241, B4, {.x = 10000, .z = 0.8},
     {.elec = 80000, .adm = 80000, .energie = 5000, .fixe = 3000, .total = 8000, .courbeEnergie = 81}},
    {"measure 242 has only a fixed-support row: no curve", 242, B5, {.x = 10}, {.courbeEnergie = 0}},
    // Row 100 (limit 1): (0.75·100 − 150)·4 < 0 → 0; power (0.75·0.02 − 0.05)·4 < 0 → 0.
    {"motor 300, negative results", 300, B2, {.x = 0.75, .y = 4}, {.courbeEnergie = 100}},
    // Row 101: 18.6·120·4·2 = 17856 kWh · (0.05·1.10) = 982.08; power row 111: 18.6·0.05·4·2 = 7.44 → 7 kW · 55.
    {"motor 300, second range", 300, B2, {.x = 18.6, .y = 4, .kGain = 2, .kDollars = 1.1},
     {.elec = 17856, .adm = 17856, .kw = 7, .energie = 982.08, .puissance = 385, .total = 1367.08, .courbeEnergie = 101}},
    // 200·1.8·10 = 3600 kWh · 0.05 = 180.00; unit 0.25·200·10 = 500.00.
    {"motor 301, unit support times X and Y", 301, B2, {.x = 200, .y = 10},
     {.elec = 3600, .adm = 3600, .energie = 180, .unitaire = 500, .total = 680, .courbeEnergie = 107}},
    // Row 104: electric 20·1200·1.5 = 36000, admissible 20·1000·1.5 = 30000 kWh · 0.05 = 1500.00;
    // power row 112: 20·0.4·1.5 = 12 kW · 50 = 600.00.
    {"drive 320, two savings lines", 320, B2, {.x = 20, .z = 1.5},
     {.elec = 36000, .adm = 30000, .kw = 12, .energie = 1500, .puissance = 600, .total = 2100, .courbeEnergie = 104}},
    // Bonus: 30000 · 0.0625 = 1875.00; 12 kW · 60 = 720.00.
    {"drive 320, bonus", 320, B1, {.x = 20, .z = 1.5},
     {.elec = 36000, .adm = 30000, .kw = 12, .energie = 1875, .puissance = 720, .total = 2595, .courbeEnergie = 104}},
    // Row 103 (key at its limit): 10000 kWh · 0.05 = 500.00; power 4 kW · 50 = 200.00.
    {"drive 320, key at the first limit", 320, B2, {.x = 10},
     {.elec = 10000, .adm = 10000, .kw = 4, .energie = 500, .puissance = 200, .total = 700, .courbeEnergie = 103}},
    // Row 106: electric 1500000, admissible 1300000 kWh · 0.05 = 65000.00; power 400 kW · 50 = 20000.00.
    {"drive 320, last range", 320, B2, {.x = 1000},
     {.elec = 1500000, .adm = 1300000, .kw = 400, .energie = 65000, .puissance = 20000, .total = 85000,
      .courbeEnergie = 106}},
    {"drive 320, key above every limit", 320, B2, {.x = 1001}, {.courbeEnergie = 0}},
    // 50·2000·1.1 = 110000 kWh · 0.05 = 5500.00; power 50·0.3·1.1 = 16.5 → 16 kW · 50 = 800.00;
    // fixed trunc(1250·33 % + 100·33 %) = trunc(412.5 + 33) = 445.
    {"compressed air 403, energy and power fixed supports", 403, B2, {.x = 50, .z = 1.1},
     {.elec = 110000, .adm = 110000, .kw = 16, .energie = 5500, .puissance = 800, .fixe = 445, .total = 6745,
      .courbeEnergie = 132}},
    // Bonus: 6875.00 + 16 kW · 60 = 960.00 + fixed trunc(495 + 39.6) = 534.
    {"compressed air 403, bonus", 403, B1, {.x = 50, .z = 1.1},
     {.elec = 110000, .adm = 110000, .kw = 16, .energie = 6875, .puissance = 960, .fixe = 534, .total = 8369,
      .courbeEnergie = 132}},
    // (10·−20 + 600)·20 = 8000 kWh · 0.0625 = 500.00.
    {"refrigeration 501, falling line", 501, B1, {.x = 10, .z = 20},
     {.elec = 8000, .adm = 8000, .energie = 500, .total = 500, .courbeEnergie = 141}},
    // 425·1.2 = 510 kWh · 0.05 = 25.50; unit 0.125·425 = 53.125 → 53.12 in the total.
    {"refrigeration 502, unit support truncated", 502, B2, {.x = 425},
     {.elec = 510, .adm = 510, .energie = 25.50, .unitaire = 53.12, .total = 78.62, .courbeEnergie = 142}},
    // Key 120 / 2 = 60 → row 151: (120·140 + 2500·2)·2 = 43600 kWh · 0.05 = 2180.00;
    // power (120·0.2)·2 = 48 kW · 50 = 2400.00.
    {"ice rink 510, two sheets", 510, B5, {.x = 120, .y = 2, .facteur = 2},
     {.elec = 43600, .adm = 43600, .kw = 48, .energie = 2180, .puissance = 2400, .total = 4580, .courbeEnergie = 151}},
    // Key 120 → row 152: 120·130 + 2500 = 18100 kWh · 0.05 = 905.00; 24 kW · 50 = 1200.00.
    {"ice rink 510, one sheet", 510, B5, {.x = 120},
     {.elec = 18100, .adm = 18100, .kw = 24, .energie = 905, .puissance = 1200, .total = 2105, .courbeEnergie = 152}},
    // 36·30·10 = 10800 kWh · 0.05 = 540.00.
    {"agricultural fans 610", 610, B3, {.x = 36, .y = 10},
     {.elec = 10800, .adm = 10800, .energie = 540, .total = 540, .courbeEnergie = 180}},
    // No energy row; power 500·0.05 = 25 kW · 50 = 1250.00, unit 4·500·50 % = 1000.00; peak 40 kW · 30 = 1200.00.
    {"thermal storage 700", 700, B2, {.x = 500},
     {.kw = 25, .kwGdp = 40, .puissance = 1250, .gdp = 1200, .unitaire = 1000, .total = 3450, .gdpTotal = 1200,
      .courbeEnergie = 0}},
    // Tariff 14 as 13, key 2000 → row 201: 100 kW · 40 = 4000.00.
    {"peak management 701, power-billed tariff", 701, B3, {.x = 2000}, {.kw = 100, .puissance = 4000, .total = 4000}},
    // Search factor 0: key 0 → row 200: 2000·0.06 = 120 kW · 40 = 4800.00.
    {"peak management 701, search factor 0", 701, B3, {.x = 2000, .facteur = 0}, {.kw = 120, .puissance = 4800, .total = 4800}},
    // Peak row 20 (tariff 13): 150 kW · 50 = 7500.00; its unit support 250 only in the peak total.
    {"peak management 702", 702, B2, {.x = 1, .y = 150}, {.kwGdp = 150, .gdp = 7500, .total = 7500, .gdpTotal = 7750}},
    {"peak management 702, no savings", 702, B2, {.x = 1, .y = 150, .z = 0}, {.gdpTotal = 250}},
};

// The application initialised as at start-up, over the reference database
// beside the executable, with its catalogue.
class CalculReferenceLivreeTest : public ::testing::Test {
protected:
  CalculReferenceLivreeTest() { application.App().Initialize(); }

  ApplicationEssai application;
  JournalEssai journal;
  ProjetEssai projet{application.App().ContexteProjet()};
};

}  // namespace

TEST_F(CalculReferenceLivreeTest, EveryPathThroughTheShippedCurves) {
  for (const CasLivre& c : kCasLivres) {
    SCOPED_TRACE(c.nom);
    const TKVARNMesureInfo* info = application.App().ListeFamilleMesure().FindMesureByID(c.mesure);
    ASSERT_NE(info, nullptr);
    TKVARNBatiment site(&projet);
    Caracteriser(site, c.site);
    Verifier(site.MesuresImplantees().Ajouter(MesureEssai(info, c.e)), c.a);
  }
}

// The unit support of the motors 301 (0.30 $ times X and Y in a bonus
// building) and the refrigerators 502 (0.15 $), against the amounts worked
// in cents: a whole number of cents stays that amount, a fraction of a cent
// is truncated.
TEST_F(CalculReferenceLivreeTest, TheUnitSupportIsTruncatedToTheCentOfItsDecimalAmount) {
  struct CasUnitaire {
    int mesure;
    double x, y;
    double unitaire;
  };
  const CasUnitaire cas[] = {
      {301, 17, 1, 5.10},   {502, 17, 1, 2.55},  {301, 1, 1, 0.30},     {502, 1, 1, 0.15},     {301, 2000, 1, 600.00},
      {301, 13, 1.5, 5.85}, {301, 3, 2.5, 2.25}, {502, 17, 1.5, 3.82},  {502, 7, 0.3, 0.31},  {502, 425, 1, 63.75},
  };
  TKVARNBatiment site(&projet);
  Caracteriser(site, B1);
  for (const CasUnitaire& c : cas) {
    SCOPED_TRACE(std::to_string(c.mesure) + " X " + std::to_string(c.x) + " Y " + std::to_string(c.y));
    const TKVARNMesureInfo* info = application.App().ListeFamilleMesure().FindMesureByID(c.mesure);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(site.MesuresImplantees().Ajouter(MesureEssai(info, {.x = c.x, .y = c.y})).GetUnitaireAppui(),
              c.unitaire);
  }
  // Every X from 1 to 2,000: 30 and 15 cents each.
  for (const auto& [mesure, cents] : {std::pair{301, 30}, std::pair{502, 15}}) {
    TKVARNMesureImplantee& m =
        site.MesuresImplantees().Ajouter(MesureEssai(application.App().ListeFamilleMesure().FindMesureByID(mesure), {}));
    int perdus = 0;
    for (int x = 1; x <= 2000; ++x) {
      m.SetValeurX(x);
      m.UpdateEconomie(&projet);
      if (m.GetUnitaireAppui() != (cents * x) / 100.0) ++perdus;
    }
    EXPECT_EQ(perdus, 0) << mesure;
  }
}
