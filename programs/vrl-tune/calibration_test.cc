// Calibration through the real programs: the bundled prototype's measured
// notes calibrate the design back to what was built, the written file
// measured again by vrl against those notes sounds what vrl-tune said; the
// command lines the calibration refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/test_files.h"
#include "vrl/description.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPrototype = fs::path(VRL_SOURCE_DIR) / "examples" / "prototype";

ProgramRun tune_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_TUNE_BINARY, args, dir.path(), "");
}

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
  const ProgramRun measured = run_program(VRL_BINARY,
                                          {"--input", "calibrated.dat", "--report", "c.out", "--degree", "0",
                                           "--json", "-"},
                                          dir.path(), "");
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
  // the fit brings the notes closer (the README gives these figures).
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
      {{"--measured", "measured.csv", "--fit", "VINT", "--holes", "1"}, 2,
       "--measured fits the model to the notes measured: --holes, --drills, --bound, --targets, --temperament and "
       "--html belong to the tuning run that follows it"},
      {{"--measured", "measured.csv", "--fit", "VINT,WOOD"}, 2,
       "--fit: unknown value \"WOOD\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {{"--measured", "bad.csv", "--fit", "VINT"}, 1,
       "bad.csv, line 3: degree 30 was measured, but the scale has degrees 1 to 21"},
      {{"--measured", "typo.csv", "--fit", "VINT,DLEMB0"}, 1,
       "typo.csv, line 2: degree 1 measured at 43400 Hz lies 7998.7 cents from the model's 427.523 Hz, more than "
       "an octave: is it mistyped? (--force calibrates to it anyway)"},
      // Forced, the fit loses the measured notes' modes to shrink the typo's
      // residual: refused rather than written as a calibration.
      {{"--measured", "typo.csv", "--fit", "VINT,DLEMB0", "--force"}, 1,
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

}  // namespace
}  // namespace vrl
