// The real vrl-finger program: the written description sounds, through
// vrl, what the search said of its chart, to the bit, and differs from the
// input only in its fingering rows; the chart keeps the holes closed and
// the limit of changed holes asked for; the same bytes on any number of
// threads; above 16 holes the search says how it was limited; the command
// lines refused, with no file written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "testing/tune_designs.h"
#include "vrl/description.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kSource = fs::path(VRL_SOURCE_DIR);

std::uint32_t float_bits(const nlohmann::json& v) {
  return std::bit_cast<std::uint32_t>(static_cast<float>(v.get<double>()));
}

int changed_holes(const std::string& a, const std::string& b) {
  int n = 0;
  for (std::size_t h = 0; h < a.size() && h < b.size(); ++h) n += a[h] != b[h] ? 1 : 0;
  return n;
}

TEST(FingerProgram, WrittenChartSoundsThroughVrlWhatTheSearchSaid) {
  struct Case {
    const char* example;
    std::vector<std::string> options;
    bool targets;
  };
  const Case cases[] = {
      {"transverse12", {}, false},
      {"transverse12", {"--keep-closed", "1", "--max-open-changes", "2"}, false},
      {"diatonic6", {"--targets", "targets.csv", "--max-open-changes", "1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.example << (c.options.empty() ? "" : " " + c.options[0]));
    ScratchDir dir("finger_written");
    const std::string given = slurp(kSource / "examples" / c.example / "vrl.dat");
    spit(dir / "vrl.dat", given);
    if (c.targets) spit(dir / "targets.csv", slurp(kSource / "examples" / c.example / "targets.csv"));
    std::vector<std::string> args = {"--write", "chart.dat", "--json", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun finger = finger_in(dir, args);
    ASSERT_EQ(finger.status, 0) << finger.err;
    const nlohmann::json said = nlohmann::json::parse(finger.out);
    EXPECT_EQ(slurp(dir / "vrl.dat"), given);

    std::vector<std::string> vrl_args = {"--input",  "chart.dat", "--report", "chart.out",
                                         "--degree", "0",         "--json",   "-"};
    if (c.targets) vrl_args.insert(vrl_args.end(), {"--targets", "targets.csv"});
    const ProgramRun vrl = run_program(VRL_BINARY, vrl_args, dir.path(), "");
    ASSERT_EQ(vrl.status, 0) << vrl.err;
    const nlohmann::json sounded = nlohmann::json::parse(vrl.out);
    ASSERT_EQ(said["notes"].size(), sounded["notes"].size());
    for (std::size_t k = 0; k < said["notes"].size(); ++k) {
      const nlohmann::json& chosen = said["notes"][k]["chosen"];
      const nlohmann::json& note = sounded["notes"][k];
      std::string open;
      for (bool o : note["open"]) open += o ? '0' : '1';
      EXPECT_EQ(chosen["fingering"], open) << "degree " << k + 1;
      const nlohmann::json& cents = c.targets ? note["target"]["cents"] : note["cents"];
      EXPECT_EQ(float_bits(chosen["cents"]), float_bits(cents)) << "degree " << k + 1;
      EXPECT_EQ(float_bits(chosen["sounding_hz"]), float_bits(note["sounding_hz"])) << "degree " << k + 1;
    }
    EXPECT_EQ(float_bits(said["summary"]["chart"]["rms_cents"]), float_bits(sounded["summary"]["rms_cents"]));

    // Only the fingering rows differ, and the chart keeps to the options.
    const Description d = load_description(given);
    const LineSpan rows = d.span(ValueRecord::kFingering);
    const std::vector<std::string> before = lines_of(given), after = lines_of(slurp(dir / "chart.dat"));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const int line = static_cast<int>(i) + 1;
      if (line < rows.first || line > rows.last) {
        EXPECT_EQ(before[i], after[i]) << "line " << line;
      }
    }
    const nlohmann::json& search = said["search"];
    for (std::size_t k = 0; k < said["notes"].size(); ++k) {
      const std::string row = said["notes"][k]["chosen"]["fingering"];
      for (int hole : search["keep_closed"]) EXPECT_EQ(row[static_cast<std::size_t>(hole - 1)], '1');
      if (k > 0 && !search["max_open_changes"].is_null()) {
        const std::string previous = said["notes"][k - 1]["chosen"]["fingering"];
        EXPECT_LE(changed_holes(previous, row), search["max_open_changes"].get<int>()) << "degree " << k + 1;
        EXPECT_EQ(said["notes"][k]["chosen"]["open_changes"], changed_holes(previous, row));
      }
    }
  }
}

TEST(FingerProgram, SameBytesOnOneThreadAndOnMany) {
  ScratchDir dir("finger_threads");
  spit(dir / "vrl.dat", slurp(kSource / "examples/transverse12/vrl.dat"));
  const ProgramRun one = finger_in(dir, {"--threads", "1", "--max-open-changes", "3", "--json", "-"});
  const ProgramRun many = finger_in(dir, {"--threads", "9", "--max-open-changes", "3", "--json", "-"});
  const ProgramRun every_core = finger_in(dir, {"--threads", "0", "--max-open-changes", "3", "--json", "-"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, many.out);
  EXPECT_EQ(one.out, every_core.out);
}

TEST(FingerProgram, ConsoleShowsAtMostFiveBestAndSaysSoTheJsonListsAll) {
  ScratchDir dir("finger_best");
  spit(dir / "vrl.dat", slurp(kSource / "examples/diatonic6/vrl.dat"));
  for (int best : {5, 7}) {
    SCOPED_TRACE(best);
    const ProgramRun table = finger_in(dir, {"--best", std::to_string(best)});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string header = lines_of(table.out).at(3);
    EXPECT_NE(header.find("best 5"), std::string::npos) << header;
    EXPECT_EQ(header.find("best 6"), std::string::npos) << header;
    EXPECT_EQ(table.out.find("(7 asked for: the best 5 of each degree shown; --json and --html list all 7)") !=
                  std::string::npos,
              best == 7)
        << table.out;
    const ProgramRun json = finger_in(dir, {"--best", std::to_string(best), "--json", "-"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["notes"][0]["best"].size(), static_cast<std::size_t>(best));
  }
}

TEST(FingerProgram, AboveSixteenHolesTheSearchSaysWhatItTried) {
  ScratchDir dir("finger_many_holes");
  spit(dir / "vrl.dat", slurp(kSource / "programs/vrl/testdata/holes23/vrl.dat"));
  const ProgramRun table = finger_in(dir, {"--changes", "1"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("only the fingerings within 1 change of each degree's row were tried (24 a degree), "
                           "not every fingering"),
            std::string::npos)
      << table.out;
  const ProgramRun json = finger_in(dir, {"--changes", "1", "--json", "-"});
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["search"]["every_fingering"], false);
  EXPECT_EQ(doc["search"]["changes"], 1);
  EXPECT_EQ(doc["search"]["fingerings_per_degree"], 24);
}

TEST(FingerProgram, PageDrawsTheBestFingeringsOfEachDegree) {
  ScratchDir dir("finger_page");
  spit(dir / "vrl.dat", slurp(kSource / "examples/diatonic6/vrl.dat"));
  const ProgramRun run = finger_in(dir, {"--best", "2", "--html", "page.html", "--json", "r.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "r.json"));
  const XmlPage page(slurp(dir / "page.html"));
  ASSERT_TRUE(page.well_formed()) << page.errors();
  // Per degree: the row as given and the two best, six circles each, the
  // closed ones filled.
  EXPECT_EQ(page.all("//h:tr[@data-degree]").size(), 6u);
  EXPECT_EQ(page.all("//h:td[contains(@class,'finger')]").size(), 6u * 3);
  EXPECT_EQ(page.all("//h:td[contains(@class,'finger')]//s:circle").size(), 6u * 3 * 6);
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "degree " << k + 1);
    const std::string row = "//h:tr[@data-degree='" + std::to_string(k + 1) + "']";
    const nlohmann::json& note = doc["notes"][k];
    xmlNodePtr chosen = page.one(row + "/h:td[contains(@class,'chosen')]");
    EXPECT_EQ(XmlPage::attribute(chosen, "data-fingering"), note["best"][0]["fingering"].get<std::string>());
    std::string drawn;
    for (xmlNodePtr c : page.all(".//s:circle", chosen))
      drawn += XmlPage::attribute(c, "class") == "hole closed" ? '1' : '0';
    EXPECT_EQ(drawn, note["best"][0]["fingering"].get<std::string>());
    xmlNodePtr given = page.one(row + "/h:td[contains(concat(' ', @class, ' '), ' given ')]");
    EXPECT_TRUE(same_float(float_of(XmlPage::attribute(given, "data-cents")),
                           static_cast<float>(note["current"]["cents"].get<double>())));
    EXPECT_EQ(XmlPage::attribute(given, "data-rank"), std::to_string(note["current"]["rank"].get<long>()));
  }
}

// A description written in millimetres is refused as implausible read in
// metres, and searched with --unit mm: the same fingerings, of the same
// notes within a hundredth of a cent, as its copy in metres.
TEST(FingerProgram, DescriptionInMillimetresSearchedInItsUnit) {
  ScratchDir dir("finger_mm");
  spit(dir / "mm.dat", pendant4_in_millimetres());
  spit(dir / "m.dat", untuned_example("pendant4"));
  const ProgramRun refused = finger_in(dir, {"--input", "mm.dat", "--quiet"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not searched (--force searches it anyway)"), std::string::npos) << refused.err;
  const ProgramRun mm = finger_in(dir, {"--input", "mm.dat", "--unit", "mm", "--json", "-"});
  ASSERT_EQ(mm.status, 0) << mm.err;
  EXPECT_EQ(mm.err, "");
  const ProgramRun m = finger_in(dir, {"--input", "m.dat", "--json", "-"});
  ASSERT_EQ(m.status, 0) << m.err;
  const nlohmann::json a = nlohmann::json::parse(mm.out), b = nlohmann::json::parse(m.out);
  ASSERT_EQ(a["notes"].size(), 13u);
  ASSERT_EQ(b["notes"].size(), 13u);
  for (std::size_t k = 0; k < 13; ++k) {
    const nlohmann::json& x = a["notes"][k]["best"][0];
    const nlohmann::json& y = b["notes"][k]["best"][0];
    EXPECT_EQ(x["fingering"], y["fingering"]) << "degree " << k + 1;
    EXPECT_NEAR(x["cents"].get<double>(), y["cents"].get<double>(), 0.01) << "degree " << k + 1;
  }
}

// --air: the search in that air is the search of the description whose
// air record holds it, and the console and the page say which air it was.
TEST(FingerProgram, SearchedInTheAirGivenAndSaysSo) {
  ScratchDir dir("finger_air");
  std::string edited = untuned_example("pendant4");
  spit(dir / "m.dat", edited);
  const std::string record = "1.2 1.4 101325. 0. 0. 0. 0.";
  ASSERT_NE(edited.find(record), std::string::npos);
  edited.replace(edited.find(record), record.size(), "1.1481813 1.3979671 101325 0 0 0 0");
  spit(dir / "edited.dat", edited);
  const ProgramRun air =
      finger_in(dir, {"--input", "m.dat", "--air", "T=30,RH=90", "--json", "air.json", "--html", "air.html"});
  ASSERT_EQ(air.status, 0) << air.err;
  const ProgramRun hand = finger_in(dir, {"--input", "edited.dat", "--json", "hand.json"});
  ASSERT_EQ(hand.status, 0) << hand.err;
  const std::string said =
      "played in 30 C, 90 % RH, 0.04 % CO2, 101.325 kPa: RHO 1.1481813, GAMMA 1.3979671, PATM 101325";
  EXPECT_NE(air.out.find("\n" + said + "\n\n"), std::string::npos) << air.out;
  EXPECT_EQ(hand.out.find("played in"), std::string::npos) << hand.out;
  EXPECT_NE(slurp(dir / "air.html").find("Played in 30 C, 90 % RH"), std::string::npos);
  const nlohmann::json a = nlohmann::json::parse(slurp(dir / "air.json"));
  const nlohmann::json h = nlohmann::json::parse(slurp(dir / "hand.json"));
  EXPECT_EQ(a["notes"], h["notes"]);
  EXPECT_EQ(a["air"]["RHO"], 1.1481813);
  EXPECT_FALSE(h.contains("air"));
}

TEST(FingerProgram, CommandLinesRefusedWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--best", "0"}, 2, "--best: \"0\" is not a whole number from 1 to 1048576"},
      {{"--best", "two"}, 2, "--best: \"two\" is not a whole number"},
      {{"--changes", "-1"}, 2, "--changes: \"-1\" is not a whole number from 0 to 200"},
      {{"--threads", "-1"}, 2, "--threads: \"-1\" is not a whole number from 0 to 1024"},
      {{"--threads", "99999999999"}, 2, "--threads: \"99999999999\" is not a whole number from 0 to 1024"},
      {{"--max-open-changes", "1.5"}, 2, "--max-open-changes: \"1.5\" is not a whole number"},
      {{"--keep-closed", "3-1"}, 2, "--keep-closed: range \"3-1\" runs backwards"},
      {{"--keep-closed", "0"}, 2, "holes count from 1"},
      {{"--keep-closed", "1,,2"}, 2, "--keep-closed: empty entry"},
      {{"--keep-closed", "7"}, 2, "hole 7 is kept closed, but the description has 6 holes"},
      {{"--write", "vrl.dat"}, 2, "--write vrl.dat: it is the input file"},
      {{"--json", "-", "--html", "-"}, 2, "standard output"},
      {{"--json", "--quiet"}, 2, "--json needs a value"},
      {{"--tonic", "DO"}, 2, "--tonic needs --temperament"},
      {{"--temperament", "nonesuch"}, 2, "--temperament: "},
      {{"--unit", "ft"}, 2, "--unit: \"ft\" is not a length unit (expected m, cm, mm or in)"},
      {{"--air", "CO2=30"}, 2, "--air: \"CO2=30\": CO2 must lie from 0 to 20 %"},
      {{"--frobnicate"}, 2, "--frobnicate"},
      {{"--input", "missing.dat"}, 1, "missing.dat"},
      {{"--input", "many.dat"}, 2, "many.dat has 23 holes: every fingering is tried up to 16 holes"},
      {{"--input", "many.dat", "--changes", "23"}, 2, "more than 1048576 fingerings a degree"},
      {{"--input", "none.dat"}, 1, "vrl-finger: none.dat has no degree to search"},
      {{"--input", "mm.dat"}, 1, "not searched (--force searches it anyway)"},
      {{"--input", "mm.dat", "--force", "--strict"}, 1, "(--strict: nothing written)"},
      {{"--changes", "0", "--max-open-changes", "0"}, 1, "no chart of the fingerings tried keeps within 0"},
  };
  const std::string six = slurp(kSource / "examples/diatonic6/vrl.dat");
  // The same instrument written in millimetres with the metre's numbers
  // left in the volume: implausible.
  std::string mm = six;
  mm.replace(mm.find("8.0E-5"), 6, "80000");
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ScratchDir dir("finger_refused");
    spit(dir / "vrl.dat", six);
    spit(dir / "many.dat", slurp(kSource / "programs/vrl/testdata/holes23/vrl.dat"));
    spit(dir / "mm.dat", mm);
    spit(dir / "none.dat", slurp(kSource / "programs/vrl/testdata/ntess_zero/vrl.dat"));
    // Every output asked for where the case leaves them free.
    std::vector<std::string> args = c.args;
    const bool outputs_named = std::find_if(args.begin(), args.end(), [](const std::string& a) {
                                 return a == "--write" || a == "--json" || a == "--html";
                               }) != args.end();
    if (!outputs_named) args.insert(args.end(), {"--write", "out.dat", "--html", "page.html", "--json", "r.json"});
    const ProgramRun run = finger_in(dir, args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(lines_of(run.err).back().rfind("vrl-finger: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"many.dat", "mm.dat", "none.dat", "vrl.dat"}));
  }
}

// The most playable chart with a degree that finds no mode (its target
// far below the instrument): the warning says what the chart did with it,
// and what it says agrees with the costs shown, which still count the
// fingers moved to and from that degree.
TEST(FingerProgram, PlayableChartSaysHowItTreatsADegreeWithoutMode) {
  ScratchDir dir("finger_playable_apart");
  spit(dir / "vrl.dat", slurp(kSource / "examples/transverse12/vrl.dat"));
  spit(dir / "t.csv", "degree,target,weight\n5,30Hz,1\n");
  const ProgramRun run =
      finger_in(dir, {"--targets", "t.csv", "--prefer-playable", "10", "--best", "1", "--json", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string warning =
      "degree 5 finds no mode in any fingering tried: the chart gives it its first-ranked fingering, and the fingers "
      "moved beside it weigh in no choice of a neighbour's fingering, though the costs shown count them (it takes no "
      "part in the chart's path)";
  EXPECT_EQ(run.err, "vrl-finger: warning: " + warning + "\n");
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["warnings"].back(), warning);
  const nlohmann::json& apart = doc["notes"][4]["chosen"];
  const nlohmann::json& after = doc["notes"][5]["chosen"];
  EXPECT_TRUE(apart["cents"].is_null());
  ASSERT_GT(apart["open_changes"].get<int>(), 0);
  ASSERT_GT(after["open_changes"].get<int>(), 0);
  EXPECT_GE(apart["playability"].get<int>(), apart["open_changes"].get<int>());  // a finger moved costs 1 or more
  EXPECT_GE(after["playability"].get<int>(), after["open_changes"].get<int>());
}

// A vessel of `holes` equal holes and `degrees` degrees, each row one
// more hole open from the last (then all closed again), of inner volume
// `volume` (m3): "0." finds no mode in any fingering.
std::string vessel(int holes, int degrees, const std::string& volume) {
  const auto each = [&](const std::string& v) {
    std::string line;
    for (int h = 0; h < holes; ++h) line += (h > 0 ? " " : "") + v;
    return line + "\n";
  };
  std::string text = "A test vessel\n air\n1.2 1.4 101325. 0. 0. 0. 0.\n VINT\n" + volume + "\n NTROU\n" +
                     std::to_string(holes) + "\n DTROU\n" + each("0.004") + " LBRUTE\n" + each("0.003") + " KTROU\n" +
                     each("1") + " RREF\n" + each("0.003") + " DIAPAS\n440.\n NTESS IDECAL\n" +
                     std::to_string(degrees) + " 0\n DOIGTE\n";
  for (int k = 0; k < degrees; ++k) {
    for (int h = 0; h < holes; ++h) text += std::string(h > 0 ? " " : "") + (h < k % (holes + 1) ? "0" : "1");
    text += "\n";
  }
  return text +
         " DCOL LCOL DLEMB0 SEMB\n0.006 0.003 0. 2.7E-5\n jet\n jet\n0 1. 0. 0.006 0.0045 0.5 0.001 25. 5. 0.02 0.\n";
}

// Every search is bounded before it starts: an instrument without modes
// is charted at once, and a request beyond the bounds is refused at once
// (status 2, the option and the largest it takes), each within a few
// seconds where it took minutes and gigabytes.
TEST(FingerProgram, SearchesBoundedBeforeTheyStart) {
  struct Case {
    int holes, degrees;
    const char* volume;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {16,
       5,
       "0.",
       {"--changes", "16", "--max-open-changes", "8"},
       0,
       "vrl-finger: warning: degrees 1 to 5 find no mode in any fingering tried: the chart gives each its "
       "first-ranked fingering, and the holes changing beside them are not held to 8 (they take no part in the "
       "chart's path)\n"},
      {16, 5, "0.", {"--max-open-changes", "8"}, 0, "degrees 1 to 5 find no mode"},
      {17,
       5,
       "0.",
       {"--changes", "17", "--max-open-changes", "8"},
       2,
       "vrl-finger: --max-open-changes 8: at most 2 with --changes 17 for v.dat (5 degrees of 17 holes: the chart "
       "takes at most 134217728 steps, this one 42949672960)"},
      {20,
       60,
       "0.",
       {"--changes", "20", "--max-open-changes", "1"},
       2,
       "vrl-finger: --changes 20: at most 6 for v.dat (60 degrees of 20 holes: 62914560 fingerings to try, the "
       "search tries at most 4194304)"},
      {20,
       60,
       "0.",
       {"--changes", "6", "--best", "1048576"},
       2,
       "vrl-finger: --best 1048576: at most 1747 for v.dat (60 degrees of 20 holes: the fingerings listed hold at "
       "most 2097152 hole codes in all)"},
      {20,
       60,
       "0.",
       {"--changes", "6", "--max-open-changes", "2"},
       2,
       "vrl-finger: --max-open-changes 2: at most 1 with --changes 6 for v.dat"},
  };
  for (const Case& c : cases) {
    std::string shown = std::to_string(c.holes) + " holes, " + std::to_string(c.degrees) + " degrees:";
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    ScratchDir dir("finger_bounded");
    spit(dir / "v.dat", vessel(c.holes, c.degrees, c.volume));
    std::vector<std::string> args = {"-s",    "KILL",    "5",       VRL_FINGER_BINARY, "--input",
                                     "v.dat", "--force", "--quiet", "--json",          "r.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = run_program("timeout", args, dir.path(), "");
    ASSERT_EQ(run.status, c.status) << run.err;  // 137: killed after 5 s
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.status == 0) {
      const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "r.json"));
      EXPECT_NE(doc["warnings"].back().get<std::string>().find("take no part in the chart's path"), std::string::npos);
    } else {
      EXPECT_EQ(dir.names(), std::vector<std::string>{"v.dat"});
    }
  }
}

}  // namespace
}  // namespace vrl
