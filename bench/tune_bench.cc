// Timings of the tuner: the whole fit of the 12-hole example (every
// diameter varied, restarts and the sensitivity included), the same fit
// drilled to 0.1 mm and as a minimax fit, side by side, and one
// evaluation of its objective (the 21 notes of an all-degrees run). The
// bundled example is already tuned; the fit starts from the diameters it
// had before, as a maker's first draft would.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "programs/console_run.h"
#include "tuner/tuning.h"
#include "vrl/description.h"

namespace {

vrl::Description transverse12() {
  const std::string path = std::string(VRL_SOURCE_DIR) + "/examples/transverse12/vrl.dat";
  std::ifstream in(path, std::ios::binary);
  vrl::Description d = vrl::load_description(in, path);
  const float untuned[] = {0.00251f, 0.00179f, 0.00303f, 0.00349f, 0.00247f, 0.00437f,
                           0.00512f, 0.00605f, 0.00415f, 0.00788f, 0.00949f, 0.00628f};
  for (std::size_t i = 0; i < std::size(untuned); ++i) d.DTROU[i] = untuned[i];
  return d;
}

// The fit as vrl-tune runs it by default (--vary DTROU), from the file's
// values every time.
void BM_TuneTransverse12(benchmark::State& state) {
  vrl::setup_arithmetic();
  const vrl::Description d = transverse12();
  vrl::TuneSettings settings;
  settings.values = vrl::every_diameter(d);
  long evaluations = 0;
  for (auto _ : state) {
    const vrl::TuneResult r = vrl::tune(d, settings);
    evaluations = r.stats.evaluations;
    benchmark::DoNotOptimize(r.found.data());
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_TuneTransverse12)->Unit(benchmark::kMillisecond);

// The same fit with every diameter then on a 0.1 mm drill (the discrete
// search over the neighbouring sizes of each hole).
void BM_TuneTransverse12Drilled(benchmark::State& state) {
  vrl::setup_arithmetic();
  const vrl::Description d = transverse12();
  vrl::TuneSettings settings;
  settings.values = vrl::every_diameter(d);
  settings.drills.step = 0.1 / 1000.0;  // the example is in metres
  for (auto _ : state) {
    const vrl::TuneResult r = vrl::tune(d, settings);
    benchmark::DoNotOptimize(r.found.data());
  }
}
BENCHMARK(BM_TuneTransverse12Drilled)->Unit(benchmark::kMillisecond);

// The minimax fit (--objective max) of the same diameters.
void BM_TuneTransverse12Minimax(benchmark::State& state) {
  vrl::setup_arithmetic();
  const vrl::Description d = transverse12();
  vrl::TuneSettings settings;
  settings.values = vrl::every_diameter(d);
  settings.objective = vrl::Objective::kMax;
  for (auto _ : state) {
    const vrl::TuneResult r = vrl::tune(d, settings);
    benchmark::DoNotOptimize(r.found.data());
  }
}
BENCHMARK(BM_TuneTransverse12Minimax)->Unit(benchmark::kMillisecond);

// One evaluation of the objective: the cents of all 21 degrees.
void BM_TuneObjective21Notes(benchmark::State& state) {
  vrl::setup_arithmetic();
  const vrl::Description d = transverse12();
  vrl::CentsObjective objective(d, vrl::every_diameter(d));
  std::vector<float> values(d.DTROU.begin(), d.DTROU.begin() + d.NTROU);
  std::vector<double> cents(static_cast<std::size_t>(d.NTESS));
  for (auto _ : state) {
    objective.evaluate(values, cents);
    benchmark::DoNotOptimize(cents.data());
  }
}
BENCHMARK(BM_TuneObjective21Notes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
