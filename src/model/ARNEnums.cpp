/*
 * Turns the model's enumerations and tariff codes into French texts and reduces detailed values to
 * their summary form. Most enumeration texts sit in tables indexed by ordinal, so the order of
 * each table must follow the enumeration's values. Tariff codes have gaps and go through a switch
 * instead, after each caller has handled the codes whose meaning differs between the two forms.
 * Unknown values give an empty text, whereas NatureDeNatureDetaillee raises.
 */
#include "ARNEnums.h"

#include "ARNErrors.h"

#include <array>

namespace Kvarn::inline Model {
namespace {

template <size_t N>
QString TexteParOrdinal(const std::array<const char16_t*, N>& textes, int ordinal) {
  // DeOrd is unchecked, so values outside the enumeration do arrive here: DeOrd of -1 is stored in
  // one byte, comes back as 255 and fails the upper bound.
  if (ordinal < 0 || ordinal >= static_cast<int>(N)) return {};
  return QString::fromUtf16(textes[static_cast<size_t>(ordinal)]);
}

// Used for both market enumerations, which share the ordinals 0 to 4; InstitutionnelPrive (5) lies
// past the end and is handled before the look-up.
const std::array<const char16_t*, 5> kMarches = {u"Non défini", u"Commercial", u"Industriel",
                                                 u"Institutionnel", u"Agricole"};

// The texts shared by the summary and the detailed tariffs.
QString TarifCommunTXT(std::uint8_t code) {
  // Codes 2 and 3 are left to the callers: 2 reads "Autres" as a summary tariff but "M, L ou LG"
  // as a detailed one, and 3 exists only in the detailed form.
  switch (code) {
    case 0: return QStringLiteral("Non défini");
    case 1:
    case 11: return QStringLiteral("G ou Flex G");
    case 12: return QStringLiteral("G9, M, L, LG et Autres");
    case 13: return QStringLiteral("DP & DM");
    case 14: return QStringLiteral("D, DM, DP, DT, Flex D");
    default: return {};
  }
}

}  // namespace

QString SourceEnergieTXT(TKVARNSourceEnergie value) {
  static const std::array<const char16_t*, 4> textes = {u"Non définie", u"Électricité", u"Combustible",
                                                        u"Multisource"};
  return TexteParOrdinal(textes, Ord(value));
}

QString NatureTXT(TKVARNNature value) {
  static const std::array<const char16_t*, 3> textes = {u"Non définie", u"Nouveau bâtiment",
                                                        u"Bâtiment existant"};
  return TexteParOrdinal(textes, Ord(value));
}

QString MarcheTXT(TKVARNMarche value) { return TexteParOrdinal(kMarches, Ord(value)); }

QString NatureDetailleeTXT(TKVARNNatureDetaillee value) {
  static const std::array<const char16_t*, 9> textes = {
      u"Non défini",
      u"Nouveau bâtiment",
      u"Bâtiment existant",
      u"Agrandissement",
      u"Rénovation majeure du bâtiment",
      u"Modernisation des équipements",
      u"Modernisation du bâtiment",
      u"Ajout d’équipements industriels",
      u"Nouvelle usine",
  };
  return TexteParOrdinal(textes, Ord(value));
}

QString EtatMesureTXT(TKVARNEtatMesure value) {
  static const std::array<const char16_t*, 4> textes = {u"Non défini", u"Valide", u"Non valide",
                                                        u"En attente"};
  return TexteParOrdinal(textes, Ord(value));
}

QString TarifTXT(TKVARNTarif code) {
  if (code == 2) return QStringLiteral("Autres");
  return TarifCommunTXT(code);
}

QString TarifDetailleTXT(TKVARNTarifDetaille code) {
  if (code == 2) return QStringLiteral("M, L ou LG");
  if (code == 3) return QStringLiteral("Autres");
  return TarifCommunTXT(code);
}

QString MarcheDetailleTXT(TKVARNMarcheDetaille value) {
  if (value == TKVARNMarcheDetaille::InstitutionnelPrive) return QStringLiteral("Institutionnel privé");
  return TexteParOrdinal(kMarches, Ord(value));
}

QString ProgrammeAppuiVoletTXT(TKVARNProgrammeAppui value) {
  static const std::array<const char16_t*, 3> textes = {u"", u"programme Tremvalis", u"volet Agricole"};
  return TexteParOrdinal(textes, Ord(value));
}

TKVARNNature NatureDeNatureDetaillee(TKVARNNatureDetaillee value) {
  using D = TKVARNNatureDetaillee;
  // There is no default branch, so a compiler can warn about an enumerator added without a nature.
  // A value such as 9, cast from a file, matches no case and reaches the throw.
  switch (value) {
    case D::NonDefini: return TKVARNNature::NonDefini;
    case D::NouveauBatiment:
    case D::Agrandissement:
    case D::RenovationMajeureBatiment:
    case D::AjoutEquipementsIndustriels:
    case D::NouvelleUsine: return TKVARNNature::NouveauBatiment;
    case D::BatimentExistant:
    case D::ModernisationEquipements:
    case D::ModernisationBatiment: return TKVARNNature::BatimentExistant;
  }
  throw EKVARNAssertionFailed(QStringLiteral("Nature non définie"));
}

// Meant for finding curves, not for display: 13 and 14 share curve rows but have different texts.
TKVARNTarif TarifIDCourbe(TKVARNTarif code) { return code == 14 ? TKVARNTarif(13) : code; }

// Convert before calling TarifTXT: detailed code 3 becomes 2 and reads "Autres", while 3 passed
// directly would give an empty text.
TKVARNTarif TarifDeTarifDetaille(TKVARNTarifDetaille code) { return code == 3 ? TKVARNTarif(2) : code; }

TKVARNMarche MarcheDeMarcheDetaille(TKVARNMarcheDetaille value) {
  if (value == TKVARNMarcheDetaille::InstitutionnelPrive) return TKVARNMarche::Institutionnel;
  // The cast suffices because ordinals 0 to 4 mean the same in both enumerations; an unknown value
  // passes through unchanged.
  return DeOrd<TKVARNMarche>(Ord(value));
}

}  // namespace Kvarn::Model
