// The targets and the plausibility checks through the real programs: the
// diatonic example fitted exactly to its targets file and measured again by
// vrl --targets; a temperament's cents in the JSON and CSV; a table of
// implausible descriptions, each with its one warning, refused by --strict
// and by vrl-tune without --force, none of them changing the plain run;
// every table, file and page naming each degree by the note it aims at;
// the pages marking the notes of weight 0 and naming their targets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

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
  const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--temperament", "just", "--tonic", "DO", "--targets",
                                      "targets.csv", "--json", "r.json", "--csv", "r.csv"});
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
            "degree,name,target_hz,sounding_hz,cents,sjus,warning,target_used_hz,target_source,target_cents,weight,"
            "scale_name");
  EXPECT_NE(csv.find(",temperament,"), std::string::npos);
  // The report is the described one, with or without targets.
  ScratchDir plain("vrl_targets_temperament_plain");
  fs::copy_file(kExamples / "pendant4" / "vrl.dat", plain.path() / "vrl.dat");
  ASSERT_EQ(vrl_in(plain, {"--degree", "0", "--quiet"}).status, 0);
  EXPECT_EQ(slurp(dir.path() / "vrl.out"), slurp(plain.path() / "vrl.out"));

  const ProgramRun bad = vrl_in(dir, {"--degree", "0", "--quiet", "--temperament", "wohltemperiert"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "vrl: --temperament: unknown temperament \"wohltemperiert\" (known: equal, just, pythagorean, "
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

// The texts of the nodes an XPath selects, in document order.
std::vector<std::string> texts_of(const XmlPage& page, const std::string& xpath) {
  std::vector<std::string> texts;
  for (xmlNodePtr node : page.all(xpath)) texts.push_back(XmlPage::text(node));
  return texts;
}

// The second field of each row of a CSV after its header.
std::vector<std::string> csv_names(const std::string& csv) {
  std::istringstream in(csv);
  std::vector<std::string> names;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t a = line.find(',');
    names.push_back(line.substr(a + 1, line.find(',', a + 1) - a - 1));
  }
  return names;
}

// With targets, the diatonic pendant's degrees are named by the notes its
// rows aim at (DO RE MI FA SOL LA), not by the chromatic scale's (DO DO#
// RE...), in the console, the JSON, the CSV and the page of every program;
// the JSON keeps the scale's name as scale_name. Without targets the
// names are the scale's, and no scale_name is written.
TEST(TargetsProgram, EveryOutputNamesTheNoteAimedAt) {
  ScratchDir dir("vrl_targets_names");
  fs::copy_file(kExamples / "diatonic6" / "vrl.dat", dir.path() / "vrl.dat");
  fs::copy_file(kExamples / "diatonic6" / "targets.csv", dir.path() / "targets.csv");
  const std::vector<std::string> aimed = {"DO", "RE", "MI", "FA", "SOL", "LA"};
  const std::vector<std::string> scale = {"DO", "DO#", "RE", "RE#", "MI", "FA"};
  const auto json_names = [](const std::string& text, const char* key) {
    std::vector<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(text);
    for (const nlohmann::json& n : doc["notes"]) {
      names.push_back(n.contains(key) ? n[key].get<std::string>() : "(none)");
    }
    return names;
  };
  // The page's table (text and data-name), chart axis, chart tooltips and
  // sweep headings.
  const auto expect_page_names = [&](const std::string& text, const std::vector<std::string>& names) {
    const XmlPage page(text);
    ASSERT_TRUE(page.well_formed()) << page.errors();
    EXPECT_EQ(texts_of(page, "//h:table[@id='note-table']/h:tbody/h:tr/h:td[@class='name']"), names);
    EXPECT_EQ(texts_of(page, "//h:table[@id='note-table']/h:tbody/h:tr/@data-name"), names);
    EXPECT_EQ(texts_of(page, "//s:svg[@id='tuning-chart']//s:text[starts-with(@class, 'note-name')]"), names);
    std::vector<std::string> tips, headings;
    for (std::size_t k = 0; k < names.size(); ++k) {
      tips.push_back(std::to_string(k + 1) + " " + names[k] + ": ");
      headings.push_back(std::to_string(k + 1) + " " + names[k] + " ");
    }
    std::vector<std::string> got_tips, got_headings;
    for (const std::string& t : texts_of(
             page,
             "//s:svg[@id='tuning-chart']//s:g[starts-with(@class, 'note-mark')]/s:circle[@class='dot']/s:title | "
             "//s:svg[@id='tuning-chart']//s:g[starts-with(@class, 'note-mark')]/s:polygon[@class='dot']/s:title")) {
      got_tips.push_back(t.substr(0, t.find(": ") + 2));
    }
    for (const std::string& h : texts_of(page, "//h:figure[@class='sweep']/h:h3")) {
      got_headings.push_back(h.substr(0, h.find(' ', h.find(' ') + 1) + 1));
    }
    EXPECT_EQ(got_tips, tips);
    EXPECT_EQ(got_headings, headings);
  };

  const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--targets", "targets.csv", "--json", "r.json",
                                      "--csv", "r.csv", "--html", "r.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json_names(slurp(dir.path() / "r.json"), "name"), aimed);
  EXPECT_EQ(json_names(slurp(dir.path() / "r.json"), "scale_name"), scale);
  EXPECT_EQ(csv_names(slurp(dir.path() / "r.csv")), aimed);
  expect_page_names(slurp(dir.path() / "r.html"), aimed);

  const std::vector<std::string> tune_args = {"--vary", "DTROU",    "--targets", "targets.csv", "--range",
                                              "3",      "--output", "t.dat",     "--force"};
  std::vector<std::string> with_files = tune_args;
  for (const char* a : {"--json", "t.json", "--html", "t.html", "--quiet"}) with_files.push_back(a);
  const ProgramRun tune = tune_in(dir, with_files);
  ASSERT_EQ(tune.status, 0) << tune.err;
  EXPECT_EQ(json_names(slurp(dir.path() / "t.json"), "name"), aimed);
  EXPECT_EQ(json_names(slurp(dir.path() / "t.json"), "scale_name"), scale);
  expect_page_names(slurp(dir.path() / "t.html"), aimed);
  const ProgramRun tune_table = tune_in(dir, tune_args);
  ASSERT_EQ(tune_table.status, 0) << tune_table.err;
  EXPECT_NE(tune_table.out.find("\n      2  RE       587.330"), std::string::npos) << tune_table.out;
  EXPECT_NE(tune_table.out.find("\n      6  LA       880.000"), std::string::npos) << tune_table.out;

  const ProgramRun finger = run_program(
      VRL_FINGER_BINARY, {"--targets", "targets.csv", "--best", "1", "--json", "f.json", "--html", "f.html", "--quiet"},
      dir.path(), "");
  ASSERT_EQ(finger.status, 0) << finger.err;
  EXPECT_EQ(json_names(slurp(dir.path() / "f.json"), "name"), aimed);
  EXPECT_EQ(json_names(slurp(dir.path() / "f.json"), "scale_name"), scale);
  const XmlPage finger_page(slurp(dir.path() / "f.html"));
  ASSERT_TRUE(finger_page.well_formed()) << finger_page.errors();
  EXPECT_EQ(texts_of(finger_page, "//h:table[@id='fingering-table']/h:tbody/h:tr/h:td[@class='name']"), aimed);
  EXPECT_EQ(XmlPage::text(finger_page.one("//h:footer")),
            "Generated by vrl-finger " VRL_VERSION
            ". Frequencies in hertz, deviations in cents from the targets of "
            "targets.csv (positive: sharp).");
  const ProgramRun finger_table =
      run_program(VRL_FINGER_BINARY, {"--targets", "targets.csv", "--best", "1"}, dir.path(), "");
  ASSERT_EQ(finger_table.status, 0) << finger_table.err;
  EXPECT_NE(finger_table.out.find("\n      2  RE       587.330"), std::string::npos) << finger_table.out;

  // Without targets: the scale's names, as ever.
  const ProgramRun plain =
      vrl_in(dir, {"--degree", "0", "--quiet", "--json", "p.json", "--csv", "p.csv", "--html", "p.html"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(json_names(slurp(dir.path() / "p.json"), "name"), scale);
  EXPECT_EQ(json_names(slurp(dir.path() / "p.json"), "scale_name"), std::vector<std::string>(6, "(none)"));
  EXPECT_EQ(csv_names(slurp(dir.path() / "p.csv")), scale);
  expect_page_names(slurp(dir.path() / "p.html"), scale);
}

// The pages of vrl and vrl-tune mark each note of weight 0 (its table row,
// its "not counted" tag, its chart mark and name, the header's list) and
// say what the notes are judged against, in the header and the footer.
TEST(TargetsProgram, PagesMarkNotesLeftOutAndNameTheirTargets) {
  ScratchDir dir("vrl_targets_left_out");
  fs::copy_file(kExamples / "diatonic6" / "vrl.dat", dir.path() / "vrl.dat");
  spit(dir.path() / "w.csv", "degree,target,weight\n1,DO5,1\n2,RE5,1\n3,MI5,0\n4,FA5,1\n5,SOL5,0\n");
  const std::vector<std::string> targets = {"--targets", "w.csv", "--temperament", "just", "--tonic", "DO"};
  const std::string against = "the targets of w.csv, its notes and the other degrees in the just temperament on DO";
  struct Case {
    const char* program;
    std::string binary;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"vrl", VRL_BINARY, {"--degree", "0", "--quiet", "--html", "p.html"}},
      {"vrl-tune",
       VRL_TUNE_BINARY,
       {"--vary", "DTROU", "--range", "3", "--output", "t.dat", "--force", "--quiet", "--html", "p.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), targets.begin(), targets.end());
    const ProgramRun run = run_program(c.binary, args, dir.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    const XmlPage page(slurp(dir.path() / "p.html"));
    ASSERT_TRUE(page.well_formed()) << page.errors();
    const std::string rows = "//h:table[@id='note-table']/h:tbody/h:tr";
    EXPECT_EQ(texts_of(page, rows + "/@data-weight"), (std::vector<std::string>{"1", "1", "0", "1", "0", "1"}));
    EXPECT_EQ(texts_of(page, rows + "[@class='left-out']/@data-degree"), (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(
        texts_of(page, rows + "/h:td[starts-with(@class, 'cents')]/h:small[@class='left-out-tag']/../../@data-degree"),
        (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(texts_of(page, "//s:svg[@id='tuning-chart']//s:g[contains(@class, 'left-out')]/@data-degree"),
              (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(texts_of(page, "//s:svg[@id='tuning-chart']//s:text[@class='note-name left-out']"),
              (std::vector<std::string>{"MI", "SOL"}));
    EXPECT_EQ(texts_of(page, "//h:figure[@class='sweep']/h:h3/h:small[@class='left-out-tag']/../../@data-degree"),
              (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(XmlPage::text(page.one("//h:p[@id='left-out-note']")),
              "Not counted in the summary (weight 0 in the targets): MI (degree 3), SOL (degree 5).");
    EXPECT_EQ(XmlPage::attribute(page.one("//h:dl[@id='summary']"), "data-notes"), "4");
    EXPECT_EQ(XmlPage::text(page.one("//h:p[@id='targets']")), "Each note is judged against " + against + ".");
    EXPECT_EQ(XmlPage::text(page.one("//h:footer")), "Generated by " + std::string(c.program) +
                                                         " " VRL_VERSION
                                                         ". Frequencies in hertz, deviations in cents from " +
                                                         against + " (positive: sharp).");
  }
}

}  // namespace
}  // namespace vrl
