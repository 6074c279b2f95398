// The curve-existence queries run on a small encrypted reference database:
// the tables and selection columns the queries name, with rows that use each
// kind of wildcard.

#include "ARNCatalogueChoix.h"
#include "CatalogueTestFixture.h"
#include "CurveExistenceDb.h"
#include "CurveExistenceSql.h"
#include "ModelTestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// Each test gets a fresh database, because the constructor creates and fills it for every fixture
// object. The same four tables back all the queries and hold one row each, for measures 10, 11, 12
// and 13, so a hit for one of these ids can come from one table only.
class CurveExistenceSqlTest : public ::testing::Test {
protected:
  CurveExistenceSqlTest() {
    db.SetParams({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.path() + QStringLiteral("/ref.sdb"),
                  QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=essai")});
    db.Open();
    // The columns follow the order id, measure, nature, market, tariff, energy source, limit. The
    // inserts below are positional, so adding or moving a column here means changing every VALUES
    // list too.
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

  void Exec(const std::string& sql) { db.Execute(QString::fromStdString(sql)); }

  // Declared before the connection so that it is destroyed after it: the database is closed before
  // its folder is deleted.
  QTemporaryDir dir;
  Kvarn::Storage::TDbConnection db;
};

// The arguments follow the column order of the tables, with the tariff before the source, while
// the structure takes the source first. Site(2, 1, 13, 1) thus means nature 2, market 1, tariff
// 13, source 1.
TKVARNCaracteristiquesSite Site(int nature, int marche, int tarif, int source) {
  return {DeOrd<TKVARNNature>(nature), DeOrd<TKVARNMarche>(marche), DeOrd<TKVARNSourceEnergie>(source),
          TKVARNTarif(tarif)};
}

}  // namespace

TEST(CurveExistenceSqlTextTest, TheFourQueriesDifferOnlyByTable) {
  const std::string energie = SqlCourbes::kSqlExisteCourbeEnergie;
  auto pour = [&](const std::string& entity) {
    std::string sql = energie;
    // The search resumes after the inserted name. That name itself contains "MesureCourbe", so
    // resuming at the same position would match it again and never end.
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
  // Shared by all the cases, since the count of preparations checked after the loop only shows
  // reuse if the prepared queries outlive one case.
  TKVARNCurveExistenceDb courbes(db);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    CatalogueBuilder cat;
    TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), k.id, QString::fromUtf8(k.nom));
    // A non-zero calculation measure replaces the measure's own id in the lookup: entry 57 with 10
    // finds the energy row, while entry 10 with 57 finds nothing although a row for 10 exists.
    m.SetMesureCalculID(k.mesureCalculID);
    m.SetAActif(4, k.a4);
    EXPECT_EQ(m.IsActifFor(k.site, courbes), k.actif);
    // The whole catalogue at once gives the same answer, in one statement.
    const int avant = courbes.Executions();
    ReInitChoixAjoutMesure(cat.familles, k.site, courbes, {});
    EXPECT_EQ(m.CurrentlyActive(), k.actif);
    EXPECT_EQ(courbes.Executions() - avant, 1);
  }
  // Four queries, one per curve table, plus the statement for the whole catalogue. Measure 30
  // without the always-offered flag has to go through all four tables before the answer can be
  // false.
  EXPECT_EQ(courbes.Preparations(), 5);  // each query prepared once, then reused
}

// Measure 11 has a row in the power table alone, so a query aimed at the wrong table would change
// one of the four answers. The repeated call at the end must leave the count at 4.
TEST_F(CurveExistenceSqlTest, EachTestQueriesItsOwnTable) {
  CatalogueBuilder cat;
  TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), 11, QStringLiteral("M"));
  TKVARNCurveExistenceDb courbes(db);
  const TKVARNCaracteristiquesSite site = Site(2, 1, 13, 1);
  EXPECT_FALSE(m.ExisteCourbeEnergie(site, courbes));
  EXPECT_TRUE(m.ExisteCourbePuissance(site, courbes));
  EXPECT_FALSE(m.ExisteCourbePuissanceGDP(site, courbes));
  EXPECT_FALSE(m.ExisteCourbeAppuiFixe(site, courbes));
  EXPECT_EQ(courbes.Preparations(), 4);
  EXPECT_TRUE(m.ExisteCourbePuissance(site, courbes));
  EXPECT_EQ(courbes.Preparations(), 4);
}

// Measure 11 still has a matching power row, so a failure swallowed as "no energy curve" would let
// the answer come out true instead of raising.
TEST_F(CurveExistenceSqlTest, ADatabaseFailureReachesTheCaller) {
  Exec("DROP TABLE tblMesureCourbe");
  CatalogueBuilder cat;
  TKVARNMesureInfo& m = cat.Mesure(cat.Famille(1, QStringLiteral("F"), 0), 11, QStringLiteral("M"));
  TKVARNCurveExistenceDb courbes(db);
  EXPECT_THROW(m.IsActifFor(Site(2, 1, 13, 1), courbes), Kvarn::Storage::EDbError);
}
