#pragma once

// The calculation curves of the reference database, as the savings
// calculation reads them. Three tables, one per kind of savings, share one
// shape: the entity name is the prefix of every column.
//
//   tblMesureCourbe              energy (kWh): two savings lines, EcoElec and EcoAdm
//   tblMesureCourbePuissance     power (kW): one line, Eco
//   tblMesureCourbePuissanceGDP  power at the grid's peak (kW): one line, Eco
//
// A row applies to one catalogue measure (MesureID) and to the buildings
// whose nature, market, tariff and energy source equal its selection columns,
// a 0 or NULL column matching every building; among those, the row with the
// smallest ValeurLimite that is at least the lookup key is the one used.
// The curves are never held in memory: each computation asks the database.

#include "CurveExistence.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace Kvarn::inline Storage {
class TDbConnection;
class TDbQuery;
}  // namespace Kvarn::Storage

namespace Kvarn::inline Model {

enum class TKVARNTypeCourbe : std::uint8_t { Energie = 0, Puissance = 1, PuissanceGDP = 2 };
inline constexpr std::size_t kNbTypesCourbe = 3;

/// The columns of a curve row that the computation uses.
struct TKVARNLigneCourbe {
  int ID = 0;
  int Pourcentage = 0;  // AppuiFixeUnitairePourcentage: applies to the fixed and the unit support
  bool MultipleX = false;
  bool MultipleY = false;
  double NiveauAppui = 0.0;
  double NiveauAppuiBonifie = 0.0;
  double AppuiFixe = 0.0;
  double AppuiFixeBonifie = 0.0;
  double AppuiUnitaire = 0.0;
  double AppuiUnitaireBonifie = 0.0;
  /// Slope and intercept of the savings line of each savings kind, indexed
  /// by TKVARNTypeEconomie: for energy EcoElec then EcoAdm, for power and GDP
  /// power the one Eco line twice.
  std::array<double, 2> ValeurM{};
  std::array<double, 2> ValeurB{};
};

/// The parameters of a curve lookup: the selection key and the range key.
struct TKVARNCleCalcul {
  TKVARNCleCourbe Courbe;
  /// :pValeurLimite, bound as a real, or as the integer 0 when
  /// `ValeurLimiteEntiere`.
  double ValeurLimite = 0.0;
  bool ValeurLimiteEntiere = true;

  /// The key of catalogue measure `mesureID` for a building: its nature,
  /// market, energy source and tariff (14 looked up as 13), and X divided by
  /// the Y search factor, or the integer 0 when that factor is 0.
  static TKVARNCleCalcul Pour(int mesureID, const TKVARNCaracteristiquesSite& site, double valeurX,
                              double facteurRecherche);
};

/// The text of the lookup of one curve table: the columns of
/// TKVARNLigneCourbe in its field order, the rows of :pMesureID whose
/// selection columns equal :pNatureID, :pMarcheID, :pTarifID and :pSourceID
/// or are 0 or NULL, and whose ValeurLimite is at least :pValeurLimite,
/// smallest limit first.
QString SqlCourbeCalcul(TKVARNTypeCourbe type);

/// The three curve lookups over one connection, which must outlive this
/// object (the application object holds the one over its reference
/// connection: TKVAppARN::CourbesCalcul). Each statement is prepared on its
/// first use and kept, then re-bound and run for every lookup with a fetch
/// limit of one row. The reference database is read-only, so a prepared
/// statement never goes stale.
class TKVARNCourbesCalculDb {
public:
  explicit TKVARNCourbesCalculDb(Kvarn::Storage::TDbConnection& connection);
  ~TKVARNCourbesCalculDb();
  TKVARNCourbesCalculDb(const TKVARNCourbesCalculDb&) = delete;
  TKVARNCourbesCalculDb& operator=(const TKVARNCourbesCalculDb&) = delete;

  /// Fills `ligne` with the row that covers `cle` and returns True; False
  /// and `ligne` untouched when no row does. A database failure (a missing
  /// table, for instance) is raised as Kvarn::Storage::EDbError.
  bool Chercher(TKVARNTypeCourbe type, const TKVARNCleCalcul& cle, TKVARNLigneCourbe& ligne);

  /// How many statements were prepared so far.
  int Preparations() const { return m_preparations; }

private:
  std::array<std::unique_ptr<Kvarn::Storage::TDbQuery>, kNbTypesCourbe> m_queries;
  int m_preparations = 0;
};

}  // namespace Kvarn::Model
