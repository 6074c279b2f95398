/*
 * Supplies the behaviour of the reference items: rules and texts per kind of participant
 * identification, values per building nature, and the lookups and sorted listings of the
 * dictionaries. Identification methods switch on the database id, while choice-list methods switch
 * on the nature, with VisibleNature acting as the gate for Valeur and WizFindMatchingValue. Each
 * Add method builds an item and hands its ownership to the dictionary, which returns a reference
 * to it. The Find methods scan Values() in its own order, whereas GetEnumerator sorts the same
 * items for display.
 */
#include "ReferenceItems.h"

#include "ARNUtils.h"
#include "AsciiCase.h"

namespace Kvarn::inline Model {

// A const at namespace scope would normally be private to its source file; the extern declaration
// in the header gives this one external linkage, so other files share this single definition.
const Kvarn::Framework::TVeskSetting kRegistraireEntreprisesNEQUrl{
    "RegistraireEntreprisesNEQUrl", "https://www.registreentreprises.maudin.example/neq", false};

namespace {

// These ids must match the DBID values given to AddIdentificationParticipant, since every rule
// below is chosen by them and not by the description.
constexpr int kIdNEQ = 1;
constexpr int kIdTVQ = 2;
constexpr int kIdAutre = 3;

// Linear search that stops at the first match, so with duplicate texts the order of `items`
// decides. `textOf` may return a temporary string: it lives until the comparison on that line is
// done. Pointers in `items` must not be null, and the result still belongs to whoever owns the
// items.
template <typename T, typename TextOf>
const T* PremierDontLeTexteEgale(const std::vector<T*>& items, QStringView texte, TextOf textOf) {
  for (const T* item : items)
    if (Kvarn::Framework::SameTextAscii(textOf(*item), texte)) return item;
  return nullptr;
}

}  // namespace

// The patterns have no anchors, so matching the whole input is up to the code that applies them.
QString TKVARNIdentificationParticipant::GetMaskEdit() const {
  switch (FDBID) {
    case kIdNEQ: return QStringLiteral("[0-9]{10}");
    case kIdTVQ: return QStringLiteral("[0-9]{10}TQ[0-9]{4}");
    default: return {};
  }
}

// The lengths quoted here follow GetMaskEdit: 10 digits for the NEQ, and 10 digits + "TQ" + 4
// digits = 16 characters for the TVQ. Change both together.
QString TKVARNIdentificationParticipant::GetErrorFormatMessage() const {
  switch (FDBID) {
    case kIdNEQ: return QStringLiteral("Le NEQ doit contenir 10 chiffres.");
    case kIdTVQ: return QStringLiteral("Le N° de TVQ doit contenir 16 caractères.");
    default: return {};
  }
}

QString TKVARNIdentificationParticipant::GetErrorValidationMessage() const {
  switch (FDBID) {
    case kIdNEQ: return QStringLiteral("Le NEQ n’est pas valide !");
    case kIdTVQ: return QStringLiteral("Le N° de TVQ n’est pas valide !");
    default: return {};
  }
}

// Only the NEQ goes through a dedicated check in TKVARNUtils. The TVQ is judged here by length
// alone, its layout being described by GetMaskEdit. Kind 3 accepts any text, even an empty one, in
// line with RequireNoIdentification returning false for it.
bool TKVARNIdentificationParticipant::IsValid(QStringView sNoIdentification) const {
  switch (FDBID) {
    case kIdNEQ: return TKVARNUtils::NumeroNEQValide(sNoIdentification);
    case kIdTVQ: return sNoIdentification.size() == 16;
    case kIdAutre: return true;
    default: return false;
  }
}

bool TKVARNIdentificationParticipant::RequireNoIdentification() const {
  return FDBID == kIdNEQ || FDBID == kIdTVQ;
}

QString TKVARNIdentificationParticipant::GetAideALaTache() const {
  switch (FDBID) {
    case kIdNEQ:
      // The address is read from the settings on each call and appended after the line break that
      // ends the text.
      return QStringLiteral("Indiquez votre numéro d’entreprise du Maudin (NEQ) ou votre numéro de dossier "
                            "au Registraire des entreprises : \n") +
             Kvarn::Framework::TVeskSettings::Get(kRegistraireEntreprisesNEQUrl);
    case kIdTVQ:
      // The sample number has the 16 characters that IsValid expects: 10 digits, "TQ", 4 digits.
      return QStringLiteral("Indiquez votre numéro d’inscription aux fichiers de la taxe de vente du Maudin "
                            "(TVQ)\n p. ex: 9999999999TQ0001");
    case kIdAutre:
      return QStringLiteral("Si Velor-Maudin doit émettre un formulaire fiscal (Relevé 27), Velor-Maudin "
                            "vous invitera à nous fournir votre NAS selon une procédure sécurisée.");
    default: return {};
  }
}

bool TKVARNListeChoixValeur::VisibleNature(TKVARNNature aNature) const {
  switch (aNature) {
    case TKVARNNature::NouveauBatiment: return F.ActifNB;
    case TKVARNNature::BatimentExistant: return F.ActifBE;
    default: throw EKVARNAssertionFailed(QStringLiteral("Nature non définie"));
  }
}

double TKVARNListeChoixValeur::Valeur(TKVARNNature aNature) const {
  // VisibleNature throws by itself for an undefined nature, so the choice below only ever sees the
  // two known ones.
  if (!VisibleNature(aNature)) throw EKVARNAssertionFailed(QStringLiteral("non actif !"));
  return aNature == TKVARNNature::NouveauBatiment ? F.ValeurNB : F.ValeurBE;
}

// Unlike Valeur, this does not look at VisibleNature, so it also answers for a value not offered
// for the nature. The stored number counts only when its own flag is set: with Actif2NB false and
// Valeur2NB 0.0, the result is 1.0.
double TKVARNListeChoixValeur::Valeur2(TKVARNNature aNature) const {
  switch (aNature) {
    case TKVARNNature::NouveauBatiment: return F.Actif2NB ? F.Valeur2NB : 1.0;
    case TKVARNNature::BatimentExistant: return F.Actif2BE ? F.Valeur2BE : 1.0;
    default: throw EKVARNAssertionFailed(QStringLiteral("Nature non définie"));
  }
}

// With visible maxima 10, 20 and 30, a `wizValue` of 10 gives the value at 20, because a maximum
// equal to `wizValue` is excluded; 30 gives nullptr. The list needs no prior sorting, as the whole
// of it is scanned.
const TKVARNListeChoixValeur* TKVARNListeChoix::WizFindMatchingValue(double wizValue, TKVARNNature nature) const {
  const TKVARNListeChoixValeur* meilleure = nullptr;
  for (const TKVARNListeChoixValeur* valeur : FListeChoix.Values()) {
    // The negated comparison also skips a maximum that is NaN. An undefined nature makes
    // VisibleNature throw as soon as the list holds one value.
    if (!valeur->VisibleNature(nature) || !(valeur->WizValeurMax() > wizValue)) continue;
    // The strict comparison keeps the earlier value when two maxima are equal.
    if (!meilleure || valeur->WizValeurMax() < meilleure->WizValeurMax()) meilleure = valeur;
  }
  return meilleure;
}

const TKVARNFournisseurElectricite* TKVARNFournisseurElectriciteDict::FindByName(QStringView sNom) const {
  return PremierDontLeTexteEgale(Values(), sNom, [](const auto& f) { return f.Nom(); });
}

TKVARNFournisseurElectricite& TKVARNFournisseurElectriciteDict::AddFournisseurElectricite(int aDBID,
                                                                                          const QString& nom,
                                                                                          bool estKV, int aOrdre) {
  // The id is passed twice, as dictionary key and as the item's own DBID, so that the two agree;
  // the other Add methods do the same.
  return Add(aDBID, std::make_unique<TKVARNFournisseurElectricite>(aDBID, nom, estKV, aOrdre));
}

TKVARNFournisseurElectriciteEnumerator TKVARNFournisseurElectriciteDict::GetEnumerator() const {
  return TrierParOrdreEtTexte<const TKVARNFournisseurElectricite>(Values(), [](const auto& f) { return f.Nom(); });
}

const TKVARNRoleResponsable* TKVARNRoleResponsableDict::FindByDescription(QStringView sDescription) const {
  return PremierDontLeTexteEgale(Values(), sDescription, [](const auto& r) { return r.Description(); });
}

TKVARNRoleResponsable& TKVARNRoleResponsableDict::AddRoleResponsable(int aDBID, const QString& description,
                                                                     bool estInterne, int aOrdre) {
  return Add(aDBID, std::make_unique<TKVARNRoleResponsable>(aDBID, description, estInterne, aOrdre));
}

TKVARNRoleResponsableEnumerator TKVARNRoleResponsableDict::GetEnumerator() const {
  return TrierParOrdreEtTexte<const TKVARNRoleResponsable>(Values(), [](const auto& r) { return r.Description(); });
}

TKVARNOptionParticipation& TKVARNOptionParticipationDict::AddOptionParticipation(int aDBID,
                                                                                 const QString& description,
                                                                                 bool estInterne, int aOrdre) {
  return Add(aDBID, std::make_unique<TKVARNOptionParticipation>(aDBID, description, estInterne, aOrdre));
}

TKVARNOptionParticipationEnumerator TKVARNOptionParticipationDict::GetEnumerator() const {
  return TrierParOrdreEtTexte<const TKVARNOptionParticipation>(Values(),
                                                               [](const auto& o) { return o.Description(); });
}

TKVARNIdentificationParticipant& TKVARNIdentificationParticipantDict::AddIdentificationParticipant(
    int aDBID, const QString& aDescription, bool valideArn, bool valideAgricole, int aOrdre) {
  return Add(aDBID, std::make_unique<TKVARNIdentificationParticipant>(aDBID, aDescription, valideArn,
                                                                      valideAgricole, aOrdre));
}

TKVARNIdentificationParticipantEnumerator TKVARNIdentificationParticipantDict::GetEnumerator() const {
  return TrierParOrdreEtTexte<const TKVARNIdentificationParticipant>(
      Values(), [](const auto& i) { return i.Description(); });
}

}  // namespace Kvarn::Model
