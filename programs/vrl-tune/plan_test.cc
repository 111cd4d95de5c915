// The maker's bench of the real vrl-tune: the drilling plan of every
// bundled example against vrl run on each step's description, the plan
// from today's sizes that never makes a hole smaller, the 1:1 template
// read back and printed to PDF by Chromium, and the command lines refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "description/opening.h"
#include "engine/stages.h"
#include "fingering/layout.h"
#include "testing/examples.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "tuner/plan.h"
#include "vrl/description.h"
#include "vrl/rewrite.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

// Every step's cents as vrl --json gives them for the step's description
// (written as a file, every other line as the example has it), the step's
// description checked to be what the plan says it is, and the last step
// the tuned description.
TEST(DrillingPlan, EveryStepIsWhatVrlPredicts) {
  for (const fs::path& example : example_folders()) {
    SCOPED_TRACE(example.filename().string());
    ScratchDir dir("vrl_plan_" + example.filename().string());
    const std::string text = slurp(example / "vrl.dat");
    spit(dir / "vrl.dat", text);
    const ProgramRun run = tune_in(dir, {"--drills", "0.5", "--plan", "--json", "plan.json", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "plan.json"));
    const Description original = load_description(text, "vrl.dat");
    const Description tuned = load_description(slurp(dir / "vrl.tuned.dat"), "vrl.tuned.dat");

    PlanSettings settings;
    settings.drills.step = 0.5 / 1000.0;  // as --drills 0.5 gives it for a description in m
    const DrillPlan plan = drilling_plan(original, tuned, settings);
    ASSERT_EQ(doc["plan"].size(), plan.steps.size());
    std::vector<bool> done(static_cast<std::size_t>(tuned.NTROU), false);
    int checked = 0;  // steps compared with vrl
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      const PlanStep& step = plan.steps[i];
      const nlohmann::json& shown = doc["plan"][i];
      SCOPED_TRACE("step " + std::to_string(i + 1) + ", hole " + std::to_string(step.hole));
      EXPECT_EQ(shown["hole"], step.hole);
      EXPECT_EQ(shown["degree"], step.degree);
      EXPECT_FLOAT_EQ(shown["drill_mm"].get<float>(), step.drill * 1000.0f);
      const std::size_t h = static_cast<std::size_t>(step.hole - 1);
      const bool last_of_hole = i + 1 == plan.steps.size() || plan.steps[i + 1].hole != step.hole;
      if (last_of_hole) {
        EXPECT_EQ(step.drill, tuned.DTROU[h]);
      }
      if (!last_of_hole) {
        EXPECT_LT(step.drill, plan.steps[i + 1].drill);
      }

      const Description d = step_description(original, tuned, plan, i, false);
      for (std::size_t other = 0; other < done.size(); ++other) {
        const bool closed_everywhere = [&] {
          for (int k = 0; k < d.NTESS; ++k)
            if (d.DOIGTE[static_cast<std::size_t>(k)][other] == 0) return false;
          return true;
        }();
        if (other == h) {
          EXPECT_EQ(d.DTROU[other], step.drill);
        } else if (done[other]) {
          EXPECT_EQ(d.DTROU[other], tuned.DTROU[other]) << "hole " << other + 1 << " is done";
        } else if (first_opening_degree(tuned, static_cast<int>(other)) != 0) {
          EXPECT_TRUE(closed_everywhere) << "hole " << other + 1 << " is not drilled yet";
        }
      }
      if (last_of_hole) done[h] = true;

      // vrl itself on the step's description, written as a file.
      spit(dir / "step.dat", rewrite_description(text, original, d));
      const ProgramRun vrl = run_program(
          VRL_BINARY, {"--input", "step.dat", "--report", "step.out", "--degree", "0", "--json", "-"}, dir.path(), "");
      ASSERT_EQ(vrl.status, 0) << vrl.err;
      const nlohmann::json notes = nlohmann::json::parse(vrl.out)["notes"];
      if (step.degree == 0) continue;
      const nlohmann::json& note = notes[static_cast<std::size_t>(step.degree - 1)];
      EXPECT_EQ(shown["cents"], note["cents"]);
      EXPECT_EQ(shown["hz"], note["sounding_hz"]);
      ++checked;
    }
    EXPECT_GE(checked, 2 * tuned.NTROU);  // every hole drilled, then reamed at least once
    // The last step: the tuned description, and the fit's own figures.
    const Description last = step_description(original, tuned, plan, plan.steps.size() - 1, false);
    EXPECT_EQ(rewrite_description(text, original, last), slurp(dir / "vrl.tuned.dat"));
    const nlohmann::json& final_step = doc["plan"].back();
    const nlohmann::json& after = doc["notes"][final_step["degree"].get<std::size_t>() - 1];
    EXPECT_EQ(final_step["cents"], after["cents_after"]) << after.dump();
  }
}

// At a stage of the clay (--stage wet of --shrink drying=6%,bisque=5%):
// every drill is the fired plan's grown as a length, every step's note is
// vrl's on the step's description grown to that stage (written as a file),
// and the last step is the stage's description --output holds.
TEST(DrillingPlan, AtAStageOfTheClayEveryStepIsWhatVrlPredicts) {
  const fs::path example = kExamples / "transverse12";
  ScratchDir dir("vrl_plan_stage");
  const std::string text = slurp(example / "vrl.dat");
  spit(dir / "vrl.dat", text);
  const std::vector<std::string> common = {"--drills", "0.5", "--plan", "--shrink", "drying=6%,bisque=5%", "--quiet"};
  std::vector<std::string> fired_args = common, wet_args = common;
  fired_args.insert(fired_args.end(), {"--output", "fired.dat", "--json", "fired.json"});
  wet_args.insert(wet_args.end(), {"--output", "wet.dat", "--json", "wet.json", "--stage", "wet"});
  ASSERT_EQ(tune_in(dir, fired_args).status, 0);
  const ProgramRun run = tune_in(dir, wet_args);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json fired = nlohmann::json::parse(slurp(dir / "fired.json"))["plan"];
  const nlohmann::json wet = nlohmann::json::parse(slurp(dir / "wet.json"))["plan"];
  ASSERT_EQ(wet.size(), fired.size());
  const double factor = (1.0 - 0.06) * (1.0 - 0.05);  // the wet lengths are the fired ones over this

  const Description original = load_description(text, "vrl.dat");
  const Description tuned = load_description(slurp(dir / "fired.dat"), "fired.dat");
  PlanSettings settings;
  settings.drills.step = 0.5 / 1000.0;
  const DrillPlan plan = drilling_plan(original, tuned, settings);
  ASSERT_EQ(plan.steps.size(), wet.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const float grown = static_cast<float>(static_cast<double>(plan.steps[i].drill) / factor);
    EXPECT_FLOAT_EQ(wet[i]["drill_mm"].get<float>(), grown * 1000.0f);
    if (plan.steps[i].degree == 0) continue;
    const Description d = grown_by(step_description(original, tuned, plan, i, false), factor);
    spit(dir / "step.dat", rewrite_description(text, original, d));
    const ProgramRun vrl = run_program(
        VRL_BINARY, {"--input", "step.dat", "--report", "step.out", "--degree", "0", "--json", "-"}, dir.path(), "");
    ASSERT_EQ(vrl.status, 0) << vrl.err;
    const nlohmann::json notes = nlohmann::json::parse(vrl.out)["notes"];
    const nlohmann::json& note = notes[static_cast<std::size_t>(plan.steps[i].degree - 1)];
    EXPECT_EQ(wet[i]["hz"], note["sounding_hz"]);
    EXPECT_EQ(wet[i]["cents"], note["cents"]);
  }
  // The last step is the whole piece at the stage: the description written.
  const Description last = grown_by(step_description(original, tuned, plan, plan.steps.size() - 1, false), factor);
  EXPECT_EQ(rewrite_description(text, original, last), slurp(dir / "wet.dat"));
}

TEST(DrillingPlan, EnlargeOnlyNeverLowersASize) {
  for (const fs::path& example : example_folders()) {
    SCOPED_TRACE(example.filename().string());
    ScratchDir dir("vrl_enlarge_" + example.filename().string());
    spit(dir / "vrl.dat", slurp(example / "vrl.dat"));
    const ProgramRun run = tune_in(dir, {"--drills", "0.5", "--enlarge-only", "--plan", "--json", "plan.json"});
    if (run.status != 0) {
      // A hole already too large for every note has no size left: said so.
      EXPECT_NE(run.err.find("vrl-tune: "), std::string::npos) << run.err;
      continue;
    }
    const Description original = example_description(example);
    const Description tuned = load_description(slurp(dir / "vrl.tuned.dat"), "vrl.tuned.dat");
    for (int h = 0; h < original.NTROU; ++h) EXPECT_GE(tuned.DTROU[h], original.DTROU[h]) << "hole " << h + 1;
    const nlohmann::json plan = nlohmann::json::parse(slurp(dir / "plan.json"))["plan"];
    int hole = 0;
    double last_mm = 0.0;
    for (const nlohmann::json& step : plan) {
      if (step["hole"] != hole) {
        hole = step["hole"];
        EXPECT_EQ(step["action"], "as it is") << step.dump();
        EXPECT_FLOAT_EQ(step["drill_mm"].get<float>(), original.DTROU[hole - 1] * 1000.0f);
      } else {
        EXPECT_GT(step["drill_mm"].get<double>(), last_mm) << step.dump();
      }
      last_mm = step["drill_mm"].get<double>();
    }
    EXPECT_NE(run.out.find("each from its size today"), std::string::npos) << run.out;
  }
}

// The template read back: its page in mm, every circle of the tuned
// diameter, the holes as far apart as the layout puts them.
TEST(DrillingTemplate, ReadsBackAtTrueScaleAndPrintsOnA4) {
  ScratchDir dir("vrl_template");
  const fs::path example = kExamples / "transverse12";
  spit(dir / "vrl.dat", slurp(example / "vrl.dat"));
  spit(dir / "layout.csv", slurp(example / "layout.csv"));
  const ProgramRun run = tune_in(
      dir, {"--drills", "0.5", "--template", "t.svg", "--layout", "layout.csv", "--plan-page", "plan.html", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = slurp(dir / "t.svg");
  const XmlPage page(svg);
  ASSERT_TRUE(page.well_formed()) << page.errors();
  xmlNodePtr root = page.one("/s:svg");
  const std::string width = XmlPage::attribute(root, "width"), height = XmlPage::attribute(root, "height");
  ASSERT_EQ(width.back(), 'm');
  EXPECT_EQ(XmlPage::attribute(root, "viewBox"),
            "0 0 " + width.substr(0, width.size() - 2) + " " + height.substr(0, height.size() - 2));
  EXPECT_NE(svg.find("print at 100 %"), std::string::npos);

  const Description tuned = load_description(slurp(dir / "vrl.tuned.dat"), "vrl.tuned.dat");
  const HoleLayout layout = read_layout(slurp(dir / "layout.csv"), "layout.csv");
  std::vector<xmlNodePtr> circles = page.all("//s:g[@class='drill']/s:circle");
  ASSERT_EQ(circles.size(), 12u);
  const double x1 = std::stod(XmlPage::attribute(circles[0], "cx")),
               y1 = std::stod(XmlPage::attribute(circles[0], "cy"));
  for (std::size_t i = 0; i < circles.size(); ++i) {
    const double r = std::stod(XmlPage::attribute(circles[i], "r"));
    EXPECT_NEAR(2 * r, tuned.DTROU[i] * 1000.0, 0.01) << "hole " << i + 1;
    EXPECT_NEAR(std::stod(XmlPage::attribute(circles[i], "cx")) - x1, layout.holes[i].x_mm - layout.holes[0].x_mm,
                0.01);
    EXPECT_NEAR(std::stod(XmlPage::attribute(circles[i], "cy")) - y1, layout.holes[i].y_mm - layout.holes[0].y_mm,
                0.01);
  }
  xmlNodePtr window = page.one("//s:rect[@class='window']");
  EXPECT_NEAR(std::stod(XmlPage::attribute(window, "width")) * std::stod(XmlPage::attribute(window, "height")),
              tuned.SEMB * 1e6, 0.05);
  EXPECT_NE(svg.find("window 27.0 mm\u00B2"), std::string::npos);
  // The scale bar: 50 mm between its end ticks.
  std::vector<xmlNodePtr> ticks = page.all("//s:g[@class='scale']/s:line");
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_EQ(std::stod(XmlPage::attribute(ticks[0], "x2")) - std::stod(XmlPage::attribute(ticks[0], "x1")), 50.0);
  // The key: the drills of hole 1 in order.
  EXPECT_NE(svg.find("1.5, 2, then 2.5 mm"), std::string::npos);
  EXPECT_EQ(svg.find(std::string(kDrawingOnly)), std::string::npos);  // the maker's own layout
  const std::string plan_page = slurp(dir / "plan.html");
  EXPECT_NE(plan_page.find("<svg"), std::string::npos);
  EXPECT_NE(plan_page.find("data-step=\"36\""), std::string::npos);

  // Printed by Chromium: one A4 page (594.96 by 841.92 points, as Chromium
  // gives A4), with text and drawing on it.
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "no /usr/bin/chromium";
  const std::string command =
      "timeout -k 5 90 /usr/bin/chromium --headless --no-sandbox --disable-gpu "
      "--no-first-run --no-pdf-header-footer --user-data-dir='" +
      (dir / "profile").string() + "' --print-to-pdf='" + (dir / "t.pdf").string() + "' 'file://" +
      (dir / "t.svg").string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string pdf = slurp(dir / "t.pdf");
  const std::size_t box = pdf.find("/MediaBox [0 0 ");
  ASSERT_NE(box, std::string::npos);
  std::istringstream size(pdf.substr(box + 15, 40));
  double page_width = 0.0, page_height = 0.0;
  size >> page_width >> page_height;
  EXPECT_NEAR(page_width, 595.0, 1.0);
  EXPECT_NEAR(page_height, 842.0, 1.0);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);  // one page
  // Not blank: a blank page's content stream is empty and uses no font.
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos);
  long longest = 0;
  for (std::size_t at = pdf.find("/Length "); at != std::string::npos; at = pdf.find("/Length ", at + 1)) {
    longest = std::max(longest, std::atol(pdf.c_str() + at + 8));
  }
  EXPECT_GT(longest, 2000);
}

// The template as PDF, where vrl-tune is built with cairo: one A4 page
// (595.28 by 841.89 points), with its fonts; without cairo, refused.
TEST(DrillingTemplate, PdfIsOneA4Page) {
  ScratchDir dir("vrl_template_pdf");
  spit(dir / "vrl.dat", slurp(kExamples / "pendant4" / "vrl.dat"));
  const ProgramRun run = tune_in(dir, {"--drills", "0.5", "--template", "t.pdf", "--quiet"});
#ifdef VRL_WITH_CAIRO
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pdf = slurp(dir / "t.pdf");
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.275591 841.889764 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos);  // text on the page
#else
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "vrl-tune: --template t.pdf: this vrl-tune was built without cairo and writes the template as SVG only "
            "(FILE.svg) (vrl-tune --help lists the options)\n");
#endif
}

TEST(DrillingPlan, CommandLinesRefused) {
  ScratchDir dir("vrl_plan_refused");
  spit(dir / "vrl.dat", slurp(kExamples / "pendant4" / "vrl.dat"));
  spit(dir / "m.csv", "degree,hz\n1,500\n");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--plan"},
       "vrl-tune: --plan, --template and --plan-page need --drills STEP|FILE: the plan drills each hole with those "
       "sizes"},
      {{"--template", "t.svg"},
       "vrl-tune: --plan, --template and --plan-page need --drills STEP|FILE: the plan drills each hole with those "
       "sizes"},
      {{"--drills", "0.5", "--undersize", "2"},
       "vrl-tune: --undersize belongs to the drilling plan: it needs --plan (or --template, --plan-page)"},
      {{"--drills", "0.5", "--plan", "--undersize", "-1"},
       "vrl-tune: --undersize: \"-1\" is not a whole number from 0 to 100"},
      {{"--drills", "0.5", "--plan", "--undersize", "1", "--enlarge-only"},
       "vrl-tune: --undersize and --enlarge-only: with --enlarge-only every hole starts from its size today"},
      {{"--drills", "0.5", "--plan", "--enlarge-only", "--shrink", "12%", "--stage", "wet"},
       "vrl-tune: --enlarge-only re-tunes an instrument already fired: its plan has no stage of the clay (--stage)"},
      {{"--drills", "0.5", "--plan", "--layout", "l.csv"},
       "vrl-tune: --layout places the holes on the drilling template: it needs --template FILE.svg"},
      {{"--enlarge-only", "--max-diameter", "3"},
       "vrl-tune: --enlarge-only: DTROU(3) is 4.893699 mm today, not under its upper bound 3 mm: it could only be "
       "made smaller"},
      {{"--measured", "m.csv", "--fit", "VINT", "--plan"},
       "vrl-tune: --measured fits the model to the notes measured: --plan, --undersize, --enlarge-only, --layout, "
       "--template and --plan-page belong to the tuning run that follows it"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = tune_in(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, std::string(c.err) + " (vrl-tune --help lists the options)\n");
  }
  spit(dir / "l.csv", "hole,x_mm,y_mm,finger\n1,0,0,L1\n2,10,0,L2\n3,20,0,R1\n");
  const ProgramRun run = tune_in(dir, {"--drills", "0.5", "--template", "t.svg", "--layout", "l.csv"});
  EXPECT_EQ(run.status, 1);  // a fault of a file, not of the command line
  EXPECT_EQ(run.err, "vrl-tune: l.csv: hole 4 is not given (the description has 4 holes)\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"l.csv", "m.csv", "vrl.dat"}));  // nothing written
}

}  // namespace
}  // namespace vrl
