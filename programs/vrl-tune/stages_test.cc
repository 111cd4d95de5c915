// The stages of the clay and the breath curve of the real vrl-tune: a
// three-stage plan whose fired stage is the tuned description to the bit
// and whose wet stage, written with --stage and run through vrl, sounds the
// pitches listed; a fit to a breath curve whose every degree, at its jet
// speed, sounds the cents the fit reports; the refusals, one line each.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/breath.h"
#include "testing/float_bits.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

float as_float(const nlohmann::json& v) { return v.is_null() ? NAN : v.get<float>(); }

TEST(TuneStages, FiredIsTheTunedDescriptionAndTheWetStageSoundsItsListedPitches) {
  ScratchDir dir("tune_stages");
  spit(dir / "vrl.dat", slurp(kExamples / "transverse12" / "vrl.dat"));
  const std::string plan = "drying=6%,bisque=5%,glaze=1%";
  ASSERT_EQ(tune_in(dir, {"--quiet", "--output", "plain.dat"}).status, 0);
  const ProgramRun run = tune_in(dir, {"--quiet", "--shrink", plan, "--output", "fired.dat", "--json", "fired.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The tuner's output is the same with or without the plan.
  EXPECT_EQ(slurp(dir / "fired.dat"), slurp(dir / "plain.dat"));
  const nlohmann::json stages = nlohmann::json::parse(slurp(dir / "fired.json"))["stages"];
  ASSERT_EQ(stages.size(), 4u);
  const char* names[] = {"wet", "drying", "bisque", "glaze"};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(stages[k]["name"], names[k]);
  EXPECT_EQ(as_float(stages[1]["shrink"]), 0.06f);

  const Description fired = load_description(slurp(dir / "fired.dat"), "fired.dat");
  const nlohmann::json& last = stages[3];
  for (std::size_t h = 0; h < 12; ++h) {
    EXPECT_EQ(hex_bits(as_float(last["DTROU"][h])), hex_bits(fired.DTROU[h])) << "hole " << h + 1;
  }
  EXPECT_EQ(hex_bits(as_float(last["VINT"])), hex_bits(fired.VINT));
  EXPECT_EQ(hex_bits(as_float(last["SEMB"])), hex_bits(fired.SEMB));
  EXPECT_NEAR(as_float(last["water_g"]), 54.0, 0.01);

  // The wet stage written and evaluated by vrl sounds what the plan lists.
  const ProgramRun wet =
      tune_in(dir, {"--quiet", "--shrink", plan, "--stage", "wet", "--output", "wet.dat", "--json", "wet.json"});
  ASSERT_EQ(wet.status, 0) << wet.err;
  EXPECT_EQ(nlohmann::json::parse(slurp(dir / "wet.json"))["output_stage"], "wet");
  const ProgramRun heard =
      run_program(VRL_BINARY, {"--input", "wet.dat", "--degree", "0", "--quiet", "--json", "w.json"}, dir.path(), "");
  ASSERT_EQ(heard.status, 0) << heard.err;
  const nlohmann::json notes = nlohmann::json::parse(slurp(dir / "w.json"))["notes"];
  ASSERT_EQ(notes.size(), 21u);
  for (std::size_t k = 0; k < 21; ++k) {
    EXPECT_EQ(hex_bits(as_float(notes[k]["sounding_hz"])), hex_bits(as_float(stages[0]["notes_hz"][k])))
        << "degree " << k + 1;
  }
  const Description grown = load_description(slurp(dir / "wet.dat"), "wet.dat");
  const double factor = 0.94 * 0.95 * 0.99;
  EXPECT_EQ(hex_bits(grown.DTROU[0]), hex_bits(as_float(stages[0]["DTROU"][0])));
  EXPECT_NEAR(grown.DTROU[0], fired.DTROU[0] / factor, 1e-9);
  EXPECT_NEAR(grown.VINT, fired.VINT / (factor * factor * factor), 1e-11);
  EXPECT_EQ(hex_bits(grown.VJET), hex_bits(fired.VJET));  // the player's breath does not shrink
}

// Each degree of the fitted description, at the jet speed of its pressure
// on the curve, sounds the cents the fit ends with; the page shows the
// curve asked for beside the one reached.
TEST(TuneStages, ABreathCurveFitPutsEachDegreeAtItsPressure) {
  ScratchDir dir("tune_breath");
  spit(dir / "vrl.dat", slurp(kExamples / "transverse12" / "vrl.dat"));
  const ProgramRun run = tune_in(dir, {"--quiet", "--vary", "DTROU,VINT,SEMB", "--breath-curve", "300:900", "--json",
                                       "b.json", "--html", "b.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "b.json"));
  const Description tuned = load_description(slurp(dir / "vrl.tuned.dat"), "vrl.tuned.dat");
  const nlohmann::json& breath = doc["breath"]["notes"];
  ASSERT_EQ(breath.size(), 21u);
  EXPECT_EQ(as_float(breath[0]["asked_pa"]), 300.0f);
  EXPECT_EQ(as_float(breath[20]["asked_pa"]), 900.0f);
  double largest = 0.0;
  for (std::size_t k = 0; k < 21; ++k) {
    Description at = tuned;
    at.VJET = jet_speed(as_float(breath[k]["asked_pa"]), tuned.RHO, LengthUnit::kM);
    const float cents = evaluate(at)[k].CENTS;
    EXPECT_EQ(hex_bits(cents), hex_bits(as_float(doc["notes"][k]["cents_after"]))) << "degree " << k + 1;
    largest = std::max(largest, std::fabs(static_cast<double>(cents)));
  }
  EXPECT_LT(largest, 15.0);
  const std::string page = slurp(dir / "b.html");
  for (const char* part : {"id=\"breath-asked\"", "id=\"breath-reached\"", "<th>asked, Pa</th>"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

// Four holes cannot put thirteen degrees in tune: the console does not
// claim the fit did.
TEST(TuneStages, ABreathCurveFitThatMissesIsNotSaidInTune) {
  ScratchDir dir("tune_breath_missed");
  spit(dir / "vrl.dat", slurp(kExamples / "pendant4" / "vrl.dat"));
  const ProgramRun run = tune_in(dir, {"--breath-curve", "300:900", "--json", "b.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "b.json"));
  EXPECT_GT(std::fabs(as_float(doc["notes"][0]["cents_after"])), 20.0f);
  EXPECT_EQ(run.out.find("puts each degree in tune"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("where the cents after are not near 0 the fit did not reach the target"), std::string::npos)
      << run.out;
}

// The fired stage of a breath-curve fit sounds each degree at its pressure,
// as the fit's notes after do, not at the description's own VJET.
TEST(TuneStages, TheStagesOfABreathCurveFitSoundAtItsPressures) {
  ScratchDir dir("tune_breath_stages");
  spit(dir / "vrl.dat", slurp(kExamples / "pendant4" / "vrl.dat"));
  const ProgramRun run = tune_in(dir, {"--breath-curve", "300:900", "--shrink", "12%", "--json", "b.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("(each pitch at its degree's pressure on the breath curve asked for)"), std::string::npos);
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "b.json"));
  const Description tuned = load_description(slurp(dir / "vrl.tuned.dat"), "vrl.tuned.dat");
  const nlohmann::json& fired = doc["stages"].back()["notes_hz"];
  ASSERT_EQ(fired.size(), 13u);
  for (std::size_t k = 0; k < 13; ++k) {
    Description at = tuned;
    at.VJET = jet_speed(as_float(doc["breath"]["notes"][k]["asked_pa"]), tuned.RHO, LengthUnit::kM);
    EXPECT_EQ(hex_bits(evaluate(at)[k].sounding_hz()), hex_bits(as_float(fired[k]))) << "degree " << k + 1;
  }
}

TEST(TuneStages, ABreathCurveFitTakesUnderFiveTimesAPlainFit) {
  ScratchDir dir("tune_breath_time");
  spit(dir / "vrl.dat", slurp(kExamples / "transverse12" / "vrl.dat"));
  const auto best_of = [&](const std::vector<std::string>& args) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(tune_in(dir, args).status, 0);
      best =
          std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  };
  const double plain = best_of({"--quiet"});
  const double curve = best_of({"--quiet", "--breath-curve", "300:900"});
  EXPECT_LT(curve, 5.0 * plain) << curve << " ms against " << plain << " ms";
}

TEST(TuneStages, RefusalsAreOneLineAndWriteNothing) {
  const std::string hint = " (vrl-tune --help lists the options)\n";
  struct Case {
    const char* example;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"transverse12", {"--stage", "wet"}, "vrl-tune: --stage needs --shrink, the plan its stages come from"},
      {"transverse12",
       {"--shrink", "12%", "--stage", "bisque"},
       "vrl-tune: --stage: no stage of --shrink is named \"bisque\" (the stages: wet, fired)"},
      {"transverse12",
       {"--shrink", "12%", "--tolerance", "DTROU=0.05"},
       "vrl-tune: --shrink grows the fired sizes of a tuning back to the clay's stages, and --tolerance alone tunes "
       "nothing: give --vary LIST"},
      {"reed",
       {"--breath-curve", "300:900"},
       "vrl-tune: --breath-curve: vrl.dat: the excitation is the reed (IANCHE = 1), which has no jet: its pitch does "
       "not follow a blowing pressure in this model"},
      {"transverse12",
       {"--breath-curve", "900:300"},
       "vrl-tune: --breath-curve: \"900:300\" does not go from a lower pressure to a higher one (expected LOW:HIGH in "
       "pascals, e.g. 100:2000)"},
      {"transverse12",
       {"--vary", "DTROU,VJET", "--breath-curve", "300:900"},
       "vrl-tune: --breath-curve sets VJET at each degree: --vary cannot name VJET with it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir("tune_stages_refused");
    spit(dir / "vrl.dat", slurp(kExamples / c.example / "vrl.dat"));
    const ProgramRun run = tune_in(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message + hint);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
  }
}

}  // namespace
}  // namespace vrl
