// The reference data on the shipped database: the start-up load, and the
// catalogue that the measure wizard offers one building. Each is run in
// pairs with a peer in the same process (in alternating order, so that the
// load of the machine falls on both alike), on the same connection:
//  - load: our loader against one "SELECT *" per reference table, every
//    column of every row read;
//  - catalogue: ReInitChoixAjoutMesure over the whole catalogue against one
//    query that decides the availability of every measure at once.
// Both report the statements they ran (SQLite's own count of statements
// started on the connection). bench/run prints the medians and the ratios;
// every benchmark of this file reports the same counters (the CSV output
// needs it).
#include "ARNCatalogueChoix.h"
#include "ARNReferenceData.h"
#include "CurveExistenceDb.h"
#include "Database.h"
#include "ReferenceDatabase.h"
#include "VeskSettings.h"
#include "PairedRuns.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace Kvarn;
using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

using Kvarn::Bench::PairedRuns::Median;

QStringList Params() {
  return {QStringLiteral("Database=" KVARN_REFDATA_FILE), QStringLiteral("OpenMode=ReadOnly"),
          QStringLiteral("Password=") + Kvarn::Framework::TVeskSettings::Get(Kvarn::Storage::ReferenceDatabasePassword),
          QStringLiteral("DriverID=SQLite")};
}

/// Counts the statements started on a connection while it lives.
class StatementCounter {
public:
  explicit StatementCounter(TDbConnection& db) : m_db(db.Handle()) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::Trace, this);
  }
  ~StatementCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  int Count() const { return m_count; }

private:
  static int Trace(unsigned, void* self, void*, void*) {
    ++static_cast<StatementCounter*>(self)->m_count;
    return 0;
  }
  sqlite3* m_db;
  int m_count = 0;
};

struct Timed {
  double ms = 0;
  int statements = 0;
};

Timed Measure(TDbConnection& db, const std::function<void()>& work) {
  const StatementCounter counter(db);
  const auto start = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), counter.Count()};
}

void Paired(benchmark::State& state, const std::function<Timed()>& ours, const std::function<Timed()>& peer) {
  std::vector<double> oursMs, peerMs, ratios;
  int oursStatements = 0, peerStatements = 0;
  try {
    for (auto _ : state) {
      const bool oursFirst = oursMs.size() % 2 == 0;
      const Timed first = oursFirst ? ours() : peer();
      const Timed second = oursFirst ? peer() : ours();
      const Timed& o = oursFirst ? first : second;
      const Timed& p = oursFirst ? second : first;
      oursMs.push_back(o.ms);
      peerMs.push_back(p.ms);
      ratios.push_back(o.ms / p.ms);
      oursStatements = o.statements;
      peerStatements = p.statements;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["ours_ms"] = Median(oursMs);
  state.counters["peer_ms"] = Median(peerMs);
  state.counters["ours_over_peer"] = Median(ratios);
  state.counters["ours_queries"] = oursStatements;
  state.counters["peer_queries"] = peerStatements;
}

const char* const kTables[] = {"tblVelorMaudin",
                               "tblFournisseurElectricite",
                               "tblRoleResponsable",
                               "tblOptionParticipation",
                               "tblIdentificationParticipant",
                               "tblFamilleMesure",
                               "tblListeChoix",
                               "tblListeChoixValeur",
                               "tblCondition",
                               "tblFiltreMesure",
                               "tblMesure",
                               "tblConditionRequise",
                               "tblConditionActivee"};

// Open, header row, then every reference table, on a fresh connection each
// time: what the start-up reads.
void BM_StartupLoad_OursAndPeer(benchmark::State& state) {
  const auto ours = [] {
    TDbConnection db(Params());
    db.Open();
    TKVARNDonneesReference donnees;
    return Measure(db, [&] {
      TDbQuery header(db, QStringLiteral("SELECT *  FROM tblVelorMaudin "));
      header.Open();
      benchmark::DoNotOptimize(header.AsString(QStringLiteral("KV_PROG")));
      header.Close();
      ChargerDonneesReference(db, donnees);
    });
  };
  const auto peer = [] {
    TDbConnection db(Params());
    db.Open();
    return Measure(db, [&] {
      for (const char* table : kTables) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + table;
        if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
          throw std::runtime_error(sqlite3_errmsg(db.Handle()));
        while (sqlite3_step(stmt) == SQLITE_ROW)
          for (int i = 0; i < sqlite3_column_count(stmt); ++i) benchmark::DoNotOptimize(sqlite3_column_value(stmt, i));
        sqlite3_finalize(stmt);
      }
    });
  };
  Paired(state, ours, peer);
}
BENCHMARK(BM_StartupLoad_OursAndPeer)->Unit(benchmark::kMillisecond)->Iterations(11);

// The availability of every measure for one building, decided in one query:
// offered always (additional field 4) or when one of the four curve tables
// covers the building for the measure (or the one it duplicates).
QString OneQueryCatalogue() {
  QString exists;
  for (const char* t : {"MesureCourbe", "MesureCourbePuissance", "MesureCourbePuissanceGDP", "MesureCourbeAppuiFixe"}) {
    const QString p = QLatin1String(t) + u'_';
    QString clause = QStringLiteral(" OR EXISTS (SELECT 1 FROM tbl%1 WHERE %2MesureID = cle").arg(QLatin1String(t), p);
    for (const auto& [column, param] : {std::pair{"NatureID", ":pNatureID"}, std::pair{"MarcheID", ":pMarcheID"},
                                        std::pair{"TarifID", ":pTarifID"}, std::pair{"SourceEnergieID", ":pSourceID"}})
      clause += QStringLiteral(" AND (%1%2 = %3 OR %1%2 = 0 OR %1%2 IS NULL)")
                    .arg(p, QLatin1String(column), QLatin1String(param));
    exists += clause + u')';
  }
  return QStringLiteral(
             "SELECT id_Mesure FROM (SELECT id_Mesure, Mesure_A4Actif, CASE WHEN Mesure_CalculMesureID > 0 "
             "THEN Mesure_CalculMesureID ELSE id_Mesure END AS cle FROM tblMesure WHERE Mesure_FamilleMesureID > 0) "
             "WHERE Mesure_A4Actif = 1") +
         exists;
}

void BM_ReInitChoixAjoutMesure_OursAndPeer(benchmark::State& state) {
  constexpr int kRounds = 20;  // wizard openings per timed run
  TDbConnection db(Params());
  TKVARNDonneesReference donnees;
  ChargerDonneesReference(db, donnees);
  const TKVARNCaracteristiquesSite site{TKVARNNature::BatimentExistant, TKVARNMarche::Commercial,
                                        TKVARNSourceEnergie::Electrique, 11};
  TKVARNCurveExistenceDb courbes(db);
  TDbQuery peerQuery(db, OneQueryCatalogue());
  const auto peerOffered = [&] {
    peerQuery.Close();
    peerQuery.SetInteger(QStringLiteral("pNatureID"), 2);
    peerQuery.SetInteger(QStringLiteral("pMarcheID"), 1);
    peerQuery.SetInteger(QStringLiteral("pTarifID"), 11);
    peerQuery.SetInteger(QStringLiteral("pSourceID"), 1);
    std::vector<int> ids;
    for (peerQuery.Open(); !peerQuery.Eof(); peerQuery.Next()) ids.push_back(peerQuery.AsInteger(0));
    peerQuery.Close();
    return ids;
  };

  // Both must offer the same measures, or the comparison means nothing.
  ReInitChoixAjoutMesure(donnees.LstFamilleMesure, site, courbes, [](int) { return false; });
  std::vector<int> ourIds;
  for (const TKVARNFamilleMesureInfo* f : donnees.LstFamilleMesure.Values())
    for (const TKVARNMesureInfo* m : f->Mesures().Values())
      if (m->CurrentlyActive()) ourIds.push_back(m->ID());
  std::vector<int> peerIds = peerOffered();
  std::sort(ourIds.begin(), ourIds.end());
  std::sort(peerIds.begin(), peerIds.end());
  if (ourIds != peerIds || ourIds.empty()) {
    state.SkipWithError("the peer does not offer the same measures");
    return;
  }

  const auto ours = [&] {
    return Measure(db, [&] {
      for (int i = 0; i < kRounds; ++i)
        ReInitChoixAjoutMesure(donnees.LstFamilleMesure, site, courbes, [](int) { return false; });
    });
  };
  const auto peer = [&] {
    return Measure(db, [&] {
      for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(peerOffered());
    });
  };
  Paired(state, ours, peer);
}
BENCHMARK(BM_ReInitChoixAjoutMesure_OursAndPeer)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
