/*
 * Implements the lookups, family paths and curve tests of the measure catalogue. A family knows
 * its parent only by id and resolves it through the shared family list, so building a path climbs
 * one lookup at a time, under a step budget that catches loops. A measure reaches its family
 * through the list that holds it and delegates its path questions there. Its curve tests all go
 * through CleCourbe, which chooses the measure id to look up. Ancestors must be in the list before
 * a path is asked for.
 */
#include "MesureCatalogue.h"

#include "ARNErrors.h"

#include <limits>

namespace Kvarn::inline Model {
namespace {

// Trims what the system's trimming removes: every code unit up to the blank.
QString TrimDelphi(QStringView texte) {
  qsizetype debut = 0;
  qsizetype fin = texte.size();
  while (debut < fin && texte[debut].unicode() <= u' ') ++debut;
  while (fin > debut && texte[fin - 1].unicode() <= u' ') --fin;
  return texte.sliced(debut, fin - debut).toString();
}

// A chain of parents longer than the dictionary can only be a loop in the
// parent ids of the reference data: stop rather than walk it forever.
[[noreturn]] void FamillesEnBoucle(int id) {
  throw Kvarn::Framework::EVeskException(
      QStringLiteral("Familles de mesures en boucle dans les données de référence (famille %1)").arg(id));
}

}  // namespace

void TKVARNConditionIDDict::Add(int conditionID, bool value) {
  // emplace leaves an existing entry untouched, so a duplicate raises the error without changing
  // the stored value.
  if (!FItems.emplace(conditionID, value).second) throw EKVARNDuplicate();
}

std::vector<int> TKVARNConditionIDDict::Keys() const {
  std::vector<int> keys;
  keys.reserve(FItems.size());
  for (const auto& [id, value] : FItems) keys.push_back(id);
  return keys;
}

TKVARNMesureListEnumerator TKVARNMesureList::GetEnumerator() const {
  return TrierParOrdreEtTexte<TKVARNMesureInfo>(Values(), [](const TKVARNMesureInfo& m) { return m.Nom(); });
}

TKVARNMesureInfo* TKVARNFamilleMesureList::FindMesureByID(int MesureID) const {
  // Tries each family's dictionary in turn; if two families held the same id, the first one
  // visited would win.
  for (const TKVARNFamilleMesureInfo* famille : Values())
    if (TKVARNMesureInfo* mesure = famille->Mesures().Find(MesureID)) return mesure;
  return nullptr;
}

TKVARNCategorieMesureEnumerator TKVARNFamilleMesureList::GetEnumerator() const {
  return TrierParOrdreEtTexte<TKVARNFamilleMesureInfo>(Values(),
                                                       [](const TKVARNFamilleMesureInfo& f) { return f.Nom(); });
}

TKVARNFamilleMesureInfo::TKVARNFamilleMesureInfo(TKVARNFamilleMesureList& lst)
    : FMesures(*this, TKVZEPDictionnaryType::Master), FLst(lst) {}

TKVARNFamilleMesureInfo::~TKVARNFamilleMesureInfo() = default;

TKVARNFamilleMesureInfo* TKVARNFamilleMesureInfo::Parent() const {
  if (EstPremierNiveau()) return nullptr;
  return &FLst.Items(FParentCatID);
}

// Both accessors of FTypeActif pass through here, so an unsupported nature throws before the
// two-element array is indexed.
int TKVARNFamilleMesureInfo::IndexNature(TKVARNNature Nat) {
  switch (Nat) {
    case TKVARNNature::NouveauBatiment: return 0;
    case TKVARNNature::BatimentExistant: return 1;
    default: throw EKVARNRangeError();
  }
}

bool TKVARNFamilleMesureInfo::IsActifFor(TKVARNNature Nat) const { return FTypeActif[IndexNature(Nat)]; }

void TKVARNFamilleMesureInfo::SetActifFor(TKVARNNature Nat, bool value) { FTypeActif[IndexNature(Nat)] = value; }

// Starts from the family's own name and puts one ancestor in front per step. For C under B under
// A, nbLevel 2 takes one step and gives "B – C"; 3 or more gives "A – B – C".
QString TKVARNFamilleMesureInfo::GetFamilleNbLevelDesc(int nbLevel) const {
  QString chemin = Nom();
  int restants = FLst.Count();
  const TKVARNFamilleMesureInfo* courante = this;
  for (int niveaux = 1; niveaux < nbLevel && !courante->EstPremierNiveau(); ++niveaux) {
    // A chain of n listed families needs at most n - 1 steps, so running out of budget proves a
    // loop. The error names the starting family, not the place where the loop closes.
    if (--restants < 0) FamillesEnBoucle(ID());
    courante = courante->Parent();
    chemin = courante->Nom() + kSeparateurFamille + chemin;
  }
  return chemin;
}

QString TKVARNFamilleMesureInfo::GetFamilleFullDesc() const {
  // With the largest int as limit, the climb ends at the top-level family or at the loop check.
  return GetFamilleNbLevelDesc(std::numeric_limits<int>::max());
}

QString TKVARNFamilleMesureInfo::GetFamilleFullSaufMainDesc() const {
  const QString chemin = GetFamilleFullDesc();
  // For "A – B – C" the first dash is at index 2; the text after it is " B – C", and trimming
  // leaves "B – C". Without a dash the result is empty.
  const qsizetype tiret = chemin.indexOf(QChar(u'\u2013'));
  if (tiret < 0) return {};
  return TrimDelphi(QStringView(chemin).sliced(tiret + 1));
}

QString TKVARNFamilleMesureInfo::GetFamilleMainDesc() const {
  const TKVARNFamilleMesureInfo* famille = this;
  // The budget is tested before it is decremented, so a loop is reported one step later than in
  // GetFamilleNbLevelDesc.
  for (int restants = FLst.Count(); !famille->EstPremierNiveau(); --restants) {
    if (restants < 0) FamillesEnBoucle(ID());
    famille = famille->Parent();
  }
  return famille->Nom();
}

bool TKVARNMesureInfo::AActif(int numero) const {
  if (numero < 1 || numero > 12) throw EKVARNRangeError();
  // Fields are numbered from 1, so field 12 is at index 11; the range check must come before the
  // cast to an unsigned index.
  return FAActif[static_cast<size_t>(numero - 1)];
}

void TKVARNMesureInfo::SetAActif(int numero, bool value) {
  if (numero < 1 || numero > 12) throw EKVARNRangeError();
  FAActif[static_cast<size_t>(numero - 1)] = value;
}

QString TKVARNMesureInfo::FamilleMesureDesc() const { return Famille().Nom(); }

int TKVARNMesureInfo::FamilleMesureID() const { return Famille().ID(); }

TKVARNCleCourbe TKVARNMesureInfo::CleCourbe(const TKVARNCaracteristiquesSite& xSite) const {
  // An entry with id 300 and FMesureCalculID 120 is tested against the curves of 120; with
  // FMesureCalculID 0 it is tested against those of 300.
  return TKVARNCleCourbe::Pour(FMesureCalculID >= 1 ? FMesureCalculID : ID(), xSite);
}

bool TKVARNMesureInfo::IsActifFor(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const {
  // Decided first because it needs neither a key nor a query. Otherwise a measure without curves
  // costs all four tests.
  if (AActif(4)) return true;
  const TKVARNCleCourbe cle = CleCourbe(xSite);
  return courbes.ExisteCourbeEnergie(cle) || courbes.ExisteCourbePuissance(cle) ||
         courbes.ExisteCourbePuissanceGDP(cle) || courbes.ExisteCourbeAppuiFixe(cle);
}

bool TKVARNMesureInfo::ExisteCourbeEnergie(const TKVARNCaracteristiquesSite& xSite,
                                           IKVARNCurveExistence& courbes) const {
  return courbes.ExisteCourbeEnergie(CleCourbe(xSite));
}

bool TKVARNMesureInfo::ExisteCourbePuissance(const TKVARNCaracteristiquesSite& xSite,
                                             IKVARNCurveExistence& courbes) const {
  return courbes.ExisteCourbePuissance(CleCourbe(xSite));
}

bool TKVARNMesureInfo::ExisteCourbePuissanceGDP(const TKVARNCaracteristiquesSite& xSite,
                                                IKVARNCurveExistence& courbes) const {
  return courbes.ExisteCourbePuissanceGDP(CleCourbe(xSite));
}

bool TKVARNMesureInfo::ExisteCourbeAppuiFixe(const TKVARNCaracteristiquesSite& xSite,
                                             IKVARNCurveExistence& courbes) const {
  return courbes.ExisteCourbeAppuiFixe(CleCourbe(xSite));
}

// Both branches include FS.Actif, so an input that is not asked is never required, even for a
// multi-source building.
bool TKVARNMesureInfo::EstRequisS(TKVARNSourceEnergie source) const {
  switch (FS.TypeSaisiCODE) {
    case TKVARNTypeSaisiS::TKVType::tss_S1:
    case TKVARNTypeSaisiS::TKVType::tss_S2:
    case TKVARNTypeSaisiS::TKVType::tss_S3: return FS.Actif && source == TKVARNSourceEnergie::Multiple;
    default: return FS.Actif;
  }
}

QString TKVARNMesureInfo::GetFamilleFullDesc() const { return Famille().GetFamilleFullDesc(); }
QString TKVARNMesureInfo::GetFamilleMainDesc() const { return Famille().GetFamilleMainDesc(); }
QString TKVARNMesureInfo::GetFamilleNbLevelDesc(int nbLevel) const {
  return Famille().GetFamilleNbLevelDesc(nbLevel);
}
QString TKVARNMesureInfo::GetFamilleFullSaufMainDesc() const { return Famille().GetFamilleFullSaufMainDesc(); }

TKVARNCleMesureImplantee TKVARNCleMesureImplantee::De(const TKVARNMesureInfo* mesureInfo) {
  // The default key has SansCatalogue set, which places it after every key built from a catalogue
  // measure.
  if (!mesureInfo) return {};
  // Path and name are joined without a separator: family path "A – B" and measure "C" give "A –
  // BC" before CleSansAccents converts it.
  return {false, CleSansAccents(mesureInfo->GetFamilleFullDesc() + mesureInfo->Nom())};
}

}  // namespace Kvarn::Model
