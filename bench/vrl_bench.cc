// Timings of one note's evaluation on a 15-hole instrument and of a whole
// run in memory (reading, every note, the report) of the largest example.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/note.h"
#include "driver/program.h"
#include "driver/run.h"
#include "scale/gamme.h"

namespace {

// A stream that discards what it is given, so that console lines cost
// their formatting only.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A 15-hole instrument of 13 degrees, every hole used by the fingering.
std::unique_ptr<vrl::Run> fifteen_hole_instrument() {
  auto run = std::make_unique<vrl::Run>();
  run->RHO = 1.2f;
  run->GAMMA = 1.4f;
  run->PATM = 101325.0f;
  run->VINT = 2.0e-4f;
  run->NTROU = 15;
  for (int i = 0; i < 15; ++i) {
    run->DTROU[i] = 0.003f + 0.0003f * static_cast<float>(i);
    run->LBRUTE[i] = 0.004f;
    run->KTROU[i] = 1;
    run->RREF[i] = 0.004f;
  }
  run->DIAPAS = 440.0f;
  run->NTESS = 13;
  run->IDECAL = 0;
  for (int d = 0; d < 13; ++d) {
    for (int i = 0; i < 15; ++i) run->DOIGTE[d][i] = i >= d ? 1 : 0;
  }
  run->DCOL = 0.008f;
  run->LCOL = 0.004f;
  run->SEMB = 6.0e-5f;
  run->IANCHE = 0;
  run->GAIN = 1.0f;
  run->BJET = 0.01f;
  run->LJET = 0.005f;
  run->KJET = 0.3f;
  run->HJET = 0.001f;
  run->VJET = 20.0f;
  run->LEVRES = 0.1f;
  vrl::gamme(run->DIAPAS, run->NTESS, run->IDECAL, run->OGAM, run->NOMNOT);
  return run;
}

void BM_OneNote15Holes(benchmark::State& state) {
  auto run = fifteen_hole_instrument();
  NullBuffer sink;
  std::ostream con(&sink);
  const double inv_scol = vrl::prepare_sweep(*run);
  run->NDEG = 7;
  for (auto _ : state) {
    vrl::evaluate_note(*run, inv_scol, con);
    benchmark::DoNotOptimize(run->OTUBE);
  }
}
BENCHMARK(BM_OneNote15Holes)->Unit(benchmark::kMicrosecond);

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_WholeRunLargestExample(benchmark::State& state) {
  const std::string description = read_file(VRL_SOURCE_DIR "/examples/transverse12/vrl.dat");
  if (description.empty()) {
    state.SkipWithError("examples/transverse12/vrl.dat not found");
    return;
  }
  NullBuffer sink;
  std::ostream con(&sink);
  int notes = 0;
  for (auto _ : state) {
    auto run = std::make_unique<vrl::Run>();
    std::istringstream dat(description);
    std::istringstream answer("0\n");
    std::ostringstream report;
    vrl::run_vrl(*run, dat, report, answer, con, false);
    notes = run->NTESS;
    benchmark::DoNotOptimize(report.str().size());
  }
  state.counters["notes"] = notes;
}
BENCHMARK(BM_WholeRunLargestExample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
