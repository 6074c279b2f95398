/*
 * Runs a product lookup in the constructor and turns the answer into a validation state and a
 * catalogue measure id. Each constructor calls the lookup function it was given, sorts the outcome
 * into found, not found, silent service or exception, and goes on to TrouverMesureID only while
 * the state is still undetermined. The lighting class stops there when a works start date is
 * needed; SetDateDebut then supplies the date, picks the classification in force and resumes the
 * choice. The heat-pump class needs no date and decides from the cold-climate flag and the
 * catalogue.
 */
#include "ARNProduitWiz.h"

#include "AsciiCase.h"
#include "Batiment.h"
#include "MesureCatalogue.h"
#include "VeskException.h"


namespace Kvarn::inline Ui {

using Kvarn::Framework::SameTextAscii;

namespace {

using EtatDLC = TKVARNDLCWizardEtatValidation;
using EtatES = TKVARNESWizardEtatValidation;

// The measure of a lighting product, by the building's market and the
// product's category; 0 in `premium` and `autre` of a row means that the
// category has no measure (-1).
struct TMesureDLC {
  const char16_t* categorie;
  int premium;
  int autre;
};

constexpr TMesureDLC kMesuresAgricoles[] = {
    {u"Outdoor Luminaires", 312, 310},
    {u"Indoor Luminaires", 311, 309},
};
constexpr TMesureDLC kMesuresAutres[] = {
    {u"Outdoor Luminaires", 29, 25},
    {u"Indoor Luminaires", 34, 30},
    {u"Outdoor Retrofit Kit", 0, 0},
    {u"Indoor Retrofit Kit", 0, 0},
    {u"Linear Replacement Lamp", 0, 0},
    {u"Four Pin-Base Replacement Lamps for CFLs", 0, 0},
    {u"Mogul (E39) Screw-Base Replacements for HID Lamps", 0, 0},
};

// -1: a kind of product without a measure; -2: a kind outside the table.
template <std::size_t N>
int MesurePour(const TMesureDLC (&table)[N], const QString& categorie, bool premium, int horsTable) {
  // The first row that matches the category, ignoring case, decides. Outside the agricultural
  // market an Outdoor Luminaires product gives 29 when premium and 25 otherwise, while an Indoor
  // Retrofit Kit has a zero row and gives -1.
  for (const TMesureDLC& row : table) {
    if (!SameTextAscii(categorie, row.categorie)) continue;
    if (row.premium == 0) return -1;
    return premium ? row.premium : row.autre;
  }
  return horsTable;
}

// The catalogue measure of `id` when it is there and offered now.
const TKVARNMesureInfo* MesureOfferte(const TKVARNFamilleMesureList& catalogue, int id) {
  const TKVARNMesureInfo* mesure = catalogue.FindMesureByID(id);
  return mesure && mesure->CurrentlyActive() ? mesure : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

TKVARNDLCModeleWiz::TKVARNDLCModeleWiz(const TKVARNBatiment* site, const QString& code,
                                       const TKVARNFamilleMesureList& catalogue, TKVARNRechercheDLC recherche)
    : FSite(site), FCatalogue(catalogue) {
  FDLCInfo.NoDLC = code;
  try {
    if (!recherche(code, FDLCInfo)) {
      // False means that no product came back, and DLCResponded tells why: an answer without the
      // product makes it nonexistent, while silence leaves it not verifiable. On true the state
      // stays undetermined, which lets the choice of a measure go on.
      FDLCDown = !FDLCInfo.DLCResponded;
      FDLCExist = false;
      FEtatValidation = FDLCDown ? EtatDLC::NonValidable : EtatDLC::NonValide_inexistant;
    } else {
      FDLCDown = false;
      FDLCExist = FDLCInfo.EstValide;
    }
  } catch (const EKVHTTPCancelled&) {
    throw;  // the user's: no lookup object comes of it
  } catch (const std::exception&) {
    FInternetDown = true;
    FDLCExist = false;
    FEtatValidation = EtatDLC::NonValidable;
  }
  // The lookup may have emptied the record before it raised.
  FDLCInfo.NoDLC = code;
  // The order of the tests matters: GetDateRequired can raise for a product that does not exist,
  // so FDLCExist has to be tested before it.
  if (FDLCExist && FEtatValidation == EtatDLC::NonDetermine && !GetDateRequired()) TrouverMesureID(site);
}

void TKVARNDLCModeleWiz::ExigerProduit() const {
  if (!FDLCExist) throw Kvarn::Framework::EVeskException(QStringLiteral("Inexistant au DLC"));
}

bool TKVARNDLCModeleWiz::ErreurValidationDLC() const {
  return FEtatValidation == EtatDLC::NonAdmissible || FEtatValidation == EtatDLC::NonValide_inexistant ||
         FEtatValidation == EtatDLC::NonValide_expire;
}

bool TKVARNDLCModeleWiz::GetDateRequired() const {
  return FDLCInfo.IsSetcurrentProductVersionAudit_dateDelisted || GetDoesClassificationChanged();
}

bool TKVARNDLCModeleWiz::GetDoesClassificationChanged() const {
  ExigerProduit();
  const QString& courante = FDLCInfo.currentProductVersionAudit_classification_typeName;
  for (const TKVARNDLCModeleHistInfo& entry : FDLCInfo.History)
    if (!SameTextAscii(entry.Classification, courante)) return true;
  return false;
}

TKVARNDLCModeleHistInfo TKVARNDLCModeleWiz::GetInfoForDate(const QDate& date) const {
  ExigerProduit();
  return TKVARNWebUtils::GetInfoForDate(FDLCInfo, date);
}

bool TKVARNDLCModeleWiz::GetIsDelisted() const {
  ExigerProduit();
  return FDLCInfo.IsSetcurrentProductVersionAudit_dateDelisted;
}

bool TKVARNDLCModeleWiz::IsValideForDate(const QDate& date) const {
  const QDateTime& delisted = FDLCInfo.currentProductVersionAudit_dateDelisted;
  // The delisting day itself is no longer valid: with a delisting on 10 May, 9 May passes and 10
  // May does not. A delisting flag without a date counts as no delisting.
  return !FDLCInfo.IsSetcurrentProductVersionAudit_dateDelisted || delisted.isNull() || date < delisted.date();
}

void TKVARNDLCModeleWiz::SetDateDebut(const QDate& date) {
  FDateDebut = date.startOfDay(Qt::UTC);
  if (!FDLCExist) {
    FMesureID = 0;
    FEtatValidation = EtatDLC::NonAdmissible;
    return;
  }
  // An empty history gives an empty entry: the current classification and
  // status then stand.
  const TKVARNDLCModeleHistInfo enVigueur = GetInfoForDate(date);
  // Set before TrouverMesureID runs, which prefers this classification to the current one whenever
  // it is not empty.
  FclassificationForDate = enVigueur.Classification;
  if (!SameTextAscii(enVigueur.aStatus, u"Delisted")) {
    TrouverMesureID(FSite);
  } else {
    FMesureID = 0;
    FEtatValidation = EtatDLC::NonAdmissible;
  }
}

bool TKVARNDLCModeleWiz::TrouverMesureID(const TKVARNBatiment* site) {
  // The product must exist when this is called, since GetDateRequired can raise otherwise. A
  // missing date ends the choice with the id and state it had at the start, so SetDateDebut can
  // take it up later.
  if (GetDateRequired() && FDateDebut.isNull()) {
    FMesureID = 0;
    FEtatValidation = EtatDLC::NonDetermine;
    return false;
  }
  FMesureID = 0;
  FEtatValidation = EtatDLC::NonDetermine;
  const QString& classification = FclassificationForDate.isEmpty()
                                      ? FDLCInfo.currentProductVersionAudit_classification_typeName
                                      : FclassificationForDate;
  const bool premium = SameTextAscii(classification, u"Premium");
  const QString& categorie = FDLCInfo.mainCategory_categoryName;
  // A null site is treated as non-agricultural. The last argument is the id for a category missing
  // from the table, so such a category gives -1 in the agricultural market and -2 elsewhere.
  if (site && site->Marche() == TKVARNMarche::Agricole)
    FMesureID = MesurePour(kMesuresAgricoles, categorie, premium, -1);
  else
    FMesureID = MesurePour(kMesuresAutres, categorie, premium, -2);

  FNomMesureSuggeree.clear();
  if (FMesureID > 0) {
    // A measure absent from the catalogue and one not offered now are treated alike, since
    // MesureOfferte returns null for both. For ids of 0 or below the state remains undetermined.
    if (const TKVARNMesureInfo* mesure = MesureOfferte(FCatalogue, FMesureID)) {
      FNomMesureSuggeree = mesure->Nom();
      FEtatValidation = EtatDLC::Valide;
    } else {
      FMesureID = -99;
      FEtatValidation = EtatDLC::NonAdmissible;
    }
  }
  return FMesureID > 0;
}

QString TKVARNDLCModeleWiz::GetDescriptionEtatValidation() const {
  switch (FEtatValidation) {
    case EtatDLC::NonDetermine: return QStringLiteral("Inconnu");
    case EtatDLC::Valide: return QStringLiteral("Valide");
    case EtatDLC::NonAdmissible: return QStringLiteral("Non admissible");
    case EtatDLC::NonValide_inexistant:
    case EtatDLC::NonValide_expire: return QStringLiteral("Non valide");
    case EtatDLC::NonValidable: return QStringLiteral("Non vérifiable");
  }
  return {};
}

// ---------------------------------------------------------------------------

TKVARNESModeleWiz::TKVARNESModeleWiz(const TKVARNBatiment* site, const QString& identifiant,
                                     const TKVARNFamilleMesureList& catalogue, TKVARNRechercheES recherche)
    : FCatalogue(catalogue) {
  FESInfo.UniqueId = identifiant;
  try {
    if (!recherche(identifiant, FESInfo)) {
      FESExist = false;
      // Unlike the lighting lookup, a model that is not found is marked not verifiable even when
      // the service answered; FESDown tells the two cases apart.
      FESDown = !FESInfo.ESResponded;
      FEtatValidation = EtatES::NonValidable;
    } else {
      FESDown = false;
      FESExist = FESInfo.EstValide;
    }
  } catch (const EKVHTTPCancelled&) {
    throw;  // the user's: no lookup object comes of it
  } catch (const std::exception&) {
    FInternetDown = true;
    FESExist = false;
    FEtatValidation = EtatES::NonValidable;
  }
  FESInfo.UniqueId = identifiant;
  if (FESExist && FEtatValidation == EtatES::NonDetermine) TrouverMesureID(site);
}

bool TKVARNESModeleWiz::ErreurValidation() const {
  return FEtatValidation == EtatES::NonAdmissible || FEtatValidation == EtatES::NonValide_inexistant;
}

bool TKVARNESModeleWiz::TrouverMesureID(const TKVARNBatiment*) {
  // The cold-climate flag chooses between two ids, and either becomes -99 when the catalogue does
  // not offer it, so a result above 0 is enough to say that a measure was found.
  FMesureID = FESInfo.ColdClimate ? 315 : 314;
  if (MesureOfferte(FCatalogue, FMesureID)) {
    FEtatValidation = EtatES::Valide;
  } else {
    FMesureID = -99;
    FEtatValidation = EtatES::NonAdmissible;
  }
  return FMesureID > 0;
}

QString TKVARNESModeleWiz::GetDescriptionEtatValidation() const {
  switch (FEtatValidation) {
    case EtatES::NonDetermine: return QStringLiteral("Inconnu");
    case EtatES::Valide: return QStringLiteral("Valide");
    case EtatES::NonAdmissible: return QStringLiteral("Non admissible");
    case EtatES::NonValide_inexistant: return QStringLiteral("Non valide");
    case EtatES::NonValidable: return QStringLiteral("Non vérifiable");
  }
  return {};
}

}  // namespace Kvarn::Ui
