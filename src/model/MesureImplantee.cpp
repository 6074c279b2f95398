/*
 * Holds the measures of one building with their inputs, product data and support parameters, and
 * decides when savings are computed again. A measure reaches its project and building through the
 * list that owns it, so the list pointer must be set before UpdateEconomie runs. Ajouter computes
 * on entry, updateCalcul recomputes the whole list, and SetEtat recomputes a listed measure that
 * starts to count. The list keeps an owning vector for order and a hash of raw pointers for lookup
 * by GUID, and both must change together. The grid methods turn a measure into display cells,
 * where a null variant means that the cell does not apply.
 */
#include "MesureImplantee.h"

#include "ARNErrors.h"
#include "Batiment.h"

#include <QByteArrayView>
#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace Kvarn::inline Model {
namespace {

// A random (version 4) GUID from the process's securely seeded generator.
// A measure's GUID is only its key in its building's list; the system's
// generator, a CPU instruction that virtual machines may trap, costs about a
// microsecond a call, as much as reading the rest of a measure from a file.
QUuid NouveauGUID() {
  std::array<quint32, 4> mots;
  QRandomGenerator::global()->fillRange(mots.data(), mots.size());
  std::array<char, 16> octets;
  static_assert(sizeof(mots) == sizeof(octets));
  std::memcpy(octets.data(), mots.data(), octets.size());
  // The low four random bits stay and the high four become 4: 0xB7 gives 0x07, then 0x47.
  octets[6] = char((octets[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become binary 10 and the other six stay random: 0xF1 gives 0x31, then 0xB1.
  octets[8] = char((octets[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  return QUuid::fromRfc4122(QByteArrayView(octets.data(), qsizetype(octets.size())));
}

}  // namespace

// The list of counting states is explicit, so a state added to the enumeration does not count
// until it gets a case here. SetEtat relies on this same test to detect the moment a measure
// starts to count.
bool EtatCompte(TKVARNEtatMesure etat) {
  switch (etat) {
    case TKVARNEtatMesure::Valide:
    case TKVARNEtatMesure::DLCWizSuggestionAcceptee:
    case TKVARNEtatMesure::DLCWizSuggestionRefusee:
    case TKVARNEtatMesure::DLCWizNonVerifiee:
    case TKVARNEtatMesure::DLCHorticole: return true;
    default: return false;
  }
}

TKVARNMesureImplantee::TKVARNMesureImplantee(int lNoSeq) : FNoSequentiel(lNoSeq), FID(NouveauGUID()) {}

TKVARNMesureImplantee::~TKVARNMesureImplantee() = default;

// The unit-support level, percentage and multiplier flags of both kinds also survive; only these
// three fields are reset.
void TKVARNMesureImplantee::InitValeur(IKVARNProjet* /*prj*/, TKVARNBatiment* /*site*/) {
  for (TKVARNTypeCourbe type : {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance}) {
    TKVARNAppuiCourbe& a = Appui(type);
    a.AppuiFixe = 0.0;
    a.NiveauAppui = 0.0;
    a.MesureCourbeID = 0;
  }
}

void TKVARNMesureImplantee::SetEtat(TKVARNEtatMesure v) {
  // Going from one counting state to another, such as DLCWizNonVerifiee to Valide, computes
  // nothing. The computation runs while FEtat still holds the old state, so an exception leaves
  // before the assignment below.
  if (FaLst && FaLst->Site() && !EtatCompte(FEtat) && EtatCompte(v)) UpdateEconomie(FaLst->Projet());
  FEtat = v;
}

QString TKVARNMesureImplantee::GetDescription() const { return FxMesureInfo ? FxMesureInfo->Nom() : QString(); }

// Fields are copied one by one, so a new field must be added here or the copy keeps its initial
// value. The constructor supplies the fresh GUID, and the null list pointer means the copy has no
// building until it is added to a list; Ajouter then replaces its initial savings.
std::unique_ptr<TKVARNMesureImplantee> TKVARNMesureImplantee::Duplicate(int lNoSeq) const {
  auto c = std::make_unique<TKVARNMesureImplantee>(lNoSeq);
  c->FNoMesureID = FNoMesureID;
  // Both measures point to the same catalogue entry, which neither owns.
  c->FxMesureInfo = FxMesureInfo;

  c->FValeurXID = FValeurXID;
  c->FValeurX = FValeurX;
  c->FValeurXDesc = FValeurXDesc;
  c->FValeurYID = FValeurYID;
  c->FValeurY = FValeurY;
  c->FValeurYDesc = FValeurYDesc;
  c->FValeurYFactRecherche = FValeurYFactRecherche;
  c->FValeurZID = FValeurZID;
  c->FValeurZ = FValeurZ;
  c->FValeurZDesc = FValeurZDesc;
  c->FValeurKID = FValeurKID;
  c->FValeurK_Gain = FValeurK_Gain;
  c->FValeurK_Dollars = FValeurK_Dollars;
  c->FValeurKDesc = FValeurKDesc;
  c->FValeurNID = FValeurNID;
  c->FValeurN_Gain = FValeurN_Gain;
  c->FValeurN_Dollars = FValeurN_Dollars;
  c->FValeurNDesc = FValeurNDesc;
  c->FValeurPID = FValeurPID;
  c->FValeurP_Gain = FValeurP_Gain;
  c->FValeurP_Dollars = FValeurP_Dollars;
  c->FValeurPDesc = FValeurPDesc;
  c->FValeurSID = FValeurSID;
  c->FValeurS = FValeurS;
  c->FValeurSDesc = FValeurSDesc;

  c->FDLCModele = FDLCModele;
  c->FDLCEstVerifie = FDLCEstVerifie;
  c->FDLCEstValide = FDLCEstValide;
  c->FDLCDateValidation = FDLCDateValidation;
  c->FDLCResultatValidation = FDLCResultatValidation;
  c->FEnergyStarUniqueID = FEnergyStarUniqueID;
  c->FDLCModeleHorticole = FDLCModeleHorticole;
  c->FNoteComplementaire = FNoteComplementaire;
  c->FNoAHRI = FNoAHRI;
  c->FNoFactureKVRef = FNoFactureKVRef;

  c->FEtat = FEtat;
  c->FWizUsed = FWizUsed;
  c->FWizDLCProductID = FWizDLCProductID;
  c->FWizDLCDateDebutTravauxRequise = FWizDLCDateDebutTravauxRequise;
  c->FWizDLCDateDebutTravaux = FWizDLCDateDebutTravaux;
  c->FWizDLCReponseJSON = FWizDLCReponseJSON;
  c->FWizDLCRepFabricant = FWizDLCRepFabricant;
  c->FWizDLCRepMarque = FWizDLCRepMarque;
  c->FWizDLCRepModele = FWizDLCRepModele;
  c->FWizDLCRepFlux = FWizDLCRepFlux;
  c->FWizDLCRepMesureID = FWizDLCRepMesureID;
  c->FWizDLCRepMesureSuggeree = FWizDLCRepMesureSuggeree;
  c->FWizDLCMesureSuggereeAcceptee = FWizDLCMesureSuggereeAcceptee;
  c->FWizDLCNoteJustificative = FWizDLCNoteJustificative;
  c->FWizESUniqueID = FWizESUniqueID;
  c->FWizESReponseFrom = FWizESReponseFrom;
  c->FWizESReponseJSON = FWizESReponseJSON;
  c->FWizESRepMarque = FWizESRepMarque;
  c->FWizESRepModele = FWizESRepModele;
  c->FWizESRepColdClimat = FWizESRepColdClimat;
  c->FWizESRepCoolingCapacity = FWizESRepCoolingCapacity;
  c->FWizESRepHeatingCapacity = FWizESRepHeatingCapacity;
  c->FWizESRepMesureID = FWizESRepMesureID;
  c->FWizDLCIsDown = FWizDLCIsDown;
  c->FAgricoleNoModele = FAgricoleNoModele;
  c->FAgricoleFabricant = FAgricoleFabricant;
  c->FExclusIncitatifAgricole = FExclusIncitatifAgricole;

  // The unit support of energy and power, and the energy curve in full, but
  // of the power curve only its level and row: its fixed support and the GDP
  // parameters are left to the copy's own computation.
  for (TKVARNTypeCourbe type : {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance}) {
    const TKVARNAppuiCourbe& a = Appui(type);
    TKVARNAppuiCourbe& b = c->Appui(type);
    b.NiveauAppuiUnitaire = a.NiveauAppuiUnitaire;
    b.PctAppuiUnitaire = a.PctAppuiUnitaire;
    b.AppuiUnitaireMultX = a.AppuiUnitaireMultX;
    b.AppuiUnitaireMultY = a.AppuiUnitaireMultY;
    b.NiveauAppui = a.NiveauAppui;
    b.MesureCourbeID = a.MesureCourbeID;
  }
  c->Appui(TKVARNTypeCourbe::Energie).AppuiFixe = Appui(TKVARNTypeCourbe::Energie).AppuiFixe;
  return c;
}

void TKVARNMesureImplantee::ViderValeurX() {
  FValeurXID = 0;
  FValeurXDesc.clear();
  // Neutral is 1.0, not the 0.0 of a new measure, because X can serve as a multiplier.
  FValeurX = 1.0;
}

void TKVARNMesureImplantee::ViderValeurY() {
  FValeurYID = 0;
  FValeurYDesc.clear();
  FValeurY = 1.0;
  // As the divisor of the curve lookup key, 1.0 leaves the key equal to X.
  FValeurYFactRecherche = 1.0;
}

void TKVARNMesureImplantee::ViderValeurZ() {
  FValeurZID = 0;
  FValeurZDesc.clear();
  FValeurZ = 1.0;
}

void TKVARNMesureImplantee::ViderValeurS() {
  FValeurSID = 0;
  FValeurSDesc.clear();
  FValeurS = 1.0;
}

void TKVARNMesureImplantee::ViderValeurK() {
  FValeurKID = 0;
  FValeurKDesc.clear();
  FValeurK_Gain = 1.0;
  FValeurK_Dollars = 1.0;
}

void TKVARNMesureImplantee::ViderValeurN() {
  FValeurNID = 0;
  FValeurNDesc.clear();
  FValeurN_Gain = 1.0;
  FValeurN_Dollars = 1.0;
}

void TKVARNMesureImplantee::ViderValeurP() {
  FValeurPID = 0;
  FValeurPDesc.clear();
  FValeurP_Gain = 1.0;
  FValeurP_Dollars = 1.0;
}

// Only the inputs change: savings and support parameters keep their last values until the measure
// is computed again.
void TKVARNMesureImplantee::ViderTousLesValeurs() {
  ViderValeurX();
  ViderValeurY();
  ViderValeurZ();
  ViderValeurS();
  ViderValeurK();
  ViderValeurN();
  ViderValeurP();
}

bool TKVARNMesureImplantee::GetInfoPourGrille(QStringList& lst) const {
  lst.clear();
  return true;
}

bool TKVARNMesureImplantee::GetInfoPourRapport(QStringList& /*lst*/) const { return true; }

QString TKVARNMesureImplantee::GetResultatDLC() const {
  if (!AActif(1)) return {};
  // Tested before the validity flag, so a measure marked valid but not verified still reads "non
  // vérifié".
  if (!FDLCEstVerifie) return QStringLiteral("non vérifié");
  return FDLCEstValide ? QStringLiteral("Valide") : QStringLiteral("non valide");
}

// The first active field in this order wins: with 1 and 6 both active, the result is FDLCModele.
// For 8 or 9 the separator is present even when the manufacturer or model is empty.
QString TKVARNMesureImplantee::ReferenceProduit() const {
  if (AActif(1)) return FDLCModele;
  if (AActif(6)) return FDLCModeleHorticole;
  if (AActif(8) || AActif(9)) return FAgricoleFabricant + QStringLiteral(" | ") + FAgricoleNoModele;
  if (AActif(10)) return FNoAHRI;
  if (AActif(11)) return FNoFactureKVRef;
  if (AActif(12)) return FEnergyStarUniqueID;
  return {};
}

namespace {
// A true condition with an empty text still gives a non-null variant in Qt 6, so GetValeurGrille
// queues it as a blank cell.
QVariant Si(bool condition, const QString& valeur) { return condition ? QVariant(valeur) : QVariant(); }
}  // namespace

QVariant TKVARNMesureImplantee::GetValeurGrilleX() const {
  if (!FxMesureInfo || !FxMesureInfo->X().Actif || FxMesureInfo->X().TypeSaisiCODE == 100) return {};
  // The product lookup chose the measure, and with it what X stands for.
  const bool choisiParRecherche =
      FWizUsed != TKVARNWizard::Aucun && (FWizDLCMesureSuggereeAcceptee || FWizUsed == TKVARNWizard::EnerygyStar);
  // A heat-pump lookup hides X whatever the suggestion flag says; a lighting lookup hides it only
  // once its suggestion was accepted. With no lookup used, a set suggestion flag has no effect.
  return Si(!choisiParRecherche, FValeurXDesc);
}

QVariant TKVARNMesureImplantee::GetValeurGrilleY() const { return Si(FxMesureInfo && FxMesureInfo->Y().Actif, FValeurYDesc); }
QVariant TKVARNMesureImplantee::GetValeurGrilleZ() const { return Si(FxMesureInfo && FxMesureInfo->Z().Actif, FValeurZDesc); }
QVariant TKVARNMesureImplantee::GetValeurGrilleK() const { return Si(FxMesureInfo && FxMesureInfo->K().Actif, FValeurKDesc); }
QVariant TKVARNMesureImplantee::GetValeurGrilleN() const { return Si(FxMesureInfo && FxMesureInfo->N().Actif, FValeurNDesc); }
QVariant TKVARNMesureImplantee::GetValeurGrilleP() const { return Si(FxMesureInfo && FxMesureInfo->P().Actif, FValeurPDesc); }

// Unlike the other inputs, whether S is asked depends on the building's energy source as well as
// on the catalogue measure.
QVariant TKVARNMesureImplantee::GetValeurGrilleS(TKVARNSourceEnergie source) const {
  return Si(FxMesureInfo && FxMesureInfo->EstRequisS(source), FValeurSDesc);
}

QVariant TKVARNMesureImplantee::GetValeurGrilleAutrePrimaire() const { return Si(AActif(12), ReferenceProduit()); }

QVariant TKVARNMesureImplantee::GetValeurGrilleAutreSecondaire() const {
  // These are the numbers ReferenceProduit handles apart from 12, which has the primary cell. A
  // number added there must also be added to one of the two cells to appear in the grid.
  const bool actif = AActif(1) || AActif(6) || AActif(8) || AActif(9) || AActif(10) || AActif(11);
  return Si(actif, ReferenceProduit());
}

int TKVARNMesureImplantee::GetValeurGrille(const TKVARNBatiment& site, QQueue<QVariant>& valeurs) const {
  const QVariant cellules[] = {GetValeurGrilleX(), GetValeurGrilleY(), GetValeurGrilleAutrePrimaire(),
                               GetValeurGrilleZ(), GetValeurGrilleK(), GetValeurGrilleP(),
                               GetValeurGrilleN(), GetValeurGrilleS(site.Source()), GetValeurGrilleAutreSecondaire()};
  int ajoutes = 0;
  for (const QVariant& v : cellules) {
    // Skipped cells leave no gap: if only Y and S apply, two values are queued side by side and 2
    // is returned. Values already in the queue stay ahead of them.
    if (v.isNull()) continue;
    valeurs.enqueue(v);
    ++ajoutes;
  }
  return ajoutes;
}

// ---------------------------------------------------------------------------

TKVARNMesureImplanteeList::~TKVARNMesureImplanteeList() = default;

TKVARNMesureImplantee& TKVARNMesureImplanteeList::Ajouter(std::unique_ptr<TKVARNMesureImplantee> mesure) {
  // Must come before the computation, which finds the building through the list. Computing before
  // Add means that a failure leaves the list's contents unchanged, while a duplicate ID is found
  // only after the computation.
  mesure->SetListe(this);
  mesure->UpdateEconomie(Fprj);
  return Add(std::move(mesure));
}

TKVARNMesureImplantee& TKVARNMesureImplanteeList::Add(std::unique_ptr<TKVARNMesureImplantee> mesure) {
  if (FIndex.contains(mesure->ID())) throw EKVARNDuplicate();
  mesure->SetListe(this);
  // The reference stays valid after the move, and when the vector grows, because only the owning
  // pointer moves and not the measure itself.
  TKVARNMesureImplantee& ajoutee = *mesure;
  FItems.push_back(std::move(mesure));
  try {
    FIndex.insert(ajoutee.ID(), &ajoutee);
  } catch (...) {
    // Undoes the push when the hash insertion fails, so the vector never keeps a measure that Find
    // cannot reach. This also frees the measure.
    FItems.pop_back();
    throw;
  }
  return ajoutee;
}

void TKVARNMesureImplanteeList::Remove(const QUuid& id) {
  // The index entry goes first, so no lookup can return the measure once it is freed. Erasing
  // compares addresses and keeps the order of the others; references obtained earlier to this
  // measure become invalid.
  TKVARNMesureImplantee* mesure = FIndex.take(id);
  if (!mesure) return;
  std::erase_if(FItems, [mesure](const auto& m) { return m.get() == mesure; });
}

void TKVARNMesureImplanteeList::Clear() {
  FIndex.clear();
  FItems.clear();
}

bool TKVARNMesureImplanteeList::ContientMesure(const TKVARNMesureInfo* mesInfo) const {
  if (!mesInfo) return false;
  // Catalogue measures are compared by id, so two distinct objects with the same id match.
  // Measures without a catalogue entry are passed over.
  for (const auto& m : FItems)
    if (m->MesureInfo() && m->MesureInfo()->ID() == mesInfo->ID()) return true;
  return false;
}

void TKVARNMesureImplanteeList::updateCalcul() {
  // Measures that do not count are recomputed too. An exception stops the loop: earlier measures
  // have their new savings, later ones keep the old.
  for (const auto& m : FItems) m->UpdateEconomie(Fprj);
}

TKVARNMesureImplanteeEnumerator TKVARNMesureImplanteeList::GetEnumerator() const {
  // Sorting leaves the list's own order of addition untouched.
  return TrierMesuresImplantees<TKVARNMesureImplantee>(FItems);
}

}  // namespace Kvarn::Model
