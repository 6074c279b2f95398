/*
 * Answers whether a curve exists for a measure and a building by running prepared statements on a
 * borrowed connection. Each public test passes a slot number and its SQL text to Existe, which
 * takes the statement from Prepared, binds the key and looks for a row. MesuresAvecCourbe uses the
 * same cache and site binding but collects ids. The cached statements are reused, so each run
 * closes its statement before binding and again after reading.
 */
#include "CurveExistenceDb.h"

#include "CurveExistenceSql.h"

namespace Kvarn::inline Model {

using Kvarn::Storage::TDbQuery;

TKVARNCurveExistenceDb::TKVARNCurveExistenceDb(Kvarn::Storage::TDbConnection& connection)
    : m_connection(connection) {}

TKVARNCurveExistenceDb::~TKVARNCurveExistenceDb() = default;

bool TKVARNCurveExistenceDb::ExisteCourbeEnergie(const TKVARNCleCourbe& cle) {
  return Existe(0, SqlCourbes::kSqlExisteCourbeEnergie, cle);
}
bool TKVARNCurveExistenceDb::ExisteCourbePuissance(const TKVARNCleCourbe& cle) {
  return Existe(1, SqlCourbes::kSqlExisteCourbePuissance, cle);
}
bool TKVARNCurveExistenceDb::ExisteCourbePuissanceGDP(const TKVARNCleCourbe& cle) {
  return Existe(2, SqlCourbes::kSqlExisteCourbePuissanceGDP, cle);
}
bool TKVARNCurveExistenceDb::ExisteCourbeAppuiFixe(const TKVARNCleCourbe& cle) {
  return Existe(3, SqlCourbes::kSqlExisteCourbeAppuiFixe, cle);
}

// Ignores cle.MesureID, as the statement has no such parameter. The result always holds a set,
// empty when no row matches.
std::optional<std::unordered_set<int>> TKVARNCurveExistenceDb::MesuresAvecCourbe(const TKVARNCleCourbe& cle) {
  TDbQuery& query = Prepared(4, SqlCourbes::kSqlMesuresAvecCourbe);
  query.Close();
  BindSite(query, cle);
  std::unordered_set<int> ids;
  for (query.Open(); !query.Eof(); query.Next()) ids.insert(query.AsInteger(0));
  query.Close();
  return ids;
}

// The slot alone identifies the statement: sql is read only on the slot's first use, so a slot
// must always come with the same text.
TDbQuery& TKVARNCurveExistenceDb::Prepared(std::size_t kind, const char* sql) {
  auto& query = m_queries[kind];
  if (!query) {
    query = std::make_unique<TDbQuery>(m_connection, QString::fromUtf8(sql));
    // Slots 0 to 3 only need to know whether a row exists; slot 4 must return every id, so it
    // stays unlimited.
    if (kind < 4) query->SetFetchLimit(1);
    query->Prepare();
    ++m_preparations;
  }
  ++m_executions;
  return *query;
}

void TKVARNCurveExistenceDb::BindSite(TDbQuery& query, const TKVARNCleCourbe& cle) {
  query.SetInteger(QString::fromLatin1(SqlCourbes::kParamNatureID), cle.NatureID);
  query.SetInteger(QString::fromLatin1(SqlCourbes::kParamMarcheID), cle.MarcheID);
  query.SetInteger(QString::fromLatin1(SqlCourbes::kParamTarifID), cle.TarifID);
  query.SetInteger(QString::fromLatin1(SqlCourbes::kParamSourceID), cle.SourceID);
}

bool TKVARNCurveExistenceDb::Existe(std::size_t kind, const char* sql, const TKVARNCleCourbe& cle) {
  TDbQuery& query = Prepared(kind, sql);
  query.Close();
  query.SetInteger(QString::fromLatin1(SqlCourbes::kParamMesureID), cle.MesureID);
  BindSite(query, cle);
  query.Open();
  const bool found = !query.Eof();
  query.Close();
  return found;
}

}  // namespace Kvarn::Model
