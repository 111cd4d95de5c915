// Timings of vrl-listen on a 10-minute recording (a session of notes held
// 1.1 s with 0.3 s between them, 44.1 kHz, 16-bit WAV, synthesised once
// per run of the benchmark): the pitch track alone in memory, on 1 thread
// and on every core, and the whole vrl-listen process, reading the file
// included (target: under 2 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "listen/notes.h"
#include "listen/pitch.h"
#include "testing/sound_file.h"
#include "testing/synth.h"

namespace {

constexpr int kRate = 44100;

const std::vector<float>& session() {
  static const std::vector<float> samples = [] {
    vrl::Synth synth(kRate);
    std::vector<float> out;
    synth.silence(0.3, out);
    for (int k = 0; static_cast<double>(out.size()) < 600.0 * kRate; ++k) {
      synth.add({.hz = 440.0 * std::exp2((k % 13) / 12.0),
                 .seconds = 1.1,
                 .level_db = -8.0 - 4.0 * (k % 4),
                 .vibrato_cents = k % 2 ? 8.0 : 0.0,
                 .gap_s = 0.3},
                out);
    }
    out.resize(static_cast<std::size_t>(600 * kRate));
    return out;
  }();
  return samples;
}

void BM_PitchTrackTenMinutes(benchmark::State& state) {
  const std::vector<float>& samples = session();
  for (auto _ : state) {
    std::vector<vrl::PitchFrame> track = vrl::pitch_track(samples, kRate, {}, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(vrl::find_notes(track, 0.01f));
  }
}
BENCHMARK(BM_PitchTrackTenMinutes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListenProcessTenMinutes(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vrl_listen_bench";
  std::filesystem::create_directories(dir);
  vrl::write_sound(dir / "1-session.wav", session(), kRate);
  std::filesystem::copy_file(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "prototype" / "vrl.dat",
                             dir / "vrl.dat", std::filesystem::copy_options::overwrite_existing);
  const std::string command =
      "cd '" + dir.string() + "' && '" VRL_LISTEN_BINARY "' 1-session.wav --output m.csv --quiet 2> /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("vrl-listen failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListenProcessTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
