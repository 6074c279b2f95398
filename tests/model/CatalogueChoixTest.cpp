// The catalogue that the measure wizard offers for a building, and its
// filters.
#include "ARNCatalogueChoix.h"
#include "ARNReferenceData.h"
#include "CurveExistenceDb.h"
#include "RefFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace Kvarn;
using Kvarn::Storage::TDbConnection;

namespace {

struct Offre {
  std::set<int> mesures;
  std::set<int> familles;
  friend bool operator==(const Offre&, const Offre&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Offre& o) {
    os << "mesures {";
    for (int id : o.mesures) os << ' ' << id;
    os << " } familles {";
    for (int id : o.familles) os << ' ' << id;
    return os << " }";
  }
};

TKVARNCaracteristiquesSite Site(TKVARNNature nature, TKVARNMarche marche, TKVARNSourceEnergie source, int tarif) {
  return {nature, marche, source, static_cast<TKVARNTarif>(tarif)};
}

class CatalogueChoix : public ::testing::Test {
protected:
  void SetUp() override {
    m_ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue));
    m_db = std::make_unique<TDbConnection>(m_ref.Params());
    ChargerDonneesReference(*m_db, m_donnees);
    m_courbes = std::make_unique<TKVARNCurveExistenceDb>(*m_db);
  }

  Offre Disponible() const {
    Offre o;
    for (const TKVARNFamilleMesureInfo* f : m_donnees.LstFamilleMesure.Values()) {
      if (f->CurrentlyActive()) o.familles.insert(f->ID());
      for (const TKVARNMesureInfo* m : f->Mesures().Values())
        if (m->CurrentlyActive()) o.mesures.insert(m->ID());
    }
    return o;
  }

  void ReInit(const TKVARNCaracteristiquesSite& site, std::set<int> dejaImplantees = {}) {
    ReInitChoixAjoutMesure(m_donnees.LstFamilleMesure, site, *m_courbes,
                           [&](int id) { return dejaImplantees.contains(id); });
  }

  void Filtrer(int filtre) {
    const auto it = m_donnees.LstFiltresMesures.find(filtre);
    AppliquerFiltreMesure(m_donnees.LstFamilleMesure,
                          it == m_donnees.LstFiltresMesures.end() ? std::vector<int>{} : it->second);
  }

  Kvarn::Testing::RefFixture::TRefFolder m_ref;
  std::unique_ptr<TDbConnection> m_db;
  TKVARNDonneesReference m_donnees;
  std::unique_ptr<TKVARNCurveExistenceDb> m_courbes;
};

const TKVARNCaracteristiquesSite kAgricoleExistant =
    Site(TKVARNNature::BatimentExistant, TKVARNMarche::Agricole, TKVARNSourceEnergie::Electrique, 14);

}  // namespace

// A measure is offered when it is always offered or one of its curves
// covers the building; a family with an offered measure is offered with its
// ancestors, even when it holds no offered measure itself.
TEST_F(CatalogueChoix, OffersWhatTheCurvesCoverForTheBuilding) {
  struct Case {
    const char* name;
    TKVARNCaracteristiquesSite site;
    Offre attendu;
  };
  const Case cases[] = {
      {"commercial existant, tarif G",
       Site(TKVARNNature::BatimentExistant, TKVARNMarche::Commercial, TKVARNSourceEnergie::Electrique, 1),
       {{10, 13}, {1, 2, 6}}},
      {"industriel neuf multi-source, tarif 13",
       Site(TKVARNNature::NouveauBatiment, TKVARNMarche::Industriel, TKVARNSourceEnergie::Multiple, 13),
       {{11, 13, 14}, {1, 2, 3, 6}}},
      {"agricole existant, tarif 14 (courbes du tarif 13)", kAgricoleExistant, {{10, 11, 12, 13}, {1, 2, 3, 4, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReInit(c.site);
    EXPECT_EQ(Disponible(), c.attendu);
  }
  EXPECT_LE(m_courbes->Preparations(), 4);
}

// A no-duplicate measure that a chosen building already holds is no longer
// offered, nor its family when it was the family's only one; other measures
// stay whatever the buildings hold.
TEST_F(CatalogueChoix, NoDuplicateMeasureAlreadyHeldIsNotOffered) {
  ReInit(kAgricoleExistant, {12, 13});
  EXPECT_EQ(Disponible(), (Offre{{10, 11, 13}, {1, 2, 3, 6}}));
}

// Filters narrow what the building is offered, one after the other; a
// family stays offered while another path keeps it.
TEST_F(CatalogueChoix, FiltersIntersect) {
  ReInit(kAgricoleExistant);
  Filtrer(1);
  EXPECT_EQ(Disponible(), (Offre{{10, 12, 13}, {1, 2, 4, 6}}));
  Filtrer(3);
  EXPECT_EQ(Disponible(), (Offre{{10, 13}, {1, 2, 6}}));
}

// A filter without rows narrows to nothing instead of failing.
TEST_F(CatalogueChoix, FilterWithoutRowsLeavesNothing) {
  ReInit(kAgricoleExistant);
  EXPECT_NO_THROW(Filtrer(2));
  EXPECT_EQ(Disponible(), Offre{});
}

// The filter a building starts with: agricultural first, then tariff G.
TEST(FiltreMesureInitial, AgriculturalMarketThenTariffG) {
  using M = TKVARNMarche;
  struct Case {
    M marche;
    int tarif;
    int filtre;
  };
  const Case cases[] = {{M::Agricole, 11, kFiltreMesuresAgricoles},  {M::Agricole, 1, kFiltreMesuresAgricoles},
                        {M::Commercial, 11, kFiltreMesuresTarifG},  {M::NonDefini, 11, kFiltreMesuresTarifG},
                        {M::Commercial, 12, 0},                      {M::Institutionnel, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FiltreMesureInitial(c.marche, static_cast<TKVARNTarif>(c.tarif)), c.filtre)
        << static_cast<int>(c.marche) << ' ' << c.tarif;
}
