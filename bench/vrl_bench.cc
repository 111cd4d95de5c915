// Timings of one note's evaluation on a 15-hole instrument, traced and
// quiet, of the library's evaluate of an example, and of a whole run in
// memory (reading, every note, the report).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/note.h"
#include "engine/run.h"
#include "programs/console_run.h"
#include "scale/gamme.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"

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
    vrl::evaluate_note(*run, inv_scol, &con);
    benchmark::DoNotOptimize(run->OTUBE);
  }
}
BENCHMARK(BM_OneNote15Holes)->Unit(benchmark::kMicrosecond);

// The same note without a trace: no console text is formatted. The tuner
// evaluates every note this way many times over; target at most 5 us.
void BM_EvaluateNoteQuiet(benchmark::State& state) {
  auto run = fifteen_hole_instrument();
  const double inv_scol = vrl::prepare_sweep(*run);
  run->NDEG = 7;
  for (auto _ : state) {
    vrl::evaluate_note(*run, inv_scol, nullptr);
    benchmark::DoNotOptimize(run->OTUBE);
  }
}
BENCHMARK(BM_EvaluateNoteQuiet)->Unit(benchmark::kMicrosecond);

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A whole run in memory: reading, the answer 0, every note, the report.
void whole_run(benchmark::State& state, const std::string& description) {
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

void BM_WholeRunLargestExample(benchmark::State& state) {
  const std::string description = read_file(VRL_SOURCE_DIR "/examples/transverse12/vrl.dat");
  if (description.empty()) {
    state.SkipWithError("examples/transverse12/vrl.dat not found");
    return;
  }
  whole_run(state, description);
}
BENCHMARK(BM_WholeRunLargestExample)->Unit(benchmark::kMicrosecond);

// The library's evaluate of every degree of the 21-note example, without a
// trace: what one call of the Python module's vrl.evaluate does underneath
// (bench/python_evaluate.py sets the two side by side).
void BM_EvaluateLargestExample(benchmark::State& state) {
  const std::string text = read_file(VRL_SOURCE_DIR "/examples/transverse12/vrl.dat");
  if (text.empty()) {
    state.SkipWithError("examples/transverse12/vrl.dat not found");
    return;
  }
  const vrl::Description d = vrl::load_description(std::string_view(text), "vrl.dat");
  for (auto _ : state) benchmark::DoNotOptimize(vrl::evaluate(d).size());
}
BENCHMARK(BM_EvaluateLargestExample)->Unit(benchmark::kMicrosecond);

// 15 holes and 50 degrees, the fingering opening one more hole per degree
// and starting again every 16 degrees.
std::string fifty_note_description() {
  std::string d = "50 notes\n c\n1.2 1.4 101325. 0 0 0 0\n c\n2.0E-4\n c\n15\n c\n";
  for (int i = 0; i < 15; ++i) d += std::to_string(0.003 + 0.0003 * i) + " ";
  d += "\n c\n15*0.004\n c\n15*1\n c\n15*0.004\n c\n440.\n c\n50 0\n c\n";
  for (int deg = 0; deg < 50; ++deg) {
    for (int i = 0; i < 15; ++i) d += i >= deg % 16 ? "1 " : "0 ";
    d += "\n";
  }
  d += " c\n0.008 0.004 0.0 6.0E-5\n c\n c\n0 1.0 0.0 0.01 0.005 0.3 0.001 20. 0. 0.1 0.0\n";
  return d;
}

void BM_WholeRun50Notes(benchmark::State& state) { whole_run(state, fifty_note_description()); }
BENCHMARK(BM_WholeRun50Notes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
