// Start-up to the first painted window: the real arn (application object,
// reference data, forms, main window) against its required-work floor, a
// program that links the same libraries, opens and checks the shipped
// reference database, loads its dictionaries as the start does and shows
// one main window with one label; and, for reading, against a Qt program
// that shows one empty main window. The three run in turn, in an order that
// changes from one iteration to the next, so that the load of the machine
// falls on all alike. Each program prints a line once its main window has
// drawn its first frame, every widget shown painted and put on the screen
// (arn through its window commands "wait-for painted" and "echo", the
// others through FirstPaint.h); the time is taken from the start of the
// process to that line. They run on the offscreen platform, or on the one
// QT_QPA_PLATFORM names (xcb under a display). The ratios are the medians
// of each iteration's ratios. Goal: arn at most 1.3 times the floor.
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
double TimeToFirstPaint(const QString& program, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  if (!process.waitForStarted(10000)) throw std::runtime_error("cannot start " + program.toStdString());
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(30000)) throw std::runtime_error(program.toStdString() + " painted no window");
  }
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
  }
  return ms;
}

void BM_StartupToFirstPaint_ArnFloorAndEmptyWindow(benchmark::State& state) {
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
  // The same mark as the peers', once the window's first frame is drawn.
  commands.write("wait-for painted 30000\necho {\"shown\":true}\nclose\n");
  commands.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), script);
  env.insert(QStringLiteral("KVARN_DIALOG_SCRIPT"), answers);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  // No start-up check of the published version: the window closes first.
  const QString programs[] = {QStringLiteral(KVARN_ARN_PATH), QStringLiteral(KVARN_FLOOR_PATH),
                              QStringLiteral(KVARN_PEER_PATH)};
  constexpr int kArn = 0, kFloor = 1, kEmpty = 2;

  std::vector<double> ms[3], overFloor, overEmpty;
  try {
    int turn = 0;
    for (auto _ : state) {
      double times[3] = {};
      for (int k = 0; k < 3; ++k) {
        const int i = (turn + k) % 3;
        times[i] = TimeToFirstPaint(programs[i], env);
      }
      ++turn;
      for (int i = 0; i < 3; ++i) ms[i].push_back(times[i]);
      overFloor.push_back(times[kArn] / times[kFloor]);
      overEmpty.push_back(times[kArn] / times[kEmpty]);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["arn_ms"] = Median(ms[kArn]);
  state.counters["floor_ms"] = Median(ms[kFloor]);
  state.counters["empty_window_ms"] = Median(ms[kEmpty]);
  state.counters["arn_over_floor"] = Median(overFloor);
  state.counters["arn_over_empty_window"] = Median(overEmpty);
}
BENCHMARK(BM_StartupToFirstPaint_ArnFloorAndEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
