// The targets and the plausibility checks through the real programs: the
// diatonic example fitted exactly to its targets file and measured again by
// vrl --targets; a temperament's cents in the JSON and CSV; a table of
// implausible descriptions, each with its one warning, refused by --strict
// and by vrl-tune without --force, none of them changing the plain run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

ProgramRun vrl_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return run_program(VRL_BINARY, args, dir.path(), input);
}
ProgramRun tune_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_TUNE_BINARY, args, dir.path(), "");
}

TEST(TargetsProgram, DiatonicDesignFittedExactlyToItsTargets) {
  ScratchDir dir("vrl_targets_diatonic");
  fs::copy_file(kExamples / "diatonic6" / "vrl.dat", dir.path() / "vrl.dat");
  fs::copy_file(kExamples / "diatonic6" / "targets.csv", dir.path() / "targets.csv");
  const ProgramRun fit =
      tune_in(dir, {"--vary", "DTROU", "--targets", "targets.csv", "--range", "3", "--output", "tuned.dat", "--quiet"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(fit.err, "");
  const ProgramRun measured = vrl_in(
      dir, {"--input", "tuned.dat", "--report", "t.out", "--degree", "0", "--targets", "targets.csv", "--json", "-"});
  ASSERT_EQ(measured.status, 0) << measured.err;
  const nlohmann::json doc = nlohmann::json::parse(measured.out);
  ASSERT_EQ(doc["notes"].size(), 6u);
  const char* names[] = {"DO5", "RE5", "MI5", "FA5", "SOL5", "LA5"};
  const int steps[] = {3, 5, 7, 8, 10, 12};  // above LA4
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(names[k]);
    const nlohmann::json& t = doc["notes"][k]["target"];
    EXPECT_EQ(t["source"], "file");
    EXPECT_NEAR(t["hz"].get<double>(), 440.0 * std::exp2(steps[k] / 12.0), 1e-3);
    EXPECT_LE(std::fabs(t["cents"].get<double>()), 0.1);
  }
  EXPECT_LE(doc["summary"]["max_abs_cents"].get<double>(), 0.1);
  EXPECT_EQ(doc["summary"]["against"], "targets");
  // The described figures stay those of the chromatic scale: row 2 (RE5)
  // is compared with DO#5 there, a semitone sharp.
  EXPECT_NEAR(doc["notes"][1]["cents"].get<double>(), 100.0, 0.2);
}

TEST(TargetsProgram, TemperamentAndWeightsInTheResults) {
  ScratchDir dir("vrl_targets_temperament");
  fs::copy_file(kExamples / "pendant4" / "vrl.dat", dir.path() / "vrl.dat");
  spit(dir.path() / "targets.csv", "degree,target,weight\n2,,0\n8,-10c,1\n");
  const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--temperament", "just", "--tonic", "DO",
                                      "--targets", "targets.csv", "--json", "r.json", "--csv", "r.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir.path() / "r.json"));
  const nlohmann::json& notes = doc["notes"];
  // MI5 (degree 5) in just intonation: a pure major third, 13.69 cents below tempered.
  EXPECT_EQ(notes[4]["target"]["source"], "temperament");
  EXPECT_NEAR(notes[4]["target"]["cents"].get<double>(), notes[4]["cents"].get<double>() + 13.686, 1e-3);
  EXPECT_EQ(notes[1]["target"]["weight"], 0.0);
  EXPECT_EQ(notes[7]["target"]["source"], "file");
  EXPECT_NEAR(notes[7]["target"]["cents"].get<double>(), notes[7]["cents"].get<double>() + 10.0, 1e-3);
  EXPECT_EQ(doc["summary"]["notes"], 12) << "degree 2 left out";
  const std::string csv = slurp(dir.path() / "r.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "degree,name,target_hz,sounding_hz,cents,sjus,warning,target_used_hz,target_source,target_cents,weight");
  EXPECT_NE(csv.find(",temperament,"), std::string::npos);
  // The report is the described one, with or without targets.
  ScratchDir plain("vrl_targets_temperament_plain");
  fs::copy_file(kExamples / "pendant4" / "vrl.dat", plain.path() / "vrl.dat");
  ASSERT_EQ(vrl_in(plain, {"--degree", "0", "--quiet"}).status, 0);
  EXPECT_EQ(slurp(dir.path() / "vrl.out"), slurp(plain.path() / "vrl.out"));

  const ProgramRun bad = vrl_in(dir, {"--degree", "0", "--quiet", "--temperament", "wohltemperiert"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "vrl: --temperament: unknown temperament \"wohltemperiert\" (known: equal, just, pythagorean, "
                     "meantone, werckmeister3, kirnberger3, vallotti) (vrl --help lists the options)\n");
}

// The pendant with line n replaced.
std::string pendant_with(int n, const std::string& replacement) {
  std::istringstream in(slurp(kExamples / "pendant4" / "vrl.dat"));
  std::string text, l;
  for (int k = 1; std::getline(in, l); ++k) text += (k == n ? replacement : l) + "\n";
  return text;
}

TEST(TargetsProgram, ImplausibleDescriptions) {
  struct Case {
    const char* what;
    std::string text;
    std::string line;  // the one line of standard error, without the program name
    bool error;        // a reading error rather than a warning
  };
  const Case cases[] = {
      {"volume in cm3", pendant_with(5, "43 cm3"),
       "warning: vrl.dat, line 5: VINT = 43 m3 is not a vessel flute's (they have 1e-06 to 0.005 m3); are the sizes "
       "in cm3?",
       false},
      {"decimal commas", pendant_with(9, "0,002 0,0025"), "warning: vrl.dat, line 9: a decimal comma? write 0.002",
       false},
      {"sizes in mm", pendant_with(9, "2.04 2.99 4.89 9.51"),
       "warning: vrl.dat, line 9: DTROU(1) = 2.04 m is not a vessel flute's (they have 0.0005 to 0.03 m); are the "
       "sizes in mm?",
       false},
      {"a fingering code 2", pendant_with(23, "1 0 2 1"),
       "warning: vrl.dat, line 23: fingering code 2 for hole 3 of degree 3 (a code is 0 open or 1 closed)", false},
      {"a fingering row short", pendant_with(33, "0 0 0"),
       "vrl.dat, line 34: bad integer \"DCOL\" in the fingering record DOIGTE, row of degree 13 (begun on line 33; 4 "
       "codes expected, 3 read)",
       true},
      {"a fingering row short before its name", pendant_with(25, "1 1 0   MI5"),
       "vrl.dat, line 25: bad integer \"MI5\" in the fingering record DOIGTE, row of degree 5 (4 codes expected, 3 "
       "read)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("vrl_implausible");
    spit(dir.path() / "vrl.dat", c.text);
    const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--json", "r.json"});
    EXPECT_EQ(run.err, "vrl: " + c.line + "\n");
    EXPECT_EQ(run.status, c.error ? 1 : 0);
    if (!c.error) {
      const nlohmann::json doc = nlohmann::json::parse(slurp(dir.path() / "r.json"));
      ASSERT_EQ(doc["warnings"].size(), 1u);
      EXPECT_EQ("warning: " + doc["warnings"][0].get<std::string>(), c.line);
      fs::remove(dir.path() / "r.json");
      fs::remove(dir.path() / "vrl.out");
      const ProgramRun strict = vrl_in(dir, {"--degree", "0", "--quiet", "--json", "r.json", "--strict"});
      EXPECT_EQ(strict.status, 1);
      EXPECT_EQ(strict.err, "vrl: " + c.line + "\nvrl: vrl.dat: 1 implausible value (--strict: nothing written)\n");
      EXPECT_FALSE(fs::exists(dir.path() / "r.json"));
      EXPECT_FALSE(fs::exists(dir.path() / "vrl.out"));
      const ProgramRun refused = tune_in(dir, {"--output", "t.dat"});
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err, "vrl-tune: " + c.line +
                                 "\nvrl-tune: vrl.dat: 1 implausible value, not fitted (--force fits it anyway)\n");
      EXPECT_FALSE(fs::exists(dir.path() / "t.dat"));
    }
    // The plain run is the described one: no warning, the same report and
    // console as ever (its report and console are those of the reading).
    ScratchDir plain("vrl_implausible_plain");
    spit(plain.path() / "vrl.dat", c.text);
    const ProgramRun p = vrl_in(plain, {}, "0\n");
    EXPECT_EQ(p.err.find("warning"), std::string::npos);
    EXPECT_EQ(p.err.find("DOIGTE"), std::string::npos);
  }
}

}  // namespace
}  // namespace vrl
