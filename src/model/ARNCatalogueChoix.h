#pragma once

// The availability of the measure families and catalogue measures: for
// each building nature, fixed once the catalogue is loaded, and for the
// building the measure wizard works on, recomputed by the wizard.
//
// Invariant of both marks: a marked family has every ancestor marked, since
// a family is only ever marked together with all its ancestors (after the
// marks were cleared). A walk up the tree therefore stops at the first
// ancestor already marked.

#include "CurveExistence.h"
#include "MesureCatalogue.h"

#include <functional>
#include <vector>

namespace Kvarn::inline Model {

/// Marks, for the natures NouveauBatiment and BatimentExistant, every family
/// that holds a measure and all its ancestors (IsActifFor). A family without
/// measures is marked only through a descendant that holds one. A parent id
/// missing from `familles` raises EKVARNItemNotFound.
void MarquerDisponibiliteNatures(TKVARNFamilleMesureList& familles);

/// The catalogue offered for a building (CurrentlyActive): a measure is
/// available when it is offered for `site` (TKVARNMesureInfo::IsActifFor,
/// over `courbes`), unless it is a no-duplicate measure for which
/// `dejaImplantee(measure id)` holds; each family holding an available
/// measure is available with its ancestors, every other family is not.
/// The curves are asked once for the whole catalogue when `courbes` can
/// answer so (MesuresAvecCourbe), else measure by measure.
void ReInitChoixAjoutMesure(TKVARNFamilleMesureList& familles, const TKVARNCaracteristiquesSite& site,
                            IKVARNCurveExistence& courbes, const std::function<bool(int mesureID)>& dejaImplantee);

/// The measure filters of the reference data, by id: the measures new since
/// version 5.0, the agricultural ones, the small businesses' ones.
inline constexpr int kFiltreNouvellesMesures = 1;
inline constexpr int kFiltreMesuresAgricoles = 2;
inline constexpr int kFiltreMesuresTarifG = 3;
/// The tariff of the small businesses' measures, "G ou Flex G".
inline constexpr TKVARNTarif kTarifG = 11;

/// The filter that a measure for a building of market `marche` and tariff
/// `tarif` starts with: the agricultural measures for an agricultural
/// building, else the small businesses' ones for tariff G; 0 for none.
int FiltreMesureInitial(TKVARNMarche marche, TKVARNTarif tarif);

/// Narrows the available measures to those whose id is in `filtre` (an
/// empty filter leaves none); then each family holding an available measure
/// is available with its ancestors, every other family is not.
void AppliquerFiltreMesure(TKVARNFamilleMesureList& familles, const std::vector<int>& filtre);

}  // namespace Kvarn::Model
