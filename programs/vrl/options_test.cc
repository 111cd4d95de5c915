// The command line of the real vrl program: help and version, every bad
// form refused with one line and status 2 before any file is touched, named
// files in messages, and the degree given as an option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";

ProgramRun vrl_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return run_program(VRL_BINARY, args, dir.path(), input);
}

// The number of lines of a text that ends with a line end.
int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Options, HelpAndVersion) {
  ScratchDir dir("vrl_options_help");
  ProgramRun help = vrl_in(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: vrl [OPTIONS]"), std::string::npos) << help.out;
  for (const char* option : {"--input", "--report", "--degree", "--json", "--csv", "--html", "--sweep", "--quiet", "--version"}) {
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
      {{"--json", "-", "--csv", "-"}, "vrl: only one of --json, --csv, --html and --designer can go to standard output (-)"},
      {{"--csv", "-", "--html", "-"}, "vrl: only one of --json, --csv, --html and --designer can go to standard output (-)"},
      {{"--html"}, "vrl: --html: 1 required FILE missing"},
      {{"--html", "vrl.dat"}, "vrl: --html vrl.dat: it is the input file"},
      {{"--html", "./vrl.out"}, "vrl: --html ./vrl.out: --report writes the same file"},
      {{"--json", "r.html", "--html", "r.html"}, "vrl: --html r.html: --json writes the same file"},
      {{"--json", "vrl.dat"}, "vrl: --json vrl.dat: it is the input file"},
      {{"--report", "./vrl.dat"}, "vrl: --report ./vrl.dat: it is the input file"},
      {{"--csv", "vrl.out"}, "vrl: --csv vrl.out: --report writes the same file"},
      {{"--json", "r.json", "--csv", "r.json"}, "vrl: --csv r.json: --json writes the same file"},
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
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"my.dat", "my.out"}));
  EXPECT_EQ(line_count(slurp(dir / "my.out")), 6) << "the report keeps the echo written before the fault";
}

// --degree answers the degree question: the console is not read, and the
// prompt and the closing lines are not written; the trace and the report are
// those of the plain run given the same answer.
TEST(Options, DegreeGivenOnTheCommandLine) {
  struct Case {
    std::string degree;  // the option's value, and the console answer of the plain run
    int notes;
  };
  const Case cases[] = {{"0", 13}, {"-3", 13}, {"5", 1}, {"13", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("--degree " + c.degree);
    ScratchDir plain_dir("vrl_options_plain");
    fs::copy_file(kPendant, plain_dir / "vrl.dat");
    ProgramRun plain = vrl_in(plain_dir, {}, c.degree + "\n");
    ASSERT_EQ(plain.status, 0);

    ScratchDir dir("vrl_options_degree");
    fs::copy_file(kPendant, dir / "p.dat");
    // The console input holds an answer that must not be read.
    ProgramRun given = vrl_in(dir, {"--input", "p.dat", "--report", "p.out", "--degree", c.degree}, "7\n");
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.err, "");
    const std::string prompt = " donner le degre de la gamme\n";
    const std::string closing = "\nPress Enter to Continue.\n";
    ASSERT_EQ(plain.out.substr(0, prompt.size()), prompt);
    ASSERT_GE(plain.out.size(), prompt.size() + closing.size());
    EXPECT_EQ(given.out, plain.out.substr(prompt.size(), plain.out.size() - prompt.size() - closing.size()));
    EXPECT_EQ(slurp(dir / "p.out"), slurp(plain_dir / "vrl.out"));
    std::size_t degree_lines = 0;
    for (std::size_t at = 0; (at = given.out.find(" degre ndeg =", at)) != std::string::npos; ++at) ++degree_lines;
    EXPECT_EQ(degree_lines, static_cast<std::size_t>(c.notes));
  }

  // Above the scale: the dialogue's refusal, named after the option, once
  // the echo and the header are written.
  ScratchDir dir("vrl_options_degree_high");
  fs::copy_file(kPendant, dir / "vrl.dat");
  ProgramRun high = vrl_in(dir, {"--degree", "14"});
  EXPECT_EQ(high.status, 1);
  EXPECT_EQ(high.err,
            "vrl: --degree: degree 14 out of range (the scale has degrees 1 to 13; 0 evaluates every degree)\n");
  EXPECT_EQ(high.out, "");
  ScratchDir plain_dir("vrl_options_plain_high");
  fs::copy_file(kPendant, plain_dir / "vrl.dat");
  vrl_in(plain_dir, {}, "14\n");
  EXPECT_EQ(slurp(dir / "vrl.out"), slurp(plain_dir / "vrl.out"));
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

}  // namespace
}  // namespace vrl
