// The tolerance study through the real program: the same JSON whatever the
// threads, the progress bar on a terminal only (and never in the table),
// no file written but the reports asked for, the study of the description
// a tuning or a calibration fitted in the same run, an entry of one hole
// with its own spread, and the command lines and the descriptions it
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/tune_designs.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExample = fs::path(VRL_SOURCE_DIR) / "examples" / "transverse12" / "vrl.dat";

TEST(ToleranceProgram, SameJsonWhateverTheThreads) {
  ScratchDir dir("vrl_tolerance_threads");
  fs::copy_file(kExample, dir.path() / "vrl.dat");
  std::string first;
  for (const char* threads : {"1", "2", "7", "0"}) {  // 0: every core
    const ProgramRun r = tune_in(dir, {"--tolerance", "DTROU=0.05,DTROU(3)=0.2,VINT=1%,SEMB=2%", "--samples", "500",
                                       "--seed", "42", "--threads", threads, "--json", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (first.empty()) {
      first = r.out;
    } else {
      EXPECT_EQ(r.out, first) << threads << " threads";
    }
  }
  const nlohmann::json doc = nlohmann::json::parse(first);
  EXPECT_EQ(doc["samples"], 500);
  EXPECT_EQ(doc["seed"], 42);
  EXPECT_EQ(doc["values"].size(), 14u);                             // 12 holes, VINT, SEMB
  EXPECT_NEAR(doc["values"][2]["sigma"].get<double>(), 0.2, 1e-6);  // mm
  EXPECT_EQ(doc["notes"].size(), 21u);
  // Only the reports asked for: no tuned description.
  EXPECT_FALSE(fs::exists(dir.path() / "vrl.tuned.dat"));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
}

// The bar goes to standard error when it is a terminal and the run lasts
// more than a second; redirected, nothing but the table.
TEST(ToleranceProgram, ProgressBarOnlyOnATerminal) {
  ScratchDir dir("vrl_tolerance_progress");
  fs::copy_file(kExample, dir.path() / "vrl.dat");
  // Standard error on a pseudo-terminal, standard output to table.txt.
  const auto on_terminal = [&](const std::vector<std::string>& args) {
    std::string command = "'" + std::string(VRL_TUNE_BINARY) + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return run_program("script", {"-qec", command + " >table.txt", "/dev/null"}, dir.path(), "");
  };
  // One thread: a study of some seconds here. Whether the bar shows
  // depends on how long the run really took (the bar's own timing is
  // tested on a clock set by hand): past a second and a half it must
  // have, under a second it must not.
  const std::vector<std::string> study = {"--tolerance", "DTROU=0.05", "--samples", "60000", "--threads", "1"};
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun terminal = on_terminal(study);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  if (seconds > 1.5) {
    EXPECT_NE(terminal.out.find("/60000 instruments, "), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find(" per s, "), std::string::npos);
    EXPECT_NE(terminal.out.find(" s left"), std::string::npos);
    // Wiped at the end: the last line on the terminal is blank.
    const std::string last = terminal.out.substr(terminal.out.rfind('\r', terminal.out.size() - 2));
    EXPECT_EQ(last.find_first_not_of(" \r\n"), std::string::npos) << last;
  } else if (seconds < 1.0) {
    EXPECT_EQ(terminal.out, "");
  }
  const std::string table = slurp(dir.path() / "table.txt");
  EXPECT_NE(table.find("every note within +-10 cents"), std::string::npos);
  EXPECT_EQ(table.find("per s"), std::string::npos);

  // Redirected, on every core (the same table, sooner).
  std::vector<std::string> every_core = study;
  every_core.back() = "0";
  const ProgramRun plain = tune_in(dir, every_core);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, table);

  // On a terminal, a study shorter than a second and a quiet one show none.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--tolerance", "DTROU=0.05", "--samples", "50"},
        std::vector<std::string>{"--quiet", "--tolerance", "DTROU=0.05", "--samples", "60000", "--threads", "1"}}) {
    const ProgramRun quiet = on_terminal(args);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "") << args[0];
  }
}

// With a fit in the same run, the study is of the fitted description: its
// values drawn around the values found, its notes at the cents the fit ends
// with; the fit's outputs as without the study, the study's table after
// the fit's, its document in the fit's JSON and its chart in the page.
TEST(ToleranceProgram, StudiesTheFittedDescription) {
  const fs::path prototype = fs::path(VRL_SOURCE_DIR) / "examples" / "prototype";
  struct Fit {
    const char* name;
    fs::path input;
    std::vector<std::string> args;
    const char* found;  // the member of a fitted value that holds its value found
  };
  for (const Fit& fit : std::vector<Fit>{
           {"tuning", kExample, {"--vary", "DTROU,VINT", "--html", "page.html"}, "after_maker"},
           {"calibration",
            prototype / "vrl.dat",
            {"--measured", (prototype / "measured.csv").string(), "--fit", "VINT,DLEMB0", "--html", "page.html"},
            "found"},
       }) {
    SCOPED_TRACE(fit.name);
    ScratchDir dir("vrl_tolerance_fitted");
    fs::copy_file(fit.input, dir.path() / "vrl.dat");
    std::vector<std::string> args = fit.args;
    for (const char* a : {"--output", "fitted.dat", "--tolerance", "VINT=1%,DTROU=0.02", "--samples", "200"}) {
      args.push_back(a);
    }
    std::vector<std::string> as_json = args;
    as_json.insert(as_json.end(), {"--json", "-"});
    const ProgramRun r = tune_in(dir, as_json);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_TRUE(doc.contains("tolerance"));
    const nlohmann::json& study = doc["tolerance"];
    EXPECT_EQ(study["input"], "fitted.dat");
    EXPECT_EQ(study["samples"], 200);
    double vint_found = 0.0;
    for (const nlohmann::json& v : doc["values"]) {
      if (v["name"] == "VINT") vint_found = v[fit.found].get<double>();
    }
    ASSERT_NE(vint_found, 0.0);
    EXPECT_EQ(study["values"][0]["name"], "VINT");
    EXPECT_EQ(study["values"][0]["nominal"].get<double>(), vint_found);

    // The study's notes at the fitted description's values: what vrl-tune
    // alone, studying the file written, gives.
    const ProgramRun alone = tune_in(dir, {"--input", "fitted.dat", "--tolerance", "VINT=1%,DTROU=0.02", "--samples",
                                           "200", "--json", "-", "--force"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    nlohmann::json alone_doc = nlohmann::json::parse(alone.out);
    EXPECT_EQ(alone_doc["notes"], study["notes"]);
    EXPECT_EQ(alone_doc["values"], study["values"]);

    // The table: the fit's, then the study's; the page with the chart.
    const ProgramRun table = tune_in(dir, args);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::size_t tolerance_at = table.out.find("tolerance of fitted.dat, 200 instruments");
    ASSERT_NE(tolerance_at, std::string::npos) << table.out;
    EXPECT_GT(tolerance_at, 0u);
    EXPECT_NE(table.out.rfind("every note within +-10 cents"), std::string::npos);
    const std::string page = slurp(dir.path() / "page.html");
    EXPECT_NE(page.find("id=\"spread-chart\""), std::string::npos);
    EXPECT_NE(page.find("data-samples=\"200\""), std::string::npos);
    EXPECT_NE(page.find("data-within-design=\"" +
                        std::to_string(study["summary"]["within_10_cents_of_design"].get<long>()) + "\""),
              std::string::npos);
    // The ranking's rows in the JSON's order, each with its spread to the bit.
    std::size_t at = page.find("id=\"ranking-table\"");
    ASSERT_NE(at, std::string::npos);
    for (const nlohmann::json& name : study["ranking"]) {
      const nlohmann::json* value = nullptr;
      for (const nlohmann::json& v : study["values"]) value = v["name"] == name ? &v : value;
      ASSERT_NE(value, nullptr);
      const std::string row =
          "<tr data-value=\"" + name.get<std::string>() + "\" data-alone=\"" + (*value)["alone_cents"].dump() + "\"";
      const std::size_t found = page.find(row, at);
      ASSERT_NE(found, std::string::npos) << row;
      at = found;
    }
    // A calibration's page says what it was fitted to, so that its figures
    // against the scale are not taken for the residuals.
    if (std::string(fit.name) == "calibration") {
      EXPECT_NE(page.find("<p class=\"meta\" id=\"context\">Calibrated to " + (prototype / "measured.csv").string() +
                          " (21 notes): VINT 54 \u2192 51.3 cm3, DLEMB0 0.5 \u2192 0.65 mm; RMS of the residuals"),
                std::string::npos);
    } else {
      EXPECT_EQ(page.find("id=\"context\""), std::string::npos);
    }

    // All or none: a page that cannot be put in place leaves no fitted
    // description and no JSON.
    fs::remove(dir.path() / "fitted.dat");
    fs::remove(dir.path() / "page.html");
    std::vector<std::string> failing = args;
    std::replace(failing.begin(), failing.end(), std::string("page.html"), std::string("none/page.html"));
    failing.insert(failing.end(), {"--json", "fit.json"});
    const ProgramRun failed = tune_in(dir, failing);
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
  }
}

// The values ranked by the spread each alone causes, the same in the table,
// the JSON and the page; the shares within +-10 cents of the targets and of
// the design's own pitch side by side.
TEST(ToleranceProgram, RanksTheValuesAndGivesTheSpreadAroundTheDesign) {
  ScratchDir dir("vrl_tolerance_ranked");
  fs::copy_file(kExample, dir.path() / "vrl.dat");
  const std::vector<std::string> study = {"--tolerance", "DTROU=0.05,DTROU(3)=0.2,VINT=1%", "--samples", "300"};
  std::vector<std::string> as_json = study;
  as_json.insert(as_json.end(), {"--json", "-"});
  const ProgramRun json = tune_in(dir, as_json);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  const nlohmann::json& values = doc["values"];
  ASSERT_EQ(doc["ranking"].size(), values.size());
  double previous = 1e30;
  for (std::size_t i = 0; i < doc["ranking"].size(); ++i) {
    std::size_t j = 0;
    while (j < values.size() && values[j]["name"] != doc["ranking"][i]) ++j;
    ASSERT_LT(j, values.size()) << doc["ranking"][i];
    const nlohmann::json& v = values[j];
    EXPECT_EQ(v["rank"], i + 1);
    // The largest spread over the notes, on the note that has it.
    double largest = -1.0;
    int degree = 0;
    for (const nlohmann::json& n : doc["notes"]) {
      const double a = n["alone_cents"][j].get<double>();
      if (a > largest) {
        largest = a;
        degree = n["degree"].get<int>();
      }
    }
    EXPECT_EQ(v["alone_cents"].get<double>(), largest) << v["name"];
    EXPECT_EQ(v["alone_degree"], degree) << v["name"];
    EXPECT_EQ(v["notes_without_slope"], 0);
    EXPECT_LE(largest, previous);
    previous = largest;
  }
  EXPECT_EQ(doc["ranking"][0], "DTROU(3)");
  const nlohmann::json& summary = doc["summary"];
  EXPECT_EQ(static_cast<float>(summary["share_within_10_cents_of_design"].get<double>()),
            static_cast<float>(100.0 * summary["within_10_cents_of_design"].get<double>() / 300.0 / 100.0));

  // The table: the values in that order, then the two shares.
  const ProgramRun table = tune_in(dir, study);
  ASSERT_EQ(table.status, 0) << table.err;
  std::vector<std::string> lines;
  std::istringstream text(table.out);
  for (std::string l; std::getline(text, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 3u + values.size());
  EXPECT_EQ(lines[2], "value        unit        nominal        sigma   alone  on note");
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(lines[3 + i].substr(0, lines[3 + i].find(' ')), doc["ranking"][i].get<std::string>());
  }
  const auto line_of = [&](const std::string& start) {
    for (const std::string& l : lines) {
      if (l.rfind(start, 0) == 0) return l;
    }
    return std::string("(no line ") + start + ")";
  };
  const auto count = [&](const char* member) { return std::to_string(summary[member].get<long>()); };
  const auto share = [&](const char* member) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 100.0 * summary[member].get<double>() / 300.0);
    return std::string(text);
  };
  EXPECT_EQ(line_of("every note within +-10 cents of its"),
            "every note within +-10 cents of its equal-tempered pitch: " + count("within_10_cents") +
                " of 300 instruments (" + share("within_10_cents") + " %)");
  EXPECT_EQ(line_of("every note within +-10 cents of the design"),
            "every note within +-10 cents of the design's own pitch:   " + count("within_10_cents_of_design") +
                " of 300 instruments (" + share("within_10_cents_of_design") + " %)");
  EXPECT_GT(summary["within_10_cents_of_design"].get<long>(), summary["within_10_cents"].get<long>());
}

TEST(ToleranceProgram, RefusedCommandLines) {
  ScratchDir dir("vrl_tolerance_refused");
  fs::copy_file(kExample, dir.path() / "vrl.dat");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--tolerance", "DTROU=0.05", "--output", "x.dat"}, "--tolerance alone fits nothing"},
           {{"--samples", "100"}, "--samples belongs to a tolerance study"},
           {{"--vary", "VINT", "--tolerance", "DTROU(13)=0.05"}, "beyond the description's 12 holes"},
           {{"--vary", "VINT", "--tolerance", "VINT=1%", "--threads", "x"}, "--threads"},
           {{"--tolerance", "DTROU=0.05", "--samples", "0"}, "--samples: \"0\" is not a whole number"},
           {{"--tolerance", "DTROU=0.05", "--samples", "1"}, "--samples: \"1\" is not a whole number from 2"},
           {{"--tolerance", "DTROU=0.05", "--threads", "-1"}, "--threads"},
           {{"--tolerance", "DTROU=0.05", "--seed", "x"}, "--seed"},
           {{"--tolerance", "DTROU(13)=0.05"}, "beyond the description's 12 holes"},
           {{"--tolerance", "BORE=1"}, "unknown value"},
           {{"--tolerance", "DTROU=0.05,DTROU=0.06"}, "\"DTROU=0.06\" names DTROU a second time"},
           {{"--tolerance", "DTROU=0.05,DTROU(2)=0.5"},
            "vrl-tune: --tolerance: DTROU(2) = 1.7372677 mm, spread 0.5 mm: more than a quarter of the value"},
       }) {
    const ProgramRun r = tune_in(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
}

// The spread of an entry of one hole in place of the every-hole one, in
// the JSON as the float it is stored as (the shortest text of it).
TEST(ToleranceProgram, EntryOfOneHoleHasItsOwnSpread) {
  ScratchDir dir("vrl_tolerance_own_spread");
  fs::copy_file(kExample, dir.path() / "vrl.dat");
  // Hole 2 is 1.74 mm: 0.5 mm is too much for it, not for the others.
  const ProgramRun r = tune_in(dir, {"--tolerance", "DTROU=0.5,DTROU(2)=0.1", "--samples", "20", "--json", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["values"].size(), 12u);
  EXPECT_EQ(doc["values"][0]["sigma"].get<double>(), 0.5);
  EXPECT_EQ(doc["values"][1]["name"], "DTROU(2)");
  EXPECT_EQ(doc["values"][1]["sigma"].get<double>(), 0.1);
  EXPECT_EQ(doc["values"][1]["nominal"].get<double>(), 1.7372677);
}

// A study the description cannot have: one line naming the description
// (after the warnings --force lets through), nothing written, before any
// fit asked for in the same run.
TEST(ToleranceProgram, StudiesTheDescriptionCannotHave) {
  const std::string no_holes =
      "A vessel without holes, one note, air jet, SI units\n"
      " air: RHO, GAMMA, PATM, four unused\n1.2 1.4 101325. 0. 0. 0. 0.\n"
      " VINT\n5.9349888e-05\n NTROU\n0\n DTROU\n\n LBRUTE\n\n KTROU\n\n RREF\n\n DIAPAS\n440.\n"
      " NTESS IDECAL\n1 0\n DOIGTE\nLA4\n DCOL LCOL DLEMB0 SEMB\n0.007 0.003 0. 3.5E-5\n"
      " IANCHE (0 jet), GAIN, PHASE, BJET, LJET,\n KJET, HJET, VJET, DVJET, LEVRES, PAREMB\n"
      "0 1. 0. 0.007 0.005 0.5 0.001 20. 0. 0. 0.\n";
  const std::string no_degree = design_text(kExactDiameters, kExactVolume, 0);
  const std::string sixty = design_text(kExactDiameters, kExactVolume, 60);
  struct Case {
    const char* name;
    const std::string& description;
    std::vector<std::string> args;
    int status;
    std::string says;        // the last line of standard error (its start)
    std::string limit = "";  // a shell command before the program
  };
  const std::string too_many =
      "vrl-tune: --samples: vrl.dat: the cents of 10000000 samples of 60 notes would take 2.9 GiB of memory, more "
      "than the 2 GiB a study may hold: this description allows at most 7134497 samples (vrl-tune --help lists the "
      "options)";
  std::vector<Case> cases = {
      {"no hole",
       no_holes,
       {"--tolerance", "DTROU=0.05"},
       2,
       "vrl-tune: --tolerance: DTROU stands for every hole, and the description has none: it names no value to study"},
      {"no degree",
       no_degree,
       {"--tolerance", "VINT=1%"},
       1,
       "vrl-tune: vrl.dat: the description has no degree to study (NTESS = 0)"},
      {"too many samples", sixty, {"--tolerance", "VINT=1%", "--samples", "10000000"}, 2, too_many},
      {"too many samples for the fitted",
       sixty,
       {"--vary", "VINT", "--tolerance", "VINT=1%", "--samples", "10000000"},
       2,
       too_many},
  };
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory needs more address space than this
  cases.push_back({"memory refused",
                   sixty,
                   {"--tolerance", "VINT=1%", "--samples", "7000000"},
                   1,
                   "vrl-tune: vrl.dat: not enough memory for the cents of 7000000 samples of 60 notes (2 GiB): fewer "
                   "samples need less",
                   "ulimit -v 1000000; "});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("vrl_tolerance_cannot");
    spit(dir.path() / "vrl.dat", c.description);
    std::string command = c.limit + "exec '" + std::string(VRL_TUNE_BINARY) + "' --force";
    for (const std::string& a : c.args) command += " '" + a + "'";
    const ProgramRun r = run_program("/bin/sh", {"-c", command}, dir.path(), "");
    EXPECT_EQ(r.status, c.status) << r.err;
    ASSERT_FALSE(r.err.empty());
    const std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    const std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(line.substr(0, c.says.size()), c.says) << r.err;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
  }
}

}  // namespace
}  // namespace vrl
