/*
 * Implements the ordered building list and the rules that decide whether a project can be sealed,
 * reported and submitted. Totals and building tests are recomputed from the buildings on every
 * call, whereas the support programme is stored by SealIt and from then on drives the threshold
 * and the incentive. Version rules compare positions in a table, so a file of an older version
 * keeps its own behaviour. Reading and writing are passed to the store held in the project
 * reference. Submission chains the checks: threshold and measures, project data, buildings, dates,
 * people, then analysis numbers.
 */
#include "Projet.h"

#include "ARNErrors.h"
#include "SiteRapport.h"
#include "Sommes.h"
#include "VeskDialogs.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Kvarn::inline Model {
namespace {

using TVERSION = TKVARNProject::TVERSION;

// The order is the age order that every version comparison relies on, because GetNoVersion returns
// the index plus 1: V3_2 is at index 5, so its number is 6. A new version goes at its
// chronological place, with its text at the same index below.
constexpr TVERSION kVersions[] = {TVERSION::V1,   TVERSION::V2,   TVERSION::V2_1, TVERSION::V3_0, TVERSION::V3_1,
                                  TVERSION::V3_2, TVERSION::V4_0, TVERSION::V4_1, TVERSION::V5_0, TVERSION::V5_1};
// Read with indexes bounded by kVersions alone, so a table shorter than that one would be read
// past its end.
const char* const kTextesVersion[] = {"1.0", "2.0", "2.1", "3.0", "3.1", "3.2", "4.0", "4.1", "5.0", "5.1"};

// Works dates before this one are refused at submission.
const QDate kDebutProgramme(2018, 1, 1);
// Day 0 of the date values the files store: a date after it is a date.
const QDate kDateZero(1899, 12, 30);

const QString kNonApplicable = QStringLiteral("Non applicable");

// True for an empty list, and it stops at the first building that fails. A predicate that must
// reach every building needs a plain loop, as in TousLesBatimentsCompletes.
template <typename Pred>
bool TousLesSites(const TKVARNSiteList& sites, Pred pred) {
  return std::all_of(sites.begin(), sites.end(), [&](const auto& s) { return pred(*s); });
}

// False for an empty list; it stops at the first match.
template <typename Pred>
bool UnDesSites(const TKVARNSiteList& sites, Pred pred) {
  return std::any_of(sites.begin(), sites.end(), [&](const auto& s) { return pred(*s); });
}

int TronqueEntier(double valeur) {
  const double t = std::trunc(valeur);
  // The bounds are written positively and then negated so that NaN, which fails every comparison,
  // is refused too. The check has to come before the cast, which is undefined for a value an int
  // cannot hold. It applies to the truncated value: 2147483647.9 passes and gives 2147483647.
  if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max()))
    throw EKVARNRangeError();
  return static_cast<int>(t);
}

int Prochain(int& dernier) {
  // Tested before the increment, since overflowing a signed int is undefined; the throw therefore
  // leaves the counter as it was.
  if (dernier == std::numeric_limits<int>::max()) throw EKVARNIntOverflow();
  return ++dernier;
}

bool EstAgricole(const TKVARNBatiment& site) { return site.MarcheDetaille() == TKVARNMarcheDetaille::Agricole; }

QString DateRapport(const QDate& date) {
  // Day 0 itself counts as no date: 1899-12-30 gives the "Non applicable" text, 1899-12-31 is
  // printed.
  return date.isValid() && date > kDateZero ? date.toString(QStringLiteral("yyyy-MM-dd")) : kNonApplicable;
}

}  // namespace

QString ProgrammeAppuiTXT(TKVARNProgrammeAppui value) {
  switch (value) {
    case TKVARNProgrammeAppui::NonDefini: return QStringLiteral("Non défini");
    case TKVARNProgrammeAppui::OffreSimplifie: return QStringLiteral("Tremvalis");
    case TKVARNProgrammeAppui::Agricole: return QStringLiteral("Terravine");
  }
  return {};
}

// ---------------------------------------------------------------------------
// Buildings

TKVARNBatiment& TKVARNSiteList::Add(std::unique_ptr<TKVARNBatiment> site) {
  // The vector holds pointers, so when it grows the buildings themselves stay in place, and the
  // returned reference remains good until that building is removed.
  FItems.push_back(std::move(site));
  return *FItems.back();
}

void TKVARNSiteList::Delete(int index) {
  // Called only for its range check: erasing at an index outside the vector would be undefined.
  Items(index);
  FItems.erase(FItems.begin() + index);
}

void TKVARNSiteList::Remove(const TKVARNBatiment* site) {
  // The building is found by address, and once Delete has run `site` points to freed memory.
  const int index = IndexOf(site);
  if (index >= 0) Delete(index);
}

// The const covers the list, not its contents: a caller holding a const list still gets a building
// it can modify.
TKVARNBatiment& TKVARNSiteList::Items(int index) const {
  if (index < 0 || index >= Count()) throw EKVARNArgumentOutOfRange();
  return *FItems[static_cast<std::size_t>(index)];
}

int TKVARNSiteList::IndexOf(const TKVARNBatiment* site) const {
  const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& s) { return s.get() == site; });
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TKVARNBatiment* TKVARNSiteList::TrouverSitePourRapportKV() const {
  // The namespace qualification is needed because the member of the same name hides the free
  // template inside this class.
  return Kvarn::TrouverSitePourRapportKV<TKVARNBatiment>(FItems);
}

// ---------------------------------------------------------------------------
// File versions

int TKVARNProject::GetNoVersion(TVERSION version) {
  // This search is the basis of AvantVersion and NEQRequis, so a value missing from the table
  // raises there as well instead of comparing wrongly.
  const auto it = std::find(std::begin(kVersions), std::end(kVersions), version);
  if (it == std::end(kVersions)) throw EKVARNAssertionFailed(QStringLiteral("GetNoVersion"));
  return static_cast<int>(it - std::begin(kVersions)) + 1;
}

QString TKVARNProject::TexteVersion(TVERSION version) {
  return QString::fromLatin1(kTextesVersion[GetNoVersion(version) - 1]);
}

std::optional<TVERSION> TKVARNProject::VersionDeTexte(QStringView texte) {
  for (std::size_t i = 0; i < std::size(kVersions); ++i)
    if (texte.compare(QLatin1StringView(kTextesVersion[i]), Qt::CaseInsensitive) == 0) return kVersions[i];
  return std::nullopt;
}

bool TKVARNProject::AvantVersion(TVERSION version) const {
  // Strictly before: a 3.2 file is not before V3_2 (6 < 6 is false), a 3.1 file is (5 < 6).
  return GetNoVersion(FVERSION_FICHIER) < GetNoVersion(version);
}

// ---------------------------------------------------------------------------
// Life cycle, flags, numbering

TKVARNProject::TKVARNProject(TKVARNProjetReference reference)
    : FReference(std::move(reference)), FResponsables(FReference.Roles) {
  // SealIt uses the dialog service without testing it, hence the refusal here. The people list
  // above is built from FReference, not from the parameter, which has already been moved from;
  // this relies on FReference being declared before FResponsables.
  if (!FReference.Dialogs) throw EKVARNAssertionFailed(QStringLiteral("Projet sans service de dialogue"));
}

TKVARNProject::~TKVARNProject() { ClearValidations(); }

IKVARNStockageProjet& TKVARNProject::Stockage() const {
  // Checked on use and not at construction, so a project without a store can still be edited and
  // computed; only the file operations raise.
  if (!FReference.Stockage) throw EKVARNAssertionFailed(QStringLiteral("Application non initialisée"));
  return *FReference.Stockage;
}

bool TKVARNProject::SaveToFile(const QString& fileName) { return Stockage().Enregistrer(*this, fileName); }

bool TKVARNProject::LoadFromFile(const QString& fileName, bool ignoreProgAndVersion) {
  return Stockage().Charger(*this, fileName, ignoreProgAndVersion);
}

bool TKVARNProject::ExportFinal(const QString& fileName) { return Stockage().ExporterFinal(*this, fileName); }

void TKVARNProject::Clear() {
  // Title, participant, partner, dates, option, stored programme, confirmation and the modified
  // flag are not touched here; a caller that needs them reset must do so itself.
  FSites.Clear();
  while (FResponsables.Count() > 0) FResponsables.Delete(FResponsables.Count() - 1);
  FDernNoMesure = 0;
  FDernNoBatiment = 0;
  FOptionParticipationTXT.clear();
  FIsValid = false;
}

void TKVARNProject::SetIsConfirmedByUser(bool value) {
  FIsConfirmedByUser = value;
  DataChanged();
}

int TKVARNProject::GetProchainNoMesure() { return Prochain(FDernNoMesure); }
int TKVARNProject::GetProchainNoBatiment() { return Prochain(FDernNoBatiment); }

void TKVARNProject::SetEnteteFichier(const QString& progName, const QString& progVers, const QString& exeVersion) {
  FDBProgName = progName;
  FDBProgVers = progVers;
  FEXEProgVersion = exeVersion;
}

// ---------------------------------------------------------------------------
// Option, partner

void TKVARNProject::ChangerOptionParticipation(const TKVARNOptionParticipation* value) {
  // Stored before the null test, so passing nullptr removes the option while the people stay
  // unchanged.
  FxOptionParticipation = value;
  if (!value) return;
  if (value->EstInterne())
    FResponsables.ConvertirTousEnInterne();
  else
    FResponsables.CreerExterneSiRequis();
}

void TKVARNProject::SetPartenaireNomEntreprise(const QString& value) {
  FPartenaireNomEntreprise = value;
  FResponsables.ForcerNomEntrepriseExterne(value);
}

bool TKVARNProject::RoleResponsableRequis() const {
  return FxOptionParticipation && FxOptionParticipation->EstClientAvecPartenaire();
}

bool TKVARNProject::EstOptionAgregateur() const {
  return FxOptionParticipation && FxOptionParticipation->EstAgregateur();
}

bool TKVARNProject::NEQRequis() const {
  // Both ends are included: numbers 2 to 5 need the NEQ whatever the option. Version 1.0 and
  // versions from 3.2 on fall through to the option and supplier test.
  const int no = GetNoVersion(FVERSION_FICHIER);
  if (no >= GetNoVersion(TVERSION::V2) && no <= GetNoVersion(TVERSION::V3_1)) return true;
  return EstOptionAgregateur() || UnFournisseurAutreQueKV();
}

// ---------------------------------------------------------------------------
// Building tests, programme, sealing

bool TKVARNProject::BatimentsTousConfirmes() const {
  return TousLesSites(FSites, [](const TKVARNBatiment& s) { return s.Confirme(); });
}

bool TKVARNProject::AllBuildingsDefined() const {
  return TousLesSites(FSites, [](const TKVARNBatiment& s) { return s.IsCorrectlyDefined(); });
}

bool TKVARNProject::DefiniCompletement() const {
  return AllBuildingsDefined() && GetProgrammeAppuiKV() != TKVARNProgrammeAppui::NonDefini;
}

bool TKVARNProject::ContientBatimentBonifie() const {
  return UnDesSites(FSites, [](const TKVARNBatiment& s) { return s.EstBonifie(); });
}

bool TKVARNProject::EstSeuilReduit() const {
  return TousLesSites(FSites, [](const TKVARNBatiment& s) { return s.EstBonifie(); });
}

bool TKVARNProject::UnFournisseurAutreQueKV() const {
  return UnDesSites(FSites, [](const TKVARNBatiment& s) {
    // A building without a supplier does not count as having another one; the first test also
    // guards the dereference.
    return s.FournisseurElectricite() && !s.FournisseurElectricite()->EstKV();
  });
}

bool TKVARNProject::IsProgrammeAppuiKVMultiple() const {
  // The market test comes first, so the agricultural and other searches run only once every
  // building has a market.
  return TousLesSites(FSites, [](const TKVARNBatiment& s) { return s.MarcheIsSet(); }) &&
         UnDesSites(FSites, EstAgricole) && UnDesSites(FSites, [](const TKVARNBatiment& s) { return !EstAgricole(s); });
}

TKVARNProgrammeAppui TKVARNProject::GetProgrammeAppuiKV() const {
  bool agricole = false;
  bool autre = false;
  for (const auto& s : FSites) {
    // One building without a market settles the answer, whatever the others have.
    if (!s->MarcheIsSet()) return TKVARNProgrammeAppui::NonDefini;
    (EstAgricole(*s) ? agricole : autre) = true;
  }
  // Equal flags cover two cases: both true when the kinds are mixed, both false when the loop
  // never ran.
  if (agricole == autre) return TKVARNProgrammeAppui::NonDefini;  // mixed, or no building
  return agricole ? TKVARNProgrammeAppui::Agricole : TKVARNProgrammeAppui::OffreSimplifie;
}

void TKVARNProject::SealIt() {
  // Every refusal and lookup comes before the first write, so a failed seal leaves the project as
  // it was.
  if (!AllBuildingsDefined()) {
    FReference.Dialogs->ShowDialogError(QStringLiteral("Tous les bâtiments ne sont pas correctement saisis."));
    return;
  }
  // Can still be NonDefini here, for mixed kinds or an empty project. That value is then stored,
  // and GetSeuil answers 2,500.00 for it.
  const TKVARNProgrammeAppui programme = GetProgrammeAppuiKV();
  // The agricultural programme has no aggregator: the client submits alone.
  // Looked up first, so that missing reference data changes nothing.
  const TKVARNOptionParticipation* option = FxOptionParticipation;
  if (programme == TKVARNProgrammeAppui::Agricole && EstOptionAgregateur()) option = &FReference.Options.Items(1);

  // Compared before the members are overwritten below; after the assignments both differences
  // would be lost.
  bool change = programme != FProgrammeAppuiKV || option != FxOptionParticipation;
  for (const auto& s : FSites) {
    // Confirme has to be read before SetConfirme. Sealing an already sealed and unchanged project
    // thus leaves the modified flag alone.
    change |= !s->Confirme();
    s->SetConfirme(true);
  }
  FProgrammeAppuiKV = programme;
  FxOptionParticipation = option;
  if (change) DataChanged();
}

// ---------------------------------------------------------------------------
// Totals

double TKVARNProject::GetAppuiTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetAppuiTotal(); });
}
double TKVARNProject::GetAppuiEnergieTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetEnergieAppuiTotal(); });
}
double TKVARNProject::GetAppuiPuissanceRDPTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetPuissanceRDPAppuiTotal(); });
}
double TKVARNProject::GetAppuiPuissanceGDPTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetPuissanceGDPAppuiTotal(); });
}
int TKVARNProject::EconomiesElectriquesTotal() const {
  return SommeEntiere(FSites, [](const TKVARNBatiment& s) { return s.GetEconomiesElectrique(); });
}
int TKVARNProject::EconomiesAdmissiblesTotal() const {
  return SommeEntiere(FSites, [](const TKVARNBatiment& s) { return s.GetEconomiesAdmissibles(); });
}
double TKVARNProject::EconomiesPuissanceRDPTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetEconomiesPuissanceRDPTotal(); });
}
double TKVARNProject::EconomiesPuissanceGDPTotal() const {
  return Somme(FSites, [](const TKVARNBatiment& s) { return s.GetEconomiesPuissanceGDPTotal(); });
}
// The total is truncated, not each building: 1.6 and 1.6 give 3.2, hence 3, where truncating first
// would give 2.
int TKVARNProject::EconomiesPuissanceRDPTotalEntier() const { return TronqueEntier(EconomiesPuissanceRDPTotal()); }
int TKVARNProject::EconomiesPuissanceGDPTotalEntier() const { return TronqueEntier(EconomiesPuissanceGDPTotal()); }

// ---------------------------------------------------------------------------
// Threshold and incentive

TKVARNMonnaie TKVARNProject::GetSeuil() const {
  // Uses the programme stored at sealing, so editing a market does not move the threshold until
  // the next seal. The bonus test, in contrast, reads the buildings as they are now and is true
  // for an empty list, which gives 500.00 under OffreSimplifie.
  switch (FProgrammeAppuiKV) {
    case TKVARNProgrammeAppui::OffreSimplifie:
      return TKVARNMonnaie::DeDollars(EstSeuilReduit() ? 500 : 2500);
    case TKVARNProgrammeAppui::Agricole: return TKVARNMonnaie::DeDollars(100);
    case TKVARNProgrammeAppui::NonDefini: break;
  }
  return TKVARNMonnaie::DeDollars(2500);
}

// A total of 499.99999999 becomes 4999999.9999 ten-thousandths, rounds to 5000000 and reaches a
// threshold of 500.00. A total that is NaN or outside the currency range raises from DeReel.
bool TKVARNProject::GetSeuilAppuiAtteint() const { return TKVARNMonnaie::DeReel(GetAppuiTotal()) >= GetSeuil(); }

bool TKVARNProject::GetRemunerationIncitativeAdmissible() const {
  // The option is tested before the version, so the exception at the end can only occur with an
  // option that admits the incentive.
  if (!FxOptionParticipation || !FxOptionParticipation->EstAdmissibleRenumerationIncitative()) return false;
  switch (FVERSION_FICHIER) {
    case TVERSION::V1: return false;
    case TVERSION::V2:
    case TVERSION::V2_1:
    case TVERSION::V3_0:
    case TVERSION::V3_1:
    case TVERSION::V3_2:
    case TVERSION::V4_0:
    case TVERSION::V4_1: return FProgrammeAppuiKV != TKVARNProgrammeAppui::Agricole;
    // From 5.0 on the stored flag decides alone; the programme is no longer consulted.
    case TVERSION::V5_0:
    case TVERSION::V5_1: return FRemunerationIncitativeAdmissible;
  }
  throw EKVARNAssertionFailed(QStringLiteral("Error Message"));
}

QString TKVARNProject::GetRemunerationIncitativeAdmissibleTXT() const {
  return GetRemunerationIncitativeAdmissible() ? QStringLiteral("Admissible") : QStringLiteral("Non admissible");
}

TKVARNMonnaie TKVARNProject::GetRemunerationIncitative() const {
  TKVARNMonnaie total;
  if (!GetRemunerationIncitativeAdmissible()) return total;
  // Rounding each building first can differ from rounding the sum: two incentives of 0.00004 give
  // 0 each and 0 in total, while their sum 0.00008 would round to 0.0001.
  for (const auto& s : FSites) total += TKVARNMonnaie::DeReel(s->GetRemunerationIncitative());
  return total;
}

bool TKVARNProject::GetShowAppui() const { return GetSeuilAppuiAtteint() && FIsValid && FIsConfirmedByUser; }

// ---------------------------------------------------------------------------
// Validations

bool TKVARNProject::EstNoReferenceAnalyseValide(const QString& numeros) {
  // The pattern is anchored and takes exactly one separator between numbers:
  // "WOQ-1234567;woq-7654321" passes, but a comma followed by a space fails. Nothing is trimmed
  // here, so a leading space fails too. Being static, the expression is built once.
  static const QRegularExpression motif(QStringLiteral(R"(^WOQ-\d{7}([,;:\s]WOQ-\d{7})*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
  return motif.match(numeros).hasMatch();
}

bool TKVARNProject::NoProjetsAnalyseEnergetiqueValides() const {
  return EstNoReferenceAnalyseValide(FNoProjetsAnalyseEnergetique);
}

bool TKVARNProject::ValidePourEtapeAdm() const {
  return GetSeuilAppuiAtteint() &&
         TousLesSites(FSites, [](const TKVARNBatiment& s) { return s.MesuresImplantees().Count() > 0; });
}

bool TKVARNProject::ValidePourRapport(bool& /*ContientDonneesErronees*/) const { return ValidePourEtapeAdm(); }

bool TKVARNProject::DonneesProjetCompletes() const {
  // The null test on the identification kind must stay ahead of the IsValid call made through it.
  return !FTitre.isEmpty() && FxIdentificationParticipant &&
         FxIdentificationParticipant->IsValid(FParticipantNoIdentification) && !FParticipantNomEntreprise.isEmpty();
}

// Every building is asked, whatever the others answer, so that the erroneous
// flag covers the whole project.
bool TKVARNProject::TousLesBatimentsCompletes(bool& ContientDonneesErronees) const {
  bool completes = true;
  for (const auto& s : FSites) {
    bool erronees = false;
    // &= evaluates its right side even when `completes` is already false; && would skip the
    // remaining buildings and their erroneous flags.
    completes &= s->InfoAdministrativesCompletes(erronees);
    ContientDonneesErronees |= erronees;
  }
  return completes;
}

bool TKVARNProject::DatesTravauxValides() const {
  // Works that start and end on the same day are accepted, including on 2018-01-01 itself.
  return FDateDebutTravaux.isValid() && FDateFinTravaux.isValid() && FDateFinTravaux >= FDateDebutTravaux &&
         FDateDebutTravaux >= kDebutProgramme && FDateFinTravaux >= kDebutProgramme;
}

// A principal without a role counts on the participant's side.
bool TKVARNProject::ResponsablesPrincipauxPresents() const {
  if (!FxOptionParticipation) return false;
  const bool interne = FResponsables.ResponsableInternePrincipal() != nullptr;
  // An internal option needs only the internal principal; any other option needs an external one
  // as well.
  if (FxOptionParticipation->EstInterne()) return interne;
  return interne && FResponsables.ResponsableExternePrincipal() != nullptr;
}

bool TKVARNProject::ValidePourEnvoi(bool& ContientDonneesErronees) const {
  ContientDonneesErronees = false;
  bool valide = ValidePourEtapeAdm() && DonneesProjetCompletes();
  // Run even when the checks above failed, so the caller gets the erroneous flag for all
  // buildings. The early returns start only after this point, when the flag is final.
  valide &= TousLesBatimentsCompletes(ContientDonneesErronees);
  if (!valide || ContientDonneesErronees) return false;
  if (!DatesTravauxValides()) return false;
  // InfoCompletes fills these counts; only its result matters here.
  int nbInternes = 0;
  int nbExternes = 0;
  if (!FResponsables.InfoCompletes(RoleResponsableRequis(), nbInternes, nbExternes)) return false;
  if (!ResponsablesPrincipauxPresents()) return false;
  // The analysis numbers count only for a project submitted to energy analysis; otherwise invalid
  // or empty ones do not block it.
  return !FSoumisAnalyseEnergetique || NoProjetsAnalyseEnergetiqueValides();
}

bool TKVARNProject::InfoAdminitrativesValides(bool& ContientDonneesErronees) const {
  bool valide =
      FxOptionParticipation && !FParticipantNomEntreprise.isEmpty() && !FParticipantNoIdentification.isEmpty();
  // An empty people list skips this test and can pass, unlike in ValidePourEnvoi, which demands
  // the principals. `valide` being true also guarantees a non-null option for the dereference
  // below.
  if (valide && FResponsables.Count() > 0) {
    const bool interne = FxOptionParticipation->EstInterne();
    int nbInternes = 0;
    int nbExternes = 0;
    valide = FResponsables.InfoCompletes(RoleResponsableRequis(), nbInternes, nbExternes) &&
             (interne ? FResponsables.NbParticipant() : FResponsables.NbPartenaire()) > 0;
  }
  valide &= TousLesBatimentsCompletes(ContientDonneesErronees);
  return valide;
}

// ---------------------------------------------------------------------------
// Report getters

QDate TKVARNProject::GetRappAdm_DateDebutTravaux() const {
  return AvantVersion(TVERSION::V3_2) ? QDate() : FDateDebutTravaux;
}

QDate TKVARNProject::GetRappAdm_DateFinTravaux() const {
  return AvantVersion(TVERSION::V3_2) ? QDate() : FDateFinTravaux;
}

QString TKVARNProject::GetRappAdm_DateDebutTravauxAsString() const {
  return DateRapport(GetRappAdm_DateDebutTravaux());
}
QString TKVARNProject::GetRappAdm_DateFinTravauxAsString() const { return DateRapport(GetRappAdm_DateFinTravaux()); }

QString TKVARNProject::GetRappAdm_NoProjeVoletAnalyseEnergetique() const {
  if (AvantVersion(TVERSION::V3_0)) return kNonApplicable;
  // Trimmed before the empty test, so numbers made only of spaces are reported as not applicable.
  const QString numeros = FNoProjetsAnalyseEnergetique.trimmed();
  return numeros.isEmpty() ? kNonApplicable : numeros;
}

QString TKVARNProject::GetRappAdm_ProgrammeAppuiDesc() const {
  return AvantVersion(TVERSION::V3_2) ? QStringLiteral("Tremvalis") : ProgrammeAppuiTXT(FProgrammeAppuiKV);
}

QString TKVARNProject::GetRappAdm_TypeIdentificationParticipant() const {
  return AvantVersion(TVERSION::V3_2) ? QStringLiteral("NEQ") : FIdentificationParticipantTXT;
}

QString TKVARNProject::GetAdmissibiliteMessage() const { return QStringLiteral("????"); }
QString TKVARNProject::GetSeuilAdmissibiliteString() const { return QStringLiteral("????"); }

std::vector<const TKVARNBatiment*> ValiderMesuresProjet(TKVARNProject& project, const TKVARNBatiment* changed) {
  std::vector<const TKVARNBatiment*> sites;
  // ValiderMesures has to stay on the left of ||: with the order swapped, the changed building
  // would be listed without being revalidated. `changed` is only compared by address, so it is
  // returned at its place in project order and only if it belongs to this project. The pointers
  // returned are not owned and last as long as their buildings.
  for (const auto& site : project.Sites())
    if (site->ValiderMesures() || site.get() == changed) sites.push_back(site.get());
  return sites;
}

}  // namespace Kvarn::Model
