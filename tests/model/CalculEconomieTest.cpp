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

using namespace KV::ARN;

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
  double kw = 0, kwGdp = 0;     // admissible power savings
  double energie = 0, puissance = 0, gdp = 0;  // amounts
  double unitaire = 0, fixe = 0, total = 0;
  double gdpTotal = 0;          // GDP amount + GDP unit support
  std::optional<int> courbeEnergie{};
};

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

  static void Caracteriser(TKVARNBatiment& b, const SiteEssai& s) {
    b.SetNatureDetaillee(s.nature);
    b.SetMarcheDetaille(s.marche);
    b.SetTarifDetaille(s.tarif);
    b.SetSource(s.source);
  }

  std::unique_ptr<TKVARNMesureImplantee> Mesure(const Entrees& e) const {
    auto m = std::make_unique<TKVARNMesureImplantee>(1);
    m->SetMesureInfo(mesure10);
    m->SetNoMesureID(10);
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

  ReferenceCourbesEssai ref;
  JournalEssai journal;
  CatalogueBuilder cat;
  TKVARNMesureInfo* mesure10 = nullptr;
  ProjetEssai projet;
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
    TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure(c.e));

    EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Electrique), c.a.elec);
    EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible), c.a.adm);
    EXPECT_EQ(m.GetPuissanceEconomie(TKVARNTypeEconomie::Admissible), c.a.kw);
    EXPECT_EQ(m.GetPuissanceEconomie(TKVARNTypeEconomie::Electrique), c.a.kw);
    EXPECT_EQ(m.GetPuissanceGDPEconomie(TKVARNTypeEconomie::Admissible), c.a.kwGdp);
    EXPECT_DOUBLE_EQ(m.GetEnergieAppui(), c.a.energie);
    EXPECT_DOUBLE_EQ(m.GetPuissanceAppui(), c.a.puissance);
    EXPECT_DOUBLE_EQ(m.GetPuissanceGDPAppui(), c.a.gdp);
    EXPECT_DOUBLE_EQ(m.GetUnitaireAppui(), c.a.unitaire);
    EXPECT_DOUBLE_EQ(m.GetFixeAppui(), c.a.fixe);
    EXPECT_DOUBLE_EQ(m.GetAppuiTotal(), c.a.total);
    EXPECT_DOUBLE_EQ(m.GetPuissanceGDPAppuiTotal(), c.a.gdpTotal);
    if (c.a.courbeEnergie) {
      EXPECT_EQ(m.EnergieMesureCourbeID(), *c.a.courbeEnergie);
    }
  }
  EXPECT_EQ(CourbesCalculReference().Preparations(), 3);  // prepared once for every case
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

TEST_F(CalculEconomieTest, TheStatementsArePreparedOncePerConnection) {
  ref.Inserer({.m = 1});
  TKVARNBatiment site(&projet);
  for (int i = 0; i < 5; ++i) site.MesuresImplantees().Ajouter(Mesure({}));
  TKVARNCourbesCalculDb* premieres = &CourbesCalculReference();
  EXPECT_EQ(premieres->Preparations(), 3);

  // Another reference connection gets statements of its own.
  {
    ReferenceCourbesEssai autre;
    autre.Inserer({.m = 9});
    TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({}));
    EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 9);
    EXPECT_TRUE(CourbesCalculReference().EstSur(autre.db));
    EXPECT_EQ(CourbesCalculReference().Preparations(), 3);
  }
  DefinirReferenceApplication(&ref.db, false);
  TKVARNMesureImplantee& m = site.MesuresImplantees().Ajouter(Mesure({}));
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Electrique), 1);
  EXPECT_TRUE(CourbesCalculReference().EstSur(ref.db));
}

TEST(CalculSansReferenceTest, WithoutAReferenceConnectionTheComputationFails) {
  ProjetEssai projet;
  TKVARNBatiment site(&projet);
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>(
                [&] { site.MesuresImplantees().Ajouter(std::make_unique<TKVARNMesureImplantee>(1)); }),
            QStringLiteral("Base de données de référence non disponible"));
  EXPECT_EQ(site.MesuresImplantees().Count(), 0);
}
