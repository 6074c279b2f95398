// Start-up to the first shown window: the real arn (application object,
// reference data, forms, main window) against a Qt program that shows one
// empty main window, run in pairs (in alternating order) so that the load
// of the machine falls on both alike. Each program prints a line once its
// window is shown (arn through its window commands); the time is taken
// from the start of the process to that line. The ratio is the median of
// the pairs' ratios.
#include "PairedRuns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using Kvarn::Bench::PairedRuns::Median;

// Milliseconds from the start of `program` to its first line of output.
double TimeToFirstWindow(const QString& program, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  if (!process.waitForStarted(10000)) throw std::runtime_error("cannot start " + program.toStdString());
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(30000)) throw std::runtime_error(program.toStdString() + " showed no window");
  }
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
  }
  return ms;
}

void BM_StartupToFirstWindow_ArnAndEmptyWindow(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench_startup";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("window.txt"));
  const QString answers = dir.filePath(QStringLiteral("answers.txt"));
  QFile(answers).open(QIODevice::WriteOnly);
  QFile commands(script);
  commands.open(QIODevice::WriteOnly);
  // The same mark as the peer's, once the window is shown.
  commands.write("echo {\"shown\":true}\nclose\n");
  commands.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), script);
  env.insert(QStringLiteral("KVARN_DIALOG_SCRIPT"), answers);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  // No start-up check of the published version: the window closes first.
  const QString arn = QStringLiteral(KVARN_ARN_PATH);
  const QString peer = QStringLiteral(KVARN_PEER_PATH);

  std::vector<double> arnMs, peerMs, ratios;
  try {
    for (auto _ : state) {
      const bool arnFirst = arnMs.size() % 2 == 0;
      const double first = TimeToFirstWindow(arnFirst ? arn : peer, env);
      const double second = TimeToFirstWindow(arnFirst ? peer : arn, env);
      arnMs.push_back(arnFirst ? first : second);
      peerMs.push_back(arnFirst ? second : first);
      ratios.push_back(arnMs.back() / peerMs.back());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["arn_ms"] = Median(arnMs);
  state.counters["empty_window_ms"] = Median(peerMs);
  state.counters["arn_over_empty_window"] = Median(ratios);
}
BENCHMARK(BM_StartupToFirstWindow_ArnAndEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
