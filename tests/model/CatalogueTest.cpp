/*
 * Checks the in-memory measure catalogue: family paths, lookups by id, per-nature and per-measure
 * marks, the key used to look up calculation curves, and sort orders. Each fixture test starts
 * from the same small family tree and adds the measures it needs, so ids 1 to 5 are already taken
 * as families. Questions about curves go to a fake store that answers from a chosen set and
 * records each call, which lets the tests check the order and the key of the questions as well as
 * the answer. No database is opened here.
 */
#include "CatalogueTestFixture.h"
#include "ModelTestHelpers.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// En dash with a blank on both sides. The blanks matter to the sorting test too, since a blank
// sorts before letters.
const QString kTiret = QStringLiteral(" \u2013 ");

// Builds an expected path from the root down; the names are read as UTF-8, so accented literals
// work.
QString Chemin(std::initializer_list<const char*> noms) {
  QStringList parts;
  for (const char* n : noms) parts << QString::fromUtf8(n);
  return parts.join(kTiret);
}

enum class Kind { Energie, Puissance, GDP, AppuiFixe };

// A curve store that says which kinds exist and records each question.
class FakeCourbes : public IKVARNCurveExistence {
public:
  // Kinds for which the store answers yes; empty by default, so every question gets no.
  QSet<Kind> existantes;
  // Questions in the order received, each with the key it was asked with.
  std::vector<std::pair<Kind, TKVARNCleCourbe>> appels;

  bool ExisteCourbeEnergie(const TKVARNCleCourbe& c) override { return Repond(Kind::Energie, c); }
  bool ExisteCourbePuissance(const TKVARNCleCourbe& c) override { return Repond(Kind::Puissance, c); }
  bool ExisteCourbePuissanceGDP(const TKVARNCleCourbe& c) override { return Repond(Kind::GDP, c); }
  bool ExisteCourbeAppuiFixe(const TKVARNCleCourbe& c) override { return Repond(Kind::AppuiFixe, c); }

  std::vector<Kind> Kinds() const {
    std::vector<Kind> k;
    for (const auto& a : appels) k.push_back(a.first);
    return k;
  }

private:
  // Records the question before answering, so refused questions appear in the list too.
  bool Repond(Kind k, const TKVARNCleCourbe& c) {
    appels.emplace_back(k, c);
    return existantes.contains(k);
  }
};

// Families 1, 2 and 3 form the chain A, B, C. Family 4 has a negative parent id, and family 5
// names a parent, 99, that does not exist: adding it succeeds, and only walking up from it fails.
class CatalogueTest : public ::testing::Test {
protected:
  CatalogueTest()
      : a(cat.Famille(1, QStringLiteral("A"), 0)),
        b(cat.Famille(2, QStringLiteral("B"), 1)),
        c(cat.Famille(3, QStringLiteral("C"), 2)),
        d(cat.Famille(4, QStringLiteral("Éclairage"), -1)),
        orphelin(cat.Famille(5, QStringLiteral("O"), 99)) {}

  // Must stay declared before the references: members are initialised in declaration order, and
  // each reference is bound to a family this builder creates.
  CatalogueBuilder cat;
  TKVARNFamilleMesureInfo& a;
  TKVARNFamilleMesureInfo& b;
  TKVARNFamilleMesureInfo& c;
  TKVARNFamilleMesureInfo& d;
  TKVARNFamilleMesureInfo& orphelin;
};

// Offers just the MesureInfo() accessor that the sorting template is given to work with. The
// pointer is not owned and may be null, standing for a measure without a catalogue entry.
struct FakeMesureImplantee {
  const TKVARNMesureInfo* info;
  const TKVARNMesureInfo* MesureInfo() const { return info; }
};

}  // namespace

TEST_F(CatalogueTest, FamilyPaths) {
  struct Case {
    TKVARNFamilleMesureInfo* famille;
    // Expected full path, last two levels, last level, result for zero levels, path without the
    // top family, and top family alone.
    QString full, deux, un, zero, saufMain, main;
  };
  const Case cases[] = {
      {&a, "A", "A", "A", "A", "", "A"},
      {&b, Chemin({"A", "B"}), Chemin({"A", "B"}), "B", "B", "B", "A"},
      {&c, Chemin({"A", "B", "C"}), Chemin({"B", "C"}), "C", "C", Chemin({"B", "C"}), "A"},
      {&d, "Éclairage", "Éclairage", "Éclairage", "Éclairage", "", "Éclairage"},  // a negative parent id is top level
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.famille->Nom().toStdString());
    EXPECT_EQ(k.famille->GetFamilleFullDesc(), k.full);
    EXPECT_EQ(k.famille->GetFamilleNbLevelDesc(2), k.deux);
    EXPECT_EQ(k.famille->GetFamilleNbLevelDesc(1), k.un);
    // Asking for zero levels still gives the family's own name, as asking for one does.
    EXPECT_EQ(k.famille->GetFamilleNbLevelDesc(0), k.zero);
    // Empty for a top-level family, since removing the main family leaves nothing.
    EXPECT_EQ(k.famille->GetFamilleFullSaufMainDesc(), k.saufMain);
    EXPECT_EQ(k.famille->GetFamilleMainDesc(), k.main);
  }
  // C is three levels deep, so asking for three or nine levels gives the whole path without
  // failing.
  EXPECT_EQ(c.GetFamilleNbLevelDesc(3), Chemin({"A", "B", "C"}));
  EXPECT_EQ(c.GetFamilleNbLevelDesc(9), Chemin({"A", "B", "C"}));
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(d.Parent(), nullptr);
  EXPECT_EQ(c.Parent(), &b);
}

TEST_F(CatalogueTest, MissingParentAndLoopsInTheTree) {
  EXPECT_EQ(MessageOf<EKVARNItemNotFound>([&] { orphelin.GetFamilleFullDesc(); }), QStringLiteral("Item not found"));
  EXPECT_EQ(MessageOf<EKVARNItemNotFound>([&] { orphelin.GetFamilleMainDesc(); }), QStringLiteral("Item not found"));
  EXPECT_EQ(orphelin.GetFamilleNbLevelDesc(1), QStringLiteral("O"));  // its parent is not needed

  // Parent ids that loop are a fault of the reference data: reported, never walked forever.
  cat.Famille(10, QStringLiteral("P"), 11);
  // Family 10 was added with parent 11 before 11 existed, so the loop 10, 11, 10 closes only here.
  TKVARNFamilleMesureInfo& q = cat.Famille(11, QStringLiteral("Q"), 10);
  // The shortest loop: a family that is its own parent.
  TKVARNFamilleMesureInfo& soi = cat.Famille(12, QStringLiteral("S"), 12);
  EXPECT_TRUE(MessageOf([&] { q.GetFamilleFullDesc(); }).contains(QStringLiteral("en boucle")));
  EXPECT_TRUE(MessageOf([&] { q.GetFamilleMainDesc(); }).contains(QStringLiteral("en boucle")));
  EXPECT_TRUE(MessageOf([&] { soi.GetFamilleFullSaufMainDesc(); }).contains(QStringLiteral("en boucle")));
}

TEST_F(CatalogueTest, NatureMarksAndMeasureLookUp) {
  EXPECT_FALSE(b.IsActifFor(TKVARNNature::NouveauBatiment));
  b.SetActifFor(TKVARNNature::BatimentExistant, true);
  EXPECT_TRUE(b.IsActifFor(TKVARNNature::BatimentExistant));
  EXPECT_FALSE(b.IsActifFor(TKVARNNature::NouveauBatiment));
  // The undefined nature and ordinal 3 are both outside the accepted range; they throw instead of
  // reading as false.
  EXPECT_THROW(b.IsActifFor(TKVARNNature::NonDefini), EKVARNRangeError);
  EXPECT_THROW(b.IsActifFor(DeOrd<TKVARNNature>(3)), EKVARNRangeError);

  TKVARNMesureInfo& m1 = cat.Mesure(c, 101, QStringLiteral("Thermopompe"));
  cat.Mesure(c, 102, QStringLiteral("Chaudière"));
  TKVARNMesureInfo& m3 = cat.Mesure(d, 263, QStringLiteral("Horticole"));
  EXPECT_EQ(c.MeasureAvailableCount(), 2);
  EXPECT_EQ(a.MeasureAvailableCount(), 0);
  EXPECT_EQ(cat.familles.FindMesureByID(263), &m3);
  EXPECT_EQ(cat.familles.FindMesureByID(101), &m1);
  EXPECT_EQ(cat.familles.FindMesureByID(7), nullptr);
  // Id 101 is already in family C, so a second measure with that id is refused even under another
  // name.
  EXPECT_THROW(cat.Mesure(c, 101, QStringLiteral("Doublon")), EKVARNDuplicate);

  m1.SetFamilleID(42);  // the owning family comes from the list, not from the row
  EXPECT_EQ(m1.FamilleMesureID(), 3);
  EXPECT_EQ(m1.FamilleMesureDesc(), QStringLiteral("C"));
  EXPECT_EQ(m1.GetFamilleFullDesc(), Chemin({"A", "B", "C"}));
  EXPECT_EQ(m1.GetFamilleNbLevelDesc(2), Chemin({"B", "C"}));
  EXPECT_EQ(m1.GetFamilleFullSaufMainDesc(), Chemin({"B", "C"}));
  EXPECT_EQ(m1.GetFamilleMainDesc(), QStringLiteral("A"));
  EXPECT_TRUE(m3.IsMesureHorticole());
  EXPECT_FALSE(m1.IsMesureHorticole());
  EXPECT_FALSE(m1.EstMesureDuplicat());
  // A calculation measure id of 57, different from the measure's own 101, is what turns the answer
  // to true.
  m1.SetMesureCalculID(57);
  EXPECT_TRUE(m1.EstMesureDuplicat());
  EXPECT_EQ(m1.AppuiModeCODE(), TKVARNModeAppui::TKVType::tma_Aucun);
  EXPECT_EQ(m1.AppuiFixe(), 0);
  EXPECT_EQ(a.ValidationID(), 0);
  // Marks are numbered from 1 to 12: reading 0 and writing 13 both throw, and setting 12 leaves 11
  // untouched.
  EXPECT_THROW(m1.AActif(0), EKVARNRangeError);
  EXPECT_THROW(m1.SetAActif(13, true), EKVARNRangeError);
  m1.SetAActif(12, true);
  EXPECT_TRUE(m1.AActif(12));
  EXPECT_FALSE(m1.AActif(11));
}

TEST_F(CatalogueTest, ConditionSets) {
  TKVARNMesureInfo& m = cat.Mesure(a, 1, QStringLiteral("M"));
  m.ConditionsRequises().Add(8);
  m.ConditionsRequises().Add(3);
  EXPECT_THROW(m.ConditionsRequises().Add(8), EKVARNDuplicate);
  // Keys come back ascending although 8 was added before 3, and the refused duplicate left the set
  // unchanged.
  EXPECT_EQ(m.ConditionsRequises().Keys(), std::vector<int>({3, 8}));
  EXPECT_TRUE(m.ConditionsRequises().ContainsKey(3));
  EXPECT_FALSE(m.ConditionsActivees().ContainsKey(3));
  EXPECT_EQ(m.ConditionsActivees().Count(), 0);
}

// An inactive input is not required in either inactive case. Among the active ones, S2 with an
// electric source and S1 with a fuel source are not required, while a type of none or an unknown
// ordinal such as 7 is.
TEST_F(CatalogueTest, InputSIsRequiredByTypeAndSource) {
  using S = TKVARNTypeSaisiS::TKVType;
  struct Case {
    bool actif;
    S code;
    TKVARNSourceEnergie source;
    bool requis;
  };
  const Case cases[] = {
      {true, S::tss_S2, TKVARNSourceEnergie::Electrique, false},
      {true, S::tss_S2, TKVARNSourceEnergie::Multiple, true},
      {true, S::tss_S1, TKVARNSourceEnergie::Combustible, false},
      {true, S::tss_S3, TKVARNSourceEnergie::Multiple, true},
      {false, S::tss_S3, TKVARNSourceEnergie::Multiple, false},
      {true, S::tss_Aucun, TKVARNSourceEnergie::Electrique, true},
      {true, DeOrd<S>(7), TKVARNSourceEnergie::NonDefini, true},
      {false, S::tss_Aucun, TKVARNSourceEnergie::Multiple, false},
  };
  TKVARNMesureInfo& m = cat.Mesure(a, 1, QStringLiteral("M"));
  for (const Case& k : cases) {
    m.S().Actif = k.actif;
    m.S().TypeSaisiCODE = k.code;
    EXPECT_EQ(m.EstRequisS(k.source), k.requis) << k.actif << " " << Ord(k.code) << " " << Ord(k.source);
  }
}

TEST_F(CatalogueTest, AvailabilityAsksTheCurvesInOrderAndStopsAtTheFirst) {
  using K = Kind;
  // The site lists the tariff last, but the curve key holds it fourth, before the source: tariff
  // 12 here gives {31, 2, 4, 12, 3}.
  const TKVARNCaracteristiquesSite site{TKVARNNature::BatimentExistant, TKVARNMarche::Agricole,
                                        TKVARNSourceEnergie::Multiple, 12};
  struct Case {
    const char* nom;
    bool a4;
    QSet<K> existantes;
    bool actif;
    // Kinds expected to be asked, in order. With energy and fixed support both present, only
    // energy is asked.
    std::vector<K> demandes;
  };
  const Case cases[] = {
      {"always offered", true, {}, true, {}},
      {"no curve", false, {}, false, {K::Energie, K::Puissance, K::GDP, K::AppuiFixe}},
      {"energy", false, {K::Energie, K::AppuiFixe}, true, {K::Energie}},
      {"power", false, {K::Puissance}, true, {K::Energie, K::Puissance}},
      {"GDP power", false, {K::GDP}, true, {K::Energie, K::Puissance, K::GDP}},
      {"fixed support", false, {K::AppuiFixe}, true, {K::Energie, K::Puissance, K::GDP, K::AppuiFixe}},
  };
  TKVARNMesureInfo& m = cat.Mesure(a, 31, QStringLiteral("M"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    // The measure is shared by all cases, so mark 4 is written each time, including back to false
    // after the first case.
    m.SetAActif(4, k.a4);
    FakeCourbes courbes;
    courbes.existantes = k.existantes;
    EXPECT_EQ(m.IsActifFor(site, courbes), k.actif);
    EXPECT_EQ(courbes.Kinds(), k.demandes);
    // Each question must carry the same key; when mark 4 is set there is no question and the loop
    // checks nothing.
    for (const auto& appel : courbes.appels) EXPECT_EQ(appel.second, (TKVARNCleCourbe{31, 2, 4, 12, 3}));
  }
}

TEST_F(CatalogueTest, CurveKeyUsesTheCalculationMeasureAndMapsTariff14) {
  struct Case {
    int mesureCalculID;
    TKVARNTarif tarif;
    TKVARNCleCourbe cle;
  };
  // A calculation id of 0 or -3 falls back to the measure's own id 31, while 57 and 1 replace it.
  // Tariff 14 becomes 13; tariffs 13, 11, 2 and 0 pass unchanged.
  const Case cases[] = {
      {0, 14, {31, 1, 1, 13, 1}}, {57, 13, {57, 1, 1, 13, 1}}, {1, 11, {1, 1, 1, 11, 1}},
      {-3, 0, {31, 1, 1, 0, 1}},  {0, 2, {31, 1, 1, 2, 1}},
  };
  TKVARNMesureInfo& m = cat.Mesure(a, 31, QStringLiteral("M"));
  for (const Case& k : cases) {
    m.SetMesureCalculID(k.mesureCalculID);
    const TKVARNCaracteristiquesSite site{TKVARNNature::NouveauBatiment, TKVARNMarche::Commercial,
                                          TKVARNSourceEnergie::Electrique, k.tarif};
    EXPECT_EQ(m.CleCourbe(site), k.cle) << k.mesureCalculID << " " << int(k.tarif);
    FakeCourbes courbes;
    m.ExisteCourbePuissance(site, courbes);
    m.ExisteCourbeAppuiFixe(site, courbes);
    // Stops the test here if the calls differ, because the next line indexes the first one.
    ASSERT_EQ(courbes.Kinds(), std::vector<Kind>({Kind::Puissance, Kind::AppuiFixe}));
    EXPECT_EQ(courbes.appels[0].second, k.cle);
  }
}

TEST_F(CatalogueTest, FamiliesAndMeasuresComeByOrderThenName) {
  // A separate builder, because the fixture's own already holds families 1 to 3.
  CatalogueBuilder autre;
  autre.Famille(1, QStringLiteral("A"), 0, 2);
  autre.Famille(2, QStringLiteral("Z"), 0, 1);
  TKVARNFamilleMesureInfo& e = autre.Famille(3, QStringLiteral("éclairage"), 0, 2);
  QStringList noms;
  for (TKVARNFamilleMesureInfo* f : autre.familles.GetEnumerator()) noms << f->Nom();
  // Z comes first through its order of 1; A and éclairage share order 2 and are then sorted by
  // name.
  EXPECT_EQ(noms, QStringList({"Z", "A", "éclairage"}));

  autre.Mesure(e, 1, QStringLiteral("Minuterie"), 5);
  autre.Mesure(e, 2, QStringLiteral("DEL"), 5);
  autre.Mesure(e, 3, QStringLiteral("Zonage"), 4);
  noms.clear();
  auto en = e.Mesures().GetEnumerator();
  while (en.MoveNext()) noms << en.Current()->Nom();
  // Zonage has order 4 and leads; DEL and Minuterie share 5, so the name decides, not the order of
  // insertion.
  EXPECT_EQ(noms, QStringList({"Zonage", "DEL", "Minuterie"}));
}

// The sort text is the full family path directly followed by the measure name, with no separator
// between them, as the strings beside the measures show.
TEST_F(CatalogueTest, ImplementedMeasuresComeByFamilyPathAndName) {
  const TKVARNMesureInfo& x = cat.Mesure(b, 1, QStringLiteral("X"));   // "A – BX"
  const TKVARNMesureInfo& z = cat.Mesure(a, 2, QStringLiteral("Z"));   // "AZ"
  const TKVARNMesureInfo& e = cat.Mesure(d, 3, QStringLiteral("DEL"));  // "ÉclairageDEL"
  const TKVARNMesureInfo& c1 = cat.Mesure(c, 4, QStringLiteral("c"));   // "A – B – Cc"
  std::vector<std::unique_ptr<FakeMesureImplantee>> mesures;
  // The cast gives every element the same pointer type, without which the braced list has no
  // deducible type. Z is listed twice to show that repeated measures are both kept.
  for (const TKVARNMesureInfo* info : {&e, &z, static_cast<const TKVARNMesureInfo*>(nullptr), &x, &c1, &z})
    mesures.push_back(std::make_unique<FakeMesureImplantee>(FakeMesureImplantee{info}));

  std::vector<const TKVARNMesureInfo*> ordre;
  for (const FakeMesureImplantee* m : TrierMesuresImplantees<const FakeMesureImplantee>(mesures))
    ordre.push_back(m->MesureInfo());
  // The blank after "A" sorts before letters; a measure without a catalogue entry comes last.
  EXPECT_EQ(ordre, (std::vector<const TKVARNMesureInfo*>{&c1, &x, &z, &z, &e, nullptr}));
}
