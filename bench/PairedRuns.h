#pragma once

// Two contenders timed in pairs within one benchmark, in alternating order,
// so that the load of the machine falls on both alike. The counters are the
// medians of each one's times and of the pairs' ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace Kvarn::Bench::PairedRuns {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The time of one run of `f`, in milliseconds.
template <typename F>
double Chrono(F&& f) {
  const auto debut = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(f());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
}

/// Makes the bench with `make`, runs both contenders once to warm them,
/// then times one pair per iteration. Sets the counters `<a>_ms`, `<b>_ms`
/// and `<a>_over_<b>`; a failure skips the benchmark with its message.
template <typename Make, typename A, typename B>
void Run(benchmark::State& state, const std::string& nameA, const std::string& nameB, Make&& make, A&& a, B&& b) {
  std::vector<double> msA, msB, ratios;
  try {
    auto bench = make();
    a(bench);
    b(bench);
    for (auto _ : state) {
      const bool aFirst = msA.size() % 2 == 0;
      const double first = aFirst ? Chrono([&] { return a(bench); }) : Chrono([&] { return b(bench); });
      const double second = aFirst ? Chrono([&] { return b(bench); }) : Chrono([&] { return a(bench); });
      msA.push_back(aFirst ? first : second);
      msB.push_back(aFirst ? second : first);
      ratios.push_back(msA.back() / msB.back());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters[nameA + "_ms"] = Median(msA);
  state.counters[nameB + "_ms"] = Median(msB);
  state.counters[nameA + "_over_" + nameB] = Median(ratios);
}

}  // namespace Kvarn::Bench::PairedRuns
