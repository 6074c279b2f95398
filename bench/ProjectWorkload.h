#pragma once

// The project-like workload of the storage benchmarks, written against the
// SQLite C API alone so that the same code runs on the stock library (with or
// without our page-encryption VFS) and on SQLCipher, which lives in an
// executable of its own because its symbols clash with SQLite's. Each
// executable includes this header with its own sqlite3.h.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace Kvarn::Bench::ProjectWorkload {

constexpr int kRows = 50000;

/// How one contender opens its file: the VFS (null for the default) and
/// what runs on the new connection before any statement (the key).
struct Contender {
  const char* vfs;
  std::function<void(sqlite3*)> prepare;
};

inline void Check(sqlite3* db, int rc, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(db ? sqlite3_errmsg(db) : "sqlite");
}

inline sqlite3* Open(const std::string& path, const Contender& contender) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, contender.vfs));
  contender.prepare(db);
  return db;
}

inline void Exec(sqlite3* db, const char* sql) { Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// Reads every row and column; returns a checksum so that nothing is skipped.
inline double ReadAll(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  Check(db, sqlite3_prepare_v2(db, "SELECT * FROM tblMesureImplantee", -1, &stmt, nullptr));
  double sum = 0;
  int rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) sum += sqlite3_column_bytes(stmt, c);
      else sum += sqlite3_column_double(stmt, c);
    }
    ++rows;
  }
  sqlite3_finalize(stmt);
  if (rows != kRows) throw std::runtime_error("rows missing");
  return sum;
}

/// Create, insert the rows in one transaction, read them back, close,
/// reopen, read again: what saving and opening a large project costs.
inline double Run(const std::string& path, const Contender& contender) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
  sqlite3* db = Open(path, contender);
  Exec(db,
       "CREATE TABLE tblMesureImplantee (id_MesureImplantee INTEGER PRIMARY KEY autoincrement NOT NULL, "
       "MesureImplantee_BatimentID INTEGER NOT NULL, MesureImplantee_NoSequentiel INTEGER NOT NULL, "
       "MesureImplantee_MesureID INTEGER NOT NULL, MesureImplantee_ValeurX FLOAT NOT NULL, "
       "MesureImplantee_ValeurXDesc NVARCHAR(100) NULL, MesureImplantee_EnergieEconomieElectrique INTEGER NOT NULL, "
       "MesureImplantee_MontantAppuiTotal FLOAT NOT NULL, MesureImplantee_FamilleTXT NVARCHAR(1000) NOT NULL, "
       "MesureImplantee_NoteComplementaire NTEXT NULL)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  Check(db, sqlite3_prepare_v2(db,
                               "INSERT INTO tblMesureImplantee (MesureImplantee_BatimentID, "
                               "MesureImplantee_NoSequentiel, MesureImplantee_MesureID, MesureImplantee_ValeurX, "
                               "MesureImplantee_ValeurXDesc, MesureImplantee_EnergieEconomieElectrique, "
                               "MesureImplantee_MontantAppuiTotal, MesureImplantee_FamilleTXT, "
                               "MesureImplantee_NoteComplementaire) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                               -1, &insert, nullptr));
  char text[64];
  for (int i = 0; i < kRows; ++i) {
    sqlite3_bind_int(insert, 1, 1 + i % 20);
    sqlite3_bind_int(insert, 2, i + 1);
    sqlite3_bind_int(insert, 3, 100 + i % 350);
    sqlite3_bind_double(insert, 4, i * 0.75);
    std::snprintf(text, sizeof text, "Luminaires DEL %d W", 10 + i % 90);
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 6, i * 13 % 100000);
    sqlite3_bind_double(insert, 7, i * 1.37);
    sqlite3_bind_text(insert, 8, "Éclairage > Intérieur > Remplacement", -1, SQLITE_STATIC);
    if (i % 4 == 0) sqlite3_bind_text(insert, 9, "Note du consultant", -1, SQLITE_STATIC);
    else sqlite3_bind_null(insert, 9);
    Check(db, sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  double sum = ReadAll(db);
  sqlite3_close(db);
  db = Open(path, contender);
  sum += ReadAll(db);
  sqlite3_close(db);
  return sum;
}

inline std::string TempPath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/kvarn-bench-" + std::to_string(getpid()) + "-" + name;
}

/// The first 16 bytes of the file are SQLite's plain magic.
inline bool IsPlain(const std::string& path) {
  char head[16] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

inline void Benchmark(benchmark::State& state, const char* name, const Contender& contender, bool encrypted) {
  const std::string path = TempPath(name);
  try {
    for (auto _ : state) benchmark::DoNotOptimize(Run(path, contender));
    if (IsPlain(path) == encrypted) state.SkipWithError("the file is not what the contender should write");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::remove(path.c_str());
}

}  // namespace Kvarn::Bench::ProjectWorkload

