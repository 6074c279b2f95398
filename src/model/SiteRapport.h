#pragma once

namespace Kvarn::inline Model {

/// The building that the report names among `sites` (a range of raw or smart
/// pointers to TBatiment, whose `FournisseurElectricite()` gives its supplier
/// or nullptr and `GetAppuiTotal()` its total support): the building supplied
/// by the maker with the greatest total support or, when the maker supplies
/// none, the building with the greatest total support. The first one wins a
/// tie; nullptr for an empty range.
template <typename TBatiment, typename Range>
TBatiment* TrouverSitePourRapportKV(const Range& sites) {
  TBatiment* meilleur = nullptr;
  bool meilleurKV = false;
  double meilleurTotal = -1.0;
  for (const auto& pointeur : sites) {
    TBatiment& site = *pointeur;
    const auto* fournisseur = site.FournisseurElectricite();
    const bool estKV = fournisseur && fournisseur->EstKV();
    const double total = site.GetAppuiTotal();
    const bool remplace = !meilleur || (estKV && !meilleurKV) || (estKV == meilleurKV && total > meilleurTotal);
    if (remplace) {
      meilleur = &site;
      meilleurKV = estKV;
      meilleurTotal = total;
    }
  }
  return meilleur;
}

}  // namespace Kvarn::Model
