#pragma once

#include <QString>

#include <cstdint>

namespace Kvarn::inline Model {

/// Support mode of a catalogue measure.
struct TKVARNModeAppui {
  enum class TKVType : std::uint8_t { tma_Aucun, tma_kWh, tma_Fixe, tma_kW };
};

namespace detail {
// The short text and label tables of the seven catalogues, by letter.
int TypeSaisiCodeDeTexte(char16_t lettre, const QString& texte);
bool TypeSaisiConnu(char16_t lettre, int code);
QString TypeSaisiTXT(char16_t lettre, int code);
QString TypeSaisiLibelle(char16_t lettre, int code);
}  // namespace detail

/// The operations shared by the input-type catalogues: conversions between
/// a code, its ordinal and its short text ("Y1", "Z6"...), and its French
/// label. They hold no data.
template <typename Code, char16_t Lettre>
class TKVARNTypeSaisiCatalogue {
public:
  using TKVType = Code;

  TKVARNTypeSaisiCatalogue() = delete;

  static int GetCode(TKVType code) { return static_cast<int>(code); }
  /// The code of that ordinal, unchecked.
  static TKVType GetTypeSaisi(int ordinal) { return static_cast<TKVType>(ordinal); }
  /// The code whose short text equals `texte` without regard to case. "Aucun"
  /// and any other text raise "Valeur Type <letter> non reconnu : " + texte.
  static TKVType GetTypeSaisi(const QString& texte) {
    return static_cast<TKVType>(detail::TypeSaisiCodeDeTexte(Lettre, texte));
  }
  /// The short text; empty for a code outside the catalogue.
  static QString GetTXT(TKVType code) { return detail::TypeSaisiTXT(Lettre, GetCode(code)); }
  /// The label; empty for a code outside the catalogue.
  static QString GetLibelle(TKVType code) { return detail::TypeSaisiLibelle(Lettre, GetCode(code)); }
};

enum class TKVARNTypeSaisiYCode : std::uint8_t { tsy_Aucun, tsy_Y1, tsy_Y2, tsy_Y3 };
enum class TKVARNTypeSaisiZCode : std::uint8_t {
  tsz_Aucun, tsz_Z1, tsz_Z2, tsz_Z3, tsz_Z4, tsz_Z5, tsz_Z6,
  tsZ_z7, tsZ_z8, tsZ_z9, tsZ_z10, tsZ_z11, tsZ_z12, tsZ_z13,
};
enum class TKVARNTypeSaisiSCode : std::uint8_t { tss_Aucun, tss_S1, tss_S2, tss_S3 };
enum class TKVARNTypeSaisiKCode : std::uint8_t {
  tsk_Aucun, tsk_K1, tsk_K2, tsk_K3, tsk_K4, tsk_K5, tsk_K6, tsk_K7, tsk_K8,
};
enum class TKVARNTypeSaisiPCode : std::uint8_t { tsp_Aucun, tsp_P1, tsp_P2, tsp_P3 };
enum class TKVARNTypeSaisiNCode : std::uint8_t { tsn_Aucun, tsn_N1 };

/// Input X: codes 0 to 36 and 100, held as plain bytes.
class TKVARNTypeSaisiX : public TKVARNTypeSaisiCatalogue<std::uint8_t, u'X'> {
public:
  /// The short text; a code outside the catalogue raises
  /// "CAS NON PREVU : TKVARNTypeSaisiX.GetTXT".
  static QString GetTXT(TKVType code);
  /// Whether the input is looked up on a curve: every code but 100.
  static bool UtiliseCourbe(TKVType code) { return code != 100; }
};

class TKVARNTypeSaisiY : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiYCode, u'Y'> {};
class TKVARNTypeSaisiZ : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiZCode, u'Z'> {};
class TKVARNTypeSaisiS : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiSCode, u'S'> {};
class TKVARNTypeSaisiK : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiKCode, u'K'> {};
class TKVARNTypeSaisiP : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiPCode, u'P'> {};
class TKVARNTypeSaisiN : public TKVARNTypeSaisiCatalogue<TKVARNTypeSaisiNCode, u'N'> {};

}  // namespace Kvarn::Model
