#pragma once

#include "ARNEnums.h"
#include "ARNProjet.h"
#include "ContexteProjet.h"
#include "Batiment.h"
#include "Monnaie.h"
#include "ReferenceItems.h"
#include "Responsable.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Framework {
class IVeskDialogs;
}

namespace Kvarn::inline Model {

/// "Non défini", "Tremvalis" or "Terravine"; empty for a value outside the
/// enumeration.
QString ProgrammeAppuiTXT(TKVARNProgrammeAppui value);

/// The buildings of a project, in order; the list owns them and frees each
/// one, with its measures, when it is removed.
class TKVARNSiteList {
public:
  TKVARNSiteList() = default;
  TKVARNSiteList(const TKVARNSiteList&) = delete;
  TKVARNSiteList& operator=(const TKVARNSiteList&) = delete;

  /// Appends `site` and returns it.
  TKVARNBatiment& Add(std::unique_ptr<TKVARNBatiment> site);
  /// Removes and frees the building at `index`; EKVARNArgumentOutOfRange
  /// outside the list.
  void Delete(int index);
  /// Removes and frees `site`; nothing when it is not in the list.
  void Remove(const TKVARNBatiment* site);
  void Clear() { FItems.clear(); }

  int Count() const { return static_cast<int>(FItems.size()); }
  /// EKVARNArgumentOutOfRange outside the list.
  TKVARNBatiment& Items(int index) const;
  /// The position of `site`, -1 when it is not in the list.
  int IndexOf(const TKVARNBatiment* site) const;
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  /// The building that the report names: the one supplied by the maker with
  /// the greatest total support or, when the maker supplies none, the one
  /// with the greatest total support; the first wins a tie; nullptr for none.
  TKVARNBatiment* TrouverSitePourRapportKV() const;

private:
  std::vector<std::unique_ptr<TKVARNBatiment>> FItems;
};

/// The project being edited: the participant and partner, the people
/// responsible, the buildings with their measures, the participation option
/// and the support programme. It totals savings and support, decides the
/// admissibility threshold and the incentive, seals the building
/// characteristics and answers the validations that gate each step of the
/// main window and the submission.
///
/// Setters store their value only: the main window marks the project
/// modified (DataChanged) after each edit. The exceptions are the
/// confirmation setter and a successful SealIt, which mark it themselves.
class TKVARNProject : public IKVARNProjet {
public:
  /// File versions of a project, "1.0" to "5.1" in that order.
  enum class TVERSION : std::uint8_t { V1, V2, V2_1, V3_0, V3_1, V3_2, V4_0, V4_1, V5_0, V5_1 };

  /// The position of `version`, 1 for V1 to 10 for V5_1;
  /// EKVARNAssertionFailed("GetNoVersion") for any other value.
  static int GetNoVersion(TVERSION version);
  /// "1.0" … "5.1"; EKVARNAssertionFailed("GetNoVersion") for another value.
  static QString TexteVersion(TVERSION version);
  /// The version written `texte` (compared without regard to case), or none.
  static std::optional<TVERSION> VersionDeTexte(QStringView texte);

  /// A new project over `reference`: file version 5.1, no building, no
  /// person, last numbers 0, not valid, not modified. The main window gives
  /// a new project its default option, identification kinds, first building
  /// and people. EKVARNAssertionFailed when `reference` has no dialog
  /// service.
  explicit TKVARNProject(TKVARNProjetReference reference);
  ~TKVARNProject() override;

  TKVARNProject(const TKVARNProject&) = delete;
  TKVARNProject& operator=(const TKVARNProject&) = delete;

  /// Frees every building (with its measures) and every person, sets both
  /// last numbers to 0, empties the option text and clears the validity.
  void Clear();
  /// Nothing to clear: the validations keep no state.
  void ClearValidations() {}

  // Flags.
  bool IsModified() const { return FIsModified; }
  void DataChanged() { FIsModified = true; }
  void ClearModified() { FIsModified = false; }
  bool IsValid() const { return FIsValid; }
  void SetIsValid(bool value) { FIsValid = value; }
  bool IsConfirmedByUser() const { return FIsConfirmedByUser; }
  /// Also marks the project modified.
  void SetIsConfirmedByUser(bool value);
  /// Wall clock without a zone, in Qt::UTC (the rule of Database.h).
  const QDateTime& DateConfirmation() const { return FDateConfirmation; }
  void SetDateConfirmation(const QDateTime& value) { FDateConfirmation = value; }

  // Numbering.
  /// The next measure or building number: the last one plus 1 (1 for the
  /// first), which becomes the last; EKVARNIntOverflow past 2^31 - 1, the
  /// last number unchanged.
  int GetProchainNoMesure();
  int GetProchainNoBatiment();
  int DernNoMesure() const { return FDernNoMesure; }
  void SetDernNoMesure(int value) { FDernNoMesure = value; }
  int DernNoBatiment() const { return FDernNoBatiment; }
  void SetDernNoBatiment(int value) { FDernNoBatiment = value; }

  // File.
  TVERSION VersionFichier() const { return FVERSION_FICHIER; }
  void SetVersionFichier(TVERSION value) { FVERSION_FICHIER = value; }
  /// The program name, file version and executable version of the header
  /// row of the last file read.
  const QString& DBProgName() const { return FDBProgName; }
  const QString& DBProgVers() const { return FDBProgVers; }
  const QString& EXEProgVersion() const { return FEXEProgVersion; }
  void SetEnteteFichier(const QString& progName, const QString& progVers, const QString& exeVersion);
  /// The id of the project row in the last file read or written.
  int DBID() const { return FDBID; }
  void SetDBID(int value) { FDBID = value; }
  /// Empty until the project is saved or loaded.
  const QString& Filename() const { return FFilename; }
  void SetFilename(const QString& value) { FFilename = value; }
  /// What the store saw of the file when it last read or wrote it, to tell
  /// whether another program changed it since; its content is the store's.
  const QByteArray& EmpreinteFichier() const { return FEmpreinteFichier; }
  void SetEmpreinteFichier(const QByteArray& value) { FEmpreinteFichier = value; }

  // The project file, through the context's store (TKVARNFichierProjet);
  // without one, each raises EKVARNAssertionFailed("Application non
  // initialisée").
  /// Writes the project to `fileName` (".kvarn" appended unless it ends
  /// so): true; false when the user chose not to overwrite its own file,
  /// changed by another program since it was read or written; every
  /// failure raises and leaves the previous file intact.
  bool SaveToFile(const QString& fileName);
  /// Reads the file into this project, created or emptied by the caller:
  /// true, or false after a refusal shown to the user.
  bool LoadFromFile(const QString& fileName, bool ignoreProgAndVersion);
  /// Saves under `fileName`, then reloads the project from its own file (a
  /// project never saved: from `fileName`) in every case: true, or the
  /// save's exception after the reload.
  bool ExportFinal(const QString& fileName);

  // Buildings and people.
  TKVARNSiteList& Sites() { return FSites; }
  const TKVARNSiteList& Sites() const { return FSites; }
  TKVARNResponsableList& Responsables() { return FResponsables; }
  const TKVARNResponsableList& Responsables() const { return FResponsables; }

  // Project data.
  const QString& Titre() const { return FTitre; }
  void SetTitre(const QString& value) { FTitre = value; }
  /// Reference data, not owned; nullptr when none.
  const TKVARNOptionParticipation* OptionParticipation() const { return FxOptionParticipation; }
  /// Stores the option alone (as the file store reads it back).
  void SetOptionParticipation(const TKVARNOptionParticipation* value) { FxOptionParticipation = value; }
  /// Stores the option, then fits the people to it: for an internal option
  /// every person becomes internal (ConvertirTousEnInterne); for another one
  /// a principal external person is added when there is none
  /// (CreerExterneSiRequis). Without an option the people stay as they are.
  void ChangerOptionParticipation(const TKVARNOptionParticipation* value);
  const TKVARNIdentificationParticipant* IdentificationParticipant() const { return FxIdentificationParticipant; }
  void SetIdentificationParticipant(const TKVARNIdentificationParticipant* value) {
    FxIdentificationParticipant = value;
  }
  const QString& ParticipantNomEntreprise() const { return FParticipantNomEntreprise; }
  void SetParticipantNomEntreprise(const QString& value) { FParticipantNomEntreprise = value; }
  const QString& ParticipantNoIdentification() const { return FParticipantNoIdentification; }
  void SetParticipantNoIdentification(const QString& value) { FParticipantNoIdentification = value; }
  const QString& ParticipantAdresseEntreprise() const { return FParticipantAdresseEntreprise; }
  void SetParticipantAdresseEntreprise(const QString& value) { FParticipantAdresseEntreprise = value; }
  bool OrganismeExemptImpot() const { return FOrganismeExemptImpot; }
  void SetOrganismeExemptImpot(bool value) { FOrganismeExemptImpot = value; }
  const TKVARNIdentificationParticipant* IdentificationPartenaire() const { return FxIdentificationPartenaire; }
  void SetIdentificationPartenaire(const TKVARNIdentificationParticipant* value) {
    FxIdentificationPartenaire = value;
  }
  const QString& PartenaireNomEntreprise() const { return FPartenaireNomEntreprise; }
  /// Also gives the name to every person with an external role.
  void SetPartenaireNomEntreprise(const QString& value);
  const QString& PartenaireNoIdentification() const { return FPartenaireNoIdentification; }
  void SetPartenaireNoIdentification(const QString& value) { FPartenaireNoIdentification = value; }
  bool PartenaireOrganismeExemptImpot() const { return FPartenaireOrganismeExemptImpot; }
  void SetPartenaireOrganismeExemptImpot(bool value) { FPartenaireOrganismeExemptImpot = value; }
  /// Works dates; a null date is no date.
  const QDate& GetDateDebutTravaux() const { return FDateDebutTravaux; }
  void SetDateDebutTravaux(const QDate& value) { FDateDebutTravaux = value; }
  const QDate& GetDateFinTravaux() const { return FDateFinTravaux; }
  void SetDateFinTravaux(const QDate& value) { FDateFinTravaux = value; }
  bool SoumisAnalyseEnergetique() const { return FSoumisAnalyseEnergetique; }
  void SetSoumisAnalyseEnergetique(bool value) { FSoumisAnalyseEnergetique = value; }
  const QString& NoProjetsAnalyseEnergetique() const { return FNoProjetsAnalyseEnergetique; }
  void SetNoProjetsAnalyseEnergetique(const QString& value) { FNoProjetsAnalyseEnergetique = value; }
  /// The texts kept from the file.
  const QString& OptionParticipationTXT() const { return FOptionParticipationTXT; }
  void SetOptionParticipationTXT(const QString& value) { FOptionParticipationTXT = value; }
  const QString& IdentificationParticipantTXT() const { return FIdentificationParticipantTXT; }
  void SetIdentificationParticipantTXT(const QString& value) { FIdentificationParticipantTXT = value; }
  const QString& IdentificationPartenaireTXT() const { return FIdentificationPartenaireTXT; }
  void SetIdentificationPartenaireTXT(const QString& value) { FIdentificationPartenaireTXT = value; }

  // Support programme and sealing.
  /// The programme that the buildings give now: `NonDefini` when some
  /// building has no market, when agricultural and other buildings are
  /// mixed, or when there is no building; otherwise `Agricole` when every
  /// building's detailed market is agricultural, else `OffreSimplifie`.
  TKVARNProgrammeAppui GetProgrammeAppuiKV() const;
  /// The programme stored at sealing (or read from the file).
  TKVARNProgrammeAppui ProgrammeAppuiKV() const { return FProgrammeAppuiKV; }
  /// Stores a programme read back from a file.
  void SetProgrammeAppuiKV(TKVARNProgrammeAppui value) { FProgrammeAppuiKV = value; }
  /// Seals the building characteristics. When some building is not
  /// correctly defined, shows "Tous les bâtiments ne sont pas correctement
  /// saisis." as an error and changes nothing. Otherwise confirms every
  /// building and stores the programme that they give; an agricultural
  /// project whose option is the aggregator gets the option "client alone"
  /// (id 1). The project is marked modified when anything changed, so that
  /// closing asks to save the seal.
  void SealIt();

  // Building tests (each true for a project without building unless stated).
  bool BatimentsTousConfirmes() const;
  bool AllBuildingsDefined() const;
  /// Every building correctly defined and a programme other than
  /// `NonDefini` (so false without building).
  bool DefiniCompletement() const;
  /// Some building qualifies for the bonus (false without building).
  bool ContientBatimentBonifie() const;
  /// Every building qualifies for the bonus.
  bool EstSeuilReduit() const;
  /// Some building has a supplier that is not the maker (false without
  /// building).
  bool UnFournisseurAutreQueKV() const;
  /// Every building has a market and agricultural and other buildings are
  /// mixed (false without building).
  bool IsProgrammeAppuiKVMultiple() const;

  // Totals over the buildings, in order.
  double GetAppuiTotal() const;
  double GetAppuiEnergieTotal() const;
  double GetAppuiPuissanceRDPTotal() const;
  double GetAppuiPuissanceGDPTotal() const;
  /// EKVARNIntOverflow beyond 32 bits.
  int EconomiesElectriquesTotal() const;
  int EconomiesAdmissiblesTotal() const;
  double EconomiesPuissanceRDPTotal() const;
  double EconomiesPuissanceGDPTotal() const;
  /// The power totals truncated; EKVARNRangeError outside 32 bits.
  int EconomiesPuissanceRDPTotalEntier() const;
  int EconomiesPuissanceGDPTotalEntier() const;

  // Threshold and incentive.
  /// By the stored programme: `OffreSimplifie` 500.00 when every building
  /// qualifies for the bonus, else 2,500.00; `Agricole` 100.00; otherwise
  /// 2,500.00.
  TKVARNMonnaie GetSeuil() const;
  /// The total support, to the nearest ten-thousandth, is at least the
  /// threshold. Comparing in currency keeps a total of whole cents that
  /// reaches the threshold exactly from falling a binary hair below it.
  bool GetSeuilAppuiAtteint() const;
  /// Whether the project earns the incentive remuneration: never without an
  /// option or with an option that does not admit it (only 2 and 3 do);
  /// otherwise by file version: 1.0 no; 2.0 to 4.1 unless the stored
  /// programme is agricultural; 5.0 and 5.1 the stored flag. Another version
  /// raises EKVARNAssertionFailed("Error Message").
  bool GetRemunerationIncitativeAdmissible() const override;
  const TKVARNProjetReference& Reference() const override { return FReference; }
  /// "Admissible" or "Non admissible".
  QString GetRemunerationIncitativeAdmissibleTXT() const;
  /// Reads the computed admissibility; writes the stored flag.
  bool RemunerationIncitativeAdmissible() const { return GetRemunerationIncitativeAdmissible(); }
  void SetRemunerationIncitativeAdmissible(bool value) { FRemunerationIncitativeAdmissible = value; }
  /// The incentive amount as the main window last set it.
  double RemunerationIncitativeMontant() const { return FRemunerationIncitativeMontant; }
  void SetRemunerationIncitativeMontant(double value) { FRemunerationIncitativeMontant = value; }
  /// 0 when not admissible; otherwise the sum of the buildings' incentives,
  /// each taken to the nearest ten-thousandth first.
  TKVARNMonnaie GetRemunerationIncitative() const;
  /// The threshold is reached, the project is valid and the user confirmed
  /// it.
  bool GetShowAppui() const;

  // Option-dependent tests (false without an option).
  /// The option is the client with a partner (2).
  bool RoleResponsableRequis() const;
  /// The option is the aggregator (3).
  bool EstOptionAgregateur() const;
  /// File versions 2.0 to 3.1: true; otherwise the option is the aggregator
  /// or some building has a supplier other than the maker.
  bool NEQRequis() const;

  /// Whether `numeros` is one or more energy-analysis project numbers,
  /// "WOQ-" and seven digits without regard to case, separated by one
  /// comma, semicolon, colon or white-space character.
  static bool EstNoReferenceAnalyseValide(const QString& numeros);
  /// The project's analysis numbers pass that test.
  bool NoProjetsAnalyseEnergetiqueValides() const;

  // Validations that gate the steps.
  /// The threshold is reached and every building has a measure.
  bool ValidePourEtapeAdm() const;
  /// The same; `ContientDonneesErronees` is left as it is.
  bool ValidePourRapport(bool& ContientDonneesErronees) const;
  /// Whether the project may be submitted. `ContientDonneesErronees` tells
  /// that some building holds a filled number that fails its check (it is
  /// reset first and reflects every building).
  bool ValidePourEnvoi(bool& ContientDonneesErronees) const;
  /// The administrative data of the project and of every building are
  /// complete for the option; each building's erroneous flag is or-ed into
  /// `ContientDonneesErronees`, which is not reset first.
  bool InfoAdminitrativesValides(bool& ContientDonneesErronees) const;

  // Report getters.
  /// A null date for file versions before 3.2, else the stored date.
  QDate GetRappAdm_DateDebutTravaux() const;
  QDate GetRappAdm_DateFinTravaux() const;
  /// "yyyy-MM-dd", or "Non applicable" without a date.
  QString GetRappAdm_DateDebutTravauxAsString() const;
  QString GetRappAdm_DateFinTravauxAsString() const;
  /// "Non applicable" for file versions up to 2.1 or without numbers,
  /// otherwise the analysis numbers trimmed.
  QString GetRappAdm_NoProjeVoletAnalyseEnergetique() const;
  /// "Tremvalis" for file versions before 3.2, else the stored programme's
  /// text.
  QString GetRappAdm_ProgrammeAppuiDesc() const;
  /// "NEQ" for file versions before 3.2, else the identification text kept
  /// from the file.
  QString GetRappAdm_TypeIdentificationParticipant() const;
  const QString& GetRappAdm_IdentificationParticipant() const { return FParticipantNoIdentification; }
  /// "????".
  QString GetAdmissibiliteMessage() const;
  QString GetSeuilAdmissibiliteString() const;

private:
  IKVARNStockageProjet& Stockage() const;
  bool AvantVersion(TVERSION version) const;
  bool DonneesProjetCompletes() const;
  bool TousLesBatimentsCompletes(bool& ContientDonneesErronees) const;
  bool DatesTravauxValides() const;
  bool ResponsablesPrincipauxPresents() const;

  TKVARNProjetReference FReference;
  TVERSION FVERSION_FICHIER = TVERSION::V5_1;
  QString FDBProgName;
  QString FDBProgVers;
  QString FEXEProgVersion;
  int FDernNoMesure = 0;
  int FDernNoBatiment = 0;
  bool FIsValid = false;
  bool FIsConfirmedByUser = false;
  QDateTime FDateConfirmation;
  int FDBID = 0;
  TKVARNSiteList FSites;
  TKVARNResponsableList FResponsables;
  QString FTitre;
  const TKVARNOptionParticipation* FxOptionParticipation = nullptr;
  const TKVARNIdentificationParticipant* FxIdentificationParticipant = nullptr;
  QString FParticipantNomEntreprise;
  QString FParticipantNoIdentification;
  QString FParticipantAdresseEntreprise;
  TKVARNProgrammeAppui FProgrammeAppuiKV = TKVARNProgrammeAppui::NonDefini;
  bool FRemunerationIncitativeAdmissible = false;
  double FRemunerationIncitativeMontant = 0.0;
  QDate FDateDebutTravaux;
  QDate FDateFinTravaux;
  bool FOrganismeExemptImpot = false;
  const TKVARNIdentificationParticipant* FxIdentificationPartenaire = nullptr;
  QString FPartenaireNomEntreprise;
  QString FPartenaireNoIdentification;
  bool FPartenaireOrganismeExemptImpot = false;
  QString FFilename;
  QByteArray FEmpreinteFichier;
  bool FIsModified = false;
  QString FOptionParticipationTXT;
  QString FIdentificationParticipantTXT;
  QString FIdentificationPartenaireTXT;
  bool FSoumisAnalyseEnergetique = false;
  QString FNoProjetsAnalyseEnergetique;
};

/// Revalidates the measures of every building of `project`; returns
/// `changed` (when given) and the buildings whose validation changed the
/// state of a measure, in project order: those whose rows a refresh writes
/// again.
std::vector<const TKVARNBatiment*> ValiderMesuresProjet(TKVARNProject& project, const TKVARNBatiment* changed);

}  // namespace Kvarn::Model
