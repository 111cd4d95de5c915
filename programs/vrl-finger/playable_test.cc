// The real vrl-finger with a hand: on the transverse example and its
// layout, the playable chart against the chart by cents alone (forked
// fingerings, cost, and both figures in the table), the player's chart
// read back and printed on one A4 page, the chart in the page, and the
// command lines refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kTransverse = fs::path(VRL_SOURCE_DIR) / "examples/transverse12";

TEST(PlayableChart, FewerForksWithinThreeCentsOfTheBest) {
  ScratchDir dir("vrl_playable");
  spit(dir / "vrl.dat", slurp(kTransverse / "vrl.dat"));
  spit(dir / "layout.csv", slurp(kTransverse / "layout.csv"));
  const std::vector<std::string> base = {"--layout", "layout.csv", "--max-open-changes", "4"};
  std::vector<std::string> cents_only = base, playable = base;
  cents_only.insert(cents_only.end(), {"--json", "cents.json"});
  playable.insert(playable.end(), {"--prefer-playable", "3", "--json", "playable.json"});
  ASSERT_EQ(finger_in(dir, cents_only).status, 0);
  ASSERT_EQ(finger_in(dir, playable).status, 0);
  const nlohmann::json a = nlohmann::json::parse(slurp(dir / "cents.json"));
  const nlohmann::json b = nlohmann::json::parse(slurp(dir / "playable.json"));
  EXPECT_LT(b["summary"]["playability"]["forked_chart"], a["summary"]["playability"]["forked_chart"]);
  EXPECT_LT(b["summary"]["playability"]["chart_cost"], a["summary"]["playability"]["chart_cost"]);
  int forked = 0;
  for (const nlohmann::json& note : b["notes"]) {
    const double best = std::fabs(note["best"][0]["cents"].get<double>());
    EXPECT_LE(std::fabs(note["chosen"]["cents"].get<double>()), best + 3.0) << note["name"];
    EXPECT_LE(note["chosen"]["open_changes"].get<int>(), 4);
    forked += note["chosen"]["forked"].get<bool>() ? 1 : 0;
  }
  EXPECT_EQ(forked, b["summary"]["playability"]["forked_chart"]);

  // The table gives both figures of every fingering, and the chart's forks.
  const ProgramRun table =
      finger_in(dir, {"--layout", "layout.csv", "--max-open-changes", "4", "--prefer-playable", "3", "--best", "1"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("chart: for each degree the most playable fingering within 3 cents of its best\n"),
            std::string::npos);
  EXPECT_NE(table.out.find("best 1          cents cost  chart           cents cost   rank holes"), std::string::npos)
      << table.out;
  const std::size_t at = table.out.find(" forked fingerings ");
  ASSERT_NE(at, std::string::npos) << table.out;
  std::istringstream figures(table.out.substr(at + 19));
  int as_given = -1, chart = -1;
  figures >> as_given >> chart;
  EXPECT_EQ(as_given, b["summary"]["playability"]["forked_current"].get<int>());
  EXPECT_EQ(chart, b["summary"]["playability"]["forked_chart"].get<int>());
}

TEST(PlayableChart, PlayersChartReadsBackAndPrintsOnOnePage) {
  ScratchDir dir("vrl_players_chart");
  spit(dir / "vrl.dat", slurp(kTransverse / "vrl.dat"));
  const ProgramRun run = finger_in(dir, {"--chart", "chart.svg", "--json", "found.json", "--html", "page.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = slurp(dir / "chart.svg");
  const XmlPage chart(svg);
  ASSERT_TRUE(chart.well_formed()) << chart.errors();
  EXPECT_EQ(XmlPage::attribute(chart.one("/s:svg"), "width"), "210mm");
  EXPECT_EQ(XmlPage::attribute(chart.one("/s:svg"), "height"), "297mm");
  // No layout given: the arrangement drawn for 12 holes, and said so.
  EXPECT_NE(svg.find("positions chosen for drawing: the model does not place holes"), std::string::npos);
  const nlohmann::json found = nlohmann::json::parse(slurp(dir / "found.json"));
  const std::vector<xmlNodePtr> degrees = chart.all("//s:g[@class='fc-degree']");
  ASSERT_EQ(degrees.size(), 21u);
  const char* names[] = {"LA4", "LA#4", "SI4", "DO5"};
  for (std::size_t k = 0; k < degrees.size(); ++k) {
    const std::string row = found["notes"][k]["chosen"]["fingering"];
    const std::vector<xmlNodePtr> holes = chart.all("s:circle", degrees[k]);
    ASSERT_EQ(holes.size(), 12u);
    for (std::size_t h = 0; h < holes.size(); ++h) {
      EXPECT_EQ(XmlPage::attribute(holes[h], "class"), row[h] == '0' ? "fc-open" : "fc-closed")
          << k + 1 << " " << h + 1;
    }
    const std::vector<xmlNodePtr> texts = chart.all("s:text", degrees[k]);
    if (k < 4) {
      EXPECT_EQ(XmlPage::text(texts[0]), names[k]);
    }
  }
  EXPECT_EQ(XmlPage::text(chart.all("s:text", degrees[0])[1]), "\u22120.6 cents");
  const std::string page = slurp(dir / "page.html");
  EXPECT_NE(page.find("<section id=\"player-chart\">"), std::string::npos);
  EXPECT_NE(page.find("data-playability=\"" + std::to_string(found["notes"][1]["chosen"]["playability"].get<int>())),
            std::string::npos);

  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "no /usr/bin/chromium";
  const std::string command =
      "timeout -k 5 90 /usr/bin/chromium --headless --no-sandbox --disable-gpu "
      "--no-first-run --no-pdf-header-footer --user-data-dir='" +
      (dir / "profile").string() + "' --print-to-pdf='" + (dir / "chart.pdf").string() + "' 'file://" +
      (dir / "chart.svg").string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string pdf = slurp(dir / "chart.pdf");
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << "more than one page";
  EXPECT_NE(pdf.find("/MediaBox [0 0 594.95996 841.91998]"), std::string::npos);
}

// vrl's page with a layout: the same page with the chart of the rows as
// given after the table, nothing else changed.
TEST(PlayableChart, VrlPageDrawsTheRows) {
  ScratchDir dir("vrl_page_chart");
  spit(dir / "vrl.dat", slurp(kTransverse / "vrl.dat"));
  spit(dir / "layout.csv", slurp(kTransverse / "layout.csv"));
  const std::vector<std::string> args = {"--degree", "0", "--report", "r.out", "--quiet"};
  std::vector<std::string> plain = args, drawn = args;
  plain.insert(plain.end(), {"--html", "plain.html"});
  drawn.insert(drawn.end(), {"--html", "drawn.html", "--layout", "layout.csv"});
  ASSERT_EQ(run_program(VRL_BINARY, plain, dir.path(), "").status, 0);
  ASSERT_EQ(run_program(VRL_BINARY, drawn, dir.path(), "").status, 0);
  std::string page = slurp(dir / "drawn.html");
  const std::size_t from = page.find("<section id=\"player-chart\">");
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = page.find("</section>\n", from) + 11;
  const std::string section = page.substr(from, to - from);
  EXPECT_EQ(page.erase(from, to - from), slurp(dir / "plain.html"));
  const std::size_t svg = section.find("<svg");
  const XmlPage chart(section.substr(svg, section.rfind("</svg>") + 6 - svg));
  ASSERT_TRUE(chart.well_formed()) << chart.errors();
  const std::vector<xmlNodePtr> degrees = chart.all("//s:g[@class='fc-degree']");
  ASSERT_EQ(degrees.size(), 21u);
  // LA#4 as given: hole 2 open, every other closed.
  const std::vector<xmlNodePtr> holes = chart.all("s:circle", degrees[1]);
  for (std::size_t h = 0; h < holes.size(); ++h) {
    EXPECT_EQ(XmlPage::attribute(holes[h], "class"), h == 1 ? "fc-open" : "fc-closed") << h + 1;
  }
  EXPECT_EQ(XmlPage::text(chart.all("s:text", degrees[1])[1]), "+14.1 cents");
  EXPECT_EQ(section.find("cost "), std::string::npos);
}

TEST(PlayableChart, CommandLinesRefused) {
  ScratchDir dir("vrl_playable_refused");
  spit(dir / "vrl.dat", slurp(fs::path(VRL_SOURCE_DIR) / "examples/pendant4/vrl.dat"));
  spit(dir / "short.csv", "hole,x_mm,y_mm,finger\n1,0,0,L1\n2,10,0,L2\n9,20,0,R1\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"--prefer-playable", "-1"},
       2,
       "vrl-finger: --prefer-playable: -1 is not a number of cents from 0 to 1200 (vrl-finger --help lists the "
       "options)\n"},
      {{"--prefer-playable", "three"},
       2,
       "vrl-finger: --prefer-playable: three is not a number of cents from 0 to 1200 (vrl-finger --help lists the "
       "options)\n"},
      {{"--layout", "short.csv"}, 1, "vrl-finger: short.csv, line 4: hole 9 is beyond the description's 4 holes\n"},
      {{"--layout", "none.csv"}, 1, "vrl-finger: none.csv: cannot open (No such file or directory)\n"},
      {{"--chart", "vrl.dat"}, 2, ""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = finger_in(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.err != '\0') {
      EXPECT_EQ(run.err, c.err);
    }
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"short.csv", "vrl.dat"}));
}

}  // namespace
}  // namespace vrl
