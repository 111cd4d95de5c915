// The real vrl-tune program: a spoilt exactly determined design tuned back
// onto its targets as vrl then reports it, the tuned file equal to the
// input except the changed records, the input never written over, failed
// and interrupted runs that leave no file, the page of the fit against its
// JSON, and the command lines refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/note_loop.h"
#include "render/html/html_report.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "testing/tune_designs.h"
#include "vrl/description.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

// VRL_SOURCE_DIR is a string set by the build, so the examples are found whatever directory the
// tests run from. The tests that use this path copy the description into a scratch directory
// first, and the runs then work on the copy.
const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

// The cents column of `vrl --csv -` on a description, as text.
std::vector<std::string> vrl_cents(const ScratchDir& dir, const std::string& name) {
  // The report gets a fixed name so that it can be deleted below, and --csv - sends the table to
  // standard output, where run.out picks it up without another file.
  const ProgramRun run = run_program(
      VRL_BINARY, {"--input", name, "--report", "vrl_check.out", "--degree", "0", "--csv", "-"}, dir.path(), "");
  // An ASSERT macro returns without a value and cannot be used in a function that returns one, so
  // a failed run is only recorded here and the function goes on. Callers that index the result
  // have to check its size first.
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> cents;
  const std::vector<std::string> rows = lines_of(run.out);
  // Row 0 holds the column titles, so the notes start at row 1 and cents[k] belongs to row k + 1.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    std::istringstream row(rows[k]);
    std::string field;
    // Five reads into the same string leave the fifth field in it: from "a,b,c,d,e" the loop ends
    // with "e". The split is at bare commas, so the cents must stay the fifth column and no
    // earlier field may contain a comma.
    for (int f = 0; f < 5; ++f) std::getline(row, field, ',');
    cents.push_back(field);
  }
  // The directory goes back to the files the caller had, so a second call for another description
  // starts from the same state.
  fs::remove(dir / "vrl_check.out");
  return cents;
}

// Multiplies the exact diameters by two factors in turn and returns them as one space-separated
// record. The names follow hole numbers counted from 1: i = 0 is hole 1 and takes odd, i = 1 is
// hole 2 and takes even. With 1.15 and 0.85, "0.002 0.003" becomes "0.0023 0.00255".
std::string spoilt(double odd, double even) {
  std::istringstream exact(kExactDiameters);
  std::string out;
  double d = 0.0;
  for (int i = 0; exact >> d; ++i) {
    std::ostringstream v;
    // Nine significant digits are enough to tell any two floats apart, so the text does not add a
    // rounding error of its own to the spoiling.
    v.precision(9);
    v << d * (i % 2 == 0 ? odd : even);
    out += (i == 0 ? "" : " ") + v.str();
  }
  return out;
}

// The design's diameters spoilt by 15 % and its volume by 5 %, in four
// directions: the tuned file puts every note within 0.1 cent of its target
// as vrl reports it, and the tuner's JSON claims exactly vrl's figures.
TEST(TuneProgram, RoundTripBackOntoTheTargets) {
  // One way to spoil the design: the factors handed to spoilt() and the volume as the text that
  // goes into the description.
  struct Spoil {
    double odd, even;
    const char* volume;
  };
  // The two volumes lie 5 % either side of 5.9349888e-05: times 1.05 gives 6.23173824e-05, times
  // 0.95 gives 5.63823936e-05. The first two rows push neighbouring holes in opposite directions,
  // the last two push all the holes the same way.
  const Spoil spoils[] = {
      {1.15, 0.85, "6.23173824e-05"},
      {0.85, 1.15, "5.63823936e-05"},
      {1.15, 1.15, "5.63823936e-05"},
      {0.85, 0.85, "6.23173824e-05"},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(testing::Message() << s.odd << " " << s.even << " " << s.volume);
    ScratchDir dir("vrl_tune_round_trip");
    spit(dir / "spoilt.dat", design_text(spoilt(s.odd, s.even), s.volume));
    const ProgramRun run = tune_in(dir, {"--input", "spoilt.dat", "--output", "tuned.dat", "--vary", "DTROU,VINT",
                                         "--json", "fit.json", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> before = vrl_cents(dir, "spoilt.dat");
    const std::vector<std::string> after = vrl_cents(dir, "tuned.dat");
    // The design has six holes, so varying DTROU and VINT gives seven unknowns for seven notes.
    // That is why each note can be asked to reach its target, and not just the sum of the errors
    // to shrink. The size is asserted because the loops below index by it.
    ASSERT_EQ(after.size(), 7u);
    for (std::size_t k = 0; k < after.size(); ++k) {
      SCOPED_TRACE(k + 1);
      // Each note must start more than 1 cent off, otherwise the limit of 0.1 cent after the fit
      // could be met by a tuner that changed nothing.
      EXPECT_GT(std::fabs(std::stod(before[k])), 1.0);
      EXPECT_LE(std::fabs(std::stod(after[k])), 0.1);
    }
    const nlohmann::json fit = nlohmann::json::parse(slurp(dir / "fit.json"));
    ASSERT_EQ(fit["notes"].size(), after.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
      // The texts are read as floats and compared for equality, with no tolerance. This holds only
      // while both programs compute a note identically and both print enough digits to give the
      // same float back, so shortening either format breaks it.
      EXPECT_EQ(std::stof(after[k]), fit["notes"][k]["cents_after"].get<float>()) << k + 1;
      EXPECT_EQ(std::stof(before[k]), fit["notes"][k]["cents_before"].get<float>()) << k + 1;
    }
  }
}

// The workshop options together on the pendant: --unit mm on a copy of it
// written in millimetres (coherent units: the same cents as in metres),
// diameters on 0.1 mm drills at least 2.5 mm, the volume held to 40-46 cm3,
// the minimax objective. Every written diameter is a drill size within its
// bounds, the hole that started below them is said to be moved, the values
// at a bound are flagged, and vrl measures on the written file exactly the
// cents the tuner's JSON claims.
TEST(TuneProgram, WorkshopRunDrillsBoundsAndMinimaxInMillimetres) {
  ScratchDir dir("vrl_tune_workshop");
  const std::string text = pendant4_in_millimetres();
  spit(dir / "mm.dat", text);
  const std::vector<std::string> in_mm = vrl_cents(dir, "mm.dat");
  spit(dir / "m.dat", untuned_example("pendant4"));
  const std::vector<std::string> in_m = vrl_cents(dir, "m.dat");
  ASSERT_EQ(in_mm.size(), in_m.size());
  // A tolerance is used here because the same lengths written in metres and in millimetres round
  // differently in single precision. 0.01 cent leaves room for that, while a wrongly scaled
  // quantity would miss by far more.
  for (std::size_t k = 0; k < in_m.size(); ++k) EXPECT_NEAR(std::stod(in_mm[k]), std::stod(in_m[k]), 0.01) << k + 1;

  // Three units meet in this run. The description is in mm, and so are the diameter options, but
  // the limits of VINT are given in cm3 while the file holds mm3: 40:46 on the command line means
  // 40000 to 46000 in the file.
  const ProgramRun run = tune_in(
      dir, {"--input", "mm.dat", "--output", "tuned.dat", "--unit", "mm", "--vary", "DTROU,VINT", "--drills", "0.1",
            "--min-diameter", "2.5", "--bound", "VINT=40:46", "--objective", "max", "--json", "fit.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("objective: the largest |cents| (minimax)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" DTROU(1) = 2.300 mm lies outside its bounds: moved to 2.500 mm first"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("cents fit cents drilled"), std::string::npos);
  const nlohmann::json fit = nlohmann::json::parse(slurp(dir / "fit.json"));
  EXPECT_EQ(fit["unit"], "mm");
  EXPECT_EQ(fit["objective"], "max");
  // The numbers are read as they stand in the file, so lengths are in mm and the volume in mm3 in
  // the checks that follow.
  const Description tuned = load_description(slurp(dir / "tuned.dat"), "tuned.dat");
  for (int i = 0; i < tuned.NTROU; ++i) {
    SCOPED_TRACE(i + 1);
    const float d = tuned.DTROU[static_cast<std::size_t>(i)];
    const nlohmann::json& v = fit["values"][static_cast<std::size_t>(i)];
    // The size is rebuilt in double and narrowed to float, so d must be the float nearest to a
    // multiple of 0.1. For 3.4 the quotient rounds to 34 and 34 * 0.1 gives the same float back; a
    // 3.43 in the file would also rebuild to 3.4 and fail. Comparing in double would fail even for
    // good sizes, since a float 3.4 is not the double 3.4.
    EXPECT_EQ(static_cast<float>(std::round(static_cast<double>(d) / 0.1) * 0.1), d) << "a 0.1 mm drill";
    EXPECT_GE(d, 2.5f);
    EXPECT_EQ(v["after"].get<float>(), d);
    // For a diameter the file's unit and the maker's unit are both mm here, so the two JSON
    // figures must be the same float.
    EXPECT_EQ(v["after_maker"].get<float>(), d);
    EXPECT_EQ(v["maker_unit"], "mm");
    // Only the first hole, at 2.3 mm, starts below the 2.5 mm limit. The flag must be false for
    // the other three, not merely absent.
    EXPECT_EQ(v["moved_inside"], i == 0);
    // The flag must be set exactly when the hole ends on 2.5 mm. A hole above that must have none,
    // which also says that no hole of this fit ends at its upper bound.
    EXPECT_EQ(v["at_bound"].is_null(), d > 2.5f);
    EXPECT_TRUE(v.contains("continuous"));
  }
  EXPECT_GE(tuned.VINT, 40000.0f);
  EXPECT_LE(tuned.VINT, 46000.0f);
  EXPECT_EQ(fit["values"][4]["maker_unit"], "cm3");
  // Entries 0 to 3 are the four holes and entry 4 is VINT. The factor 1000 turns mm3 into cm3, so
  // 43200 in the file reads 43.2. The comparison allows a few units in the last place because the
  // tuner may reach the figure by another order of operations.
  EXPECT_FLOAT_EQ(fit["values"][4]["after_maker"].get<float>(), tuned.VINT / 1000.0f);
  EXPECT_LE(fit["drills"]["objective_drilled"].get<float>(), fit["drills"]["objective_rounded"].get<float>());
  const std::vector<std::string> measured = vrl_cents(dir, "tuned.dat");
  ASSERT_EQ(measured.size(), fit["notes"].size());
  // The maximum is kept in float, like the figures it is taken from, so that it can be compared
  // for equality with the summary. It is taken from what vrl measured, which ties the summary to
  // the written file and not just to the tuner's own list of notes.
  float largest = 0.0f;
  for (std::size_t k = 0; k < measured.size(); ++k) {
    EXPECT_EQ(std::stof(measured[k]), fit["notes"][k]["cents_after"].get<float>()) << k + 1;
    largest = std::max(largest, std::fabs(std::stof(measured[k])));
  }
  EXPECT_EQ(largest, fit["summary"]["largest_after"].get<float>());
}

// On the 12-hole example: the input is untouched, the output holds every
// line of it byte for byte except the changed records, and a second run
// writes the same bytes.
TEST(TuneProgram, UnchangedLinesStayByteIdentical) {
  // One choice of records to vary, and the lines of the output that may, and must, differ for it.
  struct Case {
    std::string vary;
    std::vector<std::size_t> changed;  // 0-based lines of the changed records
  };
  // In this example VINT stands on the fifth line, DTROU on the ninth and SEMB on the 43rd. All
  // twelve diameters share one line, so varying them changes a single line. If the example gains
  // or loses a line, these indices have to follow.
  const Case cases[] = {{"DTROU", {8}}, {"DTROU,VINT", {4, 8}}, {"VINT,SEMB", {4, 42}}};
  const std::string input = untuned_example("transverse12");
  const std::vector<std::string> in_lines = lines_of(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vary);
    ScratchDir dir("vrl_tune_unchanged");
    spit(dir / "vrl.dat", input);
    // With neither --input nor --output the program reads vrl.dat and writes vrl.tuned.dat, which
    // the checks below rely on.
    const ProgramRun first = tune_in(dir, {"--vary", c.vary, "--quiet"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(slurp(dir / "vrl.dat"), input);
    // The whole directory is compared, not just the two expected names, so a temporary file left
    // behind by a successful run shows up here as well.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"vrl.dat", "vrl.tuned.dat"}));
    const std::string tuned = slurp(dir / "vrl.tuned.dat");
    const std::vector<std::string> out_lines = lines_of(tuned);
    ASSERT_EQ(out_lines.size(), in_lines.size());
    for (std::size_t k = 0; k < in_lines.size(); ++k) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), k) != c.changed.end();
      if (changed) {
        // A changed record has to differ, so the case fails if the fit leaves a varied record
        // exactly as it was.
        EXPECT_NE(out_lines[k], in_lines[k]) << "line " << k + 1;
      } else {
        EXPECT_EQ(out_lines[k], in_lines[k]) << "line " << k + 1;
      }
    }
    EXPECT_EQ(tuned.back(), '\n');

    // A second output name keeps the first result in place for the comparison. Equality of the
    // bytes means the fit may not depend on timing, on leftovers of the first run or on any random
    // start.
    const ProgramRun second = tune_in(dir, {"--vary", c.vary, "--output", "again.dat", "--quiet"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(slurp(dir / "again.dat"), tuned);
  }
}

// The console: one row per degree, the summaries, the values changed, the
// sensitivity table and the solve line; --quiet prints nothing; --json -
// prints the data instead of the table.
TEST(TuneProgram, ConsoleQuietAndJson) {
  ScratchDir dir("vrl_tune_console");
  spit(dir / "p.dat", untuned_example("pendant4"));
  const ProgramRun shown = tune_in(dir, {"--input", "p.dat", "--vary", "DTROU,VINT"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  const std::vector<std::string> lines = lines_of(shown.out);
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "tuning p.dat into vrl.tuned.dat");
  EXPECT_EQ(lines[1], "varied: DTROU 1-4, VINT, each within a factor 2 of its value in p.dat");
  EXPECT_EQ(lines[3], " degree  name   target Hz  cents before   cents after");
  // The text stops after the cents before the fit. Those follow from the input alone and can be
  // pinned to three decimals, while the column after the fit depends on the solver and is left
  // open.
  EXPECT_TRUE(lines[4].starts_with("      1  DO       523.251       -37.941 ")) << lines[4];
  EXPECT_TRUE(lines[16].starts_with("     13  DO      1046.502       -35.526 ")) << lines[16];
  // The padding puts the figure under the column of the cents before: " RMS" with 29 spaces and "
  // largest |cents|" with 17 both come to 33 characters, so the numbers end at column 39, as
  // -37.941 does in the row of degree 1.
  EXPECT_TRUE(lines[17].starts_with(" RMS" + std::string(29, ' ') + "30.229 ")) << lines[17];
  EXPECT_TRUE(lines[18].starts_with(" largest |cents|" + std::string(17, ' ') + "37.941 ")) << lines[18];
  EXPECT_EQ(lines[20], " value      unit      before       after     change  in the file (m)");
  EXPECT_EQ(lines[21].substr(0, 29), " DTROU(1)   mm         2.300 ");
  // The same value is shown twice, in the maker's unit and as the file writes it: 2.300 mm is
  // 0.0023 m, and 43.200 cm3 is 4.32e-05 m3.
  EXPECT_NE(lines[21].find("  0.0023 -> "), std::string::npos) << lines[21];
  EXPECT_EQ(lines[25].substr(0, 29), " VINT       cm3       43.200 ");
  EXPECT_NE(lines[25].find("  4.32e-05 -> "), std::string::npos) << lines[25];
  EXPECT_EQ(lines[27], " cents per 1 % increase of each value, at the values found");
  EXPECT_EQ(lines[28], " degree  name       D1      D2      D3      D4    VINT");
  // Cut after the third figure: to two decimals, a 1 % change of holes 1 to 3 does not move the
  // lowest note, and the columns for D4 and VINT are left open.
  EXPECT_EQ(lines[29].substr(0, 38), "      1  DO      +0.00   +0.00   +0.00");
  EXPECT_EQ(lines.back().substr(0, 8), " solve: ");
  EXPECT_NE(lines.back().find(" iterations, "), std::string::npos);
  EXPECT_NE(lines.back().find(" evaluations, "), std::string::npos);
  EXPECT_EQ(lines.back().substr(lines.back().size() - 3), " ms");

  // No --vary here, so this run uses the default choice of records. Its output q.dat is not
  // compared with the others; what counts is that it prints nothing.
  const ProgramRun quiet = tune_in(dir, {"--input", "p.dat", "--output", "q.dat", "--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");

  const ProgramRun json =
      tune_in(dir, {"--input", "p.dat", "--output", "j.dat", "--vary", "DTROU,VINT", "--json", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json data = nlohmann::json::parse(json.out);
  EXPECT_EQ(data["program"], "vrl-tune");
  EXPECT_EQ(data["version"], VRL_VERSION);
  EXPECT_EQ(data["input"], "p.dat");
  EXPECT_EQ(data["output"], "j.dat");
  EXPECT_EQ(data["range"], 2.0);
  EXPECT_EQ(data["varied"], nlohmann::json({"DTROU(1)", "DTROU(2)", "DTROU(3)", "DTROU(4)", "VINT"}));
  ASSERT_EQ(data["notes"].size(), 13u);
  EXPECT_EQ(data["notes"][0]["name"], "DO");
  EXPECT_EQ(data["notes"][0]["cents_before"].get<float>(), -37.94109f);
  // One sensitivity for each varied value, in the order of data["varied"]: four holes, then VINT.
  EXPECT_EQ(data["notes"][0]["cents_per_percent"].size(), 5u);
  EXPECT_EQ(data["values"].size(), 5u);
  // "before" is in the file's own unit, m3 here, and not in the cm3 that the console table shows.
  EXPECT_EQ(data["values"][4]["before"].get<float>(), 4.32e-5f);
  EXPECT_LT(data["summary"]["sum_squares_after"].get<float>(), data["summary"]["sum_squares_before"].get<float>());
  // Both runs vary DTROU and VINT from the same input, so where the results are printed must have
  // no influence on the description written.
  EXPECT_EQ(slurp(dir / "j.dat"), slurp(dir / "vrl.tuned.dat")) << "the same fit, with or without the table";

  // "-" names a tuned description file; only the JSON goes to standard
  // output.
  const ProgramRun dash = tune_in(dir, {"--input", "p.dat", "--output", "-", "--vary", "DTROU,VINT", "--json", "-"});
  ASSERT_EQ(dash.status, 0) << dash.err;
  const nlohmann::json dash_data = nlohmann::json::parse(dash.out);
  EXPECT_EQ(dash_data["output"], "-");
  EXPECT_EQ(dash_data["notes"], data["notes"]);
  EXPECT_EQ(slurp(dir / "-"), slurp(dir / "j.dat"));
}

std::string attr(xmlNodePtr node, const char* name) { return XmlPage::attribute(node, name); }

// Reads a description from disk and hands the loader the bare file name, without the scratch
// directory, as the name of the input.
Description load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return load_description(in, path.filename().string());
}

// The page of a fit, written beside its JSON: well-formed, the notes after
// with the notes before beside them as the JSON has both, to the bit; the
// same page as the library writes for the tuned and the untuned
// description; the same bytes on standard output (the table then off); and
// the tuned description the same with or without the page.
TEST(TuneProgram, HtmlPageShowsBeforeAndAfterAsTheJson) {
  // An example and the records to vary in it. The first case has two kinds of value in the value
  // table, the second has diameters alone.
  struct Case {
    const char* example;
    const char* vary;
  };
  const Case cases[] = {{"pendant4", "DTROU,VINT"}, {"transverse12", "DTROU"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    ScratchDir dir("vrl_tune_html");
    spit(dir / "vrl.dat", untuned_example(c.example));
    const ProgramRun run = tune_in(dir, {"--vary", c.vary, "--json", "fit.json", "--html", "fit.html", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fit.html", "fit.json", "vrl.dat", "vrl.tuned.dat"}));
    const nlohmann::json fit = nlohmann::json::parse(slurp(dir / "fit.json"));
    const nlohmann::json& notes = fit["notes"];
    const std::string page = slurp(dir / "fit.html");
    const XmlPage xml(page);
    // The queries below all work on the parsed tree, so a page that does not parse ends the case
    // here and shows the parser's messages.
    ASSERT_TRUE(xml.well_formed()) << xml.errors();

    EXPECT_EQ(attr(xml.one("//h:meta[@name='generator']"), "content"), "vrl-tune " VRL_VERSION);
    EXPECT_EQ(attr(xml.one("//h:header"), "data-notes"), std::to_string(notes.size()));
    const std::vector<xmlNodePtr> rows = xml.all("//h:table[@id='note-table']/h:tbody/h:tr");
    // Rows, chart marks and JSON notes are paired by position. The degree is compared in each
    // pair, so a page that sorts its notes differently fails there and not with puzzling cents.
    const std::vector<xmlNodePtr> marks = xml.all("//s:svg[@id='tuning-chart']//s:g[@data-degree]");
    ASSERT_EQ(rows.size(), notes.size());
    ASSERT_EQ(marks.size(), notes.size());
    bool moved = false;
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const nlohmann::json& n = notes[k];
      SCOPED_TRACE("degree " + std::to_string(n["degree"].get<int>()));
      // get<float>() throws on a JSON null, so notes without a figure have to be ruled out before
      // the next line reads them.
      ASSERT_FALSE(n["cents_before"].is_null() || n["cents_after"].is_null()) << "every note has a mode";
      const float before = n["cents_before"].get<float>(), after = n["cents_after"].get<float>();
      // If no note changed, a page that printed the same column twice would pass all the
      // comparisons. The flag makes sure that at least one note tells before from after.
      moved = moved || before != after;
      EXPECT_EQ(attr(rows[k], "data-degree"), std::to_string(n["degree"].get<int>()));
      EXPECT_EQ(attr(rows[k], "data-name"), n["name"].get<std::string>());
      EXPECT_TRUE(same_float(float_of(attr(rows[k], "data-target-hz")), n["target_hz"].get<float>()));
      EXPECT_TRUE(same_float(float_of(attr(rows[k], "data-cents")), after));
      EXPECT_TRUE(same_float(float_of(attr(rows[k], "data-before-cents")), before));
      EXPECT_EQ(attr(marks[k], "data-degree"), std::to_string(n["degree"].get<int>()));
      EXPECT_TRUE(same_float(float_of(attr(marks[k], "data-cents")), after));
      EXPECT_TRUE(same_float(float_of(attr(marks[k], "data-before-cents")), before));
    }
    EXPECT_TRUE(moved) << "the fit changes some note";
    xmlNodePtr summary = xml.one("//h:dl[@id='summary']");
    const nlohmann::json& sum = fit["summary"];
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-rms-cents")), sum["rms_after"].get<float>()));
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-before-rms-cents")), sum["rms_before"].get<float>()));
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-max-abs-cents")), sum["largest_after"].get<float>()));
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-before-max-abs-cents")), sum["largest_before"].get<float>()));
    const std::vector<xmlNodePtr> sweeps = xml.all("//h:figure[@class='sweep']");
    ASSERT_EQ(sweeps.size(), notes.size());
    for (xmlNodePtr sweep : sweeps) EXPECT_EQ(attr(sweep, "data-samples"), "100");

    // The table of varied values: the JSON's figures in the maker's units.
    const std::vector<xmlNodePtr> value_rows = xml.all("//h:table[@id='value-table']/h:tbody/h:tr");
    ASSERT_EQ(value_rows.size(), fit["values"].size());
    for (std::size_t j = 0; j < value_rows.size(); ++j) {
      const nlohmann::json& v = fit["values"][j];
      EXPECT_EQ(attr(value_rows[j], "data-name"), v["name"].get<std::string>());
      EXPECT_EQ(attr(value_rows[j], "data-unit"), v["maker_unit"].get<std::string>());
      EXPECT_TRUE(same_float(float_of(attr(value_rows[j], "data-before")), v["before_maker"].get<float>()));
      EXPECT_TRUE(same_float(float_of(attr(value_rows[j], "data-after")), v["after_maker"].get<float>()));
      // The attribute is present even when no drills were asked for, and then holds the word null.
      // An absent or empty attribute would not match.
      EXPECT_EQ(attr(value_rows[j], "data-drilled"), "null") << "no drills";
    }

    // The library's page of the tuned description, the untuned one before,
    // is the program's without the table of varied values.
    const Description untuned = load(dir / "vrl.dat");
    const Description tuned = load(dir / "vrl.tuned.dat");
    std::ostringstream library;
    // The order matters: the evaluation of the tuned description comes first, that of the untuned
    // one second, as the page takes its main figures from the first and its "before" figures from
    // the second. The generator text must equal the program's, or the pages differ in their meta
    // element.
    write_html_report(library, {tuned.title, tuned.DIAPAS, tuned.NTROU, evaluate(tuned, 0, {nullptr, true}),
                                evaluate(untuned, 0, {nullptr, true}), "vrl-tune " VRL_VERSION});
    std::string without_values = page;
    const std::size_t from = without_values.find("<section id=\"values\">");
    ASSERT_NE(from, std::string::npos);
    const std::string end = "</section>\n";
    // Cuts from the opening tag through the newline after the closing one. The search starts at
    // from, so the end of an earlier section is not taken. With the section at 1000 and its end
    // tag found at 1500, 1500 + 11 - 1000 = 511 characters go.
    without_values.erase(from, without_values.find(end, from) + end.size() - from);
    EXPECT_EQ(library.str(), without_values);

    // There is no --quiet here: --html - has to switch the console table off by itself, or its
    // lines would be mixed with the page and the comparison would fail. The separate output name
    // leaves vrl.tuned.dat for the checks below.
    const ProgramRun to_stdout = tune_in(dir, {"--vary", c.vary, "--output", "again.dat", "--html", "-"});
    ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, page) << "the page alone on standard output";
    EXPECT_EQ(to_stdout.err, "");
    const ProgramRun plain = tune_in(dir, {"--vary", c.vary, "--output", "plain.dat", "--quiet"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(slurp(dir / "again.dat"), slurp(dir / "vrl.tuned.dat"));
    EXPECT_EQ(slurp(dir / "plain.dat"), slurp(dir / "vrl.tuned.dat"));
  }
}

// Writing over the description is refused however the output names it,
// with status 2, before anything is written; the input keeps its bytes.
TEST(TuneProgram, WritingOverTheInputIsRefused) {
  // The arguments of one refused run, and the start of its message; the hint in more is added to
  // it for the comparison.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string more = " (vrl-tune --help lists the options)\n";
  // The names reach the input by plain text, through "." and "..", through a symbolic link and
  // through a hard link. A hard link has a different path, so comparing cleaned-up paths is not
  // enough for it. The clashes between two outputs need the opposite: neither file exists yet, so
  // there only the paths can be compared.
  const Case cases[] = {
      {{"--output", "vrl.dat"}, "vrl-tune: --output vrl.dat: it is the input file"},
      {{"--output", "./vrl.dat"}, "vrl-tune: --output ./vrl.dat: it is the input file"},
      {{"--output", "sub/../vrl.dat"}, "vrl-tune: --output sub/../vrl.dat: it is the input file"},
      {{"--output", "sym.dat"}, "vrl-tune: --output sym.dat: it is the input file"},
      {{"--output", "hard.dat"}, "vrl-tune: --output hard.dat: it is the input file"},
      {{"--input", "sym.dat"}, "vrl-tune: --output vrl.tuned.dat: it is the input file"},
      {{"--json", "hard.dat"}, "vrl-tune: --json hard.dat: it is the input file"},
      {{"--json", "vrl.tuned.dat"}, "vrl-tune: --json vrl.tuned.dat: --output writes the same file"},
      {{"--html", "sym.dat"}, "vrl-tune: --html sym.dat: it is the input file"},
      {{"--html", "./vrl.tuned.dat"}, "vrl-tune: --html ./vrl.tuned.dat: --output writes the same file"},
      {{"--json", "r.out", "--html", "r.out"}, "vrl-tune: --html r.out: --json writes the same file"},
  };
  const std::string input = slurp(kExamples / "pendant4" / "vrl.dat");
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    ScratchDir dir("vrl_tune_over_input");
    spit(dir / "vrl.dat", input);
    // The folder has to exist, or sub/../vrl.dat would not lead to the input.
    fs::create_directories(dir / "sub");
    // Made before the rename below. A rename keeps the file itself, so hard.dat goes on sharing
    // the input's bytes in both layouts.
    fs::create_hard_link(dir / "vrl.dat", dir / "hard.dat");
    if (c.args[0] == "--input") {
      // The input is a link to vrl.tuned.dat, the default output.
      fs::rename(dir / "vrl.dat", dir / "vrl.tuned.dat");
      // The link's target is a bare name and is resolved from the folder the link is in. It
      // therefore works inside the scratch directory wherever that lies.
      fs::create_symlink("vrl.tuned.dat", dir / "sym.dat");
    } else {
      fs::create_symlink("vrl.dat", dir / "sym.dat");
    }
    const std::vector<std::string> names = dir.names();
    const ProgramRun run = tune_in(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message + more);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), names);
    // Read through the hard link, which exists in both layouts, so an in-place write under any of
    // the input's names shows here.
    EXPECT_EQ(slurp(dir / "hard.dat"), input);
  }
}

// A run that fails leaves no output and no temporary file, and says why in
// one line with status 1: a description that cannot be read or tuned, an
// output that cannot be created or written. A page there from before keeps
// its bytes.
TEST(TuneProgram, FailedRunLeavesNoFile) {
  // A run meant to fail. An empty description means that no vrl.dat is written at all, and a
  // non-empty prefix sends the run through the shell instead of tune_in.
  struct Case {
    std::string description;
    std::vector<std::string> args;
    std::string message;
    std::string prefix = "";  // shell commands before the program (a file-size limit)
  };
  std::string bad_real = design_text();
  // 11 is the length of "0.001623759". The number must occur in the text of the design: if it were
  // not found, replace would throw on the position. The x makes the token unreadable as a number,
  // and the message has to quote it whole.
  bad_real.replace(bad_real.find("0.001623759"), 11, "0.0016x");
  // The cases stop the program at different stages: while reading, while checking what can be
  // varied, while creating an output and while writing one. Those with old.html matter most, since
  // a page that was opened too early would already have lost its old bytes when the later step
  // fails.
  const Case cases[] = {
      {bad_real, {}, "vrl-tune: vrl.dat, line 9: bad real \"0.0016x\" (expected a number)"},
      {"", {"--input", "missing.dat"}, "vrl-tune: missing.dat: cannot open (No such file or directory)"},
      {"", {"--input", "."}, "vrl-tune: .: cannot open (Is a directory)"},
      {design_text(kExactDiameters, kExactVolume, 0),
       {"--vary", "VINT"},
       "vrl-tune: the description has no degree to tune (NTESS = 0)"},
      {design_text("0 0.0017 0.0018 0.0019 0.0021 0.0022"),
       {},
       "vrl-tune: DTROU(1) = 0 cannot be varied (a varied value must be a positive number)"},
      {design_text(),
       {"--output", "no/such/folder.dat"},
       "vrl-tune: no/such/folder.dat: cannot create (No such file or directory)"},
      {design_text(), {"--output", "sub"}, "vrl-tune: sub: cannot create (Is a directory)"},
      {design_text(), {"--json", "no/such.json"}, "vrl-tune: no/such.json: cannot create (No such file or directory)"},
      {design_text(), {}, "vrl-tune: vrl.tuned.dat: cannot be written completely (File too large)", "ulimit -f 0; "},
      {bad_real,
       {"--html", "old.html", "--json", "r.json"},
       "vrl-tune: vrl.dat, line 9: bad real \"0.0016x\" (expected a number)"},
      {design_text(), {"--html", "no/such.html"}, "vrl-tune: no/such.html: cannot create (No such file or directory)"},
      {design_text(),
       {"--html", "old.html", "--json", "r.json", "--output", "sub"},
       "vrl-tune: sub: cannot create (Is a directory)"},
      // The tuned description and the JSON fit in the limit, the page not.
      {design_text(),
       {"--html", "old.html", "--json", "r.json"},
       "vrl-tune: old.html: cannot be written completely (File too large)",
       "ulimit -f 16; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir("vrl_tune_failed");
    fs::create_directories(dir / "sub");
    if (!c.description.empty()) spit(dir / "vrl.dat", c.description);
    spit(dir / "old.html", "the page of an earlier run\n");
    // Taken before the run, with sub and old.html in it, so the check after the run catches new
    // files as well as missing ones.
    const std::vector<std::string> names = dir.names();
    ProgramRun run;
    if (c.prefix.empty()) {
      run = tune_in(dir, c.args);
    } else {
      // The limit holds for the program alone: its messages go through a
      // pipe to a file written outside it.
      const std::string out = dir.path().string() + "_out";
      std::string args;
      for (const std::string& a : c.args) args += " '" + a + "'";
      // The inner brackets set the limit and exec the program, so the $? that follows is the
      // program's own status. The file thus gets the message on its first line and the status on
      // its second. Passing the limit raises a signal that by default ends a process, so the
      // expected message also needs the program to outlive it.
      const std::string command = "cd '" + dir.path().string() + "' && ( (" + c.prefix +
                                  "exec '" VRL_TUNE_BINARY "' --quiet" + args + ") 2>&1; echo $? ) | cat > '" + out +
                                  "'";
      // The status of a pipeline is that of its last command, so 0 here says that cat did its
      // work. The program's own result comes from the second line of the file.
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::vector<std::string> lines = lines_of(slurp(out));
      fs::remove(out);
      // Standard output is merged into the same pipe, so anything printed there would make a third
      // line and fail here. That stands in for the check on run.out, which stays empty on this
      // path.
      ASSERT_EQ(lines.size(), 2u);
      run.err = lines[0] + "\n";
      run.status = std::stoi(lines[1]);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), names);
    EXPECT_EQ(slurp(dir / "old.html"), "the page of an earlier run\n");
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
  }
}

// A run stopped by a signal at any moment leaves either no output or the
// whole of it, and never a temporary file.
TEST(TuneProgram, InterruptedRunLeavesNoPartialFile) {
  ScratchDir dir("vrl_tune_interrupted");
  fs::copy_file(kExamples / "transverse12" / "vrl.dat", dir / "vrl.dat");
  ASSERT_EQ(tune_in(dir, {"--output", "whole.dat", "--quiet"}).status, 0);
  // The reference is an undisturbed run on the same input. Since the fit repeats to the byte, an
  // output that survives an interrupted run can be compared with it directly.
  const std::string whole = slurp(dir / "whole.dat");
  fs::remove(dir / "whole.dat");
  // The delays run from 1 to 50 ms to spread the signal over start-up, solving and writing. Where
  // it lands depends on the machine, and a run may well finish first, so both outcomes are
  // accepted below.
  for (const char* delay : {"0.001", "0.005", "0.01", "0.02", "0.05"}) {
    for (const char* signal : {"INT", "TERM"}) {
      SCOPED_TRACE(std::string(delay) + " " + signal);
      // timeout gives a non-zero status when it had to stop the program. The closing true hides
      // that, so the assertion on system() only says that the shell ran.
      const std::string command = "cd '" + dir.path().string() + "' && timeout -s " + signal + " " + delay + " '" +
                                  VRL_TUNE_BINARY "' --quiet > /dev/null 2>&1; true";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::vector<std::string> names = dir.names();
      // Two files must be the input and the complete output. A temporary file beside the input
      // fails on the name, and one beside both files makes three and fails in the other branch.
      if (names.size() == 2) {
        EXPECT_EQ(names[1], "vrl.tuned.dat");
        EXPECT_EQ(slurp(dir / "vrl.tuned.dat"), whole);
        // Removed so that the next round again starts with the input alone; otherwise an old
        // output would be taken for the new run's.
        fs::remove(dir / "vrl.tuned.dat");
      } else {
        EXPECT_EQ(names, std::vector<std::string>{"vrl.dat"});
      }
    }
  }
}

TEST(TuneProgram, HelpAndVersion) {
  ScratchDir dir("vrl_tune_help");
  const ProgramRun help = tune_in(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: vrl-tune [OPTIONS]"), std::string::npos) << help.out;
  // Each option is looked for with EXPECT, so one run reports all the names that the help text
  // lacks.
  for (const char* option :
       {"--input", "--output", "--vary", "--holes", "--range", "--unit", "--min-diameter", "--max-diameter", "--bound",
        "--drills", "--objective", "--json", "--html", "--quiet", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const ProgramRun version = tune_in(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vrl-tune " VRL_VERSION "\n");
  // The directory starts empty and stays so: both options have to work without a description and
  // must not create the default output.
  EXPECT_TRUE(dir.names().empty());
}

// Each command line that is not taken: status 2, one line, nothing on
// standard output, no file created (a description is there to be tuned).
TEST(TuneProgram, BadCommandLines) {
  // The message is kept without the program's name and the closing hint, which are the same for
  // all the cases and are added in the comparison.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some cases fail on the text of one option, others on two options together, and --holes 7 only
  // once the description with its six holes has been read. --range 1 is refused since [v/1, v*1]
  // leaves no room to move; a factor 2 would let 2.3 mm go from 1.15 to 4.6. "-2" and "-0.5" must
  // be taken as values and not as options.
  const Case cases[] = {
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"stray"}, "The following argument was not expected: stray"},
      {{"--html"}, "--html: 1 required FILE missing"},
      {{"--html", ""}, "--html: the file name is empty"},
      {{"--json", "-", "--html", "-"}, "only one of --json and --html can go to standard output (-)"},
      {{"--input"}, "--input: 1 required FILE missing"},
      {{"--output"}, "--output: 1 required FILE missing"},
      {{"--vary"}, "--vary: 1 required LIST missing"},
      {{"--range"}, "--range: 1 required F missing"},
      {{"--output", "a.dat", "--output", "b.dat"}, "--output: At Most 1 required but received 2"},
      {{"--input", ""}, "--input: the file name is empty"},
      {{"--output", ""}, "--output: the file name is empty"},
      {{"--json", ""}, "--json: the file name is empty"},
      {{"--vary", "DTROU,LBRUTES"},
       "--vary: unknown value \"LBRUTES\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {{"--vary", ""}, "--vary: empty name in \"\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {{"--holes", "0"}, "--holes: \"0\" in \"0\" is not a hole number (holes count from 1)"},
      {{"--holes", "2-1"}, "--holes: range \"2-1\" runs backwards"},
      {{"--holes", "7"}, "--holes names hole 7, but the description has holes 1 to 6"},
      {{"--vary", "VINT", "--holes", "1"}, "--holes chooses diameters: it needs DTROU in --vary"},
      {{"--range", "1"}, "--range: \"1\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {{"--range", "0"}, "--range: \"0\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {{"--range", "-2"}, "--range: \"-2\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {{"--unit", "ft"}, "--unit: \"ft\" is not a length unit (expected m, cm, mm or in)"},
      {{"--air", "T=hot"}, "--air: \"T=hot\": \"hot\" is not a number"},
      {{"--tuned-at", "T=25"}, "--tuned-at is the air the notes of --measured were read in: it needs --measured FILE"},
      {{"--objective", "l1"}, "--objective: \"l1\" is not rms or max"},
      {{"--min-diameter", "0"}, "--min-diameter: \"0\" is not a positive number"},
      {{"--min-diameter", "9", "--max-diameter", "2"}, "--min-diameter must be below --max-diameter"},
      {{"--min-diameter", "1e30"},
       "--min-diameter: 1e+30 mm is wider than any hole (the diameters on the command line are in mm)"},
      {{"--bound", "VINT=45:30"},
       "--bound: \"VINT=45:30\" has its lower limit not below its upper (expected NAME=LOW:HIGH, e.g. "
       "DTROU(3)=4:6.5 in mm or VINT=30:45 in cm3)"},
      {{"--bound", "VINT=30:45"}, "--bound names VINT, which is not varied"},
      {{"--drills", "-0.5"}, "--drills: \"-0.5\" is not a positive number"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    ScratchDir dir("vrl_tune_bad");
    // A description that can be tuned is in place, so the refusal comes from the command line, and
    // an output written in spite of it would show in the list of names.
    spit(dir / "vrl.dat", design_text());
    const ProgramRun run = tune_in(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vrl-tune: " + c.message + " (vrl-tune --help lists the options)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
  }
}

}  // namespace
}  // namespace vrl

namespace vrl {
namespace {

// vrl-tune --air fits in that air and writes it into the description: the
// tuned file sounds the fit's notes through vrl with no --air at all.
TEST(TuneProgram, TunedInTheAirGivenAndWrittenWithIt) {
  ScratchDir dir("vrl_tune_air");
  spit(dir.path() / "vrl.dat", untuned_example("pendant4"));
  // 32 C is chosen above the 30 C limit, so the run also covers the warning. It goes to standard
  // error and leaves the status at 0 and the fit carried out.
  const ProgramRun tune = run_program(
      VRL_TUNE_BINARY, {"--input", "vrl.dat", "--output", "t.dat", "--air", "T=32,RH=100", "--json", "t.json"},
      dir.path(), "");
  ASSERT_EQ(tune.status, 0) << tune.err;
  EXPECT_EQ(tune.err,
            "vrl-tune: warning: --air: 32 C is above the 30 C the speed of sound was fitted to: the speed of sound is "
            "extrapolated and may be off by more than its stated 0.03 %\n");
  const nlohmann::json report = nlohmann::json::parse(slurp(dir.path() / "t.json"));
  EXPECT_EQ(report["air"]["humidity"], 100);
  const Description tuned = load_description(slurp(dir.path() / "t.dat"), "t.dat");
  // The constants in the file must be the same floats as those the fit used. A RHO or GAMMA
  // written with fewer digits would already shift the notes that vrl computes from the file.
  EXPECT_EQ(tuned.RHO, report["air"]["RHO"].get<float>());
  EXPECT_EQ(tuned.GAMMA, report["air"]["GAMMA"].get<float>());
  const ProgramRun played = run_program(
      VRL_BINARY, {"--input", "t.dat", "--report", "t.out", "--degree", "0", "--json", "-"}, dir.path(), "");
  ASSERT_EQ(played.status, 0) << played.err;
  const nlohmann::json doc = nlohmann::json::parse(played.out);
  ASSERT_EQ(doc["notes"].size(), report["notes"].size());
  for (std::size_t k = 0; k < doc["notes"].size(); ++k) {
    // Equality without a tolerance: vrl is given no air here, so it can reach the same cents only
    // from the constants stored in t.dat. If the tuner fitted in one air and wrote another, the
    // notes would differ here.
    EXPECT_EQ(doc["notes"][k]["cents"].get<float>(), report["notes"][k]["cents_after"].get<float>()) << k + 1;
  }
}

}  // namespace
}  // namespace vrl
