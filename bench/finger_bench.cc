// Timings of the fingering search on every core: every fingering of the
// 12-hole example's 21 degrees (4,096 a degree), and of its 16-hole
// variant bench/finger16.dat (65,536 a degree); the 12-hole search once
// more with the chart limited to 2 changed holes between degrees. And the
// ranking of one degree's 65,536 fingerings on one thread: in full (as a
// chart needs it), the best 3 only (as a search without a chart lists
// them), and the stable sort of indices the search used before, for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/splitmix.h"
#include "fingering/search.h"
#include "fingering/space.h"
#include "vrl/description.h"

namespace {

vrl::Description read(const std::string& relative) {
  std::ifstream in(std::string(VRL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return vrl::load_description(text.str(), relative);
}

void search(benchmark::State& state, const char* file, int max_open_changes) {
  const vrl::Description d = read(file);
  vrl::FingeringSettings settings;
  settings.max_open_changes = max_open_changes;
  for (auto _ : state) {
    vrl::FingeringSearch found = vrl::search_fingerings(d, settings);
    benchmark::DoNotOptimize(found);
  }
}

void BM_FingerSearch12Holes21Degrees(benchmark::State& state) { search(state, "examples/transverse12/vrl.dat", -1); }
BENCHMARK(BM_FingerSearch12Holes21Degrees)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FingerSearch12HolesChart2Changes(benchmark::State& state) { search(state, "examples/transverse12/vrl.dat", 2); }
BENCHMARK(BM_FingerSearch12HolesChart2Changes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FingerSearch16Holes21Degrees(benchmark::State& state) { search(state, "bench/finger16.dat", -1); }
BENCHMARK(BM_FingerSearch16Holes21Degrees)->Unit(benchmark::kMillisecond)->UseRealTime();

// 65,536 fingerings as a degree of 16 holes finds them: cents spread over
// +-1200, one in eight without a mode, and ties (cents on a grid of 1/64).
std::vector<vrl::Evaluated> degree_of_16_holes() {
  vrl::SplitMix64 draw{16};
  std::vector<vrl::Evaluated> found(65536);
  for (vrl::Evaluated& e : found) {
    const std::uint64_t r = draw.next();
    const bool mode = (r & 7u) != 0;
    const float cents = static_cast<float>(static_cast<double>(static_cast<long>((r >> 3) % 153601) - 76800) / 64.0);
    e = {mode ? 3000.0f : std::numeric_limits<float>::quiet_NaN(),
         mode ? cents : std::numeric_limits<float>::quiet_NaN()};
  }
  return found;
}

void BM_FingerRankOrder65536(benchmark::State& state) {
  const std::vector<vrl::Evaluated> found = degree_of_16_holes();
  for (auto _ : state) benchmark::DoNotOptimize(vrl::rank_order(found));
}
BENCHMARK(BM_FingerRankOrder65536)->Unit(benchmark::kMicrosecond);

void BM_FingerRankBest3Of65536(benchmark::State& state) {
  const std::vector<vrl::Evaluated> found = degree_of_16_holes();
  for (auto _ : state) benchmark::DoNotOptimize(vrl::rank_order(found, 3));
}
BENCHMARK(BM_FingerRankBest3Of65536)->Unit(benchmark::kMicrosecond);

void BM_FingerRankStableSortOfIndices65536(benchmark::State& state) {
  const std::vector<vrl::Evaluated> found = degree_of_16_holes();
  for (auto _ : state) {
    std::vector<long> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
      return vrl::ranks_before(found[static_cast<std::size_t>(a)], found[static_cast<std::size_t>(b)]);
    });
    benchmark::DoNotOptimize(order);
  }
}
BENCHMARK(BM_FingerRankStableSortOfIndices65536)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
