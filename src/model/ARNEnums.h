#pragma once

#include <QString>

#include <cstdint>

namespace Kvarn::inline Model {

// The enumerations of the model, with their French texts. Values keep the
// ordinals that the project file and the curve tables store.

enum class TKVARNSourceEnergie : std::uint8_t { NonDefini = 0, Electrique = 1, Combustible = 2, Multiple = 3 };

/// BE in the reference data stands for an existing building
/// (`BatimentExistant`), NB for a new one (`NouveauBatiment`).
enum class TKVARNNature : std::uint8_t { NonDefini = 0, NouveauBatiment = 1, BatimentExistant = 2 };

enum class TKVARNNatureDetaillee : std::uint8_t {
  NonDefini = 0,
  NouveauBatiment = 1,
  BatimentExistant = 2,
  Agrandissement = 3,
  RenovationMajeureBatiment = 4,
  ModernisationEquipements = 5,
  ModernisationBatiment = 6,
  AjoutEquipementsIndustriels = 7,
  NouvelleUsine = 8,
};

enum class TKVARNMarche : std::uint8_t {
  NonDefini = 0,
  Commercial = 1,
  Industriel = 2,
  Institutionnel = 3,
  Agricole = 4,
};

enum class TKVARNMarcheDetaille : std::uint8_t {
  NonDefini = 0,
  Commercial = 1,
  Industriel = 2,
  Institutionnel = 3,
  Agricole = 4,
  InstitutionnelPrive = 5,
};

/// State of an implemented measure; only `Valide` and the four DLC states
/// count towards savings and support.
enum class TKVARNEtatMesure : std::uint8_t {
  NonDefini = 0,
  Valide = 1,
  NonValide = 2,
  EnAttente = 3,
  DLCWizSuggestionAcceptee = 4,
  DLCWizSuggestionRefusee = 5,
  DLCWizNonVerifiee = 6,
  DLCHorticole = 7,
};

enum class TKVARNProgrammeAppui : std::uint8_t { NonDefini = 0, OffreSimplifie = 1, Agricole = 2 };

/// A tariff group is a one-byte code: 0, 1, 2, 11, 12, 13 or 14 in its summary
/// form; 0, 1, 2, 3, 11, 12, 13 or 14 in its detailed form.
using TKVARNTarif = std::uint8_t;
using TKVARNTarifDetaille = std::uint8_t;

/// The ordinal of any of the enumerations above.
template <typename E>
constexpr int Ord(E value) {
  return static_cast<int>(value);
}
/// The value of an ordinal, unchecked (as read back from a file); a value
/// outside the enumeration has an empty text.
template <typename E>
constexpr E DeOrd(int ordinal) {
  return static_cast<E>(ordinal);
}

// Texts by value; a value outside the enumeration gives the empty text.
QString SourceEnergieTXT(TKVARNSourceEnergie value);
QString NatureTXT(TKVARNNature value);
QString MarcheTXT(TKVARNMarche value);
QString NatureDetailleeTXT(TKVARNNatureDetaillee value);
/// The states 4 to 7 have no text.
QString EtatMesureTXT(TKVARNEtatMesure value);
QString TarifTXT(TKVARNTarif code);
QString TarifDetailleTXT(TKVARNTarifDetaille code);
QString MarcheDetailleTXT(TKVARNMarcheDetaille value);
/// 0 gives the empty text, 1 "programme Tremvalis", 2 "volet Agricole".
QString ProgrammeAppuiVoletTXT(TKVARNProgrammeAppui value);

/// The nature of a detailed nature; a value outside the enumeration raises
/// EKVARNAssertionFailed("Nature non définie").
TKVARNNature NatureDeNatureDetaillee(TKVARNNatureDetaillee value);
/// The code under which curve rows are stored: 13 and 14 both give 13.
TKVARNTarif TarifIDCourbe(TKVARNTarif code);
/// The summary tariff of a detailed one: 2 and 3 give 2.
TKVARNTarif TarifDeTarifDetaille(TKVARNTarifDetaille code);
/// `InstitutionnelPrive` gives `Institutionnel`; the others keep their value.
TKVARNMarche MarcheDeMarcheDetaille(TKVARNMarcheDetaille value);

}  // namespace Kvarn::Model
