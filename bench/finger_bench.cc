// Timings of the fingering search on every core: every fingering of the
// 12-hole example's 21 degrees (4,096 a degree), and of its 16-hole
// variant bench/finger16.dat (65,536 a degree); the 12-hole search once
// more with the chart limited to 2 changed holes between degrees.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fingering/search.h"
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

}  // namespace

BENCHMARK_MAIN();
