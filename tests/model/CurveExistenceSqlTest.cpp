// The curve-existence queries run on a small reference database built in
// memory: the tables and selection columns the queries name, with rows that
// use each kind of wildcard.

#include "CatalogueTestFixture.h"
#include "CurveExistenceSql.h"
#include "ModelTestHelpers.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace KV::ARN;

namespace {

// The curve store over one connection, shaped as the one over the reference
// connection will be: each statement prepared once, then reset and re-bound
// for every test.
class SqliteCourbes : public IKVARNCurveExistence {
public:
  explicit SqliteCourbes(sqlite3* db) : m_db(db) {}
  ~SqliteCourbes() override {
    for (sqlite3_stmt* s : m_statements) sqlite3_finalize(s);
  }

  bool ExisteCourbeEnergie(const TKVARNCleCourbe& c) override { return Existe(0, SqlCourbes::kSqlExisteCourbeEnergie, c); }
  bool ExisteCourbePuissance(const TKVARNCleCourbe& c) override {
    return Existe(1, SqlCourbes::kSqlExisteCourbePuissance, c);
  }
  bool ExisteCourbePuissanceGDP(const TKVARNCleCourbe& c) override {
    return Existe(2, SqlCourbes::kSqlExisteCourbePuissanceGDP, c);
  }
  bool ExisteCourbeAppuiFixe(const TKVARNCleCourbe& c) override {
    return Existe(3, SqlCourbes::kSqlExisteCourbeAppuiFixe, c);
  }

  int Preparations() const { return m_preparations; }

private:
  void Bind(sqlite3_stmt* s, const char* name, int value) {
    const int index = sqlite3_bind_parameter_index(s, name);
    EXPECT_GT(index, 0) << name;
    sqlite3_bind_int(s, index, value);
  }

  bool Existe(int kind, const char* sql, const TKVARNCleCourbe& c) {
    sqlite3_stmt*& s = m_statements[static_cast<size_t>(kind)];
    if (!s) {
      ++m_preparations;
      if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3_reset(s);
    Bind(s, SqlCourbes::kParamMesureID, c.MesureID);
    Bind(s, SqlCourbes::kParamNatureID, c.NatureID);
    Bind(s, SqlCourbes::kParamMarcheID, c.MarcheID);
    Bind(s, SqlCourbes::kParamTarifID, c.TarifID);
    Bind(s, SqlCourbes::kParamSourceID, c.SourceID);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
    return rc == SQLITE_ROW;
  }

  sqlite3* m_db;
  std::array<sqlite3_stmt*, 4> m_statements{};
  int m_preparations = 0;
};

class CurveExistenceSqlTest : public ::testing::Test {
protected:
  CurveExistenceSqlTest() {
    sqlite3_open(":memory:", &db);
    for (const char* entity : {"MesureCourbe", "MesureCourbePuissance", "MesureCourbePuissanceGDP", "MesureCourbeAppuiFixe"}) {
      const std::string e = entity;
      Exec("CREATE TABLE tbl" + e + " (id_" + e + " INTEGER PRIMARY KEY, " + e + "_MesureID INTEGER, " + e +
           "_NatureID INTEGER, " + e + "_MarcheID INTEGER, " + e + "_TarifID INTEGER, " + e +
           "_SourceEnergieID INTEGER, " + e + "_ValeurLimite REAL)");
    }
    // Columns: measure, nature, market, tariff, energy source.
    Exec("INSERT INTO tblMesureCourbe VALUES (1, 10, 2, 1, 13, 1, 100)");            // one exact key
    Exec("INSERT INTO tblMesureCourbePuissance VALUES (1, 11, NULL, NULL, NULL, NULL, 0)");  // NULL: any
    Exec("INSERT INTO tblMesureCourbePuissanceGDP VALUES (1, 12, 0, 0, 0, 0, 0)");           // 0: any
    Exec("INSERT INTO tblMesureCourbeAppuiFixe VALUES (1, 13, NULL, 0, 11, 2, 0)");
  }
  ~CurveExistenceSqlTest() override { sqlite3_close(db); }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  }

  sqlite3* db = nullptr;
};

TKVARNCaracteristiquesSite Site(int nature, int marche, int tarif, int source) {
  return {DeOrd<TKVARNNature>(nature), DeOrd<TKVARNMarche>(marche), DeOrd<TKVARNSourceEnergie>(source),
          TKVARNTarif(tarif)};
}

}  // namespace

TEST(CurveExistenceSqlTextTest, TheFourQueriesDifferOnlyByTable) {
  const std::string energie = SqlCourbes::kSqlExisteCourbeEnergie;
  auto pour = [&](const std::string& entity) {
    std::string sql = energie;
    for (size_t at = 0; (at = sql.find("MesureCourbe", at)) != std::string::npos; at += entity.size())
      sql.replace(at, std::string("MesureCourbe").size(), entity);
    return sql;
  };
  EXPECT_EQ(SqlCourbes::kSqlExisteCourbePuissance, pour("MesureCourbePuissance"));
  EXPECT_EQ(SqlCourbes::kSqlExisteCourbePuissanceGDP, pour("MesureCourbePuissanceGDP"));
  EXPECT_EQ(SqlCourbes::kSqlExisteCourbeAppuiFixe, pour("MesureCourbeAppuiFixe"));
}

TEST_F(CurveExistenceSqlTest, MeasuresAreOfferedForTheBuildingsTheirCurvesCover) {
  struct Case {
    const char* nom;
    int id;
    int mesureCalculID;
    bool a4;
    TKVARNCaracteristiquesSite site;
    bool actif;
  };
  const Case cases[] = {
      {"energy row, exact key", 10, 0, false, Site(2, 1, 13, 1), true},
      {"energy row, tariff 14 is looked up as 13", 10, 0, false, Site(2, 1, 14, 1), true},
      {"energy row, another tariff", 10, 0, false, Site(2, 1, 12, 1), false},
      {"energy row, another nature", 10, 0, false, Site(1, 1, 13, 1), false},
      {"energy row, another market", 10, 0, false, Site(2, 2, 13, 1), false},
      {"energy row, another source", 10, 0, false, Site(2, 1, 13, 3), false},
      {"power row of NULLs matches any building", 11, 0, false, Site(1, 4, 2, 3), true},
      {"GDP row of zeros matches any building", 12, 0, false, Site(2, 3, 14, 2), true},
      {"fixed-support row, NULL nature and 0 market", 13, 0, false, Site(1, 4, 11, 2), true},
      {"fixed-support row, another tariff", 13, 0, false, Site(1, 4, 12, 2), false},
      {"a duplicate entry uses the curves of its calculation measure", 57, 10, false, Site(2, 1, 14, 1), true},
      {"and not its own", 10, 57, false, Site(2, 1, 13, 1), false},
      {"no curve at all", 30, 0, false, Site(2, 1, 13, 1), false},
      {"no curve, but always offered", 30, 0, true, Site(2, 1, 13, 1), true},
  };
  SqliteCourbes courbes(db);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    CatalogueBuilder cat;
    TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), k.id, QString::fromUtf8(k.nom));
    m.SetMesureCalculID(k.mesureCalculID);
    m.SetAActif(4, k.a4);
    EXPECT_EQ(m.IsActifFor(k.site, courbes), k.actif);
  }
  EXPECT_EQ(courbes.Preparations(), 4);  // each query prepared once, then reused
}

TEST_F(CurveExistenceSqlTest, EachTestQueriesItsOwnTable) {
  CatalogueBuilder cat;
  TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), 11, QStringLiteral("M"));
  SqliteCourbes courbes(db);
  const TKVARNCaracteristiquesSite site = Site(2, 1, 13, 1);
  EXPECT_FALSE(m.ExisteCourbeEnergie(site, courbes));
  EXPECT_TRUE(m.ExisteCourbePuissance(site, courbes));
  EXPECT_FALSE(m.ExisteCourbePuissanceGDP(site, courbes));
  EXPECT_FALSE(m.ExisteCourbeAppuiFixe(site, courbes));
  EXPECT_EQ(courbes.Preparations(), 4);
  EXPECT_TRUE(m.ExisteCourbePuissance(site, courbes));
  EXPECT_EQ(courbes.Preparations(), 4);
}

TEST_F(CurveExistenceSqlTest, ADatabaseFailureReachesTheCaller) {
  Exec("DROP TABLE tblMesureCourbe");
  CatalogueBuilder cat;
  TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), 11, QStringLiteral("M"));
  SqliteCourbes courbes(db);
  EXPECT_THROW(m.IsActifFor(Site(2, 1, 13, 1), courbes), std::runtime_error);
}
