#pragma once

#include "ARNEnums.h"
#include "CurveExistence.h"
#include "MesureImplantee.h"
#include "ReferenceItems.h"

#include <QDate>
#include <QString>

namespace Kvarn::inline Model {

class IKVARNProjet;

/// One building of a project: its characteristics, each in a detailed and a
/// summary form (the detailed setters derive the summary), its
/// administrative data, the measures that it owns, and the totals, bonus
/// rule and incentive derived from them.
///
/// Every setter that changes a value sets `ValeurModifiee`, which the main
/// window reads to mark the project modified. Texts compare with regard to
/// case: a correction of capitals alone is a change, kept and saved.
class TKVARNBatiment {
public:
  /// A building of `prj` (not owned) with no characteristics and no measure.
  explicit TKVARNBatiment(IKVARNProjet* prj);
  ~TKVARNBatiment();

  TKVARNBatiment(const TKVARNBatiment&) = delete;
  TKVARNBatiment& operator=(const TKVARNBatiment&) = delete;

  /// Clears `ValeurModifiee` and the name, sets source, nature and market to
  /// `NonDefini` and frees every measure; the detailed values, tariffs,
  /// supplier and administrative data stay.
  void Clear();

  bool ValeurModifiee() const { return FValeurModifiee; }
  void SetValeurModifiee(bool v) { FValeurModifiee = v; }
  IKVARNProjet* Projet() const { return FxProj; }
  /// The id of the building's row in the last file read or written.
  int DBID() const { return FDBID; }
  void SetDBID(int v) { FDBID = v; }

  int No() const { return FNo; }
  void SetNo(int v);
  const QString& Nom() const { return FNom; }
  void SetNom(const QString& v);

  // Characteristics.
  TKVARNSourceEnergie Source() const { return FSource; }
  void SetSource(TKVARNSourceEnergie v);
  TKVARNNature Nature() const { return FNature; }
  void SetNature(TKVARNNature v);
  TKVARNNatureDetaillee NatureDetaillee() const { return FNatureDetaillee; }
  /// Also sets the nature it gives; a value outside the enumeration raises
  /// EKVARNAssertionFailed("Nature non définie") and changes nothing.
  void SetNatureDetaillee(TKVARNNatureDetaillee v);
  TKVARNMarche Marche() const { return FMarche; }
  void SetMarche(TKVARNMarche v);
  TKVARNMarcheDetaille MarcheDetaille() const { return FMarcheDetaille; }
  /// Also sets the market it gives (`InstitutionnelPrive`: `Institutionnel`).
  void SetMarcheDetaille(TKVARNMarcheDetaille v);
  TKVARNTarif Tarif() const { return FTarif; }
  void SetTarif(TKVARNTarif v);
  TKVARNTarifDetaille TarifDetaille() const { return FTarifDetaille; }
  /// Also sets the summary tariff it gives (2 and 3: 2).
  void SetTarifDetaille(TKVARNTarifDetaille v);
  /// The summary characteristics that select the building's curves.
  TKVARNCaracteristiquesSite Caracteristiques() const { return {FNature, FMarche, FSource, FTarif}; }

  /// Sealed: the characteristics can no longer change.
  bool Confirme() const { return FConfirme; }
  void SetConfirme(bool v) { FConfirme = v; }
  /// The energy-source text kept from the file (shown in report mode).
  const QString& SourceTXT() const { return FSourceTXT; }
  void SetSourceTXT(const QString& v) { FSourceTXT = v; }

  TKVARNMesureImplanteeList& MesuresImplantees() { return FMesureImplantee; }
  const TKVARNMesureImplanteeList& MesuresImplantees() const { return FMesureImplantee; }

  /// No operation of the model sets it.
  double AppuiKWhBase() const { return FAppuiBase; }
  void SetAppuiKWhBase(double v) { FAppuiBase = v; }
  double AppuiParKwh() const { return FAppuiParKwh; }
  /// Two values within 1e-12 of each other relative to the smaller
  /// magnitude (and never closer than 1e-12) are the same value.
  void SetAppuiParKwh(double v);
  double GetkWHAppui() const { return FAppuiBase; }

  // Administrative data.
  /// Reference data, not owned; nullptr when none.
  const TKVARNFournisseurElectricite* FournisseurElectricite() const { return FFournisseurElectricite; }
  void SetFournisseurElectricite(const TKVARNFournisseurElectricite* v);
  /// The supplier name kept from the file.
  const QString& FournisseurElectriciteTXT() const { return FFournisseurElectriciteTXT; }
  void SetFournisseurElectriciteTXT(const QString& v) { FFournisseurElectriciteTXT = v; }
  const QString& NoCompteFournElec() const { return FNoCompteFournElec; }
  void SetNoCompteFournElec(const QString& v);
  const QString& KVNoContrat() const { return FKVNoContrat; }
  void SetKVNoContrat(const QString& v);
  const QString& KVNoCompteur() const { return FKVNoCompteur; }
  void SetKVNoCompteur(const QString& v);
  const QDate& DateFinTravaux() const { return FDateFinTravaux; }
  /// Compared by day.
  void SetDateFinTravaux(const QDate& v);
  const QString& Adresse() const { return FAdresse; }
  void SetAdresse(const QString& v);

  // Tests of the stored codes.
  bool SourceIsSet() const { return FSource != TKVARNSourceEnergie::NonDefini; }
  bool NatureIsSet() const { return FNature != TKVARNNature::NonDefini; }
  bool NatureDetailleeIsSet() const { return FNatureDetaillee != TKVARNNatureDetaillee::NonDefini; }
  bool MarcheIsSet() const { return FMarche != TKVARNMarche::NonDefini; }
  bool MarcheDetailleIsSet() const { return FMarcheDetaille != TKVARNMarcheDetaille::NonDefini; }
  bool TarifIsSet() const { return FTarif != 0; }
  bool TarifDetailleIsSet() const { return FTarifDetaille != 0; }
  bool IsTAE() const { return FSource == TKVARNSourceEnergie::Electrique; }
  bool IsCombustible() const { return FSource == TKVARNSourceEnergie::Combustible; }
  bool IsMultiSource() const { return FSource == TKVARNSourceEnergie::Multiple; }
  bool IsNouveau() const { return FNature == TKVARNNature::NouveauBatiment; }
  bool IsExistant() const { return FNature == TKVARNNature::BatimentExistant; }
  bool IsMarcheCommercial() const { return FMarche == TKVARNMarche::Commercial; }
  bool IsMarcheIndustriel() const { return FMarche == TKVARNMarche::Industriel; }
  bool IsMarcheInstitutionnel() const { return FMarche == TKVARNMarche::Institutionnel; }
  bool IsMarcheAgricole() const { return FMarche == TKVARNMarche::Agricole; }
  bool IsTarifGouFlexG() const { return FTarif == 1; }
  bool IsTarifAutre() const { return FTarif == 2; }
  /// Detailed nature, source, market and summary tariff are all set.
  bool IsCorrectlyDefined() const { return NatureDetailleeIsSet() && SourceIsSet() && MarcheIsSet() && TarifIsSet(); }
  /// The bonus applies: detailed tariff 11 and a detailed market other than
  /// `Institutionnel`.
  bool EstBonifie() const { return FTarifDetaille == 11 && FMarcheDetaille != TKVARNMarcheDetaille::Institutionnel; }
  /// The supplier is the maker and the account number is valid and not a
  /// big customer's: contract and meter numbers are then required.
  bool InfoKVRequise() const;

  // Totals over the measures, in the list's order.
  double GetAppuiTotal() const;
  double GetEnergieAppuiTotal() const;
  double GetPuissanceRDPAppuiTotal() const;
  double GetPuissanceGDPAppuiTotal() const;
  /// Energy savings of that kind; EKVARNIntOverflow beyond 32 bits.
  int GetEconomiesElectrique() const;
  int GetEconomiesAdmissibles() const;
  /// Admissible power and GDP power savings.
  double GetEconomiesPuissanceRDPTotal() const;
  double GetEconomiesPuissanceGDPTotal() const;

  /// 10 for a building that qualifies for the bonus, else 5.
  double GetPctRemunerationIncitative() const { return EstBonifie() ? 10.0 : 5.0; }
  /// 0 for detailed tariff 14; otherwise the total support of the measures
  /// not left out of the incentive.
  double GetBaseRemunerationIncitative() const;
  /// The percentage of the base when the project's incentive is admissible,
  /// else 0.
  double GetRemunerationIncitative() const;

  /// Whether the administrative data are complete; `ContientDonneesErronees`
  /// tells apart a filled number that fails its check, so a complete
  /// building may still carry erroneous data.
  bool InfoAdministrativesCompletes(bool& ContientDonneesErronees) const;
  /// The meter number, or `sNonApplicable` when the supplier is the maker and
  /// the number fails its check.
  QString GetKVNoCompteurTexte(const QString& sNonApplicable) const;
  /// The number on two characters (the last two), " - ", the name.
  QString GetNoEtNom() const;
  /// In report mode the source text kept from the file, otherwise the text
  /// of the source.
  QString GetSourceTXT() const;

  /// Moves the measures in `Valide` or `EnAttente` that require conditions to
  /// `Valide` when every required condition is activated by a measure that
  /// was `Valide` before the pass, else to `EnAttente`. Returns whether the
  /// state of some measure changed.
  bool ValiderMesures();

private:
  // The report mode of the project's context; without a project, not.
  bool ModeRapport() const;
  bool FValeurModifiee = false;
  IKVARNProjet* FxProj;
  int FDBID = 0;
  int FNo = 0;
  QString FNom;
  TKVARNSourceEnergie FSource = TKVARNSourceEnergie::NonDefini;
  TKVARNNature FNature = TKVARNNature::NonDefini;
  TKVARNNatureDetaillee FNatureDetaillee = TKVARNNatureDetaillee::NonDefini;
  TKVARNMarche FMarche = TKVARNMarche::NonDefini;
  TKVARNMarcheDetaille FMarcheDetaille = TKVARNMarcheDetaille::NonDefini;
  TKVARNTarif FTarif = 0;
  TKVARNTarifDetaille FTarifDetaille = 0;
  bool FConfirme = false;
  QString FSourceTXT;
  TKVARNMesureImplanteeList FMesureImplantee;
  double FAppuiBase = 0.0;
  double FAppuiParKwh = 0.0;
  const TKVARNFournisseurElectricite* FFournisseurElectricite = nullptr;
  QString FNoCompteFournElec;
  QString FKVNoContrat;
  QString FKVNoCompteur;
  QDate FDateFinTravaux;
  QString FAdresse;
  QString FFournisseurElectriciteTXT;
};

}  // namespace Kvarn::Model
