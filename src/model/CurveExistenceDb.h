#pragma once

#include "CurveExistence.h"

#include "Database.h"

#include <array>
#include <memory>

namespace Kvarn::inline Model {

/// The catalogue's curve tests over a reference connection: each of the four
/// queries is prepared on first use and kept for the life of this object,
/// then re-bound and run for every test, one row fetched at the most.
class TKVARNCurveExistenceDb final : public IKVARNCurveExistence {
public:
  explicit TKVARNCurveExistenceDb(Kvarn::Storage::TDbConnection& connection);
  ~TKVARNCurveExistenceDb() override;

  bool ExisteCourbeEnergie(const TKVARNCleCourbe& cle) override;
  bool ExisteCourbePuissance(const TKVARNCleCourbe& cle) override;
  bool ExisteCourbePuissanceGDP(const TKVARNCleCourbe& cle) override;
  bool ExisteCourbeAppuiFixe(const TKVARNCleCourbe& cle) override;
  /// One statement (kSqlMesuresAvecCourbe), prepared on first use and kept.
  std::optional<std::unordered_set<int>> MesuresAvecCourbe(const TKVARNCleCourbe& cle) override;

  /// How many statements were prepared so far (each at most once).
  int Preparations() const { return m_preparations; }
  /// How many statements were run so far.
  int Executions() const { return m_executions; }

private:
  bool Existe(std::size_t kind, const char* sql, const TKVARNCleCourbe& cle);
  Kvarn::Storage::TDbQuery& Prepared(std::size_t kind, const char* sql);
  void BindSite(Kvarn::Storage::TDbQuery& query, const TKVARNCleCourbe& cle);

  Kvarn::Storage::TDbConnection& m_connection;
  // The four tables' tests, then the whole catalogue's.
  std::array<std::unique_ptr<Kvarn::Storage::TDbQuery>, 5> m_queries;
  int m_preparations = 0;
  int m_executions = 0;
};

}  // namespace Kvarn::Model
