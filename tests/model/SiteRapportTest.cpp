/*
 * Checks which building TrouverSitePourRapportKV picks from a list of owned buildings: one
 * supplied by the maker goes before the others, then the greatest support total decides, then the
 * earliest place. FakeBatiment gives the template the supplier and total it needs without a real
 * building.
 */
#include "ReferenceItems.h"
#include "SiteRapport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kvarn;

namespace {

struct FakeBatiment {
  // Null for a building without a supplier, which ranks with those of other suppliers.
  const TKVARNFournisseurElectricite* fournisseur;
  double total;
  const TKVARNFournisseurElectricite* FournisseurElectricite() const { return fournisseur; }
  double GetAppuiTotal() const { return total; }
};

}  // namespace

TEST(SiteRapportTest, MakerSuppliedBuildingWithTheGreatestSupportWins) {
  const TKVARNFournisseurElectricite kv(1, QStringLiteral("Velor-Maudin"), true, 1);
  const TKVARNFournisseurElectricite autre(2, QStringLiteral("Autre"), false, 2);
  struct Case {
    const char* nom;
    std::vector<FakeBatiment> sites;
    int attendu;  // index, -1 for none
  };
  const Case cases[] = {
      {"empty list", {}, -1},
      {"maker beats a larger total", {{&autre, 900}, {&kv, 10}, {nullptr, 1000}}, 1},
      {"greatest among the maker's", {{&kv, 10}, {&kv, 30}, {&autre, 99}, {&kv, 20}}, 1},
      {"no maker: greatest total", {{&autre, 5}, {nullptr, 8}, {&autre, 7}}, 1},
      {"the first wins a tie", {{&kv, 30}, {&kv, 30}}, 0},
      {"zero totals still give a building", {{nullptr, 0}, {&autre, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    std::vector<std::unique_ptr<FakeBatiment>> sites;
    for (const FakeBatiment& b : c.sites) sites.push_back(std::make_unique<FakeBatiment>(b));
    const FakeBatiment* choisi = TrouverSitePourRapportKV<FakeBatiment>(sites);
    // Addresses are compared, so the result has to be the list's own element, and a tie between
    // equal buildings still tells index 0 from index 1.
    EXPECT_EQ(choisi, c.attendu < 0 ? nullptr : sites[static_cast<size_t>(c.attendu)].get());
  }
}
