// The breath sweep of the real vrl program: every in-tune pressure of its
// JSON, written back into the description as its jet speed, gives that
// note in tune through the plain program; the reed and a bad range are
// refused with one line before any file is made; the console table, the
// page's charts and the time of the whole process.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/breath.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/tune_designs.h"
#include "vrl/description.h"
#include "vrl/rewrite.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

// The CENTS of each note of the plain program's console, in order.
std::vector<double> plain_cents(const std::string& console) {
  std::vector<double> cents;
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("OREF,OTUBE,SJUS,CENTS =") == std::string::npos) continue;
    double oref = 0, otube = 0, sjus = 0, c = 0;
    if (std::sscanf(line.c_str() + line.find('=') + 1, "%lf %lf %lf %lf", &oref, &otube, &sjus, &c) == 4) {
      cents.push_back(c);
    }
  }
  return cents;
}

TEST(VrlBreath, EachInTunePressureAsItsJetSpeedGivesTheNoteInTuneThroughThePlainRun) {
  ScratchDir dir("vrl_breath_back");
  const std::string text = slurp(kExamples / "transverse12" / "vrl.dat");
  spit(dir / "vrl.dat", text);
  const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--breath", "50:3000", "--json", "b.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const nlohmann::json breath = nlohmann::json::parse(slurp(dir / "b.json"))["breath"];
  EXPECT_EQ(breath["low_pa"], 50);
  EXPECT_EQ(breath["high_pa"], 3000);
  ASSERT_EQ(breath["notes"].size(), 21u);
  const Description d = load_description(text);
  int checked = 0;
  for (const nlohmann::json& note : breath["notes"]) {
    if (note["in_tune_pa"].is_null()) continue;
    const int degree = note["degree"];
    SCOPED_TRACE("degree " + std::to_string(degree));
    Description at = d;
    at.VJET = jet_speed(note["in_tune_pa"].get<double>(), d.RHO, LengthUnit::kM);
    ScratchDir plain("vrl_breath_plain");
    spit(plain / "vrl.dat", rewrite_description(text, d, at));
    const ProgramRun answer = run_program(VRL_BINARY, {}, plain.path(), "0\n");
    ASSERT_EQ(answer.status, 0) << answer.err;
    const std::vector<double> cents = plain_cents(answer.out);
    ASSERT_EQ(cents.size(), 21u);
    EXPECT_LE(std::fabs(cents[static_cast<std::size_t>(degree - 1)]), 0.1);
    ++checked;
  }
  EXPECT_GE(checked, 15);
}

// One line, status 2, nothing written: the reed has no jet, and a range
// must be two pressures upwards.
TEST(VrlBreath, TheReedAndABadRangeAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* example;
    const char* range;
    const char* message;
  };
  const Case cases[] = {
      {"reed", "100:2000",
       "vrl: --breath: vrl.dat: the excitation is the reed (IANCHE = 1), which has no jet: its pitch does not follow "
       "a blowing pressure in this model (vrl --help lists the options)\n"},
      {"pendant4", "2000:100",
       "vrl: --breath: \"2000:100\" does not go from a lower pressure to a higher one (expected LOW:HIGH in pascals, "
       "e.g. 100:2000) (vrl --help lists the options)\n"},
      {"pendant4", "100",
       "vrl: --breath: \"100\" has no ':' between its pressures (expected LOW:HIGH in pascals, e.g. 100:2000) (vrl "
       "--help lists the options)\n"},
      {"pendant4", "0:100",
       "vrl: --breath: \"0:100\" is not two positive numbers (expected LOW:HIGH in pascals, e.g. 100:2000) (vrl "
       "--help lists the options)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.example) + " " + c.range);
    ScratchDir dir("vrl_breath_refused");
    spit(dir / "vrl.dat", slurp(kExamples / c.example / "vrl.dat"));
    const ProgramRun run = vrl_in(dir, {"--degree", "0", "--breath", c.range, "--json", "b.json", "--html", "b.html"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
  }
}

// The console gives the table after the trace, the page the two charts
// and the table, each note's in-tune pressure as the JSON gives it.
TEST(VrlBreath, TheConsoleAndThePageShowTheCurve) {
  ScratchDir dir("vrl_breath_page");
  spit(dir / "vrl.dat", slurp(kExamples / "pendant4" / "vrl.dat"));
  const ProgramRun run = vrl_in(dir, {"--degree", "0", "--breath", "100:2000", "--json", "b.json", "--html", "b.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t table = run.out.find("\nBreath: 100 to 2000 Pa, air 1.2000 kg/m3, VJET 12.9099 to 57.7350 m/s\n");
  ASSERT_NE(table, std::string::npos) << run.out;
  EXPECT_GT(table, run.out.rfind("OREF,OTUBE,SJUS,CENTS"));
  const nlohmann::json breath = nlohmann::json::parse(slurp(dir / "b.json"))["breath"];
  const std::string page = slurp(dir / "b.html");
  for (const char* part :
       {"<section id=\"breath\"", "id=\"breath-chart\"", "id=\"breath-curve\"", "id=\"breath-table\""}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  for (const nlohmann::json& note : breath["notes"]) {
    const std::string pa = note["in_tune_pa"].is_null() ? "null" : shortest_decimal(note["in_tune_pa"].get<float>());
    const std::string row =
        "<tr data-degree=\"" + std::to_string(note["degree"].get<int>()) + "\" data-in-tune-pa=\"" + pa + "\">";
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
}

// A description in mm, told so, is blown at the pressures of the same
// description in metres: the density and the jet speed are read in its unit.
TEST(VrlBreath, TheUnitOfTheDescriptionIsTheUnitOfItsJet) {
  ScratchDir dir("vrl_breath_unit");
  spit(dir / "m.dat", untuned_example("pendant4"));
  spit(dir / "mm.dat", pendant4_in_millimetres());
  ASSERT_EQ(vrl_in(dir, {"--input", "m.dat", "--report", "m.out", "--degree", "0", "--quiet", "--breath", "100:2000",
                         "--json", "m.json"})
                .status,
            0);
  const ProgramRun mm = vrl_in(dir, {"--input", "mm.dat", "--report", "mm.out", "--unit", "mm", "--degree", "0",
                                     "--quiet", "--breath", "100:2000", "--json", "mm.json"});
  ASSERT_EQ(mm.status, 0) << mm.err;
  const nlohmann::json in_m = nlohmann::json::parse(slurp(dir / "m.json"))["breath"];
  const nlohmann::json in_mm = nlohmann::json::parse(slurp(dir / "mm.json"))["breath"];
  EXPECT_NEAR(in_mm["density"].get<double>(), 1.2, 1e-6);
  EXPECT_NEAR(in_mm["vjet_low"].get<double>(), 1000.0 * in_m["vjet_low"].get<double>(), 0.01);
  ASSERT_EQ(in_mm["notes"].size(), in_m["notes"].size());
  for (std::size_t k = 0; k < in_m["notes"].size(); ++k) {
    SCOPED_TRACE("degree " + std::to_string(k + 1));
    const nlohmann::json &a = in_m["notes"][k], &b = in_mm["notes"][k];
    EXPECT_NEAR(b["low_cents"].get<double>(), a["low_cents"].get<double>(), 0.01);
    ASSERT_EQ(a["in_tune_pa"].is_null(), b["in_tune_pa"].is_null());
    if (!a["in_tune_pa"].is_null()) {
      EXPECT_NEAR(b["in_tune_pa"].get<double>(), a["in_tune_pa"].get<double>(), 1e-3 * a["in_tune_pa"].get<double>());
    }
  }
}

// The whole process on the 21-note example, the best of five runs (the
// optimised build's figure: the sanitizers' is not held to it).
TEST(VrlBreath, TheWholeSweepOfTwentyOneNotesTakesUnderFiftyMilliseconds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a time of the optimised build";
#endif
  ScratchDir dir("vrl_breath_time");
  spit(dir / "vrl.dat", slurp(kExamples / "transverse12" / "vrl.dat"));
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--breath", "50:3000", "--json", "b.json"});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.status, 0) << run.err;
    best = std::min(best, ms);
  }
  EXPECT_LT(best, 50.0);
}

}  // namespace
}  // namespace vrl
