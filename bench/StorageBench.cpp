// The project workload on our encrypted pages against plain SQLite in the
// same process, run in pairs (in alternating order) so that the load of the
// machine falls on both alike; the ratio is the median of the pairs' ratios.
// bench_sqlcipher runs SQLCipher on the same workload, and bench/run prints
// the three times and the ratios.
#include "CipherVfs.h"

#include <sqlite3.h>

#include "ProjectWorkload.h"
#include "PairedRuns.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Kvarn::Bench;

namespace {

using Kvarn::Bench::PairedRuns::Median;

double TimedRun(const std::string& path, const ProjectWorkload::Contender& contender) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ProjectWorkload::Run(path, contender));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ProjectWorkload_LayerAndPlain(benchmark::State& state) {
  Kvarn::Storage::CipherVfs::Register();
  const ProjectWorkload::Contender layer{Kvarn::Storage::CipherVfs::kName, [](sqlite3* db) {
    if (Kvarn::Storage::CipherVfs::Key(db, QByteArrayView("TarnWisp")) != Kvarn::Storage::TCipherError::None)
      throw std::runtime_error("key");
    ProjectWorkload::Exec(db, "PRAGMA temp_store=MEMORY");
  }};
  const ProjectWorkload::Contender plain{nullptr, [](sqlite3* db) {
    ProjectWorkload::Exec(db, "PRAGMA temp_store=MEMORY");
  }};
  const std::string layerPath = ProjectWorkload::TempPath("layer.kvarn");
  const std::string plainPath = ProjectWorkload::TempPath("plain.db");
  std::vector<double> layerMs, plainMs, ratios;
  try {
    for (auto _ : state) {
      const bool layerFirst = layerMs.size() % 2 == 0;
      const double first = TimedRun(layerFirst ? layerPath : plainPath, layerFirst ? layer : plain);
      const double second = TimedRun(layerFirst ? plainPath : layerPath, layerFirst ? plain : layer);
      layerMs.push_back(layerFirst ? first : second);
      plainMs.push_back(layerFirst ? second : first);
      ratios.push_back(layerMs.back() / plainMs.back());
    }
    if (ProjectWorkload::IsPlain(layerPath) || !ProjectWorkload::IsPlain(plainPath))
      state.SkipWithError("a file is not what its contender should write");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["layer_ms"] = Median(layerMs);
  state.counters["plain_ms"] = Median(plainMs);
  state.counters["layer_over_plain"] = Median(ratios);
  std::remove(layerPath.c_str());
  std::remove(plainPath.c_str());
}
BENCHMARK(BM_ProjectWorkload_LayerAndPlain)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
