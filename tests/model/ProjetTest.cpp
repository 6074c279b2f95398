// The project: numbering, option changes, building tests and totals, the
// support programme and sealing, thresholds, the incentive, the validations
// that gate each step, the report getters and the modified flag. The
// scenarios run on the reference database that the build ships.

#include "ModelTestHelpers.h"
#include "ProjetTestFixture.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace Kvarn::inline Model {
// gtest finds this overload by argument-dependent lookup, so it has to sit in the namespace of the
// money type. It prints the stored integer rather than dollars: two amounts that differ by less
// than a cent still look different in a failure message, as 16.684 $ prints 166840/10000 $.
inline void PrintTo(const TKVARNMonnaie& m, std::ostream* os) { *os << m.DixMilliemes() << "/10000 $"; }
}  // namespace Kvarn::Model

namespace {

using V = TKVARNProject::TVERSION;
using P = TKVARNProgrammeAppui;

// Thresholds are whole dollars, and money compares as an integer count of ten-thousandths, so
// tests can use exact equality on the result.
TKVARNMonnaie Dollars(std::int64_t d) { return TKVARNMonnaie::DeDollars(d); }

// Each test gets its own reference data and an empty project built from it. Tests that need
// several independent projects call NouveauProjet again instead of reusing prj.
class ProjetTest : public ::testing::Test {
protected:
  // Must stay declared before prj: members are built in declaration order and destroyed in
  // reverse, so the project is created from a ready reference and is gone before the reference is.
  ReferenceExpediee ref;
  std::unique_ptr<TKVARNProject> prj = ref.NouveauProjet();

  // The ids used below are 1 for the client alone, 2 for the client with a partner and 3 for the
  // aggregator. Repeated calls return the same object, which lets the tests compare options by
  // address.
  static const TKVARNOptionParticipation& Option(int id) { return ReferenceExpediee::Option(id); }
};

// A measure whose stored savings and support level the test chooses; it is
// added without computing, as the file store reads one back.
TKVARNMesureImplantee& AjouterMesureFixe(TKVARNBatiment& site, int kWh, double kW, double niveau = 0.0) {
  auto m = std::make_unique<TKVARNMesureImplantee>(1);
  // The state has to be one that counts, or the stored savings would stay out of the totals.
  m->SetEtat(TKVARNEtatMesure::Valide);
  // Both kinds of savings receive the same figures, so a test can expect the electrical and the
  // admissible totals to be equal.
  for (auto t : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
    m->SetEnergieEcono(t, kWh);
    m->SetPuissanceEcono(t, kW);
    m->SetPuissanceGDPEcono(t, kW);
  }
  // The level is in dollars per kWh: 1,000 kWh at 0.05 gives 50.00 $ of energy support. No power
  // level is set, so the kW stored above earn nothing.
  m->SetEnergieNiveauAppui(niveau);
  // The list takes ownership of the measure; the reference returned is the caller's way to reach
  // it from here on.
  return site.MesuresImplantees().Add(std::move(m));
}

}  // namespace

TEST_F(ProjetTest, NewProjectAndClear) {
  EXPECT_EQ(prj->VersionFichier(), V::V5_1);
  EXPECT_EQ(prj->Sites().Count(), 0);
  EXPECT_EQ(prj->Responsables().Count(), 0);
  EXPECT_FALSE(prj->IsValid());
  EXPECT_FALSE(prj->IsModified());
  EXPECT_EQ(prj->OptionParticipation(), nullptr);
  EXPECT_EQ(prj->ProgrammeAppuiKV(), P::NonDefini);

  // Asking for the next number also consumes it, so two calls in a row give 1 then 2. Buildings
  // and measures count separately: the first measure is still number 1.
  EXPECT_EQ(prj->GetProchainNoBatiment(), 1);
  EXPECT_EQ(prj->GetProchainNoBatiment(), 2);
  EXPECT_EQ(prj->GetProchainNoMesure(), 1);
  // Fills the lists, the option text and the validity mark, with both counters already advanced,
  // so that Clear has something to reset in each of the checks that follow it.
  TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B1);
  AjouterThermostats(*prj, site, 1);
  AjouterResponsable(*prj, ref.Roles().ResponsableInterne());
  prj->SetOptionParticipationTXT(QStringLiteral("Agrégateur"));
  prj->SetIsValid(true);

  prj->Clear();
  EXPECT_EQ(prj->Sites().Count(), 0);
  EXPECT_EQ(prj->Responsables().Count(), 0);
  // DernNo reads the last number given without advancing the counter. Zero means none was given,
  // which is why the next measure is number 1 again below.
  EXPECT_EQ(prj->DernNoBatiment(), 0);
  EXPECT_EQ(prj->DernNoMesure(), 0);
  EXPECT_TRUE(prj->OptionParticipationTXT().isEmpty());
  EXPECT_FALSE(prj->IsValid());
  EXPECT_EQ(prj->GetProchainNoMesure(), 1);

  // The dialog service is the one pointer of the context that may not be null: the constructor
  // raises at once instead of leaving the failure to the first message to show.
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] {
              TKVARNProject sansDialogues({ref.Roles(), ref.App().ListeOptionParticipation(), nullptr, {}, false, {}});
            }),
            QStringLiteral("Projet sans service de dialogue"));
}

TEST_F(ProjetTest, NumberingOverflowRaisesAndKeepsTheLastNumber) {
  // Starts one below the limit so that the last usable number is still handed out; the call after
  // it is the first that cannot be served.
  prj->SetDernNoMesure(std::numeric_limits<int>::max() - 1);
  EXPECT_EQ(prj->GetProchainNoMesure(), std::numeric_limits<int>::max());
  EXPECT_EQ(MessageOf<EKVARNIntOverflow>([&] { prj->GetProchainNoMesure(); }), QStringLiteral("Integer overflow"));
  // The failed call must leave the counter at the maximum. A counter advanced before the check
  // would wrap to a negative number and hand out wrong numbers later.
  EXPECT_EQ(prj->DernNoMesure(), std::numeric_limits<int>::max());
  prj->SetDernNoBatiment(std::numeric_limits<int>::max());
  EXPECT_THROW(prj->GetProchainNoBatiment(), EKVARNIntOverflow);
}

TEST_F(ProjetTest, ModifiedFlag) {
  prj->DataChanged();
  EXPECT_TRUE(prj->IsModified());
  prj->ClearModified();
  EXPECT_FALSE(prj->IsModified());
  // Unlike the setters tried below, confirming by the user raises the modified flag by itself; the
  // flag was cleared just before, so it can come from nowhere else.
  prj->SetIsConfirmedByUser(true);
  EXPECT_TRUE(prj->IsConfirmedByUser());
  EXPECT_TRUE(prj->IsModified());
  // Other setters leave the flag to the main window.
  prj->ClearModified();
  prj->SetTitre(QStringLiteral("Autre titre"));
  prj->ChangerOptionParticipation(&Option(2));
  EXPECT_FALSE(prj->IsModified());
}

// The project takes everything from its context: no application object is
// needed.
TEST(ProjetSansApplicationTest, NeedsNoApplicationObject) {
  // Guards the premise: if an application object existed, the project could be leaning on it and
  // the test would prove nothing.
  ASSERT_EQ(AppARN(), nullptr);
  TKVARNRoleResponsableDict roles;
  TKVARNOptionParticipationDict options;
  ScriptedDialogs dialogs;
  // The roles, the options and the dialogs are locals declared before the project, so they outlive
  // it. An empty option list and empty role dictionary are enough to build one.
  TKVARNProject projet({roles, options, dialogs.service, {}, false, {}});
  EXPECT_EQ(projet.Sites().Count(), 0);
}

// The number of a version is its position counted from 1, so 1.0 gives 1 and 5.1 gives 10. The
// table lists the versions in ascending order, and the counter relies on that. Text and version
// must convert both ways without loss.
TEST(ProjetVersionTest, NumbersAndTexts) {
  const std::pair<V, const char*> versions[] = {{V::V1, "1.0"},   {V::V2, "2.0"},   {V::V2_1, "2.1"}, {V::V3_0, "3.0"},
                                                {V::V3_1, "3.1"}, {V::V3_2, "3.2"}, {V::V4_0, "4.0"}, {V::V4_1, "4.1"},
                                                {V::V5_0, "5.0"}, {V::V5_1, "5.1"}};
  int no = 0;
  for (auto [version, texte] : versions) {
    EXPECT_EQ(TKVARNProject::GetNoVersion(version), ++no);
    EXPECT_EQ(TKVARNProject::TexteVersion(version), QLatin1String(texte));
    EXPECT_EQ(TKVARNProject::VersionDeTexte(QString::fromLatin1(texte)), version);
  }
  // The ten versions hold the values 0 to 9, so 10 is the first value outside the enumeration. A
  // version added after 5.1 would take it, and this test and the incentive test would need another
  // value.
  const V horsEnumeration = static_cast<V>(10);
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { TKVARNProject::GetNoVersion(horsEnumeration); }),
            QStringLiteral("GetNoVersion"));
  // A text that names no known version gives an empty optional, not an exception and not the
  // nearest version, so the caller has to test the result.
  EXPECT_FALSE(TKVARNProject::VersionDeTexte(u"5.2").has_value());
  EXPECT_FALSE(TKVARNProject::VersionDeTexte(u"").has_value());
}

TEST_F(ProjetTest, ParticipationOptionFitsThePeople) {
  const TKVARNRoleResponsable& interne = ref.Roles().ResponsableInterne();
  const TKVARNRoleResponsable& externe = ref.Roles().ResponsableExterne();
  AjouterResponsable(*prj, interne);

  // With a partner: a principal external person is added once.
  prj->ChangerOptionParticipation(&Option(2));
  EXPECT_EQ(prj->OptionParticipation(), &Option(2));
  // Stops the test if the person was not added, since the lines that follow read index 1.
  ASSERT_EQ(prj->Responsables().Count(), 2);
  EXPECT_EQ(prj->Responsables().Items(1).Role(), &externe);
  EXPECT_TRUE(prj->Responsables().Items(1).EstPrincipal());
  // Choosing the same option again finds the external person already there and adds no second one.
  prj->ChangerOptionParticipation(&Option(2));
  EXPECT_EQ(prj->Responsables().Count(), 2);

  // The partner's name goes to every external person.
  prj->SetPartenaireNomEntreprise(QStringLiteral("Conseils Énergie"));
  EXPECT_EQ(prj->PartenaireNomEntreprise(), QStringLiteral("Conseils Énergie"));
  EXPECT_EQ(prj->Responsables().Items(1).NomEntrepriseExterne(), QStringLiteral("Conseils Énergie"));
  // The internal person at index 0 is left out when the partner's name is spread.
  EXPECT_TRUE(prj->Responsables().Items(0).NomEntrepriseExterne().isEmpty());

  // The aggregator is internal: everybody becomes internal, the former
  // external person no longer principal.
  prj->ChangerOptionParticipation(&Option(3));
  // The same person object stays in the list with another role: the count is not reduced, and the
  // firm name and principal mark are taken back with the role.
  EXPECT_EQ(prj->Responsables().Items(1).Role(), &interne);
  EXPECT_FALSE(prj->Responsables().Items(1).EstPrincipal());
  EXPECT_TRUE(prj->Responsables().Items(1).NomEntrepriseExterne().isEmpty());

  // No option: the people stay as they are.
  prj->ChangerOptionParticipation(nullptr);
  EXPECT_EQ(prj->OptionParticipation(), nullptr);
  EXPECT_EQ(prj->Responsables().Count(), 2);
}

TEST_F(ProjetTest, BuildingTestsAndProgramme) {
  // No building.
  EXPECT_TRUE(prj->BatimentsTousConfirmes());
  EXPECT_TRUE(prj->AllBuildingsDefined());
  // With no building, the tests of the form "all buildings are..." hold trivially, while
  // DefiniCompletement asks for at least one building and so stays false. Callers cannot take the
  // first three as a sign that buildings exist.
  EXPECT_TRUE(prj->EstSeuilReduit());
  EXPECT_FALSE(prj->DefiniCompletement());
  EXPECT_FALSE(prj->ContientBatimentBonifie());
  EXPECT_FALSE(prj->UnFournisseurAutreQueKV());
  EXPECT_FALSE(prj->IsProgrammeAppuiKVMultiple());
  EXPECT_EQ(prj->GetProgrammeAppuiKV(), P::NonDefini);
  // The reduced-threshold test just gave true, yet the full 2,500 $ applies: the reduction also
  // needs a stored programme, and none is stored before sealing.
  EXPECT_EQ(prj->GetSeuil(), Dollars(2500));

  // bonifie asks for at least one bonus building, reduit for bonus buildings throughout. B1 with
  // B5 separates the two: the first is true and the second false.
  struct Cas {
    std::vector<Exemple> sites;
    P programme;
    bool bonifie, reduit, multiple;
  };
  using E = Exemple;
  const Cas cas[] = {
      {{E::B1}, P::OffreSimplifie, true, true, false},
      {{E::B1, E::B4}, P::OffreSimplifie, true, true, false},
      {{E::B1, E::B5}, P::OffreSimplifie, true, false, false},  // B5: institutional tariff 11 is not bonus
      {{E::B2}, P::OffreSimplifie, false, false, false},
      {{E::B3}, P::Agricole, false, false, false},
      {{E::B3, E::B1}, P::NonDefini, true, false, true},
  };
  for (const Cas& c : cas) {
    // A fresh project per row keeps the buildings of one case from counting in the next.
    auto p = ref.NouveauProjet();
    for (Exemple e : c.sites) AjouterBatiment(*p, e);
    SCOPED_TRACE(testing::Message() << "premier bâtiment B" << static_cast<int>(c.sites[0]) + 1 << ", "
                                    << c.sites.size() << " bâtiment(s)");
    EXPECT_EQ(p->GetProgrammeAppuiKV(), c.programme);
    // In the mixed row each building is well defined by itself, so AllBuildingsDefined holds, but
    // without a common programme the project as a whole is not completely defined.
    EXPECT_EQ(p->DefiniCompletement(), c.programme != P::NonDefini);
    EXPECT_EQ(p->ContientBatimentBonifie(), c.bonifie);
    EXPECT_EQ(p->EstSeuilReduit(), c.reduit);
    EXPECT_EQ(p->IsProgrammeAppuiKVMultiple(), c.multiple);
    EXPECT_TRUE(p->AllBuildingsDefined());
    EXPECT_FALSE(p->BatimentsTousConfirmes());
  }

  // A building without market leaves the programme undefined, and the
  // project is not a mix of programmes.
  TKVARNBatiment& agricole = AjouterBatiment(*prj, Exemple::B3);
  TKVARNBatiment& sansMarche = AjouterBatiment(*prj, Exemple::B1);
  sansMarche.SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
  EXPECT_EQ(prj->GetProgrammeAppuiKV(), P::NonDefini);
  EXPECT_FALSE(prj->IsProgrammeAppuiKVMultiple());
  EXPECT_FALSE(prj->AllBuildingsDefined());
  // A building defined but for its tariff is not correctly defined.
  sansMarche.SetMarcheDetaille(TKVARNMarcheDetaille::Agricole);
  sansMarche.SetTarifDetaille(0);
  // The programme is worked out from the market alone, so two agricultural buildings agree on it
  // even though one has no tariff. DefiniCompletement looks at the tariff too and refuses.
  EXPECT_EQ(prj->GetProgrammeAppuiKV(), P::Agricole);
  EXPECT_FALSE(prj->DefiniCompletement());

  agricole.SetFournisseurElectricite(&ref.VelorMaudin());
  EXPECT_FALSE(prj->UnFournisseurAutreQueKV());
  // One building with another supplier is enough to turn the answer, whatever the others have.
  sansMarche.SetFournisseurElectricite(&ref.AutreFournisseur());
  EXPECT_TRUE(prj->UnFournisseurAutreQueKV());
}

TEST_F(ProjetTest, SealingRefusedWhileABuildingIsIncomplete) {
  AjouterBatiment(*prj, Exemple::B1);
  TKVARNBatiment& incomplet = AjouterBatiment(*prj, Exemple::B2);
  // The fault sits in the second building on purpose: a seal that confirmed buildings while
  // checking them would already have confirmed the first.
  incomplet.SetSource(TKVARNSourceEnergie::NonDefini);

  prj->SealIt();
  // The refusal is reported through the dialog service, not by an exception, and the fixture
  // records the box as its kind followed by its text. Comparing the whole list also proves that a
  // single box was shown.
  EXPECT_EQ(ref.Boxes(),
            QStringList{QStringLiteral("error: Tous les bâtiments ne sont pas correctement saisis.")});
  // A refused seal changes nothing: no building is confirmed, no programme is stored and the
  // project is not marked modified.
  EXPECT_FALSE(prj->Sites().Items(0).Confirme());
  EXPECT_EQ(prj->ProgrammeAppuiKV(), P::NonDefini);
  EXPECT_FALSE(prj->IsModified());
}

// The seal is stored in the file: sealing marks the project modified, so
// that closing asks to save it. Sealing again changes nothing.
TEST_F(ProjetTest, SealingConfirmsStoresTheProgrammeAndMarksModified) {
  AjouterBatiment(*prj, Exemple::B1);
  AjouterBatiment(*prj, Exemple::B4);
  prj->ChangerOptionParticipation(&Option(3));

  prj->SealIt();
  EXPECT_TRUE(ref.Boxes().isEmpty());
  EXPECT_TRUE(prj->BatimentsTousConfirmes());
  EXPECT_EQ(prj->ProgrammeAppuiKV(), P::OffreSimplifie);
  EXPECT_EQ(prj->GetSeuil(), Dollars(500));
  EXPECT_EQ(prj->OptionParticipation(), &Option(3));  // only the agricultural programme drops the aggregator
  EXPECT_TRUE(prj->IsModified());

  // Cleared so that a mark set by the second seal could be seen.
  prj->ClearModified();
  prj->SealIt();
  EXPECT_FALSE(prj->IsModified());

  // The stored programme decides the threshold, not the buildings of now.
  AjouterBatiment(*prj, Exemple::B2);
  // The stored programme is still OffreSimplifie, but its reduced threshold is granted only while
  // the present buildings all have the bonus. B2 has none, so 500 $ becomes 2,500 $, and deleting
  // it brings 500 $ back.
  EXPECT_EQ(prj->GetSeuil(), Dollars(2500));  // one building without bonus
  // Index 2 is the B2 just added, after B1 and B4.
  prj->Sites().Delete(2);
  EXPECT_EQ(prj->GetSeuil(), Dollars(500));
}

TEST_F(ProjetTest, SealingAnAgriculturalProjectOfTheAggregatorSwitchesToClientAlone) {
  TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B3);
  prj->ChangerOptionParticipation(&Option(3));
  AjouterResponsable(*prj, ref.Roles().ResponsableInterne());
  // The flag is cleared after the set-up so that the check below sees the effect of sealing alone.
  prj->ClearModified();

  prj->SealIt();
  EXPECT_EQ(prj->ProgrammeAppuiKV(), P::Agricole);
  // The aggregator option is not kept with the agricultural programme, so sealing replaces it by
  // the client alone. The change happens without touching the number of people, as the count below
  // shows.
  EXPECT_EQ(prj->OptionParticipation(), &Option(1));
  EXPECT_TRUE(site.Confirme());
  EXPECT_TRUE(prj->IsModified());
  EXPECT_EQ(prj->GetSeuil(), Dollars(100));
  EXPECT_EQ(prj->Responsables().Count(), 1);

  // 4 thermostats at 25 $ reach the agricultural threshold exactly.
  AjouterThermostats(*prj, site, 4);
  EXPECT_DOUBLE_EQ(prj->GetAppuiTotal(), 100.0);
  EXPECT_TRUE(prj->GetSeuilAppuiAtteint());
  // This step needs both conditions met above: a sealed building and a support total that reaches
  // the threshold.
  EXPECT_TRUE(prj->ValidePourEtapeAdm());

  // Another option of an agricultural project stays.
  auto autre = ref.NouveauProjet();
  AjouterBatiment(*autre, Exemple::B3);
  autre->ChangerOptionParticipation(&Option(2));
  autre->SealIt();
  EXPECT_EQ(autre->OptionParticipation(), &Option(2));
}

// The thresholds are reached exactly, and a cent short is below.
TEST_F(ProjetTest, ThresholdsReachedExactly) {
  struct Cas {
    Exemple exemple;
    TKVARNMonnaie seuil;
    double xAtteint;   // thermostats giving exactly the threshold
    double xSous;      // a cent below it (the unit support is truncated to the cent)
  };
  // The lower quantities fall half a cent short before truncation: 99.9998 x 25 is 2,499.995 and
  // becomes 2,499.99, 9.9999 x 50 is 499.995 and becomes 499.99, 3.9998 x 25 is 99.995 and becomes
  // 99.99. Rounding to the nearest cent instead could reach the threshold wrongly.
  const Cas cas[] = {
      {Exemple::B2, Dollars(2500), 100, 99.9998},  // 25 $ each: 2,500.00 and 2,499.99
      {Exemple::B1, Dollars(500), 10, 9.9999},     // bonus, 50 $ each: 500.00 and 499.99
      {Exemple::B3, Dollars(100), 4, 3.9998},      // agricultural: 100.00 and 99.99
  };
  for (const Cas& c : cas) {
    for (double x : {c.xAtteint, c.xSous}) {
      auto p = ref.NouveauProjet();
      TKVARNBatiment& site = AjouterBatiment(*p, c.exemple);
      // Sealing comes first because GetSeuil reads the programme that the seal stores; unsealed,
      // the B1 and B3 rows would not get their lower thresholds. A building can be sealed before
      // it has measures.
      p->SealIt();
      AjouterThermostats(*p, site, x);
      // Exact comparison of doubles is sound here, as x is a copy of one of the two fields.
      const bool atteint = x == c.xAtteint;
      SCOPED_TRACE(testing::Message() << "X " << x);
      EXPECT_EQ(p->GetSeuil(), c.seuil);
      EXPECT_DOUBLE_EQ(p->GetAppuiTotal(), c.seuil.EnReel() - (atteint ? 0.0 : 0.01));
      EXPECT_EQ(p->GetSeuilAppuiAtteint(), atteint);
      EXPECT_EQ(p->ValidePourEtapeAdm(), atteint);
    }
  }
}

// Amounts of whole cents that add up to the threshold can sum, in binary, a
// hair below it: the threshold is still reached.
TEST_F(ProjetTest, ThresholdComparesTheTotalToTheCent) {
  TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B2);
  prj->SealIt();
  // The quantity is worked back from the amount at 25 $ per thermostat. The extra 0.001 $ keeps
  // the product just above the cent, so truncation gives 938.03 and not 938.02. In decimal the
  // five amounts make exactly 2,500.00.
  for (double montant : {938.03, 586.38, 328.02, 391.85, 255.72})
    AjouterThermostats(*prj, site, (montant + 0.001) / 25);
  // Proves that the case is the intended one: if the binary sum were not below 2,500, the checks
  // after it would pass even with a plain comparison of doubles.
  ASSERT_LT(prj->GetAppuiTotal(), 2500.0);
  // Converting to money rounds to a ten-thousandth of a dollar, far coarser than the binary error,
  // and so recovers the exact amount.
  EXPECT_EQ(TKVARNMonnaie::DeReel(prj->GetAppuiTotal()), Dollars(2500));
  EXPECT_TRUE(prj->GetSeuilAppuiAtteint());
}

TEST_F(ProjetTest, TotalsOverTheBuildings) {
  TKVARNBatiment& b1 = AjouterBatiment(*prj, Exemple::B1);
  TKVARNBatiment& b2 = AjouterBatiment(*prj, Exemple::B2);
  AjouterThermostats(*prj, b1, 10);   // 500.00 $, 1,500 kWh
  AjouterThermostats(*prj, b2, 100);  // 2,500.00 $, 15,000 kWh
  AjouterMesureFixe(b2, 1000, 12.75, 0.05);  // 50.00 $ of energy, 12.75 kW of both kinds
  // 500 + 2,500 + 50 = 3,050 $ over the two buildings.
  EXPECT_DOUBLE_EQ(prj->GetAppuiTotal(), 3050.0);
  EXPECT_DOUBLE_EQ(prj->GetAppuiEnergieTotal(), 3050.0);  // the thermostats' unit support is on the energy row
  EXPECT_DOUBLE_EQ(prj->GetAppuiPuissanceRDPTotal(), 0.0);
  // The fixed measure saves 12.75 kW but carries no power support level, so the power rows of the
  // support stay at zero.
  EXPECT_DOUBLE_EQ(prj->GetAppuiPuissanceGDPTotal(), 0.0);
  // 1,500 + 15,000 + 1,000 = 17,500 kWh. The thermostats count 150 kWh apiece.
  EXPECT_EQ(prj->EconomiesElectriquesTotal(), 17500);
  EXPECT_EQ(prj->EconomiesAdmissiblesTotal(), 17500);
  EXPECT_DOUBLE_EQ(prj->EconomiesPuissanceRDPTotal(), 12.75);
  EXPECT_DOUBLE_EQ(prj->EconomiesPuissanceGDPTotal(), 12.75);
  // The whole-number total drops the fraction: 12.75 kW gives 12, where rounding would give 13.
  EXPECT_EQ(prj->EconomiesPuissanceRDPTotalEntier(), 12);
  EXPECT_EQ(prj->EconomiesPuissanceGDPTotalEntier(), 12);

  // Each building holds less than 2^31 kWh, the project more.
  auto grand = ref.NouveauProjet();
  // The first building alone sits exactly on the int limit, so the single kWh of the second is
  // what overflows. The 3e9 kW fits a double but not an int and serves the range checks further
  // down.
  AjouterMesureFixe(AjouterBatiment(*grand, Exemple::B1), std::numeric_limits<int>::max(), 3e9);
  AjouterMesureFixe(AjouterBatiment(*grand, Exemple::B2), 1, 0);
  EXPECT_EQ(MessageOf<EKVARNIntOverflow>([&] { grand->EconomiesElectriquesTotal(); }),
            QStringLiteral("Integer overflow"));
  EXPECT_THROW(grand->EconomiesAdmissiblesTotal(), EKVARNIntOverflow);
  // The power total is summed as a double and fails only when turned into an int, hence a range
  // error here and an overflow error for the energy, which is summed as an integer.
  EXPECT_EQ(MessageOf<EKVARNRangeError>([&] { grand->EconomiesPuissanceRDPTotalEntier(); }),
            QStringLiteral("Range check error"));
  EXPECT_THROW(grand->EconomiesPuissanceGDPTotalEntier(), EKVARNRangeError);
}

TEST_F(ProjetTest, IncentiveAdmissibilityByVersionOptionAndProgramme) {
  // In the 5.x rows the stored mark decides, once the option is with partner or aggregator. In the
  // rows from 2.0 to 4.1 the mark is ignored: 2.0 with option 2 is admissible though the mark is
  // false, and the agricultural programme is refused though it is true. Version 1.0 gives no
  // incentive.
  struct Cas {
    V version;
    int option;  // 0: none
    P programme;
    bool stocke;
    bool admissible;
  };
  const Cas cas[] = {
      {V::V5_1, 0, P::OffreSimplifie, true, false},
      {V::V5_1, 1, P::OffreSimplifie, true, false},  // client alone never earns it
      {V::V5_1, 2, P::OffreSimplifie, true, true},   {V::V5_1, 3, P::Agricole, true, true},
      {V::V5_1, 2, P::OffreSimplifie, false, false}, {V::V5_0, 3, P::OffreSimplifie, true, true},
      {V::V1, 2, P::OffreSimplifie, true, false},    {V::V2, 2, P::OffreSimplifie, false, true},
      {V::V4_1, 3, P::NonDefini, false, true},       {V::V4_1, 2, P::Agricole, true, false},
      {V::V3_2, 2, P::Agricole, true, false},
  };
  for (const Cas& c : cas) {
    prj->SetVersionFichier(c.version);
    // The plain setter stores the option and leaves the people alone, unlike
    // ChangerOptionParticipation, which adjusts their roles and may add one.
    prj->SetOptionParticipation(c.option ? &Option(c.option) : nullptr);
    prj->SetProgrammeAppuiKV(c.programme);
    prj->SetRemunerationIncitativeAdmissible(c.stocke);
    SCOPED_TRACE(testing::Message() << "version " << TKVARNProject::TexteVersion(c.version).toStdString()
                                    << ", option " << c.option);
    EXPECT_EQ(prj->GetRemunerationIncitativeAdmissible(), c.admissible);
    // The getter without the Get prefix returns the same worked-out answer, not the raw mark: in
    // the 2.0 row it gives true after false was stored.
    EXPECT_EQ(prj->RemunerationIncitativeAdmissible(), c.admissible);
    EXPECT_EQ(prj->GetRemunerationIncitativeAdmissibleTXT(),
              c.admissible ? QStringLiteral("Admissible") : QStringLiteral("Non admissible"));
  }
  prj->SetOptionParticipation(&Option(2));
  prj->SetVersionFichier(static_cast<V>(10));
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { prj->GetRemunerationIncitativeAdmissible(); }),
            QStringLiteral("Error Message"));
  // Without an option the answer is false before the version is looked at, so the unknown version
  // that raised just above no longer matters.
  prj->SetOptionParticipation(nullptr);
  EXPECT_FALSE(prj->GetRemunerationIncitativeAdmissible());
}

TEST_F(ProjetTest, IncentiveAmount) {
  TKVARNBatiment& bonifie = AjouterBatiment(*prj, Exemple::B1);
  TKVARNBatiment& normal = AjouterBatiment(*prj, Exemple::B5);
  TKVARNBatiment& tarif14 = AjouterBatiment(*prj, Exemple::B3);
  // 10/3 x 50 $ is 166.666, truncated to 166.66; the building below has 0.0147 x 25 $ = 0.3675,
  // truncated to 0.36. The rates are 10 % for a bonus building and 5 % for a normal one.
  AjouterThermostats(*prj, bonifie, 10.0 / 3);  // 166.66 $: 10 % is 16.666
  AjouterThermostats(*prj, normal, 0.0147);     // 0.36 $: 5 % is 0.018
  AjouterThermostats(*prj, tarif14, 40);        // tariff 14: no incentive

  prj->SetOptionParticipation(&Option(1));
  prj->SetRemunerationIncitativeAdmissible(true);
  // The stored mark is true, but a client alone earns nothing, so the amount is zero and not an
  // error.
  EXPECT_EQ(prj->GetRemunerationIncitative(), TKVARNMonnaie());
  prj->SetOptionParticipation(&Option(2));
  // 16.666 + 0.018 = 16.684 $. The shares are added in ten-thousandths without rounding to the
  // cent, and the 1,000 $ of support under tariff 14 adds nothing.
  EXPECT_EQ(prj->GetRemunerationIncitative(), TKVARNMonnaie::DeDixMilliemes(166660 + 180));
  prj->SetRemunerationIncitativeAdmissible(false);
  EXPECT_EQ(prj->GetRemunerationIncitative(), TKVARNMonnaie());

  // The stored amount is separate from the calculated one: it reads back as set although the
  // project is not admissible at this point and the calculation gives zero.
  prj->SetRemunerationIncitativeMontant(16.84);
  EXPECT_DOUBLE_EQ(prj->RemunerationIncitativeMontant(), 16.84);
}

TEST(MonnaieTest, ConversionFromARealRoundsToTheNearestTenThousandth) {
  EXPECT_EQ(TKVARNMonnaie::DeReel(2500.0).DixMilliemes(), 25000000);
  // Scaled by 10,000, this lies far less than half a unit below 25,000,000 and rounds up to it.
  // Truncation would lose a ten-thousandth.
  EXPECT_EQ(TKVARNMonnaie::DeReel(2499.9999999999995).DixMilliemes(), 25000000);
  EXPECT_EQ(TKVARNMonnaie::DeReel(0.00004).DixMilliemes(), 0);
  EXPECT_EQ(TKVARNMonnaie::DeReel(0.00006).DixMilliemes(), 1);
  EXPECT_EQ(TKVARNMonnaie::DeReel(0.00125).DixMilliemes(), 12);  // a half goes to the even neighbour
  EXPECT_EQ(TKVARNMonnaie::DeReel(-1.5).DixMilliemes(), -15000);
  EXPECT_DOUBLE_EQ(TKVARNMonnaie::DeDollars(100).EnReel(), 100.0);
  // 1e15 $ would be 1e19 ten-thousandths, beyond the 64-bit limit of about 9.22e18. Not-a-number
  // is refused with the same error.
  EXPECT_THROW(TKVARNMonnaie::DeReel(1e15), EKVARNRangeError);
  EXPECT_THROW(TKVARNMonnaie::DeReel(std::numeric_limits<double>::quiet_NaN()), EKVARNRangeError);
  TKVARNMonnaie max = TKVARNMonnaie::DeDixMilliemes(std::numeric_limits<std::int64_t>::max());
  EXPECT_THROW(max += TKVARNMonnaie::DeDixMilliemes(1), EKVARNIntOverflow);
  // The addition that raised must leave the amount as it was.
  EXPECT_EQ(max.DixMilliemes(), std::numeric_limits<std::int64_t>::max());
}

TEST(ProjetReferenceNumberTest, AnalysisProjectNumbers) {
  // A number is the prefix in either case, a hyphen and seven digits. Numbers are joined by
  // exactly one separator, which may be a semicolon, comma, colon, space or tab, and different
  // separators may be mixed in one text.
  const std::pair<const char*, bool> cas[] = {
      {"WOQ-1234567", true},
      {"woq-1234567;WOQ-7654321", true},
      {"WOQ-1234567,WOQ-7654321:WOQ-0000001 WOQ-1111111", true},
      {"WOQ-1234567\tWOQ-7654321", true},
      {"WOQ-123456", false},                // six digits
      {"WOQ-12345678", false},              // eight
      {"WOQ-1234567;", false},              // a separator must be followed by a number
      {"WOQ-1234567; WOQ-7654321", false},  // one separator only
      {" WOQ-1234567", false},
      {"WOR-1234567", false},
      {"WOQ-１２３４５６７", false},        // full-width digits are not digits here
      {"", false},
  };
  // The text has to be decoded as UTF-8 for the full-width row to hold real full-width digits;
  // read as Latin-1 it would be refused for another reason.
  for (auto [numeros, valide] : cas)
    EXPECT_EQ(TKVARNProject::EstNoReferenceAnalyseValide(QString::fromUtf8(numeros)), valide) << numeros;
}

TEST_F(ProjetTest, OptionDependentTests) {
  struct Cas {
    int option;
    bool roleRequis, agregateur;
  };
  // The partner option alone requires a role, and the aggregator alone requires the NEQ as long as
  // no building has another supplier.
  for (const Cas& c : {Cas{0, false, false}, Cas{1, false, false}, Cas{2, true, false}, Cas{3, false, true}}) {
    prj->SetOptionParticipation(c.option ? &Option(c.option) : nullptr);
    EXPECT_EQ(prj->RoleResponsableRequis(), c.roleRequis) << c.option;
    EXPECT_EQ(prj->EstOptionAgregateur(), c.agregateur) << c.option;
    EXPECT_EQ(prj->NEQRequis(), c.agregateur) << c.option;  // no building of another supplier yet
  }
  // With the client alone, the option no longer asks for the NEQ, so the supplier set next is what
  // turns the answer to true, and setting it back turns it to false.
  prj->SetOptionParticipation(&Option(1));
  AjouterBatiment(*prj, Exemple::B1).SetFournisseurElectricite(&ref.AutreFournisseur());
  EXPECT_TRUE(prj->NEQRequis());
  prj->Sites().Items(0).SetFournisseurElectricite(&ref.VelorMaudin());
  EXPECT_FALSE(prj->NEQRequis());
  // Files of versions 2.0 to 3.1 require the NEQ even with the client alone and no other supplier,
  // a state that does not need it in the versions tried below.
  for (V v : {V::V2, V::V2_1, V::V3_0, V::V3_1}) {
    prj->SetVersionFichier(v);
    EXPECT_TRUE(prj->NEQRequis());
  }
  for (V v : {V::V1, V::V3_2, V::V5_0}) {
    prj->SetVersionFichier(v);
    EXPECT_FALSE(prj->NEQRequis());
  }
}

TEST_F(ProjetTest, ReportGettersByFileVersion) {
  prj->SetDateDebutTravaux(QDate(2018, 3, 1));
  // The spaces around the number are there to show that the report trims them.
  prj->SetNoProjetsAnalyseEnergetique(QStringLiteral("  WOQ-1234567 "));
  prj->SetProgrammeAppuiKV(P::Agricole);
  prj->SetIdentificationParticipantTXT(QStringLiteral("Numéro d’inscription à la TVQ"));
  prj->SetParticipantNoIdentification(QStringLiteral("1234567890TQ0001"));

  struct Cas {
    V version;
    const char* debut;
    const char* analyse;
    const char* programme;
    const char* identification;
  };
  // The start date is reported from 3.2 on and the analysis numbers from 3.0 on. The 2.1 and 3.0
  // rows also give the older programme name, and NEQ as the kind of identification whatever text
  // is stored.
  const Cas cas[] = {
      {V::V2_1, "Non applicable", "Non applicable", "Tremvalis", "NEQ"},
      {V::V3_0, "Non applicable", "WOQ-1234567", "Tremvalis", "NEQ"},
      {V::V3_2, "2018-03-01", "WOQ-1234567", "Terravine", "Numéro d’inscription à la TVQ"},
      {V::V5_1, "2018-03-01", "WOQ-1234567", "Terravine", "Numéro d’inscription à la TVQ"},
  };
  for (const Cas& c : cas) {
    prj->SetVersionFichier(c.version);
    const std::string version = TKVARNProject::TexteVersion(c.version).toStdString();
    EXPECT_EQ(prj->GetRappAdm_DateDebutTravauxAsString(), QString::fromUtf8(c.debut)) << version;
    // The date getter follows the text: where the text says it does not apply, the date is null
    // although one is stored. The comparison relies on the versions being declared in ascending
    // order.
    EXPECT_EQ(prj->GetRappAdm_DateDebutTravaux().isNull(), c.version < V::V3_2) << version;
    // No end date was set, so it does not apply even in the versions that report dates.
    EXPECT_EQ(prj->GetRappAdm_DateFinTravauxAsString(), QStringLiteral("Non applicable")) << version;
    EXPECT_EQ(prj->GetRappAdm_NoProjeVoletAnalyseEnergetique(), QString::fromUtf8(c.analyse)) << version;
    EXPECT_EQ(prj->GetRappAdm_ProgrammeAppuiDesc(), QString::fromUtf8(c.programme)) << version;
    EXPECT_EQ(prj->GetRappAdm_TypeIdentificationParticipant(), QString::fromUtf8(c.identification)) << version;
  }
  // The loop ended on 5.1, so the checks from here on run under that version.
  EXPECT_EQ(prj->GetRappAdm_IdentificationParticipant(), QStringLiteral("1234567890TQ0001"));
  EXPECT_EQ(prj->GetDateDebutTravaux(), QDate(2018, 3, 1));
  // A text made of spaces is trimmed to nothing and counts as no number.
  prj->SetNoProjetsAnalyseEnergetique(QStringLiteral("   "));
  EXPECT_EQ(prj->GetRappAdm_NoProjeVoletAnalyseEnergetique(), QStringLiteral("Non applicable"));
  prj->SetProgrammeAppuiKV(P::NonDefini);
  EXPECT_EQ(prj->GetRappAdm_ProgrammeAppuiDesc(), QStringLiteral("Non défini"));
  // Without a programme there is no threshold to describe, and these two getters return a
  // placeholder text instead of raising.
  EXPECT_EQ(prj->GetAdmissibiliteMessage(), QStringLiteral("????"));
  EXPECT_EQ(prj->GetSeuilAdmissibiliteString(), QStringLiteral("????"));
}

// Each validation over the states a project goes through.
TEST_F(ProjetTest, ValidationsOverTheProjectStates) {
  // The four results are kept apart because they do not imply one another: a project sealed at its
  // threshold passes the administrative step without being ready to send, and a complete one below
  // the threshold has valid administrative data but fails the step.
  struct Etat {
    const char* nom;
    std::function<std::unique_ptr<TKVARNProject>()> projet;
    bool defini, etapeAdm, envoi, infoAdm;
  };
  // The project is sealed but has no administrative data, so what varies is the support alone: 100
  // thermostats reach 2,500 $, and 99.9998 give 2,499.99 $. The table entries hold this lambda by
  // reference and run later in the loop, within its lifetime.
  const auto scelle = [&](double thermostats) {
    auto p = ref.NouveauProjet();
    TKVARNBatiment& site = AjouterBatiment(*p, Exemple::B2);
    p->SealIt();
    AjouterThermostats(*p, site, thermostats);
    p->ChangerOptionParticipation(&Option(1));
    return p;
  };
  const Etat etats[] = {
      {"vide", [&] { return ref.NouveauProjet(); }, false, false, false, false},
      {"défini",
       [&] {
         auto p = ref.NouveauProjet();
         AjouterBatiment(*p, Exemple::B2);
         return p;
       },
       true, false, false, false},
      {"scellé sous le seuil", [&] { return scelle(99.9998); }, true, false, false, false},
      {"scellé au seuil", [&] { return scelle(100); }, true, true, false, false},
      {"complet sous le seuil",
       [&] {
         auto p = ProjetCompletPourEnvoi();
         TKVARNMesureImplanteeList& mesures = p->Sites().Items(0).MesuresImplantees();
         // The quantity is changed directly on the measure, so the list has to be recalculated
         // before its support can be relied on.
         mesures.Values()[0]->SetValeurX(99.9998);
         mesures.updateCalcul();
         return p;
       },
       true, false, false, true},
      {"complet pour l’envoi", [&] { return ProjetCompletPourEnvoi(); }, true, true, true, true},
  };
  for (const Etat& e : etats) {
    SCOPED_TRACE(e.nom);
    const auto p = e.projet();
    // Starts true to tell the three checks apart: the report check leaves the flag alone, and the
    // sending check sets it to false even when it refuses an empty project.
    bool erronees = true;
    EXPECT_EQ(p->DefiniCompletement(), e.defini);
    EXPECT_EQ(p->ValidePourEtapeAdm(), e.etapeAdm);
    EXPECT_EQ(p->ValidePourRapport(erronees), e.etapeAdm);
    EXPECT_TRUE(erronees);  // left as it was
    EXPECT_EQ(p->ValidePourEnvoi(erronees), e.envoi);
    EXPECT_FALSE(erronees);
    // InfoAdminitrativesValides can raise the flag but does not reset it, so it needs a known
    // false to start from.
    erronees = false;
    EXPECT_EQ(p->InfoAdminitrativesValides(erronees), e.infoAdm);
    EXPECT_FALSE(erronees);
  }
}

// Each change from a project complete for sending, and whether it still
// validates.
TEST_F(ProjetTest, ValidePourEnvoiEdgeCases) {
  // valide is the expected answer, and erronees tells whether a number was present but wrong. A
  // missing meter number refuses the project without raising it; a malformed contract number does
  // both.
  struct Cas {
    const char* nom;
    std::function<void(TKVARNProject&)> changer;
    bool valide;
    bool erronees = false;
  };
  const auto site = [](TKVARNProject& p) -> TKVARNBatiment& { return p.Sites().Items(0); };
  const Cas cas[] = {
      {"sans titre", [](TKVARNProject& p) { p.SetTitre({}); }, false},
      {"sans sorte d’identification", [](TKVARNProject& p) { p.SetIdentificationParticipant(nullptr); }, false},
      {"NEQ refusé", [](TKVARNProject& p) { p.SetParticipantNoIdentification(QStringLiteral("1234567890")); }, false},
      {"identification autre sans numéro",
       [&](TKVARNProject& p) {
         // This kind of identification asks for no number when sending, while
         // InfoAdminitrativesValides still wants one.
         p.SetIdentificationParticipant(&ref.Identification(3));
         p.SetParticipantNoIdentification({});
       },
       true},
      {"sans nom d’entreprise", [](TKVARNProject& p) { p.SetParticipantNomEntreprise({}); }, false},
      {"contrat refusé", [&](TKVARNProject& p) { site(p).SetKVNoContrat(QStringLiteral("412345678")); }, false, true},
      {"compteur absent", [&](TKVARNProject& p) { site(p).SetKVNoCompteur({}); }, false},
      {"autre fournisseur sans adresse",
       [&](TKVARNProject& p) {
         site(p).SetFournisseurElectricite(&ref.AutreFournisseur());
         site(p).SetAdresse({});
       },
       false},
      {"autre fournisseur avec adresse",
       [&](TKVARNProject& p) {
         // With another supplier the contract number is not examined, so the text put there does
         // no harm; the address is asked for instead, as the previous row shows.
         site(p).SetFournisseurElectricite(&ref.AutreFournisseur());
         site(p).SetKVNoContrat(QStringLiteral("numéro sans objet"));
       },
       true},
      {"un bâtiment sans mesure",
       [&](TKVARNProject& p) { CompleterBatiment(AjouterBatiment(p, Exemple::B2)); }, false},
      {"début 2017-12-31", [](TKVARNProject& p) { p.SetDateDebutTravaux(QDate(2017, 12, 31)); }, false},
      {"dates 2017-12-31 et 2018-03-01",
       [](TKVARNProject& p) {
         // The start must not be earlier than 2018-01-01. This row adds a later end date to show
         // that it does not make up for an early start; the next one shows that the limit itself,
         // and works that begin and end on the same day, are accepted.
         p.SetDateDebutTravaux(QDate(2017, 12, 31));
         p.SetDateFinTravaux(QDate(2018, 3, 1));
       },
       false},
      {"dates 2018-01-01 et 2018-01-01",
       [](TKVARNProject& p) {
         p.SetDateDebutTravaux(QDate(2018, 1, 1));
         p.SetDateFinTravaux(QDate(2018, 1, 1));
       },
       true},
      {"fin avant le début", [](TKVARNProject& p) { p.SetDateFinTravaux(QDate(2018, 1, 31)); }, false},
      {"sans date de fin", [](TKVARNProject& p) { p.SetDateFinTravaux({}); }, false},
      {"responsable sans courriel", [](TKVARNProject& p) { p.Responsables().Items(0).SetCourriel({}); }, false},
      {"aucun responsable principal",
       [](TKVARNProject& p) { p.Responsables().Items(0).SetEstPrincipal(false); }, false},
      {"principal sans rôle", [](TKVARNProject& p) { p.Responsables().Items(0).SetRole(nullptr); }, false},
      {"sans option", [](TKVARNProject& p) { p.SetOptionParticipation(nullptr); }, false},
      {"agrégateur", [&](TKVARNProject& p) { p.ChangerOptionParticipation(&Option(3)); }, true},
      {"partenaire ajouté sans ses coordonnées",
       [&](TKVARNProject& p) { p.ChangerOptionParticipation(&Option(2)); }, false},
      {"partenaire principal complet",
       [&](TKVARNProject& p) {
         // The plain setter adds nobody, so the external person added next, complete and
         // principal, is the only partner. Going through ChangerOptionParticipation would add one
         // without contact data and refuse the project, as in the row above.
         p.SetOptionParticipation(&Option(2));
         AjouterResponsable(p, ref.Roles().ResponsableExterne());
       },
       true},
      {"partenaire complet non principal",
       [&](TKVARNProject& p) {
         p.SetOptionParticipation(&Option(2));
         // Complete data is not enough: the required partner must also be principal.
         AjouterResponsable(p, ref.Roles().ResponsableExterne()).SetEstPrincipal(false);
       },
       false},
      {"externe incomplet, sans partenaire requis",
       [&](TKVARNProject& p) { p.Responsables().Ajouter().SetRole(&ref.Roles().ResponsableExterne()); }, true},
      {"analyse énergétique sans numéro", [](TKVARNProject& p) { p.SetSoumisAnalyseEnergetique(true); }, false},
      {"analyse énergétique, numéros valides",
       [](TKVARNProject& p) {
         // The numbers are checked only when the project is marked as subject to an analysis; the
         // last row leaves a wrong number without the mark and still passes.
         p.SetSoumisAnalyseEnergetique(true);
         p.SetNoProjetsAnalyseEnergetique(QStringLiteral("woq-1234567;WOQ-7654321"));
       },
       true},
      {"analyse énergétique, six chiffres",
       [](TKVARNProject& p) {
         p.SetSoumisAnalyseEnergetique(true);
         p.SetNoProjetsAnalyseEnergetique(QStringLiteral("WOQ-123456"));
       },
       false},
      {"numéros refusés sans analyse",
       [](TKVARNProject& p) { p.SetNoProjetsAnalyseEnergetique(QStringLiteral("WOQ-123456")); }, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    auto p = ProjetCompletPourEnvoi();
    c.changer(*p);
    // Starts at the opposite of the expected value, so a check that forgot to write the flag would
    // fail the row.
    bool erronees = !c.erronees;
    EXPECT_EQ(p->ValidePourEnvoi(erronees), c.valide);
    EXPECT_EQ(erronees, c.erronees);
  }
}

TEST_F(ProjetTest, InfoAdminitrativesValides) {
  auto p = ProjetCompletPourEnvoi();
  bool erronees = false;
  EXPECT_TRUE(p->InfoAdminitrativesValides(erronees));

  // No person at all is accepted; an incomplete one is not.
  p->Responsables().Delete(0);
  EXPECT_TRUE(p->InfoAdminitrativesValides(erronees));
  p->Responsables().Ajouter().SetRole(&ref.Roles().ResponsableInterne());
  EXPECT_FALSE(p->InfoAdminitrativesValides(erronees));
  p->Responsables().Delete(0);

  // With a partner, an external person is needed.
  AjouterResponsable(*p, ref.Roles().ResponsableInterne());
  // The plain setter leaves the list with its internal person only, which makes the lack of an
  // external one the sole reason for the refusal.
  p->SetOptionParticipation(&Option(2));
  EXPECT_FALSE(p->InfoAdminitrativesValides(erronees));
  AjouterResponsable(*p, ref.Roles().ResponsableExterne());
  EXPECT_TRUE(p->InfoAdminitrativesValides(erronees));

  // An identifier is needed even for the kind that asks none.
  p->SetIdentificationParticipant(&ref.Identification(3));
  p->SetParticipantNoIdentification({});
  EXPECT_FALSE(p->InfoAdminitrativesValides(erronees));
  // Puts back a number so that the next checks are not refused for its absence.
  p->SetParticipantNoIdentification(kNEQValide);

  // A building's erroneous number is or-ed in; the flag is never reset.
  p->Sites().Items(0).SetKVNoCompteur(QStringLiteral("123"));
  // A malformed meter number does not fail this check; it only raises the flag, so a caller has to
  // read both results.
  EXPECT_TRUE(p->InfoAdminitrativesValides(erronees));
  EXPECT_TRUE(erronees);
  // The building is right again, yet the flag stays up: whoever calls has to clear it before a new
  // pass.
  p->Sites().Items(0).SetKVNoCompteur(kCompteurValide);
  EXPECT_TRUE(p->InfoAdminitrativesValides(erronees));
  EXPECT_TRUE(erronees);

  // Having no option is refused even with the rest in order.
  p->SetOptionParticipation(nullptr);
  EXPECT_FALSE(p->InfoAdminitrativesValides(erronees));
}

// Both administrative checks ask the people alike: a partner's data only
// when the option is client with partner, not for an aggregator.
TEST_F(ProjetTest, BothAdministrativeChecksAskThePeopleAlike) {
  struct Cas {
    const char* nom;
    int option;
    bool telephone;
    bool valide;
  };
  const Cas cas[] = {
      {"agrégateur, externe sans téléphone", 3, false, true},
      {"client avec partenaire, partenaire sans téléphone", 2, false, false},
      {"client avec partenaire, partenaire complet", 2, true, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    auto p = ProjetCompletPourEnvoi();
    p->SetOptionParticipation(&Option(c.option));
    // The helper gives a complete person; the rows without a telephone then remove that one item,
    // so nothing else can explain a refusal.
    TKVARNResponsable& externe = AjouterResponsable(*p, ref.Roles().ResponsableExterne());
    if (!c.telephone) externe.SetTelephone({});
    bool erronees = false;
    EXPECT_EQ(p->ValidePourEnvoi(erronees), c.valide);
    EXPECT_EQ(p->InfoAdminitrativesValides(erronees), c.valide);
  }
}

// Every lighting state that counts, the lookup's four included, activates
// the lighting condition of the presence detectors (measure 40): 120 of
// them give 10,800 kWh and 675.00 $ in a bonus building.
TEST_F(ProjetTest, EveryMeasureThatCountsActivatesItsConditions) {
  using E = TKVARNEtatMesure;
  // On the left is the state given to the lighting measure, on the right the state the detectors
  // should end in. A lighting measure that is waiting or not valid leaves them waiting, not
  // invalid.
  const std::pair<E, E> cas[] = {
      {E::Valide, E::Valide},
      {E::DLCWizSuggestionAcceptee, E::Valide},
      {E::DLCWizSuggestionRefusee, E::Valide},
      {E::DLCWizNonVerifiee, E::Valide},
      {E::DLCHorticole, E::Valide},
      {E::EnAttente, E::EnAttente},
      {E::NonValide, E::EnAttente},
  };
  for (const auto& [eclairage, detecteurs] : cas) {
    SCOPED_TRACE(EtatMesureTXT(eclairage).toStdString() + " " + std::to_string(Ord(eclairage)));
    auto p = ref.NouveauProjet();
    TKVARNBatiment& site = AjouterBatiment(*p, Exemple::B1);
    AjouterMesure(*p, site, 30, 4000, 20, eclairage);
    // The detectors start as valid, so a waiting result has to come from ValiderMesures, which
    // checks their condition against the lighting.
    TKVARNMesureImplantee& m = AjouterMesure(*p, site, 40, 120, 1, E::Valide);
    site.ValiderMesures();
    EXPECT_EQ(m.Etat(), detecteurs);
    // 120 detectors at 90 kWh give 10,800 kWh, and 675.00 $ is 0.0625 $ per kWh. A waiting measure
    // gives exactly zero for both.
    EXPECT_EQ(m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible), detecteurs == E::Valide ? 10800 : 0);
    EXPECT_EQ(m.GetEnergieAppui(), detecteurs == E::Valide ? 675.0 : 0.0);
  }
}

TEST_F(ProjetTest, ShowAppuiNeedsThresholdValidityAndConfirmation) {
  auto p = ProjetCompletPourEnvoi();
  // The project already reaches its threshold here; the validity mark and the user's confirmation
  // are still missing, and are then added one at a time to show that neither is enough alone.
  EXPECT_FALSE(p->GetShowAppui());
  p->SetIsValid(true);
  EXPECT_FALSE(p->GetShowAppui());
  p->SetIsConfirmedByUser(true);
  EXPECT_TRUE(p->GetShowAppui());
  // Both marks remain set. A waiting measure no longer counts in the support, so the total falls
  // below the threshold and the support is hidden again, without any recalculation being asked
  // for.
  p->Sites().Items(0).MesuresImplantees().Values()[0]->SetEtat(TKVARNEtatMesure::EnAttente);
  EXPECT_FALSE(p->GetShowAppui());
}

TEST_F(ProjetTest, SiteListOwnsItsBuildingsInOrder) {
  TKVARNBatiment& b1 = AjouterBatiment(*prj, Exemple::B1);
  TKVARNBatiment& b2 = AjouterBatiment(*prj, Exemple::B2);
  TKVARNBatiment& b3 = AjouterBatiment(*prj, Exemple::B5);
  // One thermostat gives b1 50 $ and ten give b2 250 $, while b3 has no measure. This order of
  // support is what the choice of the report building depends on.
  AjouterThermostats(*prj, b1, 1);
  AjouterThermostats(*prj, b2, 10);
  b3.SetFournisseurElectricite(&ref.VelorMaudin());
  TKVARNSiteList& sites = prj->Sites();
  EXPECT_EQ(sites.TrouverSitePourRapportKV(), &b3);  // the maker's building first, whatever its support
  // With no supplier preferred any more, the building with the largest support is chosen: b2 with
  // 250 $.
  b3.SetFournisseurElectricite(nullptr);
  EXPECT_EQ(sites.TrouverSitePourRapportKV(), &b2);

  EXPECT_EQ(sites.IndexOf(&b2), 1);
  // The list owns its buildings, so b2 must not be read after this. The search further down uses
  // its address for comparison and nothing else.
  sites.Remove(&b2);
  EXPECT_EQ(sites.Count(), 2);
  EXPECT_EQ(&sites.Items(1), &b3);
  EXPECT_EQ(sites.IndexOf(&b2), -1);
  // Removing null is accepted and does nothing, whereas an index out of range raises.
  sites.Remove(nullptr);
  EXPECT_EQ(sites.Count(), 2);
  // Two buildings remain, at 0 and 1, so 2 is the first index past the end.
  EXPECT_THROW(sites.Items(2), EKVARNArgumentOutOfRange);
  EXPECT_THROW(sites.Delete(-1), EKVARNArgumentOutOfRange);
  // An empty list has no building to offer and returns null, which callers must test for.
  EXPECT_EQ(TKVARNSiteList().TrouverSitePourRapportKV(), nullptr);
}
