#pragma once

#include "ARNEnums.h"
#include "CourbesCalcul.h"
#include "MesureCatalogue.h"

#include <QDateTime>
#include <QHash>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kvarn::inline Model {

class IKVARNProjet;
class TKVARNBatiment;
class TKVARNMesureImplanteeList;

/// Which product lookup of the measure wizard filled a measure.
enum class TKVARNWizard : std::uint8_t { Aucun = 0, DLC_SolidState = 1, EnerygyStar = 2 };

/// The two kinds of savings of a measure.
enum class TKVARNTypeEconomie : std::uint8_t { Electrique = 0, Admissible = 1 };

/// Whether a measure in state `etat` counts towards savings and support:
/// `Valide` and the four product-lookup states do, the others not.
bool EtatCompte(TKVARNEtatMesure etat);

/// The support parameters that the last computation of one curve kind left
/// in a measure (the file store writes and reads them too).
struct TKVARNAppuiCourbe {
  double NiveauAppuiUnitaire = 0.0;
  int PctAppuiUnitaire = 0;
  bool AppuiUnitaireMultX = false;
  bool AppuiUnitaireMultY = false;
  double AppuiFixe = 0.0;
  double NiveauAppui = 0.0;
  int MesureCourbeID = 0;  // 0: no curve row
};

/// One measure of the catalogue implemented in one building: the user's
/// inputs X, Y, Z, S, K, P and N, what the product lookups found, its
/// validation state, the support parameters read from the curves and the
/// savings computed from them. Support amounts are computed on demand from
/// those; every savings and support getter gives 0 for a measure whose state
/// does not count.
class TKVARNMesureImplantee {
public:
  /// A new measure: a new GUID, `UniqueID` "1", state `NonDefini`, no product
  /// lookup, the savings at 9999 until computed, every other field zero,
  /// empty or False. The number is the project's next measure number.
  explicit TKVARNMesureImplantee(int lNoSeq);
  virtual ~TKVARNMesureImplantee();

  TKVARNMesureImplantee(const TKVARNMesureImplantee&) = delete;
  TKVARNMesureImplantee& operator=(const TKVARNMesureImplantee&) = delete;

  /// Clears the energy and power fixed support, support level and curve id
  /// before the wizard recomputes; the GDP fields stay. The arguments are not
  /// used.
  virtual void InitValeur(IKVARNProjet* prj, TKVARNBatiment* site);
  /// Computes energy, power and GDP power savings in that order, each from
  /// its curve of the reference database for the measure's building (see
  /// CalculEconomie.cpp). A measure outside any building raises
  /// EKVARNAssertionFailed; an energy result outside 32 bits raises
  /// EKVARNRangeError; a database failure is raised as it comes. `prj` is
  /// not used.
  virtual void UpdateEconomie(IKVARNProjet* prj);
  /// The catalogue measure's name; empty without one.
  virtual QString GetDescription() const;

  /// A new measure numbered `lNoSeq` (new GUID, `UniqueID` "1", initial
  /// savings, no list) with the inputs, product data, state, lookups,
  /// agricultural fields, the energy and power unit-support level,
  /// percentage and flags, the energy fixed support, level and curve id and
  /// the power level and curve id of this one.
  std::unique_ptr<TKVARNMesureImplantee> Duplicate(int lNoSeq) const;
  void AssignerNoSequentiel(int lNoSeq) { FNoSequentiel = lNoSeq; }

  // Identity and catalogue measure.
  const QString& UniqueID() const { return FUniqueID; }
  int NoSequentiel() const { return FNoSequentiel; }
  const QUuid& ID() const { return FID; }
  int NoMesureID() const { return FNoMesureID; }
  void SetNoMesureID(int v) { FNoMesureID = v; }
  /// Shared reference data, never owned; nullptr when the catalogue lacks it.
  const TKVARNMesureInfo* MesureInfo() const { return FxMesureInfo; }
  void SetMesureInfo(const TKVARNMesureInfo* v) { FxMesureInfo = v; }
  /// The list (building) that owns the measure; nullptr for a copy not yet added.
  TKVARNMesureImplanteeList* Liste() const { return FaLst; }
  void SetListe(TKVARNMesureImplanteeList* v) { FaLst = v; }

  // Inputs.
  int ValeurXID() const { return FValeurXID; }
  void SetValeurXID(int v) { FValeurXID = v; }
  double ValeurX() const { return FValeurX; }
  void SetValeurX(double v) { FValeurX = v; }
  const QString& ValeurXDesc() const { return FValeurXDesc; }
  void SetValeurXDesc(const QString& v) { FValeurXDesc = v; }
  int ValeurYID() const { return FValeurYID; }
  void SetValeurYID(int v) { FValeurYID = v; }
  double ValeurY() const { return FValeurY; }
  void SetValeurY(double v) { FValeurY = v; }
  const QString& ValeurYDesc() const { return FValeurYDesc; }
  void SetValeurYDesc(const QString& v) { FValeurYDesc = v; }
  /// The curve lookup key is X divided by this factor.
  double ValeurYFactRecherche() const { return FValeurYFactRecherche; }
  void SetValeurYFactRecherche(double v) { FValeurYFactRecherche = v; }
  int ValeurZID() const { return FValeurZID; }
  void SetValeurZID(int v) { FValeurZID = v; }
  double ValeurZ() const { return FValeurZ; }
  void SetValeurZ(double v) { FValeurZ = v; }
  const QString& ValeurZDesc() const { return FValeurZDesc; }
  void SetValeurZDesc(const QString& v) { FValeurZDesc = v; }
  int ValeurKID() const { return FValeurKID; }
  void SetValeurKID(int v) { FValeurKID = v; }
  double ValeurK_Gain() const { return FValeurK_Gain; }
  void SetValeurK_Gain(double v) { FValeurK_Gain = v; }
  double ValeurK_Dollars() const { return FValeurK_Dollars; }
  void SetValeurK_Dollars(double v) { FValeurK_Dollars = v; }
  const QString& ValeurKDesc() const { return FValeurKDesc; }
  void SetValeurKDesc(const QString& v) { FValeurKDesc = v; }
  int ValeurNID() const { return FValeurNID; }
  void SetValeurNID(int v) { FValeurNID = v; }
  double ValeurN_Gain() const { return FValeurN_Gain; }
  void SetValeurN_Gain(double v) { FValeurN_Gain = v; }
  double ValeurN_Dollars() const { return FValeurN_Dollars; }
  void SetValeurN_Dollars(double v) { FValeurN_Dollars = v; }
  const QString& ValeurNDesc() const { return FValeurNDesc; }
  void SetValeurNDesc(const QString& v) { FValeurNDesc = v; }
  int ValeurPID() const { return FValeurPID; }
  void SetValeurPID(int v) { FValeurPID = v; }
  double ValeurP_Gain() const { return FValeurP_Gain; }
  void SetValeurP_Gain(double v) { FValeurP_Gain = v; }
  double ValeurP_Dollars() const { return FValeurP_Dollars; }
  void SetValeurP_Dollars(double v) { FValeurP_Dollars = v; }
  const QString& ValeurPDesc() const { return FValeurPDesc; }
  void SetValeurPDesc(const QString& v) { FValeurPDesc = v; }
  int ValeurSID() const { return FValeurSID; }
  void SetValeurSID(int v) { FValeurSID = v; }
  double ValeurS() const { return FValeurS; }
  void SetValeurS(double v) { FValeurS = v; }
  const QString& ValeurSDesc() const { return FValeurSDesc; }
  void SetValeurSDesc(const QString& v) { FValeurSDesc = v; }

  /// Put one input back to neutral: id 0, empty description, numbers 1.0.
  void ViderValeurX();
  void ViderValeurY();  // ValeurY and ValeurYFactRecherche
  void ViderValeurZ();
  void ViderValeurS();
  void ViderValeurK();  // the gain and the dollar factor
  void ViderValeurN();
  void ViderValeurP();
  /// X, Y, Z, S, K, N, P in that order.
  void ViderTousLesValeurs();

  // Product verification.
  const QString& DLCModele() const { return FDLCModele; }
  void SetDLCModele(const QString& v) { FDLCModele = v; }
  bool DLCEstVerifie() const { return FDLCEstVerifie; }
  void SetDLCEstVerifie(bool v) { FDLCEstVerifie = v; }
  bool DLCEstValide() const { return FDLCEstValide; }
  void SetDLCEstValide(bool v) { FDLCEstValide = v; }
  /// Wall clock without a zone, in Qt::UTC (the rule of Database.h), as is
  /// WizDLCDateDebutTravaux.
  const QDateTime& DLCDateValidation() const { return FDLCDateValidation; }
  void SetDLCDateValidation(const QDateTime& v) { FDLCDateValidation = v; }
  const QString& DLCResultatValidation() const { return FDLCResultatValidation; }
  void SetDLCResultatValidation(const QString& v) { FDLCResultatValidation = v; }
  const QString& EnergyStarUniqueID() const { return FEnergyStarUniqueID; }
  void SetEnergyStarUniqueID(const QString& v) { FEnergyStarUniqueID = v; }
  const QString& DLCModeleHorticole() const { return FDLCModeleHorticole; }
  void SetDLCModeleHorticole(const QString& v) { FDLCModeleHorticole = v; }
  const QString& NoteComplementaire() const { return FNoteComplementaire; }
  void SetNoteComplementaire(const QString& v) { FNoteComplementaire = v; }
  const QString& NoAHRI() const { return FNoAHRI; }
  void SetNoAHRI(const QString& v) { FNoAHRI = v; }
  const QString& NoFactureKVRef() const { return FNoFactureKVRef; }
  void SetNoFactureKVRef(const QString& v) { FNoFactureKVRef = v; }

  // State.
  TKVARNEtatMesure Etat() const { return FEtat; }
  /// A measure of a building that comes to count (from `NonDefini`,
  /// `NonValide` or `EnAttente` to a state that counts) is computed again
  /// first (UpdateEconomie, whose failures it raises, the state then left
  /// as it was): the savings it had while it did not count may be gone (a
  /// save keeps 0 for them). A measure outside any building only takes the
  /// state; the file reader restores it so, with the figures stored with it.
  void SetEtat(TKVARNEtatMesure v);
  /// The state counts towards savings and support.
  bool GetEtatValidePourRapportAttestation() const { return EtatCompte(FEtat); }
  TKVARNWizard WizUsed() const { return FWizUsed; }
  void SetWizUsed(TKVARNWizard v) { FWizUsed = v; }

  // Lighting-product lookup.
  const QString& WizDLCProductID() const { return FWizDLCProductID; }
  void SetWizDLCProductID(const QString& v) { FWizDLCProductID = v; }
  bool WizDLCDateDebutTravauxRequise() const { return FWizDLCDateDebutTravauxRequise; }
  void SetWizDLCDateDebutTravauxRequise(bool v) { FWizDLCDateDebutTravauxRequise = v; }
  const QDateTime& WizDLCDateDebutTravaux() const { return FWizDLCDateDebutTravaux; }
  void SetWizDLCDateDebutTravaux(const QDateTime& v) { FWizDLCDateDebutTravaux = v; }
  const QString& WizDLCReponseJSON() const { return FWizDLCReponseJSON; }
  void SetWizDLCReponseJSON(const QString& v) { FWizDLCReponseJSON = v; }
  const QString& WizDLCRepFabricant() const { return FWizDLCRepFabricant; }
  void SetWizDLCRepFabricant(const QString& v) { FWizDLCRepFabricant = v; }
  const QString& WizDLCRepMarque() const { return FWizDLCRepMarque; }
  void SetWizDLCRepMarque(const QString& v) { FWizDLCRepMarque = v; }
  const QString& WizDLCRepModele() const { return FWizDLCRepModele; }
  void SetWizDLCRepModele(const QString& v) { FWizDLCRepModele = v; }
  double WizDLCRepFlux() const { return FWizDLCRepFlux; }
  void SetWizDLCRepFlux(double v) { FWizDLCRepFlux = v; }
  int WizDLCRepMesureID() const { return FWizDLCRepMesureID; }
  void SetWizDLCRepMesureID(int v) { FWizDLCRepMesureID = v; }
  const QString& WizDLCRepMesureSuggeree() const { return FWizDLCRepMesureSuggeree; }
  void SetWizDLCRepMesureSuggeree(const QString& v) { FWizDLCRepMesureSuggeree = v; }
  bool WizDLCMesureSuggereeAcceptee() const { return FWizDLCMesureSuggereeAcceptee; }
  void SetWizDLCMesureSuggereeAcceptee(bool v) { FWizDLCMesureSuggereeAcceptee = v; }
  const QString& WizDLCNoteJustificative() const { return FWizDLCNoteJustificative; }
  void SetWizDLCNoteJustificative(const QString& v) { FWizDLCNoteJustificative = v; }
  /// The lighting lookup service was unreachable when the measure was entered.
  bool WizDLCIsDown() const { return FWizDLCIsDown; }
  void SetWizDLCIsDown(bool v) { FWizDLCIsDown = v; }

  // Heat-pump lookup.
  const QString& WizESUniqueID() const { return FWizESUniqueID; }
  void SetWizESUniqueID(const QString& v) { FWizESUniqueID = v; }
  const QString& WizESReponseFrom() const { return FWizESReponseFrom; }
  void SetWizESReponseFrom(const QString& v) { FWizESReponseFrom = v; }
  const QString& WizESReponseJSON() const { return FWizESReponseJSON; }
  void SetWizESReponseJSON(const QString& v) { FWizESReponseJSON = v; }
  const QString& WizESRepMarque() const { return FWizESRepMarque; }
  void SetWizESRepMarque(const QString& v) { FWizESRepMarque = v; }
  const QString& WizESRepModele() const { return FWizESRepModele; }
  void SetWizESRepModele(const QString& v) { FWizESRepModele = v; }
  bool WizESRepColdClimat() const { return FWizESRepColdClimat; }
  void SetWizESRepColdClimat(bool v) { FWizESRepColdClimat = v; }
  double WizESRepCoolingCapacity() const { return FWizESRepCoolingCapacity; }
  void SetWizESRepCoolingCapacity(double v) { FWizESRepCoolingCapacity = v; }
  double WizESRepHeatingCapacity() const { return FWizESRepHeatingCapacity; }
  void SetWizESRepHeatingCapacity(double v) { FWizESRepHeatingCapacity = v; }
  int WizESRepMesureID() const { return FWizESRepMesureID; }
  void SetWizESRepMesureID(int v) { FWizESRepMesureID = v; }

  // Agricultural equipment.
  const QString& AgricoleNoModele() const { return FAgricoleNoModele; }
  void SetAgricoleNoModele(const QString& v) { FAgricoleNoModele = v; }
  const QString& AgricoleFabricant() const { return FAgricoleFabricant; }
  void SetAgricoleFabricant(const QString& v) { FAgricoleFabricant = v; }
  /// Left out of the incentive remuneration; each power computation copies
  /// it from the catalogue measure.
  bool ExclusIncitatifAgricole() const { return FExclusIncitatifAgricole; }
  void SetExclusIncitatifAgricole(bool v) { FExclusIncitatifAgricole = v; }

  // Support parameters of each curve kind. The named properties below give
  // the same fields one by one.
  TKVARNAppuiCourbe& Appui(TKVARNTypeCourbe type) { return FAppui[Ix(type)]; }
  const TKVARNAppuiCourbe& Appui(TKVARNTypeCourbe type) const { return FAppui[Ix(type)]; }

#define KVARN_PROPRIETES_APPUI(Kind)                                                                          \
  double Kind##NiveauAppuiUnitaire() const { return Appui(TKVARNTypeCourbe::Kind).NiveauAppuiUnitaire; }    \
  void Set##Kind##NiveauAppuiUnitaire(double v) { Appui(TKVARNTypeCourbe::Kind).NiveauAppuiUnitaire = v; }  \
  int Kind##PctAppuiUnitaire() const { return Appui(TKVARNTypeCourbe::Kind).PctAppuiUnitaire; }             \
  void Set##Kind##PctAppuiUnitaire(int v) { Appui(TKVARNTypeCourbe::Kind).PctAppuiUnitaire = v; }           \
  bool Kind##AppuiUnitaireMultX() const { return Appui(TKVARNTypeCourbe::Kind).AppuiUnitaireMultX; }        \
  void Set##Kind##AppuiUnitaireMultX(bool v) { Appui(TKVARNTypeCourbe::Kind).AppuiUnitaireMultX = v; }      \
  bool Kind##AppuiUnitaireMultY() const { return Appui(TKVARNTypeCourbe::Kind).AppuiUnitaireMultY; }        \
  void Set##Kind##AppuiUnitaireMultY(bool v) { Appui(TKVARNTypeCourbe::Kind).AppuiUnitaireMultY = v; }      \
  double Kind##AppuiUnitaireMultiple() const { return FAppuiUnitaireMultiple[Ix(TKVARNTypeCourbe::Kind)]; }  \
  void Set##Kind##AppuiUnitaireMultiple(double v) { FAppuiUnitaireMultiple[Ix(TKVARNTypeCourbe::Kind)] = v; } \
  double Kind##AppuiFixe() const { return Appui(TKVARNTypeCourbe::Kind).AppuiFixe; }                        \
  void Set##Kind##AppuiFixe(double v) { Appui(TKVARNTypeCourbe::Kind).AppuiFixe = v; }                      \
  double Kind##NiveauAppui() const { return Appui(TKVARNTypeCourbe::Kind).NiveauAppui; }                    \
  void Set##Kind##NiveauAppui(double v) { Appui(TKVARNTypeCourbe::Kind).NiveauAppui = v; }                  \
  int Kind##MesureCourbeID() const { return Appui(TKVARNTypeCourbe::Kind).MesureCourbeID; }                 \
  void Set##Kind##MesureCourbeID(int v) { Appui(TKVARNTypeCourbe::Kind).MesureCourbeID = v; }

  KVARN_PROPRIETES_APPUI(Energie)
  KVARN_PROPRIETES_APPUI(Puissance)
  KVARN_PROPRIETES_APPUI(PuissanceGDP)
#undef KVARN_PROPRIETES_APPUI

  /// No operation sets it: 0.
  int AppuiCourbeID() const { return FAppuiCourbeID; }

  // Stored savings, whatever the state (9999 until the first computation).
  int EnergieEcono(TKVARNTypeEconomie t) const { return FEnergieEcono[Idx(t)]; }
  void SetEnergieEcono(TKVARNTypeEconomie t, int v) { FEnergieEcono[Idx(t)] = v; }
  double PuissanceEcono(TKVARNTypeEconomie t) const { return FPuissanceEcono[Idx(t)]; }
  void SetPuissanceEcono(TKVARNTypeEconomie t, double v) { FPuissanceEcono[Idx(t)] = v; }
  double PuissanceGDPEcono(TKVARNTypeEconomie t) const { return FPuissanceGDPEcono[Idx(t)]; }
  void SetPuissanceGDPEcono(TKVARNTypeEconomie t, double v) { FPuissanceGDPEcono[Idx(t)] = v; }

  /// The stored savings of that kind when the measure counts, else 0.
  int GetEnergieEconomie(TKVARNTypeEconomie t) const;
  double GetPuissanceEconomie(TKVARNTypeEconomie t) const;
  double GetPuissanceGDPEconomie(TKVARNTypeEconomie t) const;

  // Support, in dollars, 0 for a measure that does not count.
  /// The support level of the kind times the dollar factors K, P and N in
  /// that order, each applied only while the running value is above 0 and
  /// when the factor is not 0.
  double GetNiveauAppuiGainEnergie() const;
  double GetNiveauAppuiGainPuissance() const;
  double GetNiveauAppuiGainPuissanceGDP() const;
  /// Admissible savings times that level, rounded half up to the cent.
  double GetEnergieAppui() const;
  double GetPuissanceAppui() const;
  double GetPuissanceGDPAppui() const;
  /// Unit level × multiple (X and/or Y by the row's flags) × percentage /
  /// 100, times the K dollar factor when above 0; not rounded. Stores the
  /// multiple used in the kind's AppuiUnitaireMultiple.
  double GetUnitaireAppuiEnergie() const;
  double GetUnitaireAppuiPuissance() const;
  double GetUnitaireAppuiPuissanceGDP() const;
  /// Energy plus power unit support, truncated to the cent.
  double GetUnitaireAppui() const;
  /// The positive energy and power fixed supports, truncated to whole dollars.
  double GetFixeAppui() const;
  /// Power, energy and GDP amounts, unit total and fixed support.
  double GetAppuiTotal() const;
  double GetEnergieAppuiTotal() const;
  double GetPuissanceAppuiTotal() const;
  double GetPuissanceGDPAppuiTotal() const;

  // Display.
  /// Empties `lst`; True.
  bool GetInfoPourGrille(QStringList& lst) const;
  /// Leaves `lst`; True.
  bool GetInfoPourRapport(QStringList& lst) const;
  /// With additional field 1 asked: "Valide", "non valide" or "non vérifié"
  /// by the lighting-product check; otherwise empty.
  QString GetResultatDLC() const;
  /// Grid cells: the description of an input asked by the catalogue
  /// measure, or the product reference; a null variant when it does not
  /// apply.
  QVariant GetValeurGrilleX() const;
  QVariant GetValeurGrilleY() const;
  QVariant GetValeurGrilleZ() const;
  QVariant GetValeurGrilleK() const;
  QVariant GetValeurGrilleN() const;
  QVariant GetValeurGrilleP() const;
  QVariant GetValeurGrilleS(TKVARNSourceEnergie source) const;
  QVariant GetValeurGrilleAutrePrimaire() const;
  QVariant GetValeurGrilleAutreSecondaire() const;
  /// Appends the non-null cells X, Y, other primary, Z, K, P, N, S (for the
  /// building's energy source), other secondary; returns how many.
  int GetValeurGrille(const TKVARNBatiment& site, QQueue<QVariant>& valeurs) const;

private:
  static std::size_t Idx(TKVARNTypeEconomie t) { return static_cast<std::size_t>(t); }
  static std::size_t Ix(TKVARNTypeCourbe t) { return static_cast<std::size_t>(t); }
  bool Compte() const { return EtatCompte(FEtat); }
  bool AActif(int numero) const { return FxMesureInfo && FxMesureInfo->AActif(numero); }
  QString ReferenceProduit() const;
  void Calculer(TKVARNTypeCourbe type, TKVARNCourbesCalculDb& courbes, const TKVARNBatiment& site);
  void StockerEconomies(TKVARNTypeCourbe type, const std::array<long double, 2>& valeurs);
  double NiveauAppuiGain(TKVARNTypeCourbe type) const;
  double MontantAppui(TKVARNTypeCourbe type, double economieAdmissible) const;
  double UnitaireAppui(TKVARNTypeCourbe type) const;

  // What the savings and support getters read, together at the start of the
  // object: a project's totals go through every measure, and these few cache
  // lines are all they touch of each.
  TKVARNEtatMesure FEtat = TKVARNEtatMesure::NonDefini;
  double FValeurX = 0.0;
  double FValeurY = 0.0;
  double FValeurK_Dollars = 0.0;
  double FValeurN_Dollars = 0.0;
  double FValeurP_Dollars = 0.0;
  // Energy, power, GDP power.
  std::array<TKVARNAppuiCourbe, kNbTypesCourbe> FAppui{};
  // The multiple that the unit-support getters last used; they write it.
  mutable std::array<double, kNbTypesCourbe> FAppuiUnitaireMultiple{};
  std::array<int, 2> FEnergieEcono{9999, 9999};
  std::array<double, 2> FPuissanceEcono{9999.0, 9999.0};
  std::array<double, 2> FPuissanceGDPEcono{9999.0, 9999.0};

  QString FUniqueID = QStringLiteral("1");
  int FNoSequentiel = 0;
  int FNoMesureID = 0;
  const TKVARNMesureInfo* FxMesureInfo = nullptr;
  int FValeurXID = 0;
  QString FValeurXDesc;
  int FValeurYID = 0;
  QString FValeurYDesc;
  double FValeurYFactRecherche = 0.0;
  int FValeurZID = 0;
  double FValeurZ = 0.0;
  QString FValeurZDesc;
  int FValeurKID = 0;
  double FValeurK_Gain = 0.0;
  QString FValeurKDesc;
  int FValeurNID = 0;
  double FValeurN_Gain = 0.0;
  QString FValeurNDesc;
  int FValeurPID = 0;
  double FValeurP_Gain = 0.0;
  QString FValeurPDesc;
  int FValeurSID = 0;
  double FValeurS = 0.0;
  QString FValeurSDesc;
  QString FDLCModele;
  bool FDLCEstVerifie = false;
  bool FDLCEstValide = false;
  QDateTime FDLCDateValidation;
  QString FDLCResultatValidation;
  QString FEnergyStarUniqueID;
  QString FDLCModeleHorticole;
  QString FNoteComplementaire;
  QString FNoAHRI;
  QString FNoFactureKVRef;
  TKVARNWizard FWizUsed = TKVARNWizard::Aucun;
  QString FWizDLCProductID;
  bool FWizDLCDateDebutTravauxRequise = false;
  QDateTime FWizDLCDateDebutTravaux;
  QString FWizDLCReponseJSON;
  QString FWizDLCRepFabricant;
  QString FWizDLCRepMarque;
  QString FWizDLCRepModele;
  double FWizDLCRepFlux = 0.0;
  int FWizDLCRepMesureID = 0;
  QString FWizDLCRepMesureSuggeree;
  bool FWizDLCMesureSuggereeAcceptee = false;
  QString FWizDLCNoteJustificative;
  QString FWizESUniqueID;
  QString FWizESReponseFrom;
  QString FWizESReponseJSON;
  QString FWizESRepMarque;
  QString FWizESRepModele;
  bool FWizESRepColdClimat = false;
  double FWizESRepCoolingCapacity = 0.0;
  double FWizESRepHeatingCapacity = 0.0;
  int FWizESRepMesureID = 0;
  QString FAgricoleNoModele;
  QString FAgricoleFabricant;
  bool FExclusIncitatifAgricole = false;
  int FAppuiCourbeID = 0;
  TKVARNMesureImplanteeList* FaLst = nullptr;
  bool FWizDLCIsDown = false;
  QUuid FID;
};

using TKVARNMesureImplanteeEnumerator = TKVARNMesureImplanteeListEnumerator<TKVARNMesureImplantee>;

/// The measures of one building, keyed by GUID; the list owns them and
/// frees them when they are removed or cleared. Its order (the dictionary
/// order of updateCalcul and of the building totals) is the order of
/// addition; GetEnumerator gives the sorted listing.
class TKVARNMesureImplanteeList {
public:
  /// Bound to the project and the building, which it does not own.
  TKVARNMesureImplanteeList(IKVARNProjet* prj, TKVARNBatiment* site) : Fprj(prj), FSite(site) {}
  ~TKVARNMesureImplanteeList();

  TKVARNMesureImplanteeList(const TKVARNMesureImplanteeList&) = delete;
  TKVARNMesureImplanteeList& operator=(const TKVARNMesureImplanteeList&) = delete;

  IKVARNProjet* Projet() const { return Fprj; }
  TKVARNBatiment* Site() const { return FSite; }

  /// Makes this list the measure's list, computes its savings with the
  /// list's project, then adds it under its ID and returns it. When the
  /// computation raises, or the ID is already present (EKVARNDuplicate), the
  /// measure is freed and the exception goes on.
  TKVARNMesureImplantee& Ajouter(std::unique_ptr<TKVARNMesureImplantee> mesure);
  /// Adds the measure under its ID without computing it (a measure read back
  /// from a file keeps its stored savings); EKVARNDuplicate as above.
  TKVARNMesureImplantee& Add(std::unique_ptr<TKVARNMesureImplantee> mesure);
  /// Removes and frees the measure of `id`; nothing when absent.
  void Remove(const QUuid& id);
  /// Removes and frees every measure.
  void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }
  bool ContainsKey(const QUuid& id) const { return FIndex.contains(id); }
  /// The measure of `id`, or nullptr.
  TKVARNMesureImplantee* Find(const QUuid& id) const { return FIndex.value(id, nullptr); }
  /// The measures in the list's order.
  const std::vector<std::unique_ptr<TKVARNMesureImplantee>>& Values() const { return FItems; }

  /// Some measure of the list implements the catalogue measure of
  /// `mesInfo`'s id.
  bool ContientMesure(const TKVARNMesureInfo* mesInfo) const;
  /// Recomputes every measure with the list's project, in the list's order.
  void updateCalcul();
  /// The measures sorted by the full family path and name of their catalogue
  /// measure, without regard to case or accents.
  TKVARNMesureImplanteeEnumerator GetEnumerator() const;

private:
  IKVARNProjet* Fprj;
  TKVARNBatiment* FSite;
  std::vector<std::unique_ptr<TKVARNMesureImplantee>> FItems;
  QHash<QUuid, TKVARNMesureImplantee*> FIndex;
};

}  // namespace Kvarn::Model
