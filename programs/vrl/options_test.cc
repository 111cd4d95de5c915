// The command line of the real vrl program: help and version, every bad
// form refused with one line and status 2 before any file is touched, named
// files in messages, the degree given as an option (note N as the
// all-degrees run gives it) against the degree typed at the prompt, and the
// report written, like the results files, only by a run that ended well;
// a description in millimetres read in its unit (--unit).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/float_bits.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"
#include "testing/tune_designs.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";
// LEVRES is not zero: a degree's embouchure parameter depends on NTESS.
const fs::path kTransverse = fs::path(VRL_SOURCE_DIR) / "examples" / "transverse12" / "vrl.dat";
constexpr int kTransverseDegrees = 21;
constexpr int kBlockLines = 4;  // a note's block in the report

// The number of lines of a text that ends with a line end.
int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The lines of a text, each with its line end.
std::vector<std::string> lines_with_ends(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
  std::string text;
  for (; first != last; ++first) text += *first;
  return text;
}

// A results JSON cut around its notes: the text before the first note, each
// note's object as written, and the text after the last.
struct JsonNotes {
  std::string head;
  std::vector<std::string> notes;
  std::string tail;
};

JsonNotes split_notes(const std::string& json) {
  JsonNotes split;
  const std::string open = "  \"notes\": [\n";
  std::size_t at = json.find(open);
  if (at == std::string::npos) return {json, {}, ""};
  at += open.size();
  split.head = json.substr(0, at);
  while (json.compare(at, 6, "    {\n") == 0) {
    const std::size_t end = json.find("\n    }", at);
    if (end == std::string::npos) break;
    split.notes.push_back(json.substr(at, end + 6 - at));
    at = end + 6;
    if (json.compare(at, 2, ",\n") == 0) at += 2;
  }
  split.tail = json.substr(at);
  return split;
}

// The text of an HTML page from the element that opens at the first
// occurrence of mark (searched back from it to "<" + tag) to the end of
// the first closing tag after it, or to the end of the opening tag.
std::string element(const std::string& page, const std::string& mark, const std::string& tag, bool whole = true) {
  const std::size_t found = page.find(mark);
  if (found == std::string::npos) return "(no " + mark + ")";
  const std::size_t begin = page.rfind("<" + tag, found);
  const std::size_t end = whole ? page.find("</" + tag + ">", found) : page.find('>', found);
  if (begin == std::string::npos || end == std::string::npos) return "(no " + tag + ")";
  return page.substr(begin, end - begin);
}

// What the trace of a run shows for one degree: from its degree line to
// the next degree line or the end.
std::string trace_of_degree(const std::string& console, int degree) {
  const std::vector<std::string> lines = lines_with_ends(console);
  const auto is_degree_line = [](const std::string& line) { return line.starts_with(" degre ndeg ="); };
  auto first = lines.begin();
  for (int seen = 0; first != lines.end(); ++first) {
    if (is_degree_line(*first) && ++seen == degree) break;
  }
  if (first == lines.end()) return "";
  return joined(first, std::find_if(first + 1, lines.end(), is_degree_line));
}

TEST(Options, HelpAndVersion) {
  ScratchDir dir("vrl_options_help");
  ProgramRun help = vrl_in(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: vrl [OPTIONS]"), std::string::npos) << help.out;
  for (const char* option :
       {"--input", "--report", "--degree", "--json", "--csv", "--html", "--sweep", "--quiet", "--unit", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");

  ProgramRun version = vrl_in(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vrl " VRL_VERSION "\n");
  EXPECT_TRUE(dir.names().empty()) << "help and version create nothing";
}

// Each bad command line: status 2, one line on standard error, nothing on
// standard output, and the folder left as it was (a description there is
// untouched; no report, no results file).
TEST(Options, BadFormsAreRefusedBeforeAnyFileIsTouched) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string more = " (vrl --help lists the options)\n";
  const Case cases[] = {
      {{"--bogus"}, "vrl: The following argument was not expected: --bogus"},
      {{"stray"}, "vrl: The following argument was not expected: stray"},
      {{"--degree", "3", "4"}, "vrl: The following argument was not expected: 4"},
      {{"--degree"}, "vrl: --degree: 1 required N missing"},
      {{"--degree", "7."}, "vrl: Could not convert: --degree = 7."},
      {{"--degree", "x"}, "vrl: Could not convert: --degree = x"},
      {{"--degree", "99999999999"}, "vrl: Could not convert: --degree = 99999999999"},
      {{"--input"}, "vrl: --input: 1 required FILE missing"},
      {{"--input", "a.dat", "--input", "b.dat"}, "vrl: --input: At Most 1 required but received 2"},
      {{"--json"}, "vrl: --json: 1 required FILE missing"},
      {{"--input", ""}, "vrl: --input: the file name is empty"},
      {{"--report", ""}, "vrl: --report: the file name is empty"},
      {{"--json", ""}, "vrl: --json: the file name is empty"},
      {{"--csv", ""}, "vrl: --csv: the file name is empty"},
      {{"--html", ""}, "vrl: --html: the file name is empty"},
      {{"--json", "-", "--csv", "-"},
       "vrl: only one of --json, --csv, --html and --designer can go to standard output (-)"},
      {{"--csv", "-", "--html", "-"},
       "vrl: only one of --json, --csv, --html and --designer can go to standard output (-)"},
      {{"--html"}, "vrl: --html: 1 required FILE missing"},
      {{"--html", "vrl.dat"}, "vrl: --html vrl.dat: it is the input file"},
      {{"--html", "./vrl.out"}, "vrl: --html ./vrl.out: --report writes the same file"},
      {{"--json", "r.html", "--html", "r.html"}, "vrl: --html r.html: --json writes the same file"},
      {{"--json", "vrl.dat"}, "vrl: --json vrl.dat: it is the input file"},
      {{"--report", "./vrl.dat"}, "vrl: --report ./vrl.dat: it is the input file"},
      {{"--csv", "vrl.out"}, "vrl: --csv vrl.out: --report writes the same file"},
      {{"--json", "r.json", "--csv", "r.json"}, "vrl: --csv r.json: --json writes the same file"},
      {{"--unit", "ft"}, "vrl: --unit: \"ft\" is not a length unit (expected m, cm, mm or in)"},
      {{"--unit", ""}, "vrl: --unit: \"\" is not a length unit (expected m, cm, mm or in)"},
      {{"--unit"}, "vrl: --unit: 1 required UNIT missing"},
      {{"--air", "T=30,X=3"}, "vrl: --air: \"X=3\": \"X\" is not T (C), RH (%), CO2 (%) or P (kPa)"},
      {{"--air", "RH=101"}, "vrl: --air: \"RH=101\": RH must lie from 0 to 100 %"},
      {{"--air", "P=101325"}, "vrl: --air: \"P=101325\": P must lie from 10 to 200 kPa"},
      {{"--air", ""}, "vrl: --air: give the conditions as T=30,RH=90,CO2=4,P=101.325 (any of them)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    ScratchDir dir("vrl_options_bad");
    fs::copy_file(kPendant, dir / "vrl.dat");
    ProgramRun run = vrl_in(dir, c.args, "0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message + more);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
    EXPECT_EQ(slurp(dir / "vrl.dat"), slurp(kPendant));
  }
}

// Every output at once (the report, JSON, CSV, page and, when this build
// has it, the designer page) is put in place; a file the run reads is
// never one of them.
// The pendant written in millimetres: read as metres, each of its seven
// kinds of size is warned of and --strict refuses it; with --unit mm there
// is no warning, --strict writes every file, and each note's cents are
// those of its copy in metres within a hundredth of a cent (coherent
// units: the model converts nothing). The unit changes no figure.
TEST(Options, DescriptionInMillimetresReadInItsUnit) {
  ScratchDir dir("vrl_options_unit");
  spit(dir / "mm.dat", pendant4_in_millimetres());
  spit(dir / "m.dat", untuned_example("pendant4"));
  const std::vector<std::string> base = {"--degree", "0", "--quiet", "--report", "r.out"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const ProgramRun metres = vrl_in(dir, with({"--input", "mm.dat", "--json", "as_m.json"}));
  EXPECT_EQ(metres.status, 0) << metres.err;
  EXPECT_EQ(line_count(metres.err), 7) << metres.err;
  EXPECT_NE(metres.err.find("vrl: warning: mm.dat, line 9: DTROU(1) = 2.3 m is not a vessel flute's (they have 0.0005 "
                            "to 0.03 m); are the sizes in mm?\n"),
            std::string::npos)
      << metres.err;
  fs::remove(dir / "r.out");
  const ProgramRun strict = vrl_in(dir, with({"--input", "mm.dat", "--json", "r.json", "--strict"}));
  EXPECT_EQ(strict.status, 1);
  EXPECT_TRUE(strict.err.ends_with("vrl: mm.dat: 7 implausible values (--strict: nothing written)\n")) << strict.err;
  EXPECT_FALSE(fs::exists(dir / "r.json"));
  EXPECT_FALSE(fs::exists(dir / "r.out"));

  const ProgramRun mm = vrl_in(dir, with({"--input", "mm.dat", "--unit", "mm", "--strict", "--json", "mm.json", "--csv",
                                          "mm.csv", "--html", "mm.html"}));
  ASSERT_EQ(mm.status, 0) << mm.err;
  EXPECT_EQ(mm.err, "");
  for (const char* name : {"r.out", "mm.json", "mm.csv", "mm.html"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
  const ProgramRun m = vrl_in(dir, with({"--input", "m.dat", "--strict", "--json", "m.json"}));
  ASSERT_EQ(m.status, 0) << m.err;
  const nlohmann::json a = nlohmann::json::parse(slurp(dir / "mm.json"));
  const nlohmann::json b = nlohmann::json::parse(slurp(dir / "m.json"));
  const nlohmann::json as_m = nlohmann::json::parse(slurp(dir / "as_m.json"));
  EXPECT_EQ(a["warnings"].size(), 0u);
  EXPECT_EQ(as_m["warnings"].size(), 7u);
  ASSERT_EQ(a["notes"].size(), 13u);
  ASSERT_EQ(b["notes"].size(), 13u);
  for (std::size_t k = 0; k < 13; ++k) {
    EXPECT_EQ(a["notes"][k]["name"], b["notes"][k]["name"]) << "degree " << k + 1;
    EXPECT_NEAR(a["notes"][k]["cents"].get<double>(), b["notes"][k]["cents"].get<double>(), 0.01) << "degree " << k + 1;
    EXPECT_EQ(a["notes"][k]["cents"], as_m["notes"][k]["cents"]) << "degree " << k + 1;
  }
}

TEST(Options, EveryOutputAtOnceAndNoneOverAFileRead) {
  ScratchDir dir("vrl_options_every");
  fs::copy_file(kPendant, dir / "p.dat");
  spit(dir / "t.csv", "degree,target,weight\n1,DO5,1\n");
  std::vector<std::string> args = {"--input", "p.dat",  "--degree", "0",     "--quiet", "--report", "r.out",
                                   "--json",  "r.json", "--csv",    "r.csv", "--html",  "r.html"};
  const ProgramRun probe = vrl_in(dir, {"--input", "p.dat", "--degree", "0", "--quiet", "--designer", "probe.html"});
  if (probe.status == 0) args.insert(args.end(), {"--designer", "d.html"});
  const ProgramRun every = vrl_in(dir, args);
  EXPECT_EQ(every.status, 0) << every.err;
  for (const char* name : {"r.out", "r.json", "r.csv", "r.html"}) EXPECT_TRUE(fs::exists(dir / name)) << name;

  for (const char* output : {"--csv", "--report", "--json"}) {
    SCOPED_TRACE(output);
    const ProgramRun over =
        vrl_in(dir, {"--input", "p.dat", "--degree", "0", "--quiet", "--targets", "t.csv", output, "t.csv"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, std::string("vrl: ") + output + " t.csv: --targets reads it (vrl --help lists the options)\n");
    EXPECT_EQ(slurp(dir / "t.csv"), "degree,target,weight\n1,DO5,1\n");
  }
}

// A description read from a pipe serves the run, the plausibility checks
// and the designer page alike: it is read once.
TEST(Options, DescriptionFromAPipe) {
  ScratchDir dir("vrl_options_pipe");
  fs::copy_file(kPendant, dir / "p.dat");
  const ProgramRun file = vrl_in(dir, {"--input", "p.dat", "--degree", "0", "--quiet", "--csv", "file.csv"});
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string command = "cd '" + dir.path().string() + "' && cat p.dat | '" + VRL_BINARY +
                              "' --input /dev/stdin --degree 0 --quiet --csv pipe.csv 2> err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir / "err.txt");
  EXPECT_EQ(slurp(dir / "pipe.csv"), slurp(dir / "file.csv"));
  EXPECT_EQ(slurp(dir / "err.txt"), "");
}

TEST(Options, NamedFilesAndMissingInput) {
  ScratchDir dir("vrl_options_named");
  // A missing description is an error when options are given: nothing is
  // created, not even the report.
  ProgramRun missing = vrl_in(dir, {"--input", "none.dat", "--degree", "0"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vrl: none.dat: cannot open (No such file or directory)\n");
  EXPECT_TRUE(dir.names().empty());
  ProgramRun quiet_default = vrl_in(dir, {"--quiet"}, "0\n");
  EXPECT_EQ(quiet_default.err, "vrl: vrl.dat: cannot open (No such file or directory)\n");
  EXPECT_TRUE(dir.names().empty());
  // A line end in a name does not split the message.
  ProgramRun two_lines = vrl_in(dir, {"--input", "a\nb.dat", "--degree", "0"});
  EXPECT_EQ(two_lines.err, "vrl: a b.dat: cannot open (No such file or directory)\n");

  // A fault of the description names the file as given.
  std::string text = slurp(kPendant);
  const std::string volume = "4.32E-5";
  ASSERT_NE(text.find(volume), std::string::npos);
  text.replace(text.find(volume), volume.size(), "1.5x");
  spit(dir / "my.dat", text);
  ProgramRun bad = vrl_in(dir, {"--input", "my.dat", "--report", "my.out"}, "0\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "vrl: my.dat, line 5: bad real \"1.5x\" (expected a number)\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"my.dat"})) << "no report from a run that failed";

  // "-" names a report file; only the results go to standard output.
  fs::copy_file(kPendant, dir / "p.dat");
  ProgramRun dash = vrl_in(dir, {"--input", "p.dat", "--report", "-", "--csv", "-", "--degree", "2"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(line_count(dash.out), 2);
  ProgramRun named = vrl_in(dir, {"--input", "p.dat", "--report", "p.out", "--degree", "2", "--quiet"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(slurp(dir / "-"), slurp(dir / "p.out"));
}

// --degree N gives note N exactly as the all-degrees run gives it, to the
// bit, in every output: the JSON and the CSV write its numbers with the same
// digits, the page has the same table row, reactance chart and chart mark,
// the report holds the echo, the header and that note's block alone, and the
// console that note's trace, its degree line showing the file's NTESS. The
// console is not read, and neither the prompt nor the closing lines are
// written.
TEST(Options, DegreeGivenOnTheCommandLine) {
  ScratchDir dir("vrl_options_degree");
  fs::copy_file(kTransverse, dir / "t.dat");
  const auto run_degree = [&dir](const std::string& degree, const std::string& tag) {
    // The console input holds an answer that must not be read.
    return vrl_in(dir,
                  {"--input", "t.dat", "--degree", degree, "--report", tag + ".out", "--json", tag + ".json", "--csv",
                   tag + ".csv", "--html", tag + ".html"},
                  "5\n");
  };
  const ProgramRun full = run_degree("0", "full");
  ASSERT_EQ(full.status, 0) << full.err;
  const JsonNotes full_json = split_notes(slurp(dir / "full.json"));
  const std::vector<std::string> full_csv = lines_with_ends(slurp(dir / "full.csv"));
  const std::vector<std::string> full_report = lines_with_ends(slurp(dir / "full.out"));
  const std::string full_page = slurp(dir / "full.html");
  ASSERT_EQ(full_json.notes.size(), static_cast<std::size_t>(kTransverseDegrees));
  ASSERT_EQ(full_csv.size(), static_cast<std::size_t>(kTransverseDegrees + 1));
  const std::size_t echo_and_header = full_report.size() - kTransverseDegrees * kBlockLines;

  for (int n : {1, 2, 12, kTransverseDegrees}) {
    SCOPED_TRACE("--degree " + std::to_string(n));
    const std::string tag = "d" + std::to_string(n);
    const ProgramRun one = run_degree(std::to_string(n), tag);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "");
    const std::string& note = full_json.notes[static_cast<std::size_t>(n - 1)];
    // The same note, to the digit; the summary after the notes is that of
    // the notes the file holds.
    const JsonNotes one_json = split_notes(slurp(dir / (tag + ".json")));
    EXPECT_EQ(one_json.head, full_json.head);
    EXPECT_EQ(one_json.notes, std::vector<std::string>{note});
    EXPECT_NE(one_json.tail.find("\"notes\": 1,"), std::string::npos) << one_json.tail;
    EXPECT_EQ(slurp(dir / (tag + ".csv")), full_csv[0] + full_csv[static_cast<std::size_t>(n)]);

    const std::string page = slurp(dir / (tag + ".html"));
    const std::string degree = "data-degree=\"" + std::to_string(n) + "\"";
    EXPECT_EQ(element(page, "<tr " + degree, "tr"), element(full_page, "<tr " + degree, "tr"));
    const std::string sweep = "id=\"sweep-" + std::to_string(n) + "\"";
    EXPECT_EQ(element(page, sweep, "figure"), element(full_page, sweep, "figure"));
    // The mark's place on the chart depends on the other notes; its data
    // does not.
    EXPECT_EQ(element(page, degree + " data-cents", "g", false),
              element(full_page, degree + " data-cents", "g", false));
    EXPECT_NE(page.find("data-notes=\"1\""), std::string::npos);

    const auto block = full_report.begin() + static_cast<std::ptrdiff_t>(echo_and_header + (n - 1) * kBlockLines);
    EXPECT_EQ(slurp(dir / (tag + ".out")),
              joined(full_report.begin(), full_report.begin() + static_cast<std::ptrdiff_t>(echo_and_header)) +
                  joined(block, block + kBlockLines));

    EXPECT_EQ(one.out, trace_of_degree(full.out, n));
    EXPECT_TRUE(one.out.starts_with(" degre ndeg =" + std::string(n < 10 ? 6 : 5, ' ') + std::to_string(n) +
                                    "ntess =     21\n"))
        << one.out.substr(0, one.out.find('\n'));
  }

  // Zero or negative: every degree, the full run itself.
  const ProgramRun every = run_degree("-3", "every");
  ASSERT_EQ(every.status, 0) << every.err;
  EXPECT_EQ(every.out, full.out);
  for (const char* kind : {".out", ".json", ".csv", ".html"}) {
    EXPECT_EQ(slurp(dir / (std::string("every") + kind)), slurp(dir / (std::string("full") + kind))) << kind;
  }
}

// A degree typed at the prompt keeps the dialogue's rule: it becomes NTESS,
// which moves that note's embouchure parameter when LEVRES is not zero. The
// options' run without --degree asks as the plain run does and writes the
// same report.
TEST(Options, TypedDegreeKeepsTheDialoguesRule) {
  ScratchDir plain_dir("vrl_options_typed_plain");
  fs::copy_file(kTransverse, plain_dir / "vrl.dat");
  const ProgramRun plain = vrl_in(plain_dir, {}, "1\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find(" degre ndeg =      1ntess =      1\n"), std::string::npos);

  ScratchDir dir("vrl_options_typed");
  fs::copy_file(kTransverse, dir / "vrl.dat");
  const ProgramRun typed = vrl_in(dir, {"--report", "typed.out", "--csv", "-"}, "1\n");
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(slurp(dir / "typed.out"), slurp(plain_dir / "vrl.out"));
  const ProgramRun given = vrl_in(dir, {"--degree", "1", "--csv", "-"});
  ASSERT_EQ(given.status, 0) << given.err;

  const auto cents = [](const std::string& csv) {
    const std::string row = lines_with_ends(csv).at(1);
    std::size_t at = 0;
    for (int comma = 0; comma < 4; ++comma) at = row.find(',', at) + 1;
    return std::stof(row.substr(at, row.find(',', at) - at));
  };
  EXPECT_NEAR(cents(typed.out), -33.45f, 0.01f);
  EXPECT_NEAR(cents(given.out), -0.573f, 0.001f);
}

// With options the report is an output like the results files: a run that
// ends with a fault leaves an older report (the default or a named one) as
// it was and makes none where there was none, while the console trace
// shows what the run did up to the fault. A results file that cannot be put
// in place takes the report back with it.
TEST(Options, ReportOnlyFromARunThatEndedWell) {
  struct Case {
    std::vector<std::string> args;
    std::string answer;  // the console input
    std::string message;
    int traced_notes;  // degree lines on the console
  };
  const std::string bad_volume = "vrl: bad.dat, line 5: bad real \"1.5x\" (expected a number)\n";
  const Case cases[] = {
      {{"--degree", "99"},
       "",
       "vrl: --degree: degree 99 out of range (the scale has degrees 1 to 13; 0 evaluates every degree)\n",
       0},
      {{"--quiet"},
       "99\n",
       "vrl: console, line 1: degree 99 out of range (the scale has degrees 1 to 13; 0 evaluates every degree)\n",
       0},
      {{"--input", "bad.dat", "--degree", "0"}, "", bad_volume, 0},
      {{"--degree", "0", "--json", "no/such.json"},
       "",
       "vrl: no/such.json: cannot create (No such file or directory)\n",
       13},
      {{"--degree", "0", "--csv", "r.csv", "--html", "sub"}, "", "vrl: sub: cannot create (Is a directory)\n", 13},
  };
  std::string bad = slurp(kPendant);
  bad.replace(bad.find("4.32E-5"), 7, "1.5x");
  for (const Case& c : cases) {
    for (const char* report : {"vrl.out", "named.out"}) {
      for (const bool older : {false, true}) {
        std::string shown = std::string(report) + (older ? " there before:" : " not there:");
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        ScratchDir dir("vrl_options_report_kept");
        fs::copy_file(kPendant, dir / "vrl.dat");
        spit(dir / "bad.dat", bad);
        fs::create_directories(dir / "sub" / "inside");
        if (older) spit(dir / report, "an older report\n");
        const std::vector<std::string> names = dir.names();
        std::vector<std::string> args = c.args;
        if (std::string(report) != "vrl.out") args.insert(args.end(), {"--report", report});
        const ProgramRun run = vrl_in(dir, args, c.answer);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(dir.names(), names);
        if (older) {
          EXPECT_EQ(slurp(dir / report), "an older report\n");
        }
        int traced = 0;
        for (std::size_t at = 0; (at = run.out.find(" degre ndeg =", at)) != std::string::npos; ++at) ++traced;
        EXPECT_EQ(traced, c.traced_notes);
      }
    }
  }
}

// A FIFO named as the report is written into once the run has ended well,
// with the results files, and stays a FIFO; a run that fails never opens
// it (a writer of nothing then lets the reader end).
TEST(Options, ReportIntoAFifo) {
  ScratchDir dir("vrl_options_fifo");
  fs::copy_file(kPendant, dir / "vrl.dat");
  ASSERT_EQ(::mkfifo((dir / "r.out").c_str(), 0600), 0);
  const fs::path got = dir.path().string() + "_got";
  const auto through_fifo = [&](const std::string& degree) {
    const std::string script = "(timeout 20 cat r.out > '" + got.string() +
                               "') & timeout 60 '" VRL_BINARY "' --quiet --report r.out --json r.json --degree " +
                               degree + "; s=$?; if [ $s -ne 0 ]; then timeout 2 sh -c ': > r.out'; fi; wait; exit $s";
    return run_program("/bin/sh", {"-c", script}, dir.path(), "");
  };
  const ProgramRun failed = through_fifo("99");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(slurp(got), "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"r.out", "vrl.dat"}));

  const ProgramRun ok = through_fifo("3");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "r.out")));
  ASSERT_EQ(vrl_in(dir, {"--quiet", "--report", "plain.out", "--degree", "3"}).status, 0);
  EXPECT_EQ(slurp(got), slurp(dir / "plain.out"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"plain.out", "r.json", "r.out", "vrl.dat"}));
  fs::remove(got);
}

// The trace goes off with --quiet, and whenever a results file goes to
// standard output; the dialogue then reads the degree without a prompt on
// standard output.
TEST(Options, QuietAndResultsOnStandardOutput) {
  ScratchDir dir("vrl_options_quiet");
  fs::copy_file(kPendant, dir / "vrl.dat");
  ProgramRun quiet = vrl_in(dir, {"--quiet"}, "2\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");

  ProgramRun csv = vrl_in(dir, {"--csv", "-"}, "2\n");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "degree,name,target_hz,sounding_hz,cents,sjus,warning");
  EXPECT_EQ(line_count(csv.out), 2);
  EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1, 6), "2,DO#,");

  // A console answer that cannot be read is still the console's fault.
  ProgramRun bad = vrl_in(dir, {"--json", "-"}, "7.\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "vrl: console, line 1: bad integer \"7.\" (expected an integer)\n");
}

// The pendant with 0001 given to DO5: the plain run reports the pole of
// the reactance (579.6 Hz, the only sign change its sweep sees) and keeps
// doing so byte for byte; every output with options gives the note as it
// sounds (no mode near DO5: the fingering sounds 767 Hz), keeps the plain
// figures as "described" and says which; vrl-finger never ranks the pole.
TEST(Options, APoleIsReportedByThePlainRunOnlyAndFlaggedEverywhereElse) {
  ScratchDir dir("vrl_pole_taken");
  std::string text = slurp(kPendant);
  const std::string row = "1 1 1 1   DO5";
  ASSERT_NE(text.find(row), std::string::npos);
  text.replace(text.find(row), row.size(), "0 0 0 1   DO5");
  spit(dir.path() / "vrl.dat", text);

  const ProgramRun plain = vrl_in(dir, {}, "0\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string plain_report = slurp(dir.path() / "vrl.out");
  EXPECT_NE(plain.out.find(" OREF,OTUBE,SJUS,CENTS =     3287.68115     3641.50903        0.10762      176.95923"),
            std::string::npos)
      << plain.out;

  const ProgramRun run = vrl_in(
      dir, {"--degree", "1", "--quiet", "--report", "o.out", "--json", "r.json", "--csv", "r.csv", "--html", "r.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "vrl: warning: vrl.dat: degree 1 (DO): the plain run's 579.6 Hz is the pole of the reactance, not a "
            "mode; the note has no mode in its sweep\n");
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir.path() / "r.json"));
  const nlohmann::json& note = doc["notes"][0];
  EXPECT_TRUE(note["otube"].is_null());
  EXPECT_EQ(note["warning"], "no_mode");
  EXPECT_EQ(note["warnings"], nlohmann::json::array({"no_mode", "described_choice_is_pole"}));
  EXPECT_EQ(note["described"]["pole"], true);
  EXPECT_EQ(note["described"]["otube"].get<float>(), 3641.50903f);
  EXPECT_EQ(doc["warnings"].size(), 0u);  // the plausibility checks' list
  const std::string csv = slurp(dir.path() / "r.csv");
  EXPECT_NE(csv.find("\n1,DO,523.2511,,,,no_mode\n"), std::string::npos) << csv;
  EXPECT_EQ(slurp(dir.path() / "r.html").find("579.5"), std::string::npos);
  // The report of a run with options is the plain one's.
  const ProgramRun all = vrl_in(dir, {"--degree", "0", "--quiet", "--report", "all.out"});
  ASSERT_EQ(all.status, 0);
  EXPECT_EQ(slurp(dir.path() / "all.out"), plain_report);

  const ProgramRun finger = run_program(VRL_FINGER_BINARY, {"--best", "16", "--json", "-", "--quiet"}, dir.path(), "");
  ASSERT_EQ(finger.status, 0) << finger.err;
  const nlohmann::json found = nlohmann::json::parse(finger.out);
  bool listed = false;
  for (const nlohmann::json& f : found["notes"][0]["best"]) {
    if (f["fingering"] == "0001") {
      listed = true;
      EXPECT_TRUE(f["cents"].is_null()) << f.dump();  // no mode: ranked after every fingering with one
    }
  }
  EXPECT_TRUE(listed);
}

// Every fingering of the pendant given to DO5 (some meet only the pole in
// DO5's sweep): vrl's JSON gives each note as the library sounds it and
// keeps the plain run's figures as "described", to the bit, and the report
// of the run with options is the plain run's, byte for byte.
TEST(Options, GeneratedFingeringsSoundInTheJsonAsInTheLibraryAndThePlainRunKeepsItsReport) {
  ScratchDir dir("vrl_generated_fingerings");
  const std::string original = slurp(kPendant);
  const std::string row = "1 1 1 1   DO5";
  ASSERT_NE(original.find(row), std::string::npos);
  int poles = 0;
  for (int code = 0; code < 16; ++code) {
    SCOPED_TRACE(code);
    std::string text = original;
    std::string fingering;
    for (int h = 0; h < 4; ++h) fingering += std::string(h > 0 ? " " : "") + (((code >> h) & 1) != 0 ? "1" : "0");
    text.replace(text.find(row), row.size(), fingering + "   DO5");
    spit(dir.path() / "vrl.dat", text);
    const ProgramRun plain = vrl_in(dir, {}, "0\n");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const ProgramRun run = vrl_in(dir, {"--degree", "0", "--quiet", "--report", "o.out", "--json", "r.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(dir.path() / "o.out"), slurp(dir.path() / "vrl.out"));
    const Description d = load_description(text, "vrl.dat");
    const std::vector<NoteResult> sound = evaluate(d);
    EvaluationOptions plain_choice;
    plain_choice.described_choice = true;
    const std::vector<NoteResult> described = evaluate(d, 0, plain_choice);
    const nlohmann::json notes = nlohmann::json::parse(slurp(dir.path() / "r.json"))["notes"];
    ASSERT_EQ(notes.size(), sound.size());
    for (std::size_t k = 0; k < sound.size(); ++k) {
      const nlohmann::json& n = notes[k];
      EXPECT_EQ(n["otube"].is_null() ? "null" : hex_bits(n["otube"].get<float>()),
                std::isfinite(sound[k].OTUBE) ? hex_bits(sound[k].OTUBE) : "null")
          << "degree " << k + 1;
      EXPECT_EQ(n["described"]["otube"].is_null() ? "null" : hex_bits(n["described"]["otube"].get<float>()),
                std::isfinite(described[k].OTUBE) ? hex_bits(described[k].OTUBE) : "null")
          << "degree " << k + 1;
      EXPECT_EQ(n["described"]["pole"].get<bool>(), sound[k].described.pole) << "degree " << k + 1;
      poles += sound[k].described.pole ? 1 : 0;
    }
  }
  EXPECT_GT(poles, 0);  // the table holds the fault it guards against
}

}  // namespace
}  // namespace vrl

namespace vrl {
namespace {

// --air is the description with its air record set to that air's RHO,
// GAMMA and PATM: the same notes to the bit as the record edited by hand,
// in metres as in millimetres (the values in the unit), and the JSON says
// which air was used; --air-table adds each note's cents by temperature.
TEST(Options, AirIsTheAirRecordOfThoseConditionsInTheDescriptionsUnit) {
  ScratchDir dir("vrl_options_air");
  const std::string metres = untuned_example("pendant4");
  spit(dir / "m.dat", metres);
  spit(dir / "mm.dat", pendant4_in_millimetres());
  std::string edited = metres;
  const std::string record = "1.2 1.4 101325. 0. 0. 0. 0.";
  ASSERT_NE(edited.find(record), std::string::npos);
  edited.replace(edited.find(record), record.size(), "1.1481813 1.3979671 101325 0 0 0 0");
  spit(dir / "edited.dat", edited);
  const std::vector<std::string> base = {"--degree", "0", "--quiet", "--report"};
  const auto json_of = [&](const std::vector<std::string>& more, const std::string& name) {
    std::vector<std::string> args = base;
    args.push_back(name + ".out");
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--json", name + ".json"});
    const ProgramRun run = vrl_in(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << name;
    return nlohmann::json::parse(slurp(dir / (name + ".json")));
  };
  const nlohmann::json air = json_of({"--input", "m.dat", "--air", "T=30,RH=90"}, "air");
  const nlohmann::json hand = json_of({"--input", "edited.dat"}, "hand");
  const nlohmann::json mm = json_of({"--input", "mm.dat", "--unit", "mm", "--air", "RH=90,T=30"}, "mm");
  EXPECT_EQ(air["notes"], hand["notes"]);
  EXPECT_EQ(slurp(dir / "air.out"), slurp(dir / "hand.out"));
  EXPECT_FALSE(hand.contains("air"));
  const std::string text = slurp(dir / "air.json");
  EXPECT_NE(
      text.find("  \"air\": {\n    \"temperature\": 30,\n    \"humidity\": 90,\n    \"co2\": 0.04,\n"
                "    \"pressure\": 101.325,\n    \"speed_of_sound\": 351.23804,\n    \"density\": 1.1481813,\n"
                "    \"RHO\": 1.1481813,\n    \"GAMMA\": 1.3979671,\n    \"PATM\": 101325,\n    \"unit\": \"m\",\n"
                "    \"extrapolated\": null\n  }\n"),
      std::string::npos)
      << text;
  EXPECT_NEAR(mm["air"]["GAMMA"].get<double>(), air["air"]["GAMMA"].get<double>(), 1e-6);  // RHO and PATM rounded in mm
  EXPECT_EQ(mm["air"]["speed_of_sound"], air["air"]["speed_of_sound"]);
  EXPECT_NEAR(mm["air"]["RHO"].get<double>(), 1.1481813e-9, 1e-15);
  EXPECT_NEAR(mm["air"]["PATM"].get<double>(), 101.325, 1e-4);
  ASSERT_EQ(mm["notes"].size(), air["notes"].size());
  for (std::size_t k = 0; k < air["notes"].size(); ++k) {
    EXPECT_NEAR(mm["notes"][k]["cents"].get<double>(), air["notes"][k]["cents"].get<double>(), 0.01) << k + 1;
  }

  // Warm breath lies outside the range the speed of sound was fitted over:
  // said, once, and in the JSON. The table's 30 C column is the run at 30 C.
  const ProgramRun table = vrl_in(dir, {"--degree", "0", "--report", "t.out", "--input", "m.dat", "--air",
                                        "T=35,RH=100,CO2=4", "--air-table", "--json", "t.json"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err,
            "vrl: warning: --air: 35 C is above the 30 C the speed of sound was fitted to; 4 % CO2 is above the 1 % "
            "the speed of sound was fitted to: the speed of sound is extrapolated and may be off by more than its "
            "stated 0.03 %\n");
  EXPECT_NE(table.out.find("Cents of each note against its target by the temperature of the air (100 % RH, 4 % CO2, "
                           "101.325 kPa):\ndeg  note        10 C    15 C    20 C    25 C    30 C    35 C   c/K\n"),
            std::string::npos)
      << table.out;
  const nlohmann::json t = nlohmann::json::parse(slurp(dir / "t.json"));
  EXPECT_TRUE(t["air"]["extrapolated"].is_string());
  ASSERT_EQ(t["air_table"]["notes"].size(), t["notes"].size());
  for (std::size_t k = 0; k < t["notes"].size(); ++k) {
    EXPECT_EQ(t["air_table"]["notes"][k]["cents"][5], t["notes"][k]["cents"]) << k + 1;
  }
}

}  // namespace
}  // namespace vrl
