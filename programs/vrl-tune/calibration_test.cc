// Calibration through the real programs: the bundled prototype's measured
// notes calibrate the design back to what was built, the written file
// measured again by vrl against those notes sounds what vrl-tune said; the
// command lines the calibration refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/shortest.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "vrl/description.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";
const fs::path kPrototype = kExamples / "prototype";

TEST(CalibrationProgram, PrototypeRoundTrip) {
  ScratchDir dir("vrl_calibration_round_trip");
  for (const char* f : {"vrl.dat", "built.dat", "measured.csv"}) fs::copy_file(kPrototype / f, dir.path() / f);
  const ProgramRun fit = tune_in(dir, {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT,DLEMB0",
                                       "--output", "calibrated.dat", "--json", "fit.json", "--quiet"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(fit.out, "");
  const Description built = load_description(slurp(dir.path() / "built.dat"), "built.dat");
  const Description calibrated = load_description(slurp(dir.path() / "calibrated.dat"), "calibrated.dat");
  EXPECT_NEAR(calibrated.VINT, built.VINT, 1e-3 * built.VINT);
  EXPECT_NEAR(calibrated.DLEMB0, built.DLEMB0, 1e-3 * built.DLEMB0);

  // vrl finds on the written file the frequencies the fit's JSON gives, to
  // the float (each note aiming at its degree, as in the fit), and so the
  // residuals against the measured notes.
  std::istringstream csv(slurp(dir.path() / "measured.csv"));
  std::string line;
  std::getline(csv, line);
  std::vector<double> measured_hz;
  while (std::getline(csv, line)) measured_hz.push_back(std::stod(line.substr(line.find(',') + 1)));
  const ProgramRun measured = run_program(
      VRL_BINARY, {"--input", "calibrated.dat", "--report", "c.out", "--degree", "0", "--json", "-"}, dir.path(), "");
  ASSERT_EQ(measured.status, 0) << measured.err;
  const nlohmann::json doc = nlohmann::json::parse(measured.out);
  const nlohmann::json report = nlohmann::json::parse(slurp(dir.path() / "fit.json"));
  ASSERT_EQ(doc["notes"].size(), 21u);
  ASSERT_EQ(report["notes"].size(), 21u);
  ASSERT_EQ(measured_hz.size(), 21u);
  for (std::size_t k = 0; k < 21; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(doc["notes"][k]["sounding_hz"].get<float>(), report["notes"][k]["after_hz"].get<float>());
    const double cents = 1200.0 * std::log2(doc["notes"][k]["otube"].get<double>() /
                                            static_cast<double>(static_cast<float>(measured_hz[k] * 6.28318f)));
    EXPECT_LT(std::fabs(cents), 0.05);
    EXPECT_NEAR(cents, report["notes"][k]["after_cents"].get<double>(), 5e-3);  // the report's two decimals
  }
  EXPECT_GT(report["summary"]["rms_before"].get<double>(), 30.0);
  EXPECT_EQ(report["values"][0]["name"], "VINT");
  EXPECT_EQ(report["values"][1]["name"], "DLEMB0");

  // The next build: the holes not yet drilled (7 to 12) fitted on the
  // calibrated model; the drilled ones and the calibrated values stay, and
  // the fit brings the notes closer (docs/guide.md gives these figures).
  const ProgramRun next = tune_in(dir, {"--input", "calibrated.dat", "--vary", "DTROU", "--holes", "7-12", "--range",
                                        "1.5", "--output", "next.dat", "--json", "next.json", "--quiet"});
  ASSERT_EQ(next.status, 0) << next.err;
  const Description planned = load_description(slurp(dir.path() / "next.dat"), "next.dat");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(planned.DTROU[i], calibrated.DTROU[i]) << "hole " << i + 1;
  int moved = 0;
  for (int i = 6; i < 12; ++i) moved += planned.DTROU[i] != calibrated.DTROU[i];
  EXPECT_EQ(moved, 6);
  EXPECT_EQ(planned.VINT, calibrated.VINT);
  EXPECT_EQ(planned.DLEMB0, calibrated.DLEMB0);
  const nlohmann::json summary = nlohmann::json::parse(slurp(dir.path() / "next.json"))["summary"];
  EXPECT_NEAR(summary["rms_before"].get<double>(), 27.9, 0.05);
  EXPECT_NEAR(summary["rms_after"].get<double>(), 13.5, 0.05);
}

TEST(CalibrationProgram, RefusedCommandLines) {
  ScratchDir dir("vrl_calibration_refused");
  for (const char* f : {"vrl.dat", "measured.csv"}) fs::copy_file(kPrototype / f, dir.path() / f);
  spit(dir.path() / "bad.csv", "degree,hz\n1,440\n30,880\n");
  // 434 Hz typed as 43400: far from every note the model can sound.
  spit(dir.path() / "typo.csv", "degree,hz\n1,43400\n2,466\n3,491.8\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--measured", "measured.csv"}, 2, "--measured needs --fit, the values to calibrate (e.g. --fit VINT,SEMB)"},
      {{"--fit", "VINT"}, 2, "--fit names the values calibrated to --measured FILE"},
      {{"--measured", "measured.csv", "--fit", "VINT", "--holes", "1"},
       2,
       "--measured fits the model to the notes measured: --holes, --drills, --bound and --html belong to the "
       "tuning run that follows it"},
      {{"--measured", "measured.csv", "--fit", "VINT,WOOD"},
       2,
       "--fit: unknown value \"WOOD\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {{"--measured", "bad.csv", "--fit", "VINT"},
       1,
       "bad.csv, line 3: degree 30 was measured, but the scale has degrees 1 to 21"},
      {{"--measured", "typo.csv", "--fit", "VINT,DLEMB0"},
       1,
       "typo.csv, line 2: degree 1 measured at 43400 Hz lies 7998.7 cents from the model's 427.523 Hz, more than "
       "an octave: is it mistyped? (--force calibrates to it anyway)"},
      // Forced, the fit loses the measured notes' modes to shrink the typo's
      // residual: refused rather than written as a calibration.
      {{"--measured", "typo.csv", "--fit", "VINT,DLEMB0", "--force"},
       1,
       "typo.csv, line 2: the fit leaves degree 1 (measured at 43400 Hz) without a mode: it escaped the "
       "measurements instead of meeting them; nothing written"},
      {{"--measured", "none.csv", "--fit", "VINT"}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--input", "vrl.dat", "--output", "out.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.back());
    const ProgramRun r = tune_in(dir, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find("vrl-tune: " + c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.dat"));
  }
}

// Notes read on a tuner in cents against their targets (--targets, here
// the diatonic rows DO5 to LA5) calibrate as the same notes written in
// hertz: the same description, the same residuals.
TEST(CalibrationProgram, NotesInCentsAgainstTheTargets) {
  ScratchDir dir("vrl_calibration_cents");
  for (const char* f : {"vrl.dat", "targets.csv"}) fs::copy_file(kExamples / "diatonic6" / f, dir.path() / f);
  const ProgramRun targets = run_program(
      VRL_BINARY, {"--report", "t.out", "--degree", "0", "--targets", "targets.csv", "--json", "-"}, dir.path(), "");
  ASSERT_EQ(targets.status, 0) << targets.err;
  const nlohmann::json notes = nlohmann::json::parse(targets.out)["notes"];
  const double cents[] = {-295.5, -301.0, -305.25, -250.0, -280.0, -320.75};
  std::string in_cents = "degree;cents\n", in_hz = "degree,hz\n";
  for (std::size_t k = 0; k < 6; ++k) {
    const double target = notes[k]["target"]["hz"].get<float>();
    const float hz = static_cast<float>(target * std::exp2(cents[k] / 1200.0));
    std::string c = shortest_decimal(static_cast<float>(cents[k]));
    std::replace(c.begin(), c.end(), '.', ',');
    in_cents += std::to_string(k + 1) + ";" + c + "\n";
    in_hz += std::to_string(k + 1) + "," + shortest_decimal(hz) + "\n";
  }
  spit(dir.path() / "cents.csv", in_cents);
  spit(dir.path() / "hz.csv", in_hz);
  const ProgramRun by_cents = tune_in(dir, {"--measured", "cents.csv", "--targets", "targets.csv", "--fit", "VINT",
                                            "--output", "c.dat", "--json", "c.json"});
  ASSERT_EQ(by_cents.status, 0) << by_cents.err;
  const ProgramRun by_hz = tune_in(dir, {"--measured", "hz.csv", "--targets", "targets.csv", "--fit", "VINT",
                                         "--output", "h.dat", "--json", "h.json"});
  ASSERT_EQ(by_hz.status, 0) << by_hz.err;
  EXPECT_EQ(slurp(dir.path() / "c.dat"), slurp(dir.path() / "h.dat"));
  const nlohmann::json c = nlohmann::json::parse(slurp(dir.path() / "c.json"));
  const nlohmann::json h = nlohmann::json::parse(slurp(dir.path() / "h.json"));
  EXPECT_EQ(c["values"], h["values"]);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(c["notes"][k]["measured_hz"], h["notes"][k]["measured_hz"]) << k;
    EXPECT_EQ(c["notes"][k]["after_cents"], h["notes"][k]["after_cents"]) << k;
    EXPECT_EQ(c["notes"][k]["measured_cents"].get<double>(), cents[k]) << k;
  }
}

// The fits a maker must not take as they stand: a digit-swap typo in the
// prototype's notes (668.52216 typed 686.52216), a note more than an
// octave off, five values fitted to eight notes read by a tuner to the
// tenth of a hertz, two values held at the end of a narrow --range.
// Refused with the whole reason; under --force written, and the table and
// the JSON flag them.
TEST(CalibrationProgram, DoubtfulFitsRefusedOrFlagged) {
  ScratchDir dir("vrl_calibration_doubtful");
  fs::copy_file(kPrototype / "vrl.dat", dir.path() / "vrl.dat");
  std::string measured = slurp(kPrototype / "measured.csv");
  const std::string typed = "\n8,668.52216\n";
  const std::size_t at = measured.find(typed);
  ASSERT_NE(at, std::string::npos);
  measured.replace(at, typed.size(), "\n8,686.52216\n");
  spit(dir.path() / "swap.csv", measured);
  measured.replace(at, typed.size(), "\n8,1416.3\n");  // more than an octave off
  spit(dir.path() / "far.csv", measured);
  spit(dir.path() / "eight.csv", "degree,hz\n1,435.5\n2,465.3\n3,494.4\n4,519.4\n5,561.2\n6,584.3\n7,626.0\n8,667.8\n");
  spit(dir.path() / "five.csv", "degree,hz\n1,434\n2,466.3\n3,491.8\n4,521.5\n5,560.2\n");
  struct Case {
    const char* measured;
    const char* fit;
    std::vector<std::string> more;  // further options
    std::string refusal;
    std::vector<std::string> flagged_lines;  // of the forced table, whole
    std::string forced;                      // its FORCED line
    std::vector<int> typos;                  // degrees, in the JSON
    std::vector<std::string> undetermined;   // values, in the JSON
  };
  const Case cases[] = {
      {"swap.csv",
       "VINT,DLEMB0",
       {},
       "swap.csv, line 9: degree 8 measured at 686.52216 Hz stands out after the fit: the model sounds 669.378 Hz, "
       "43.8 cents from it, where the other notes are within 2.7 cents: is it mistyped? nothing written (--force "
       "calibrates to it anyway)",
       {"     8      686.522      653.958   -84.130      669.378   -43.781  likely typo"},
       "FORCED: degree 8 stands out after the fit as a likely typo (these figures may be wrong)",
       {8},
       {}},
      {"far.csv",
       "VINT,DLEMB0",
       {},
       "far.csv, line 9: degree 8 measured at 1416.3 Hz lies 1337.8 cents from the model's 653.958 Hz, more than an "
       "octave: is it mistyped? (--force calibrates to it anyway)",
       {"     8     1416.300      653.958 -1337.829      693.214 -1236.905  likely typo"},
       "FORCED: degree 8 stands out after the fit as a likely typo; DLEMB0 not determined by the measured notes "
       "(these figures may be wrong)",
       {8},
       {"DLEMB0"}},
      {"eight.csv",
       "VINT,SEMB,DLEMB0,GAIN,BJET",
       {},
       "eight.csv: the 8 measured notes do not determine SEMB (29.7 \u00b1 592 mm2), DLEMB0 (0.9991 \u00b1 70.21 mm), "
       "GAIN (1.353 \u00b1 213.4), BJET (7.627 \u00b1 1025 mm) (a value is not determined when its error is more than "
       "half of it or it ends at its range); a fit of VINT,SEMB alone would be determined: fit those (--fit "
       "VINT,SEMB), or "
       "measure more notes; nothing written (--force writes this fit anyway)",
       {"SEMB         mm2              27       29.69762            592  not determined",
        "BJET         mm                6       7.627272       1.03e+03  not determined"},
       "FORCED: SEMB, DLEMB0, GAIN, BJET not determined by the measured notes (these figures may be wrong)",
       {},
       {"SEMB", "DLEMB0", "GAIN", "BJET"}},
      {"five.csv",
       "VINT,DLEMB0",
       {"--range", "1.05"},
       "five.csv: the 5 measured notes do not determine VINT (51.43 cm3 at the end of its range, the start divided "
       "by 1.05), DLEMB0 (0.525 mm at the end of its range, the start times 1.05) (a value is not determined when "
       "its error is more than half of it or it ends at its range); a value at the end of its range would go "
       "farther: check the measured notes, or widen --range; nothing written (--force writes this fit anyway)",
       {},
       "FORCED: VINT, DLEMB0 not determined by the measured notes (these figures may be wrong)",
       {},
       {"VINT", "DLEMB0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measured);
    std::vector<std::string> args = {"--input", "vrl.dat", "--measured", c.measured,
                                     "--fit",   c.fit,     "--output",   "out.dat"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ProgramRun refused = tune_in(dir, args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "vrl-tune: " + c.refusal + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out.dat"));

    args.push_back("--force");
    const ProgramRun table = tune_in(dir, args);
    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_TRUE(fs::exists(dir.path() / "out.dat"));
    for (const std::string& line : c.flagged_lines)
      EXPECT_NE(table.out.find("\n" + line + "\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\n" + c.forced + "\ncalibrated description written to out.dat\n"), std::string::npos)
        << table.out;
    fs::remove(dir.path() / "out.dat");

    args.insert(args.end(), {"--json", "fit.json"});
    ASSERT_EQ(tune_in(dir, args).status, 0);
    const nlohmann::json doc = nlohmann::json::parse(slurp(dir.path() / "fit.json"));
    std::vector<int> typos;
    for (const nlohmann::json& n : doc["notes"]) {
      if (n["likely_typo"].get<bool>()) typos.push_back(n["degree"].get<int>());
    }
    std::vector<std::string> undetermined;
    for (const nlohmann::json& v : doc["values"]) {
      if (!v["determined"].get<bool>()) undetermined.push_back(v["name"].get<std::string>());
    }
    EXPECT_EQ(typos, c.typos);
    EXPECT_EQ(undetermined, c.undetermined);
    fs::remove(dir.path() / "out.dat");
  }
}

// A diatonic file (the pendant's rows of C major, DO5 to DO6) measured to
// sound what the model gives it against its notes: calibrated with its
// targets, each note is searched where it sounds and the fit meets every
// note; without them, SI5 is searched around FA#5, the chromatic degree of
// its row, finds no mode there, and the calibration is refused with the
// remedy instead of fitting a note 1200 cents off.
TEST(CalibrationProgram, ADiatonicFileIsCalibratedWhereItsNotesSound) {
  ScratchDir dir("vrl_calibration_diatonic");
  std::string text = slurp(kExamples / "pendant4" / "vrl.dat");
  const std::string rows[] = {"1 1 1 1   DO5",  "1 0 1 1   RE5", "1 1 0 1   MI5", "0 1 0 1   FA5",
                              "0 0 0 1   SOL5", "0 1 1 0   LA5", "1 0 0 0   SI5", "0 0 0 0   DO6"};
  const std::size_t first = text.find("1 1 1 1   DO5"), last = text.find("0 0 0 0   DO6");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  std::string block;
  for (const std::string& r : rows) block += r + "\n";
  text.replace(first, last + std::string("0 0 0 0   DO6\n").size() - first, block);
  const std::string counts = "13 -3";
  ASSERT_NE(text.find(counts), std::string::npos);
  text.replace(text.find(counts), counts.size(), "8 -3");
  spit(dir.path() / "vrl.dat", text);
  spit(dir.path() / "targets.csv", "degree,target\n1,DO5\n2,RE5\n3,MI5\n4,FA5\n5,SOL5\n6,LA5\n7,SI5\n8,DO6\n");
  const ProgramRun model = run_program(
      VRL_BINARY, {"--report", "t.out", "--degree", "0", "--targets", "targets.csv", "--json", "-"}, dir.path(), "");
  ASSERT_EQ(model.status, 0) << model.err;
  std::string measured = "degree,hz\n";
  const nlohmann::json notes = nlohmann::json::parse(model.out)["notes"];
  ASSERT_EQ(notes.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    ASSERT_FALSE(notes[k]["sounding_hz"].is_null()) << k + 1;
    measured += std::to_string(k + 1) + "," + shortest_decimal(notes[k]["sounding_hz"].get<float>()) + "\n";
  }
  spit(dir.path() / "measured.csv", measured);

  const ProgramRun without = tune_in(dir, {"--measured", "measured.csv", "--fit", "VINT", "--output", "out.dat"});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("vrl-tune: measured.csv, line 8: degree 7 (measured at "), std::string::npos)
      << without.err;
  EXPECT_NE(without.err.find(") has no mode in the model around its target, 739.989 Hz: give the design's targets "
                             "(--targets, --temperament) so that each note is searched where it sounds (--force "
                             "calibrates without it)"),
            std::string::npos)
      << without.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out.dat"));

  const ProgramRun with = tune_in(dir, {"--measured", "measured.csv", "--targets", "targets.csv", "--fit", "VINT",
                                        "--output", "out.dat", "--json", "fit.json"});
  ASSERT_EQ(with.status, 0) << with.err;
  const nlohmann::json fit = nlohmann::json::parse(slurp(dir.path() / "fit.json"));
  ASSERT_EQ(fit["notes"].size(), 8u);
  for (const nlohmann::json& n : fit["notes"]) EXPECT_LT(std::fabs(n["after_cents"].get<double>()), 0.05) << n.dump();
}

}  // namespace
}  // namespace vrl

namespace vrl {
namespace {

// Notes measured in one air, the instrument played in another: the fit is
// made in the air of --tuned-at (vrl in that air sounds what the fit says,
// to the float) and the description written carries the playing air of
// --air, as the console and the JSON say.
TEST(CalibrationProgram, MeasuredInOneAirWrittenForAnother) {
  ScratchDir dir("vrl_calibration_air");
  for (const char* f : {"vrl.dat", "measured.csv"}) fs::copy_file(kPrototype / f, dir.path() / f);
  const ProgramRun fit = tune_in(dir, {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT,DLEMB0",
                                       "--output", "c.dat", "--tuned-at", "T=25,RH=50", "--air", "T=30,RH=90"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_TRUE(fit.out.starts_with(
      "The notes were measured in 25 C, 50 % RH, 0.04 % CO2, 101.325 kPa (RHO 1.1773154, GAMMA 1.400079, PATM "
      "101325); c.dat is for 30 C, 90 % RH, 0.04 % CO2, 101.325 kPa (RHO 1.1481813, GAMMA 1.3979671, PATM "
      "101325).\n"))
      << fit.out;
  const std::string written = slurp(dir.path() / "c.dat");
  EXPECT_NE(written.find("\n1.1481813 1.3979671 101325 0 0 0 0\n"), std::string::npos) << written;

  const ProgramRun json =
      tune_in(dir, {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT,DLEMB0", "--output", "c2.dat",
                    "--tuned-at", "T=25,RH=50", "--air", "T=30,RH=90", "--json", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["tuned_at"]["temperature"], 25);
  EXPECT_EQ(report["air"]["temperature"], 30);
  EXPECT_EQ(slurp(dir.path() / "c2.dat"), written);
  const ProgramRun at_measure = run_program(
      VRL_BINARY, {"--input", "c.dat", "--report", "c.out", "--degree", "0", "--air", "T=25,RH=50", "--json", "-"},
      dir.path(), "");
  ASSERT_EQ(at_measure.status, 0) << at_measure.err;
  const nlohmann::json doc = nlohmann::json::parse(at_measure.out);
  ASSERT_EQ(doc["notes"].size(), report["notes"].size());
  for (std::size_t k = 0; k < doc["notes"].size(); ++k) {
    EXPECT_EQ(doc["notes"][k]["sounding_hz"].get<float>(), report["notes"][k]["after_hz"].get<float>()) << k + 1;
  }

  // Without --air, the description keeps its own air.
  const ProgramRun own = tune_in(dir, {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT", "--output",
                                       "c3.dat", "--tuned-at", "T=25", "--quiet"});
  ASSERT_EQ(own.status, 0) << own.err;
  const Description kept = load_description(slurp(dir.path() / "c3.dat"), "c3.dat");
  EXPECT_EQ(kept.RHO, 1.2f);
  EXPECT_EQ(kept.GAMMA, 1.4f);
  EXPECT_EQ(kept.PATM, 101325.0f);
}

}  // namespace
}  // namespace vrl
