// Timings of the tolerance study: 100,000 instruments of the 12-hole,
// 21-note example drawn with DTROU=0.05 (mm), VINT=1% and SEMB=2%, on 1, 2,
// 4, ... threads and on every core; the counters give the samples per
// second and the speed-up over one thread measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "programs/console_run.h"
#include "programs/tolerance_options.h"
#include "tuner/tolerance.h"
#include "vrl/description.h"

namespace {

constexpr long kSamples = 100'000;

vrl::Description transverse12() {
  const std::string path = std::string(VRL_SOURCE_DIR) + "/examples/transverse12/vrl.dat";
  std::ifstream in(path, std::ios::binary);
  return vrl::load_description(in, path);
}

// The seconds of one thread's run, for the speed-up of the others.
std::map<long, double>& seconds_by_threads() {
  static std::map<long, double> seconds;
  return seconds;
}

void BM_Tolerance100kTransverse12(benchmark::State& state) {
  vrl::setup_arithmetic();
  const vrl::Description d = transverse12();
  vrl::ToleranceSettings settings;
  settings.values = vrl::tolerance_values(vrl::parse_tolerance("DTROU=0.05,VINT=1%,SEMB=2%"), d, vrl::LengthUnit::kM);
  settings.samples = kSamples;
  settings.threads = static_cast<int>(state.range(0));
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const vrl::ToleranceResult r = vrl::tolerance_study(d, settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(r.within_all);
  }
  seconds /= static_cast<double>(state.iterations());
  seconds_by_threads()[state.range(0)] = seconds;
  state.counters["samples_per_s"] = static_cast<double>(kSamples) / seconds;
  if (const auto one = seconds_by_threads().find(1); one != seconds_by_threads().end()) {
    state.counters["speedup"] = one->second / seconds;
    state.counters["of_cores"] = one->second / seconds / static_cast<double>(state.range(0));
  }
}

void thread_counts(benchmark::internal::Benchmark* b) {
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  for (long t = 1; t < cores; t *= 2) b->Arg(t);
  b->Arg(cores);
}
BENCHMARK(BM_Tolerance100kTransverse12)
    ->Apply(thread_counts)
    ->ArgName("threads")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
