#pragma once

// The reference data that the application object reads once at start-up
// from the reference database and owns for the life of the process, and its
// loader.

#include "MesureCatalogue.h"
#include "ReferenceItems.h"

#include <map>
#include <vector>

namespace Kvarn::inline Storage {
class TDbConnection;
}

namespace Kvarn::inline Model {

/// Measure filters: filter id to catalogue measure ids, in the order of the
/// rows (a repeated row repeats its id).
using TKVARNFiltresMesures = std::map<int, std::vector<int>>;

/// The seven reference dictionaries and the filters. Each dictionary owns
/// its items; projects refer to them and never own them.
struct TKVARNDonneesReference {
  TKVARNFamilleMesureList LstFamilleMesure{TKVZEPDictionnaryType::Master};
  TKVARNFournisseurElectriciteDict LstFournisseurElectricite;
  TKVARNRoleResponsableDict LstRoleResponsable;
  TKVARNOptionParticipationDict LstOptionParticipation;
  TKVARNIdentificationParticipantDict LstIdentificationParticipant;
  TKVARNListeChoixDict LstListeChoix;
  TKVARNConditionDict LstConditions;
  TKVARNFiltresMesures LstFiltresMesures;
};

/// The text that starts the message of a failed reference loading.
inline const QString kErreurInitialisationReference = QStringLiteral("Erreur d’initialisation de ARN-Database : ");

/// Reads the reference tables over `connection` into the empty `donnees`,
/// one query per table (per choice list for its values, per measure for
/// each kind of condition), in this order: electricity suppliers, roles,
/// participation options, identification kinds, measure families, choice
/// lists with their values, conditions, filters, the catalogue with each
/// measure's conditions; then marks the nature availability of the family
/// tree (MarquerDisponibiliteNatures). A catalogue row whose family id is 0
/// or below is skipped.
///
/// Any failure raises Kvarn::Framework::EVeskException with kErreurInitialisationReference
/// followed by the cause: the database layer's message, "Item not found"
/// for a measure of a missing family, "Condition inexistante" for a
/// condition id missing from the conditions, "Duplicates not allowed" for an
/// id met twice. What was loaded up to the failure stays in `donnees`.
void ChargerDonneesReference(Kvarn::Storage::TDbConnection& connection, TKVARNDonneesReference& donnees);

}  // namespace Kvarn::Model
