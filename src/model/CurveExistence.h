#pragma once

#include "ARNEnums.h"

#include <optional>
#include <unordered_set>

namespace Kvarn::inline Model {

/// The characteristics of a building that select its calculation curves.
/// The building gives them in its summary forms (nature, market, energy
/// source and tariff group as stored).
struct TKVARNCaracteristiquesSite {
  TKVARNNature Nature = TKVARNNature::NonDefini;
  TKVARNMarche Marche = TKVARNMarche::NonDefini;
  TKVARNSourceEnergie Source = TKVARNSourceEnergie::NonDefini;
  TKVARNTarif Tarif = 0;
};

/// The five integer parameters of a curve-existence query, as bound.
struct TKVARNCleCourbe {
  int MesureID = 0;  // :pMesureID
  int NatureID = 0;  // :pNatureID, 0 to 2
  int MarcheID = 0;  // :pMarcheID, 0 to 4
  int TarifID = 0;   // :pTarifID, already mapped: a tariff 14 is sent as 13
  int SourceID = 0;  // :pSourceID, 0 to 3

  /// The key of `mesureID` for a building: the ordinals of its nature,
  /// market and energy source, and its tariff mapped with TarifIDCourbe.
  static TKVARNCleCourbe Pour(int mesureID, const TKVARNCaracteristiquesSite& site) {
    return {mesureID, Ord(site.Nature), Ord(site.Marche), TarifIDCourbe(site.Tarif), Ord(site.Source)};
  }

  friend bool operator==(const TKVARNCleCourbe&, const TKVARNCleCourbe&) = default;
};

/// Whether the reference database holds a calculation curve of one kind for
/// a key. Contract of every method: True when the curve table of that kind
/// has a row whose measure column equals `cle.MesureID` and whose nature,
/// market, tariff and energy-source columns each equal the key's value, or
/// are 0, or are NULL (a 0 or NULL column matches every building). The key
/// is taken as given: the caller has already chosen the measure id (that of
/// the measure a duplicate entry stands for) and mapped tariff 14 to 13. The
/// queries are those of CurveExistenceSql.h, one table per method. A
/// database failure is raised to the caller.
class IKVARNCurveExistence {
public:
  virtual ~IKVARNCurveExistence() = default;

  /// tblMesureCourbe (energy).
  virtual bool ExisteCourbeEnergie(const TKVARNCleCourbe& cle) = 0;
  /// tblMesureCourbePuissance (power).
  virtual bool ExisteCourbePuissance(const TKVARNCleCourbe& cle) = 0;
  /// tblMesureCourbePuissanceGDP (power at the grid's peak).
  virtual bool ExisteCourbePuissanceGDP(const TKVARNCleCourbe& cle) = 0;
  /// tblMesureCourbeAppuiFixe (fixed support).
  virtual bool ExisteCourbeAppuiFixe(const TKVARNCleCourbe& cle) = 0;

  /// Every measure id for which one of the four tables holds a curve that
  /// matches the nature, market, tariff and energy source of `cle` (its
  /// measure id is not read): the same answer as the four methods above for
  /// each id, decided at once. Nothing when this implementation cannot
  /// decide it at once; the caller then asks measure by measure.
  virtual std::optional<std::unordered_set<int>> MesuresAvecCourbe(const TKVARNCleCourbe& cle) {
    (void)cle;
    return std::nullopt;
  }
};

}  // namespace Kvarn::Model
