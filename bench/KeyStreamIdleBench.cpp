// The idle cost of the key-stream thread, waiting for work, against a
// thread that looks at an empty queue every millisecond, both watched over
// the same seconds through /proc/self/task: CPU seconds of the thread per
// wall minute and wake-ups (context switches) per second.
#include "stKeyStreamGenerator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Kvarn::SecureStorage;

namespace {

constexpr int kIdleSeconds = 4;

struct tThreadCost {
  double CpuSeconds = 0;
  long Switches = 0;
};

// The thread's run time (schedstat, in ns) and its context switches.
tThreadCost CostOf(long aThreadId) {
  const std::string task = "/proc/self/task/" + std::to_string(aThreadId);
  tThreadCost cost;
  std::ifstream schedstat(task + "/schedstat");
  double ns = 0;
  if (schedstat >> ns) cost.CpuSeconds = ns / 1e9;
  std::ifstream status(task + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream in(line);
    std::string key;
    long value = 0;
    if (in >> key >> value && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:"))
      cost.Switches += value;
  }
  return cost;
}

void BM_IdleThread_OursAndPollingPeer(benchmark::State& state) {
  for (auto _ : state) {
    tKeyStreamGenerator generator;
    tThreadSafeInterfaceQueue peerQueue;
    std::atomic<bool> stop{false};
    std::atomic<long> peerId{0};
    // The peer: the queue looked at, and a sleep of 1 ms while it is empty.
    std::thread peer([&] {
      peerId = long(gettid());
      while (!stop.load()) {
        if (peerQueue.Count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    while (peerId.load() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const tThreadCost ours0 = CostOf(generator.ThreadId()), peer0 = CostOf(peerId);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const tThreadCost ours1 = CostOf(generator.ThreadId()), peer1 = CostOf(peerId);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    peer.join();
    generator.Stop();
    state.counters["ours_cpu_s_per_min"] = (ours1.CpuSeconds - ours0.CpuSeconds) * 60 / wall;
    state.counters["peer_cpu_s_per_min"] = (peer1.CpuSeconds - peer0.CpuSeconds) * 60 / wall;
    state.counters["ours_wakeups_per_s"] = double(ours1.Switches - ours0.Switches) / wall;
    state.counters["peer_wakeups_per_s"] = double(peer1.Switches - peer0.Switches) / wall;
  }
}
BENCHMARK(BM_IdleThread_OursAndPollingPeer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
