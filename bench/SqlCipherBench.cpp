// The project workload on SQLCipher, the peer of our encrypted pages; built
// against SQLCipher's own sqlite3.h and linked with nothing of ours.
#include <sqlite3.h>

#include "ProjectWorkload.h"

using namespace Kvarn::Bench;

namespace {

void BM_ProjectWorkload_SQLCipher(benchmark::State& state) {
  // Its own key derivation and default cipher; the page size as ours.
  const ProjectWorkload::Contender sqlcipher{nullptr, [](sqlite3* db) {
    ProjectWorkload::Exec(db, "PRAGMA key = 'TarnWisp'");
    ProjectWorkload::Exec(db, "PRAGMA cipher_page_size = 4096");
    ProjectWorkload::Exec(db, "PRAGMA temp_store=MEMORY");
  }};
  ProjectWorkload::Benchmark(state, "sqlcipher.db", sqlcipher, true);
}
BENCHMARK(BM_ProjectWorkload_SQLCipher)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

}  // namespace
