// vrl-listen through the real program, on synthesised recordings: a scale
// played in one recording cut and assigned in order, with the CSV that
// vrl-tune reads; the round trip from a built prototype sounded at its
// predicted notes back to its values by vrl-tune --measured --fit; the
// bend of a crescendo; the refusals, each one line with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "programs/vrl-listen/listen_report.h"
#include "testing/sound_file.h"
#include "testing/synth.h"
#include "testing/test_files.h"
#include "vrl/description.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPrototype = fs::path(VRL_SOURCE_DIR) / "examples" / "prototype";

ProgramRun listen_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_LISTEN_BINARY, args, dir.path(), "");
}

// The notes, played one after another with a gap, each at its level.
std::vector<float> played(int rate, const std::vector<double>& hz, const std::vector<double>& levels,
                          double seconds = 0.8) {
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  for (std::size_t k = 0; k < hz.size(); ++k) {
    synth.add({.hz = hz[k], .seconds = seconds, .level_db = levels[k % levels.size()], .gap_s = 0.3}, samples);
  }
  return samples;
}

struct CsvRow {
  int degree;
  double hz, weight;
};

// The rows of a measured CSV, and its comment lines.
std::vector<CsvRow> rows_of(const std::string& text, std::vector<std::string>* comments = nullptr) {
  std::istringstream in(text);
  std::string line;
  std::vector<CsvRow> rows;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      if (comments) comments->push_back(line);
      continue;
    }
    if (line == "degree,hz,weight") continue;
    const std::size_t a = line.find(','), b = line.find(',', a + 1);
    rows.push_back(
        {std::stoi(line.substr(0, a)), std::stod(line.substr(a + 1, b - a - 1)), std::stod(line.substr(b + 1))});
  }
  return rows;
}

TEST(ListenProgram, ScaleInOneRecordingCutAndAssignedInOrder) {
  ScratchDir dir("vrl_listen_scale");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  std::vector<double> hz;
  for (int k = 0; k < 13; ++k) hz.push_back(430.0 * std::exp2(k / 12.0) * (1.0 + 0.002 * (k % 5)));
  write_sound(dir / "scale.wav", played(44100, hz, {-6.0, -15.0, -10.0, -22.0}), 44100, kWav24);
  const ProgramRun run =
      listen_in(dir, {"scale.wav", "--degrees", "1-13", "--output", "m.csv", "--json", "m.json", "--html", "m.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> comments;
  const std::vector<CsvRow> rows = rows_of(slurp(dir / "m.csv"), &comments);
  ASSERT_EQ(rows.size(), 13u);
  ASSERT_EQ(comments.size(), 14u);
  EXPECT_EQ(comments[0], "# measured by vrl-listen " VRL_VERSION ", for vrl-tune --measured");
  EXPECT_EQ(comments[1].substr(0, 46), "# degree 1 (LA): scale.wav, 0.29 s to 1.10 s (");
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(rows[static_cast<std::size_t>(k)].degree, k + 1);
    EXPECT_LT(std::fabs(1200.0 * std::log2(rows[static_cast<std::size_t>(k)].hz / hz[static_cast<std::size_t>(k)])),
              1.0);
    EXPECT_EQ(rows[static_cast<std::size_t>(k)].weight, 1.0);
  }
  // The console table names each note where it was found.
  EXPECT_NE(run.out.find("scale.wav: WAV (Microsoft), Signed 24 bit PCM, 44100 Hz, mono, 14.6 s, 13 notes\n"),
            std::string::npos)
      << run.out;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "m.json"));
  ASSERT_EQ(doc["measured"].size(), 13u);
  EXPECT_EQ(doc["recordings"][0]["notes"].size(), 13u);
  EXPECT_EQ(doc["recordings"][0]["track"]["hz"].size(), doc["recordings"][0]["track"]["time_s"].size());
  const std::string page = slurp(dir / "m.html");
  EXPECT_NE(page.find("<polyline class=\"track\""), std::string::npos);
  EXPECT_NE(page.find("<line class=\"model\""), std::string::npos);
}

#ifdef VRL_TUNE_BINARY  // the calibration needs vrl-tune
// The built prototype B sounded at its predicted notes, one file a degree
// named after it, measured, and the design A calibrated to those
// measurements: the fit finds B's values as it does from typed notes.
TEST(ListenProgram, RoundTripFromTheBuiltPrototypeToItsValues) {
  ScratchDir dir("vrl_listen_round_trip");
  for (const char* f : {"vrl.dat", "built.dat"}) fs::copy_file(kPrototype / f, dir / f);
  const ProgramRun predicted = run_program(
      VRL_BINARY, {"--input", "built.dat", "--report", "b.out", "--degree", "0", "--json", "-"}, dir.path(), "");
  ASSERT_EQ(predicted.status, 0) << predicted.err;
  const nlohmann::json notes = nlohmann::json::parse(predicted.out)["notes"];
  ASSERT_EQ(notes.size(), 21u);
  std::vector<std::string> args;
  const int formats[] = {kWav16, kFlac24, kWavFloat};
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const double hz = notes[k]["sounding_hz"].get<double>();
    const std::string name = (k < 9 ? "0" : "") + std::to_string(k + 1) + (k % 3 == 1 ? "-note.flac" : "-note.wav");
    write_sound(dir / name, played(48000, {hz}, {-9.0 - static_cast<double>(k % 4) * 4.0}, 1.2), 48000, formats[k % 3]);
    args.push_back(name);
  }
  for (const char* a : {"--input", "vrl.dat", "--output", "measured.csv", "--quiet"}) args.push_back(a);
  const ProgramRun listened = listen_in(dir, args);
  ASSERT_EQ(listened.status, 0) << listened.err;
  EXPECT_EQ(listened.out, "");
  EXPECT_EQ(listened.err, "");
  const std::vector<CsvRow> rows = rows_of(slurp(dir / "measured.csv"));
  ASSERT_EQ(rows.size(), 21u);
  for (std::size_t k = 0; k < 21; ++k) {
    EXPECT_LT(std::fabs(1200.0 * std::log2(rows[k].hz / notes[k]["sounding_hz"].get<double>())), 1.0) << k + 1;
  }
  const ProgramRun fit = run_program(VRL_TUNE_BINARY,
                                     {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT,DLEMB0",
                                      "--output", "calibrated.dat", "--quiet"},
                                     dir.path(), "");
  ASSERT_EQ(fit.status, 0) << fit.err;
  const Description built = load_description(slurp(dir / "built.dat"), "built.dat");
  const Description calibrated = load_description(slurp(dir / "calibrated.dat"), "calibrated.dat");
  EXPECT_NEAR(calibrated.VINT, built.VINT, 1e-3 * built.VINT);
  EXPECT_NEAR(calibrated.DLEMB0, built.DLEMB0, 1e-3 * built.DLEMB0);
}
#endif  // VRL_TUNE_BINARY

TEST(ListenProgram, CrescendoGivesItsRise) {
  ScratchDir dir("vrl_listen_breath");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  Synth synth(44100);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  // From -30 dB to -6 dB in 4 s, the pitch rising 20 cents with the level.
  synth.add({.hz = 523.25, .seconds = 4.0, .level_db = -6.0, .crescendo_db = 24.0, .rise_cents = 20.0, .gap_s = 0.3},
            samples);
  write_sound(dir / "5-crescendo.wav", samples, 44100);
  const ProgramRun run = listen_in(dir, {"5-crescendo.wav", "--breath", "--json", "b.json", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir / "measured.csv"));
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "b.json"));
  const nlohmann::json& breath = doc["breath"];
  const nlohmann::json& note = doc["recordings"][0]["notes"][0];
  // The steady part's share of the rise.
  const double seconds = note["steady_end_s"].get<double>() - note["steady_start_s"].get<double>();
  EXPECT_NEAR(breath["rise_cents"].get<double>(), 20.0 * seconds / 4.0, 2.0);
  EXPECT_NEAR(breath["cents_per_db"].get<double>(), 20.0 / 24.0, 0.05);
  EXPECT_GT(breath["points"].size(), 6u);
}

// A crescendo named as degree 5, beside the model's bend of degree 5 over
// the pressures asked: the same sweep vrl --breath gives, on the console,
// in the JSON and drawn on the page; the reed has none, and says why.
TEST(ListenProgram, CrescendoBesideTheModelsBend) {
  ScratchDir dir("vrl_listen_breath_model");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  std::string reed = slurp(dir / "vrl.dat");
  const std::size_t jet = reed.find("\n0 1. 0. 0.006");
  ASSERT_NE(jet, std::string::npos);
  reed[jet + 1] = '1';
  spit(dir / "reed.dat", reed);
  Synth synth(44100);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  synth.add({.hz = 523.25, .seconds = 3.0, .level_db = -6.0, .crescendo_db = 24.0, .rise_cents = 20.0, .gap_s = 0.3},
            samples);
  write_sound(dir / "5-crescendo.wav", samples, 44100);

  const ProgramRun model =
      run_program(VRL_BINARY, {"--breath", "200:1500", "--json", "-", "--degree", "0"}, dir.path(), "");
  ASSERT_EQ(model.status, 0) << model.err;
  const nlohmann::json expected = nlohmann::json::parse(model.out)["breath"]["notes"][4];

  const ProgramRun run = listen_in(
      dir, {"5-crescendo.wav", "--breath", "--pressures", "200:1500", "--json", "b.json", "--html", "b.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "b.json"));
  const nlohmann::json& m = doc["model_breath"];
  EXPECT_EQ(m["degree"], 5);
  EXPECT_EQ(m["low_pa"], 200.0);
  EXPECT_EQ(m["high_pa"], 1500.0);
  for (const char* key : {"name", "in_tune_pa", "in_tune_vjet", "low_cents", "high_cents", "bend_cents", "cents"}) {
    EXPECT_EQ(m[key], expected[key]) << key;
  }
  ASSERT_EQ(m["pressures"].size(), m["cents"].size());
  EXPECT_EQ(m["pressures"].front(), 200.0);
  EXPECT_FALSE(doc.contains("model_breath_missing"));
  const auto one_decimal = [](const nlohmann::json& v) { return fixed(v.get<double>(), 1); };
  EXPECT_NE(
      run.out.find("model: degree 5 (" + expected["name"].get<std::string>() + ") from 200 Pa to 1500 Pa goes from " +
                   one_decimal(expected["low_cents"]) + " to " + one_decimal(expected["high_cents"]) +
                   " cents against its target, a bend of " + one_decimal(expected["bend_cents"]) + " cents; "),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("(the level of a recording is not a calibrated pressure: compare the bends, not the points)"),
            std::string::npos);
  const ProgramRun nothing = listen_in(dir, {"5-crescendo.wav", "--breath", "--pressures", "1:2", "--html", "n.html"});
  ASSERT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_NE(nothing.out.find("\nmodel: degree 5 (" + expected["name"].get<std::string>() +
                             ") from 1 Pa to 2 Pa sounds no note at these pressures: try other --pressures\n"),
            std::string::npos)
      << nothing.out;
  EXPECT_NE(
      slurp(dir / "n.html").find(") from 1 Pa to 2 Pa sounds no note at these pressures: try other --pressures. "),
      std::string::npos);
  const std::string page = slurp(dir / "b.html");
  EXPECT_NE(page.find("aria-label=\"measured bend\""), std::string::npos);
  EXPECT_NE(page.find("aria-label=\"bend of the model\""), std::string::npos);
  EXPECT_NE(page.find("The level of a recording is not a calibrated pressure"), std::string::npos);

  struct Missing {
    std::vector<std::string> args;
    std::string why;
  };
  fs::copy_file(dir / "5-crescendo.wav", dir / "crescendo.wav");
  const Missing missing[] = {
      {{"crescendo.wav"},
       "no degree named (give --degree N, or name the file after its degree): the model's bend is not shown"},
      {{"5-crescendo.wav", "--input", "reed.dat"},
       "reed.dat: the excitation is the reed (IANCHE = 1), which has no jet: the model's pitch does not follow a "
       "blowing pressure, only the measured bend is shown"},
  };
  for (const Missing& c : missing) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"--breath", "--json", "r.json"}) args.push_back(a);
    const ProgramRun without = listen_in(dir, args);
    ASSERT_EQ(without.status, 0) << without.err;
    const nlohmann::json r = nlohmann::json::parse(slurp(dir / "r.json"));
    EXPECT_TRUE(r["model_breath"].is_null());
    EXPECT_EQ(r["model_breath_missing"], c.why);
    EXPECT_NE(without.out.find("\nmodel: " + c.why + "\n"), std::string::npos) << without.out;
    EXPECT_GT(r["breath"]["points"].size(), 3u);
  }
}

// A note held at one level is no crescendo: its slope is noise, and is
// warned of; a pitch that sinks as the note swells is said to fall.
TEST(ListenProgram, BreathSaysWhatTheNoteDid) {
  ScratchDir dir("vrl_listen_breath_said");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  write_sound(dir / "1-held.wav", played(44100, {440.0}, {-12.0}, 1.5), 44100);
  Synth synth(44100);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  synth.add({.hz = 440.0, .seconds = 3.0, .level_db = -6.0, .crescendo_db = 24.0, .rise_cents = -15.0, .gap_s = 0.3},
            samples);
  write_sound(dir / "1-sinking.wav", samples, 44100);
  const ProgramRun held = listen_in(dir, {"1-held.wav", "--breath"});
  ASSERT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(held.err.rfind("vrl-listen: warning: 1-held.wav: its level spans only 0.", 0), 0u) << held.err;
  EXPECT_NE(held.err.find(" dB: the bend is read from a note played from soft to loud (6 dB or more), and this one "
                          "tells little\n"),
            std::string::npos)
      << held.err;
  const ProgramRun sinking = listen_in(dir, {"1-sinking.wav", "--breath"});
  ASSERT_EQ(sinking.status, 0) << sinking.err;
  EXPECT_EQ(sinking.err, "");
  EXPECT_NE(sinking.out.find(" dB the note falls 1"), std::string::npos) << sinking.out;
  // Named as another degree, the model's bend beside it would be that degree's.
  const ProgramRun named = listen_in(dir, {"1-sinking.wav", "--breath", "--degree", "5", "--quiet"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err.rfind("vrl-listen: warning: 1-sinking.wav, degree 5 at 0.31 s: 438.06 Hz lies -408 cents ", 0),
            0u)
      << named.err;
  EXPECT_NE(named.err.find(" cents from its target (DO#) and "), std::string::npos) << named.err;
  EXPECT_NE(named.err.find(" cents from the model's: is it the degree named?\n"), std::string::npos) << named.err;
}

// Of two notes in a degree's recording the longest is taken; the other is
// drawn grey, not as if it were in tune against its own median.
TEST(ListenProgram, NoteNotTakenDrawnApart) {
  ScratchDir dir("vrl_listen_untaken");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  Synth synth(44100);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  synth.add({.hz = 440.0, .seconds = 1.2, .level_db = -12.0, .gap_s = 0.3}, samples);
  synth.add({.hz = 530.0, .seconds = 0.6, .level_db = -12.0, .gap_s = 0.3}, samples);
  write_sound(dir / "1.wav", samples, 44100);
  const ProgramRun run = listen_in(dir, {"1.wav", "--html", "p.html", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = slurp(dir / "p.html");
  const std::size_t taken = page.find("<polyline class=\"track\""),
                    aside = page.find("<polyline class=\"track untaken\"");
  ASSERT_NE(taken, std::string::npos);
  ASSERT_NE(aside, std::string::npos);
  EXPECT_LT(taken, aside);
  EXPECT_EQ(page.find("<polyline class=\"track\"", aside), std::string::npos);
  EXPECT_NE(page.find("grey: a note no degree is taken from"), std::string::npos);
}

TEST(ListenProgram, RefusedWithOneLineAndNothingWritten) {
  ScratchDir dir("vrl_listen_refused");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  write_sound(dir / "three.wav", played(44100, {440.0, 493.88, 523.25}, {-12.0}), 44100);
  write_sound(dir / "1.wav", played(44100, {440.0}, {-12.0}), 44100);
  fs::copy_file(dir / "1.wav", dir / "01-again.wav");
  fs::copy_file(dir / "1.wav", dir / "take.wav");
  write_sound(dir / "2-phone.wav", std::vector<float>(16000, 0.0f), 8000);
  spit(dir / "3-text.wav", "RIFF, but no sound\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"three.wav", "--degrees", "1-4"},
       1,
       "vrl-listen: three.wav: 3 notes found (at 0.29 s, 1.39 s, 2.49 s), and --degrees names 4: play each note of "
       "the scale once, with a silence between notes\n"},
      {{"2-phone.wav"},
       1,
       "vrl-listen: 2-phone.wav: is sampled at 8000 Hz: a measurement needs 16000 Hz or more (record at 44100 or "
       "48000 Hz)\n"},
      {{"3-text.wav"},
       1,
       "vrl-listen: 3-text.wav: is not a sound file (expected WAV, FLAC or Ogg; libsndfile: Format not "
       "recognised.)\n"},
      {{"take.wav"},
       2,
       "vrl-listen: take.wav: its name does not start with its degree (name it 3.wav or 03-la.wav, give --degree N "
       "for one recording, or --degrees 1-13 for a scale played in one) (vrl-listen --help lists the options)\n"},
      {{"1.wav", "01-again.wav"},
       2,
       "vrl-listen: 01-again.wav: degree 1 is measured already in 1.wav (vrl-listen --help lists the options)\n"},
      {{"1.wav", "--degree", "22"},
       2,
       "vrl-listen: 1.wav: degree 22 is beyond the scale of vrl.dat (21 degrees) (vrl-listen --help lists the "
       "options)\n"},
      {{"1.wav", "take.wav", "--degree", "2"},
       2,
       "vrl-listen: --degree names the degrees of one recording, and 2 are given (name each file after its degree, "
       "as 3.wav) (vrl-listen --help lists the options)\n"},
      {{"three.wav", "--degrees", "1-3,2"},
       2,
       "vrl-listen: --degrees: degree 2 is named twice (vrl-listen --help lists the options)\n"},
      {{"1.wav", "--pressures", "100:2000"},
       2,
       "vrl-listen: --pressures is the model's range under --breath (vrl-listen --help lists the options)\n"},
      {{"1.wav", "--breath", "--pressures", "2000:100"},
       2,
       "vrl-listen: --pressures: \"2000:100\" does not go from a lower pressure to a higher one (expected LOW:HIGH in "
       "pascals, e.g. 100:2000) (vrl-listen --help lists the options)\n"},
      {{"1.wav", "--output", "vrl.dat"},
       2,
       "vrl-listen: --output vrl.dat: it is the input file (vrl-listen --help lists the options)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const ProgramRun run = listen_in(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir / "measured.csv"));
  }
}

TEST(ListenProgram, UnsteadyNoteWarnedAndWeighedLess) {
  ScratchDir dir("vrl_listen_unsteady");
  fs::copy_file(kPrototype / "vrl.dat", dir / "vrl.dat");
  Synth synth(44100);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  synth.add({.hz = 434.0, .seconds = 2.0, .vibrato_cents = 35.0, .vibrato_hz = 2.5, .gap_s = 0.3}, samples);
  write_sound(dir / "1.wav", samples, 44100);
  const ProgramRun run = listen_in(dir, {"1.wav", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<CsvRow> rows = rows_of(slurp(dir / "measured.csv"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_LT(rows[0].weight, 0.6);
  EXPECT_EQ(run.err.rfind("vrl-listen: warning: 1.wav, degree 1 at 0.29 s: unsteady (its pitch spreads ", 0), 0u)
      << run.err;
}

}  // namespace
}  // namespace vrl
