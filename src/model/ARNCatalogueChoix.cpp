/*
 * Sets the availability marks of the measure families and their measures through one shared walk
 * from a family up to its root. MarquerDisponibiliteNatures adds marks per nature and clears none.
 * ReInitChoixAjoutMesure clears and rebuilds the marks of the current choice, and
 * AppliquerFiltreMesure then narrows that result, so it must run after it. FiltreMesureInitial
 * touches no mark and only picks a filter id.
 */
#include "ARNCatalogueChoix.h"

#include <unordered_set>

namespace Kvarn::inline Model {

namespace {

/// Marks `famille` and its ancestors up to the first one already marked.
template <typename EstMarque, typename Marquer>
void MarquerAvecAncetres(TKVARNFamilleMesureInfo* famille, EstMarque estMarque, Marquer marquer) {
  // With A parent of B and B parent of C, if B is already marked, marking C stops at B, because A
  // was marked along with B. A stale mark on B would leave A unmarked.
  while (famille && !estMarque(*famille)) {
    marquer(*famille);
    famille = famille->Parent();
  }
}

void RendreDisponibleAvecAncetres(TKVARNFamilleMesureInfo& famille) {
  MarquerAvecAncetres(
      &famille, [](const TKVARNFamilleMesureInfo& f) { return f.CurrentlyActive(); },
      [](TKVARNFamilleMesureInfo& f) { f.SetCurrentlyActive(true); });
}

}  // namespace

void MarquerDisponibiliteNatures(TKVARNFamilleMesureList& familles) {
  for (TKVARNFamilleMesureInfo* famille : familles.Values()) {
    if (famille->Mesures().Count() == 0) continue;
    for (TKVARNNature nature : {TKVARNNature::NouveauBatiment, TKVARNNature::BatimentExistant})
      MarquerAvecAncetres(
          famille, [nature](const TKVARNFamilleMesureInfo& f) { return f.IsActifFor(nature); },
          [nature](TKVARNFamilleMesureInfo& f) { f.SetActifFor(nature, true); });
  }
}

void ReInitChoixAjoutMesure(TKVARNFamilleMesureList& familles, const TKVARNCaracteristiquesSite& site,
                            IKVARNCurveExistence& courbes, const std::function<bool(int mesureID)>& dejaImplantee) {
  // Everything is cleared before the first mark is set, since a leftover family mark would end the
  // upward walk too early.
  for (TKVARNFamilleMesureInfo* famille : familles.Values()) {
    famille->SetCurrentlyActive(false);
    for (TKVARNMesureInfo* mesure : famille->Mesures().Values()) mesure->SetCurrentlyActive(false);
  }
  // The curves of the whole catalogue in one statement when the source
  // can: the wizard decides it several times while the user waits.
  const std::optional<std::unordered_set<int>> avecCourbe = courbes.MesuresAvecCourbe(TKVARNCleCourbe::Pour(0, site));
  const auto offerte = [&](const TKVARNMesureInfo& mesure) {
    if (!avecCourbe) return mesure.IsActifFor(site, courbes);
    // AActif(4) is tested first and spares the look-up; the set is searched by the MesureID of the
    // measure's curve key, not by ID().
    return mesure.AActif(4) || avecCourbe->contains(mesure.CleCourbe(site).MesureID);
  };
  for (TKVARNFamilleMesureInfo* famille : familles.Values()) {
    for (TKVARNMesureInfo* mesure : famille->Mesures().Values()) {
      bool disponible = offerte(*mesure);
      // An empty `dejaImplantee` excludes nothing; testing it first matters because calling an
      // empty std::function throws.
      if (disponible && mesure->DoublonInterdit() && dejaImplantee && dejaImplantee(mesure->ID())) disponible = false;
      mesure->SetCurrentlyActive(disponible);
      if (disponible) RendreDisponibleAvecAncetres(*famille);
    }
  }
}

void AppliquerFiltreMesure(TKVARNFamilleMesureList& familles, const std::vector<int>& filtre) {
  const std::unordered_set<int> ids(filtre.begin(), filtre.end());
  // Only the families are cleared here, as the measures' marks are still input below. With
  // measures 5 and 8 available and a filter of 8 and 9, only 8 stays available.
  for (TKVARNFamilleMesureInfo* famille : familles.Values()) famille->SetCurrentlyActive(false);
  for (TKVARNFamilleMesureInfo* famille : familles.Values()) {
    for (TKVARNMesureInfo* mesure : famille->Mesures().Values()) {
      const bool disponible = mesure->CurrentlyActive() && ids.contains(mesure->ID());
      mesure->SetCurrentlyActive(disponible);
      if (disponible) RendreDisponibleAvecAncetres(*famille);
    }
  }
}

}  // namespace Kvarn::Model

namespace Kvarn::inline Model {

int FiltreMesureInitial(TKVARNMarche marche, TKVARNTarif tarif) {
  // The market wins over the tariff: Agricole with tariff 11 gives 2, Commercial with 11 gives 3,
  // Commercial with 12 gives 0.
  if (marche == TKVARNMarche::Agricole) return kFiltreMesuresAgricoles;
  if (tarif == kTarifG) return kFiltreMesuresTarifG;
  return 0;
}

}  // namespace Kvarn::Model
