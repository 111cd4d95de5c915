// The summary figures of one run are the same wherever the run shows them:
// vrl's JSON summary and its page's data- attributes; vrl-tune's console
// table, its JSON and its page; and vrl run on the tuned description. A
// note without a mode counts as 1200 cents in all of them (the fixture
// render/testdata/pendant_no_mode.dat has one), and each figure is checked
// against one worked out here from the notes the JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "render/results.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "testing/tune_designs.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kSource = fs::path(VRL_SOURCE_DIR);
const fs::path kNoModeFixture = kSource / "render" / "testdata" / "pendant_no_mode.dat";

float real_of(const Json& value) { return value.is_null() ? std::nanf("") : value.get<float>(); }
std::string attr(xmlNodePtr node, const std::string& name) { return XmlPage::attribute(node, name.c_str()); }

// The figures worked out from a list of cents (NaN: no mode, 1200 cents),
// in double, each rounded once.
struct Figures {
  float rms = std::nanf(""), largest = std::nanf(""), squares = 0.0f;
  int degree = 0, within = 0, without = 0, notes = 0;
};

Figures figures_of(const std::vector<std::pair<int, float>>& cents) {
  Figures f;
  double squares = 0.0, largest = -1.0;
  for (const auto& [degree, c] : cents) {
    const double x = std::isfinite(c) ? static_cast<double>(c) : 1200.0;
    f.without += std::isfinite(c) ? 0 : 1;
    f.within += std::fabs(x) <= 5.0 ? 1 : 0;
    squares += x * x;
    if (std::fabs(x) > largest) {
      largest = std::fabs(x);
      f.degree = degree;
    }
  }
  f.notes = static_cast<int>(cents.size());
  if (f.notes > 0) {
    f.rms = static_cast<float>(std::sqrt(squares / f.notes));
    f.largest = static_cast<float>(largest);
    f.squares = static_cast<float>(squares);
  }
  return f;
}

// The cents of a JSON list of notes under key, with each note's degree.
std::vector<std::pair<int, float>> cents_of(const Json& notes, const char* key) {
  std::vector<std::pair<int, float>> cents;
  for (const Json& n : notes) cents.emplace_back(n["degree"].get<int>(), real_of(n[key]));
  return cents;
}

// The page's summary element holds every figure of a JSON summary as the
// data- attribute of its key (rms_cents: data-rms-cents), after prefix.
void expect_page_holds(xmlNodePtr summary, const Json& json, const std::string& prefix) {
  ASSERT_NE(summary, nullptr);
  for (const auto& [key, value] : json.items()) {
    if (key == "no_mode_cents" && !prefix.empty()) continue;  // stated once on the page
    std::string name = key;
    std::replace(name.begin(), name.end(), '_', '-');
    name = (key == "no_mode_cents" ? "data-" : "data-" + prefix) + name;
    SCOPED_TRACE(name);
    if (value.is_number_integer()) {
      EXPECT_EQ(attr(summary, name), std::to_string(value.get<int>()));
    } else {
      EXPECT_TRUE(same_float(float_of(attr(summary, name)), real_of(value)));
    }
  }
}

struct VrlRun {
  Json json;
  std::string page;
};

VrlRun run_vrl(const ScratchDir& dir, const std::string& input, const std::string& degree) {
  const ProgramRun run = run_program(
      VRL_BINARY,
      {"--input", input, "--report", "r.out", "--degree", degree, "--quiet", "--json", "r.json", "--html", "r.html"},
      dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  return {Json::parse(slurp(dir / "r.json")), slurp(dir / "r.html")};
}

TEST(SummaryFigures, VrlJsonSummaryIsThePageSummary) {
  struct Case {
    fs::path input;
    const char* degree;
    int without_mode;
  };
  const Case cases[] = {
      {kSource / "examples" / "pendant4" / "vrl.dat", "0", 0},
      {kSource / "examples" / "transverse12" / "vrl.dat", "0", 0},
      {kSource / "examples" / "reed" / "vrl.dat", "5", 0},
      {kNoModeFixture, "0", 1},
      {kNoModeFixture, "7", 1},
      {kSource / "programs" / "vrl" / "testdata" / "numeric_vint_zero" / "vrl.dat", "0", 1},
      {kSource / "programs" / "vrl" / "testdata" / "ntess_zero" / "vrl.dat", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.string() + " --degree " + c.degree);
    ScratchDir dir("vrl_summary_vrl");
    fs::copy_file(c.input, dir / "in.dat");
    const VrlRun run = run_vrl(dir, "in.dat", c.degree);
    const Json& summary = run.json["summary"];
    ASSERT_TRUE(summary.is_object());

    const Figures f = figures_of(cents_of(run.json["notes"], "cents"));
    EXPECT_TRUE(same_float(real_of(summary["rms_cents"]), f.rms));
    EXPECT_TRUE(same_float(real_of(summary["max_abs_cents"]), f.largest));
    EXPECT_EQ(summary["max_degree"], f.degree);
    EXPECT_EQ(summary["within_5_cents"], f.within);
    EXPECT_EQ(summary["without_mode"], f.without);
    EXPECT_EQ(summary["without_mode"], c.without_mode);
    EXPECT_EQ(summary["notes"], f.notes);
    EXPECT_EQ(summary["no_mode_cents"], 1200.0f);

    const XmlPage xml(run.page);
    ASSERT_TRUE(xml.well_formed()) << xml.errors();
    expect_page_holds(xml.one("//h:dl[@id='summary']"), summary, "");
    EXPECT_EQ(xml.all("//h:p[@id='no-mode-note']").size(), c.without_mode > 0 ? 1u : 0u);
  }
}

#ifdef VRL_TUNE_BINARY

// The two figures of a console row (" RMS   333.836   333.827"), as text.
std::pair<std::string, std::string> console_row(const std::string& console, const std::string& head) {
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(" " + head + " ", 0) != 0) continue;
    std::istringstream fields(line.substr(head.size() + 1));
    std::pair<std::string, std::string> row;
    fields >> row.first >> row.second;
    return row;
  }
  ADD_FAILURE() << "no row " << head << " in\n" << console;
  return {};
}

std::string three_decimals(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

// One vrl-tune run, table on the console, JSON and page beside it: the
// figures before and after are the same in all three, and those after are
// vrl's own on the tuned description.
TEST(SummaryFigures, TuneRunShowsTheSameFiguresEverywhere) {
  struct Case {
    const char* what;
    std::string description;
    bool without_mode;  // a note finds no mode, before tuning and after
  };
  const Case cases[] = {
      {"a note without a mode", slurp(kNoModeFixture), true},
      {"every note with a mode", untuned_example("pendant4"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("vrl_summary_tune");
    spit(dir / "vrl.dat", c.description);
    const ProgramRun run = run_program(VRL_TUNE_BINARY, {"--json", "fit.json", "--html", "fit.html"}, dir.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fit = Json::parse(slurp(dir / "fit.json"));
    const Json& summary = fit["summary"];

    // The JSON against the figures of its own notes.
    struct Side {
      const char* suffix;
      const char* cents;
      Figures figures;
    };
    const Side sides[] = {{"_before", "cents_before", figures_of(cents_of(fit["notes"], "cents_before"))},
                          {"_after", "cents_after", figures_of(cents_of(fit["notes"], "cents_after"))}};
    for (const Side& side : sides) {
      SCOPED_TRACE(side.cents);
      const std::string s = side.suffix;
      const Figures& f = side.figures;
      EXPECT_TRUE(same_float(real_of(summary["rms" + s]), f.rms));
      EXPECT_TRUE(same_float(real_of(summary["largest" + s]), f.largest));
      EXPECT_TRUE(same_float(real_of(summary["sum_squares" + s]), f.squares));
      EXPECT_EQ(summary["largest_degree" + s], f.degree);
      EXPECT_EQ(summary["within_5_cents" + s], f.within);
      EXPECT_EQ(summary["without_mode" + s], f.without);
      EXPECT_EQ(f.without > 0, c.without_mode);
    }
    EXPECT_EQ(summary["notes"], fit["notes"].size());
    EXPECT_NE(summary["rms_before"], summary["rms_after"]) << "the fit moves the notes";

    // The console table.
    const auto rms = console_row(run.out, "RMS");
    const auto largest = console_row(run.out, "largest |cents|");
    EXPECT_EQ(rms.first, three_decimals(real_of(summary["rms_before"])));
    EXPECT_EQ(rms.second, three_decimals(real_of(summary["rms_after"])));
    EXPECT_EQ(largest.first, three_decimals(real_of(summary["largest_before"])));
    EXPECT_EQ(largest.second, three_decimals(real_of(summary["largest_after"])));
    EXPECT_EQ(run.out.find(" (a note with no mode counts as 1200 cents)\n") != std::string::npos, c.without_mode);

    // The page.
    const XmlPage xml(slurp(dir / "fit.html"));
    ASSERT_TRUE(xml.well_formed()) << xml.errors();
    xmlNodePtr dl = xml.one("//h:dl[@id='summary']");
    for (const char* prefix : {"", "before-"}) {
      SCOPED_TRACE(prefix);
      const std::string s = *prefix ? "_before" : "_after";
      const std::string p = std::string("data-") + prefix;
      EXPECT_TRUE(same_float(float_of(attr(dl, p + "rms-cents")), real_of(summary["rms" + s])));
      EXPECT_TRUE(same_float(float_of(attr(dl, p + "max-abs-cents")), real_of(summary["largest" + s])));
      EXPECT_EQ(attr(dl, p + "max-degree"), std::to_string(summary["largest_degree" + s].get<int>()));
      EXPECT_EQ(attr(dl, p + "within-5-cents"), std::to_string(summary["within_5_cents" + s].get<int>()));
      EXPECT_EQ(attr(dl, p + "without-mode"), std::to_string(summary["without_mode" + s].get<int>()));
      EXPECT_EQ(attr(dl, p + "notes"), std::to_string(summary["notes"].get<int>()));
    }
    EXPECT_EQ(attr(dl, "data-no-mode-cents"), "1200");
    EXPECT_EQ(xml.all("//h:p[@id='no-mode-note']").size(), c.without_mode ? 1u : 0u);

    // vrl on the tuned description: its summary is the fit's after.
    const VrlRun tuned = run_vrl(dir, "vrl.tuned.dat", "0");
    const Json& after = tuned.json["summary"];
    EXPECT_TRUE(same_float(real_of(after["rms_cents"]), real_of(summary["rms_after"])));
    EXPECT_TRUE(same_float(real_of(after["max_abs_cents"]), real_of(summary["largest_after"])));
    EXPECT_EQ(after["max_degree"], summary["largest_degree_after"]);
    EXPECT_EQ(after["within_5_cents"], summary["within_5_cents_after"]);
    EXPECT_EQ(after["without_mode"], summary["without_mode_after"]);
  }
}

#endif  // VRL_TUNE_BINARY

}  // namespace
}  // namespace vrl
