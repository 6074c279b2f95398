#pragma once

// The product lookups of the measure wizard: a lighting product of the
// qualified-products list (TKVARNDLCModeleWiz) and a heat-pump model of the
// ENERGY STAR datasets (TKVARNESModeleWiz). Each object runs its lookup when
// made, keeps the answer, and chooses the catalogue measure that the product
// stands for; the lighting one also applies the works start date to the
// product's version history. Neither knows a widget: the wizard's pages read
// them and route on what they hold.
//
// The lookup itself is a function given at creation (the web lookup by
// default), so that the rules can be exercised on records made by hand.

#include "ARNModeleWiz.h"
#include "ARNWebUtils.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNFamilleMesureList;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


enum class TKVARNDLCWizardEtatValidation : std::uint8_t {
  NonDetermine = 0,
  Valide,
  NonAdmissible,
  NonValide_inexistant,
  NonValide_expire,
  NonValidable,
};

enum class TKVARNESWizardEtatValidation : std::uint8_t {
  NonDetermine = 0,
  Valide,
  NonAdmissible,
  NonValide_inexistant,
  NonValidable,
};

/// The lighting lookup: TKVARNWebUtils::GetDLCModeleInfo's contract.
using TKVARNRechercheDLC = std::function<bool(const QString& code, TKVARNDLCModeleInfo& info)>;
/// The heat-pump lookup: TKVARNWebUtils::GetESModeleInfo's contract.
using TKVARNRechercheES = std::function<bool(const QString& identifiant, TKVARNEnergyStarModeleInfo& info)>;

/// A lighting product looked up for a building.
class TKVARNDLCModeleWiz final : public IDLCModeleWiz {
public:
  /// Looks `code` up for `site` (the first chosen building; not owned) and,
  /// when the product exists and needs no works start date, chooses its
  /// measure in `catalogue`. Both must outlive the object. A lookup that
  /// raises leaves the object "not verifiable" (InternetDown), except a
  /// cancellation (EKVHTTPCancelled), which goes on to the caller.
  TKVARNDLCModeleWiz(const TKVARNBatiment* site, const QString& code, const TKVARNFamilleMesureList& catalogue,
                     TKVARNRechercheDLC recherche = &TKVARNWebUtils::GetDLCModeleInfo);

  /// The state is NonAdmissible, NonValide_inexistant or NonValide_expire.
  bool ErreurValidationDLC() const;
  /// A works start date is needed: the product has a delisting date, or its
  /// classification changed over its history.
  bool GetDateRequired() const;
  bool GetDateDebutTravauxRequise() const override { return GetDateRequired(); }
  /// Some history entry's classification differs from the current one
  /// (without regard to case). Raises "Inexistant au DLC" when the product
  /// does not exist.
  bool GetDoesClassificationChanged() const;
  /// The history entry in force at `date`: the newest dated on or before
  /// it, the oldest when all are later, an empty entry for an empty
  /// history. Raises "Inexistant au DLC" when the product does not exist.
  TKVARNDLCModeleHistInfo GetInfoForDate(const QDate& date) const;
  /// The product has a delisting date. Raises "Inexistant au DLC" when it
  /// does not exist.
  bool GetIsDelisted() const;
  /// The product has no delisting date, or `date` falls on a day before it.
  bool IsValideForDate(const QDate& date) const;

  /// Takes the works start date: the classification in force that day
  /// chooses the measure, unless the entry in force is "Delisted" (then
  /// NonAdmissible). An empty history keeps the current classification.
  void SetDateDebut(const QDate& date);
  void SetUserAcceptance(bool value) { FUserAcceptance = value; }
  /// Chooses the catalogue measure from `site`'s market and the product's
  /// category and classification: an id above 0 (Valide) when it is in the
  /// catalogue and offered, -99 (NonAdmissible) when it is not, -1 for a
  /// kind of product without a measure, -2 for a kind outside the table, 0
  /// while a required date is missing. True when an id above 0 was chosen.
  bool TrouverMesureID(const TKVARNBatiment* site);
  bool IsMeasureFound() const override { return FMesureID > 0; }
  bool GetHasAMeasureForDLCModel() const { return FDLCExist && FMesureID > 0; }

  QString GetProductID() const override { return FDLCInfo.NoDLC; }
  /// The works start date; null until given.
  QDateTime GetDateDebutTravaux() const override { return FDateDebut; }
  QString GetJSON() const override { return FDLCInfo.RawJSON; }
  QString GetFabricant() const override { return FDLCInfo.manufacturerAccount_company; }
  QString GetMarque() const override { return FDLCInfo.brand_brandName; }
  QString GetModele() const override { return FDLCInfo.productName; }
  double GetFlux() const override { return FDLCInfo.ratedLightOutput; }
  int GetMesureID() const override { return FMesureID; }
  QString GetMesureSuggeree() const override { return FNomMesureSuggeree; }
  bool GetMesureSuggereeAcceptee() const override { return FUserAcceptance; }
  QString GetNoteJustificative() const override { return FJustificatif; }
  void ViderNoteJustificative() { FJustificatif.clear(); }

  /// "Inconnu", "Valide", "Non admissible", "Non valide" (both kinds),
  /// "Non vérifiable".
  QString GetDescriptionEtatValidation() const;

  bool DLCExist() const { return FDLCExist; }
  bool InternetDown() const { return FInternetDown; }
  bool GetDLCDown() const override { return FDLCDown; }
  TKVARNDLCWizardEtatValidation EtatValidation() const { return FEtatValidation; }
  void SetEtatValidation(TKVARNDLCWizardEtatValidation etat) { FEtatValidation = etat; }
  const TKVARNDLCModeleInfo& Info() const { return FDLCInfo; }
  /// Why the lookup gave no usable answer; Aucun when it did.
  const TKVHTTPEchec& Echec() const { return FDLCInfo.Echec; }

private:
  void ExigerProduit() const;

  const TKVARNBatiment* FSite;
  const TKVARNFamilleMesureList& FCatalogue;
  bool FDLCExist = false;
  TKVARNDLCModeleInfo FDLCInfo;
  bool FInternetDown = false;
  bool FDLCDown = false;
  QString FclassificationForDate;
  QDateTime FDateDebut;
  QString FJustificatif;
  int FMesureID = 0;
  TKVARNDLCWizardEtatValidation FEtatValidation = TKVARNDLCWizardEtatValidation::NonDetermine;
  QString FNomMesureSuggeree;
  bool FUserAcceptance = true;
};

/// A heat-pump model looked up for a building.
class TKVARNESModeleWiz final : public IESModeleWiz {
public:
  /// Looks `identifiant` up for `site` (not owned) and, when the model
  /// exists, chooses its measure in `catalogue`, which must outlive the
  /// object. A lookup that raises leaves the object "not verifiable"
  /// (InternetDown), except a cancellation (EKVHTTPCancelled), which goes on.
  TKVARNESModeleWiz(const TKVARNBatiment* site, const QString& identifiant, const TKVARNFamilleMesureList& catalogue,
                    TKVARNRechercheES recherche = &TKVARNWebUtils::GetESModeleInfo);

  /// The state is NonAdmissible or NonValide_inexistant.
  bool ErreurValidation() const;
  bool GetHasAMeasureForESModel() const { return FESExist && FMesureID > 0; }
  bool IsMeasureFound() const { return FMesureID > 0; }
  /// 315 for a cold-climate model, 314 otherwise, when that measure is in
  /// the catalogue and offered (Valide); -99 (NonAdmissible) otherwise. The
  /// building is not consulted. True when an id above 0 was chosen.
  bool TrouverMesureID(const TKVARNBatiment* site);

  QString GetUniqueID() const override { return FESInfo.UniqueId; }
  QString GetJSON() const override { return FESInfo.RawJSON; }
  QString GetMarque() const override { return FESInfo.OutdoorUnitBrandName; }
  QString GetModele() const override { return FESInfo.OutdoorUnitModelNumber; }
  double GetCoolingCapacity() const override { return FESInfo.CoolingCapacity; }
  double GetHeatingCapacity() const override { return FESInfo.HeatingCapacity; }
  int GetMesureID() const override { return FMesureID; }
  /// The dataset that found the model: "Ducted Heat Pumps" or "Mini-Split";
  /// empty when none did.
  QString GetReponseFrom() const override { return FESInfo.URLUsed; }
  bool GetColdClimate() const override { return FESInfo.ColdClimate; }
  /// A dataset listed a model for the identifier (whether or not it could be
  /// read).
  bool ModeleTrouve() const { return !FESInfo.URLUsed.isEmpty(); }

  /// "Inconnu", "Valide", "Non admissible", "Non valide", "Non vérifiable".
  QString GetDescriptionEtatValidation() const;

  bool ESExist() const { return FESExist; }
  bool InternetDown() const { return FInternetDown; }
  bool ESDown() const { return FESDown; }
  TKVARNESWizardEtatValidation EtatValidation() const { return FEtatValidation; }
  void SetEtatValidation(TKVARNESWizardEtatValidation etat) { FEtatValidation = etat; }
  const TKVARNEnergyStarModeleInfo& Info() const { return FESInfo; }
  /// Why the lookup gave no usable answer; Aucun when it did.
  const TKVHTTPEchec& Echec() const { return FESInfo.Echec; }

private:
  const TKVARNFamilleMesureList& FCatalogue;
  bool FESExist = false;
  TKVARNEnergyStarModeleInfo FESInfo;
  bool FInternetDown = false;
  bool FESDown = false;
  int FMesureID = 0;
  TKVARNESWizardEtatValidation FEtatValidation = TKVARNESWizardEtatValidation::NonDetermine;
};

}  // namespace Kvarn::Ui
