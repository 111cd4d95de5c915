// All or none, on both real programs: a standard output that fails leaves
// every file as it was; an option never takes another as its value; runs
// writing the same files at once each leave their whole set; the files are
// synced, and a failing sync or a backup that cannot be removed is a
// failure; a link loop at an output is refused; two outputs into one device
// are taken; vrl-tune's input is bounded; bytes that are not UTF-8 show
// alike in the JSON and the page. Faults of the system (EIO on fsync or
// unlink) are injected with strace, when it can run here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "testing/tune_designs.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 10;  // the sanitized programs are some ten times slower
#else
constexpr int kRounds = 50;
#endif

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string command_of(const std::string& binary, const std::vector<std::string>& args) {
  std::string command = quoted(binary);
  for (const std::string& a : args) command += " " + quoted(a);
  return command;
}

// Runs the shell command in dir with standard output the write end of a
// pipe whose read end is already closed: every write to it fails (EPIPE).
ProgramRun into_closed_pipe(const fs::path& dir, const std::string& command) {
  const fs::path err = dir.string() + "_err";
  int ends[2];
  if (::pipe(ends) != 0) return {};
  ::close(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    const std::string line =
        "cd " + quoted(dir.string()) + " && exec " + command + " 2> " + quoted(err.string()) + " < /dev/null";
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = slurp(err);
  fs::remove(err);
  return run;
}

ProgramRun shell_in(const fs::path& dir, const std::string& command) {
  return run_program("/bin/sh", {"-c", command}, dir, "");
}

// The files of a folder with their bytes, hidden ones included.
std::vector<std::pair<std::string, std::string>> contents(const ScratchDir& dir) {
  std::vector<std::pair<std::string, std::string>> all;
  for (const std::string& name : dir.names()) all.emplace_back(name, slurp(dir / name));
  return all;
}

TEST(AllOrNone, StandardOutputThatFailsLeavesEveryFile) {
  struct Case {
    std::string binary;
    std::vector<std::string> args;
    bool closed_pipe;  // else /dev/full
    std::string message;
  };
  const std::string full = "console: cannot be written completely (No space left on device)";
  const std::string pipe = "console: cannot be written completely (Broken pipe)";
  const Case cases[] = {
      {VRL_BINARY, {"--degree", "0", "--quiet", "--json", "-", "--html", "x.html"}, false, "vrl: " + full},
      {VRL_BINARY, {"--degree", "0", "--csv", "-", "--html", "x.html"}, true, "vrl: " + pipe},
      {VRL_BINARY, {"--degree", "0", "--html", "x.html"}, false, "vrl: " + full},  // the trace
      {VRL_TUNE_BINARY, {"--json", "-", "--html", "x.html"}, false, "vrl-tune: " + full},
      {VRL_TUNE_BINARY, {"--html", "x.html"}, true, "vrl-tune: " + pipe},  // the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_of(c.binary, c.args));
    ScratchDir dir("vrl_stdout_fails");
    spit(dir / "vrl.dat", c.binary == VRL_BINARY ? slurp(kPendant) : design_text());
    for (const char* name : {"x.html", "vrl.out", "vrl.tuned.dat"}) spit(dir / name, std::string("older ") + name);
    const auto before = contents(dir);
    const std::string command = command_of(c.binary, c.args);
    const ProgramRun run =
        c.closed_pipe ? into_closed_pipe(dir.path(), command) : shell_in(dir.path(), command + " > /dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(contents(dir), before);
  }
}

// The options of a program that take a value, as its --help lists them
// ("  --json FILE   ..."), so that an option added later is covered too.
std::vector<std::string> value_options(const std::string& binary) {
  const ProgramRun help = run_program(binary, {"--help"}, fs::temp_directory_path(), "");
  std::vector<std::string> options;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // "  --bound NAME=LOW:HIGH ...   bounds of ...": the option and its value
    // name, then two blanks or more before the help text.
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 2, "--") != 0) continue;
    const std::string head = line.substr(start, line.find("  ", start) - start);
    const std::size_t blank = head.find(' ');
    if (blank != std::string::npos) options.push_back(head.substr(0, blank));
  }
  return options;
}

// Every option that takes a value, of the three programs, followed by another
// option: refused with status 2 and no file made; given with "=" the value
// is taken as it stands.
TEST(AllOrNone, AnOptionIsNeverTakenAsAValue) {
  struct Program {
    std::string binary, name;
    std::vector<std::string> value_options;
    std::vector<std::string> quiet;  // a run that ends well without the console
  };
  const Program programs[] = {
      {VRL_BINARY, "vrl", value_options(VRL_BINARY), {"--degree", "0", "--quiet"}},
      {VRL_TUNE_BINARY, "vrl-tune", value_options(VRL_TUNE_BINARY), {"--quiet"}},
      {VRL_FINGER_BINARY, "vrl-finger", value_options(VRL_FINGER_BINARY), {"--quiet"}},
  };
  // The list read from --help holds what it must.
  for (const char* option : {"--input", "--report", "--degree", "--json", "--designer", "--targets", "--tonic"}) {
    EXPECT_NE(std::find(programs[0].value_options.begin(), programs[0].value_options.end(), option),
              programs[0].value_options.end())
        << option;
  }
  for (const char* option : {"--output", "--vary", "--bound", "--drills", "--measured", "--fit", "--unit"}) {
    EXPECT_NE(std::find(programs[1].value_options.begin(), programs[1].value_options.end(), option),
              programs[1].value_options.end())
        << option;
  }
  for (const char* option : {"--write", "--best", "--keep-closed", "--changes", "--max-open-changes", "--threads"}) {
    EXPECT_NE(std::find(programs[2].value_options.begin(), programs[2].value_options.end(), option),
              programs[2].value_options.end())
        << option;
  }
  for (const Program& p : programs) {
    for (const std::string& option : p.value_options) {
      for (const std::string next : {"--quiet", "--no-such", "-h", "--version"}) {
        SCOPED_TRACE(p.name + " " + option + " " + next);
        ScratchDir dir("vrl_option_value");
        spit(dir / "vrl.dat", p.name == "vrl" ? slurp(kPendant) : design_text());
        std::vector<std::string> args = p.quiet;
        args.push_back(option);
        args.push_back(next);
        const ProgramRun run = run_program(p.binary, args, dir.path(), "");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, p.name + ": " + option + " needs a value, and " + next +
                               " is not taken as one (such a value "
                               "is given as " +
                               option + "=" + next + ") (" + p.name + " --help lists the options)\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
      }
    }
  }
  // A file really named so, given with "=" or as ./--quiet; "-" stays standard
  // output and a negative degree a value.
  ScratchDir dir("vrl_option_value_named");
  spit(dir / "vrl.dat", slurp(kPendant));
  ProgramRun run =
      run_program(VRL_BINARY, {"--json=--quiet", "--csv", "./--sweep", "--quiet", "--degree", "-1"}, dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"--quiet", "--sweep", "vrl.dat", "vrl.out"}));
  run = run_program(VRL_BINARY, {"--degree", "0", "--json", "-", "--quiet"}, dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["program"], "vrl");
  spit(dir / "--input", design_text());
  run = run_program(VRL_TUNE_BINARY, {"--input=--input", "--output", "./--output", "--quiet"}, dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "--output"));
}

// Twenty runs at once, each with a description of its own title, all
// writing the same report, JSON and page: none fails, and after each round
// the three files carry one run's title.
TEST(AllOrNone, ConcurrentRunsEachLeaveTheirWholeSet) {
  constexpr int kWriters = 20;
  ScratchDir dir("vrl_concurrent");
  const std::string text = slurp(kPendant);
  for (int i = 0; i < kWriters; ++i) {
    std::string dat = text;
    dat.replace(0, dat.find('\n'), "run " + std::to_string(i) + " token");
    spit(dir / ("in" + std::to_string(i) + ".dat"), dat);
  }
  std::string script = "status=0\n";
  script += "for i in $(seq 0 " + std::to_string(kWriters - 1) + "); do\n  " + quoted(VRL_BINARY) +
            " --input in$i.dat --report same.out --json same.json --html same.html --degree 0 --quiet "
            "2>> errors || echo failed >> errors &\ndone\nwait\n";
  spit(dir.path().string() + "_round", script);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const ProgramRun run = shell_in(dir.path(), "sh " + quoted(dir.path().string() + "_round"));
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(slurp(dir / "errors"), "");
    fs::remove(dir / "errors");
    const std::string title = nlohmann::json::parse(slurp(dir / "same.json"))["title"];
    ASSERT_EQ(title.rfind("run ", 0), 0u);
    const XmlPage page(slurp(dir / "same.html"));
    EXPECT_NE(XmlPage::text(page.one("//h:h1")).find(title), std::string::npos);
    EXPECT_NE(slurp(dir / "same.out").find(title), std::string::npos);
    EXPECT_EQ(dir.names().size(), kWriters + 3u) << "no temporary file or backup left";
  }
  fs::remove(dir.path().string() + "_round");
}

bool strace_runs() {
  static const bool runs = std::system("strace -f -o /dev/null true > /dev/null 2>&1") == 0;
  return runs;
}

// How many times a run calls the system call: strace's count of it.
int calls_of(const fs::path& dir, const std::string& call, const std::string& command) {
  const std::string log = dir.string() + "_strace";
  shell_in(dir, "strace -f -qq -e trace=" + call + " -o " + quoted(log) + " " + command + " > /dev/null 2>&1");
  int n = 0;
  for (std::size_t at = 0; (at = slurp(log).find(call + "(", at)) != std::string::npos; ++at) ++n;
  fs::remove(log);
  return n;
}

// A failing sync (of the temporary file or of the folder after the
// renames) and a backup that cannot be removed are failures: the older
// files are back and nothing hidden is left. When an older file has
// already been let go when a later backup cannot be removed, the run says
// so and ends with status 1.
TEST(AllOrNone, InjectedSyncAndUnlinkFailures) {
  if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
  struct Case {
    std::string call;
    bool last;                       // the last call, else the first
    std::vector<std::string> older;  // the outputs there before the run
    std::string message;             // after "vrl: "
  };
  const Case cases[] = {
      {"fsync", false, {"vrl.out", "r.json"}, "vrl.out: cannot be written completely (Input/output error)"},
      {"fsync", true, {"vrl.out", "r.json"}, "vrl.out: cannot be made durable (Input/output error)"},
      {"unlink", true, {"r.json"}, "r.json: cannot be put in place: the older file's backup "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + (c.last ? " last" : " first"));
    ScratchDir dir("vrl_injected");
    spit(dir / "vrl.dat", slurp(kPendant));
    for (const std::string& name : c.older) spit(dir / name, "older " + name);
    const auto before = contents(dir);
    const std::string command = command_of(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json"});
    int when = 1;
    if (c.last) {
      when = calls_of(dir.path(), c.call, command);
      ASSERT_EQ(contents(dir).size(), before.size() + (c.older.size() == 1 ? 1 : 0));
      for (const std::string name : {"vrl.out", "r.json"}) spit(dir / name, "older " + name);
      if (c.older.size() == 1) fs::remove(dir / "vrl.out");
    }
    ASSERT_GT(when, 0);
    const ProgramRun run = shell_in(dir.path(), "strace -f -qq -o /dev/null -e inject=" + c.call +
                                                    ":error=EIO:when=" + std::to_string(when) + " " + command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("vrl: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(contents(dir), before);
  }
}

TEST(AllOrNone, SmallerPromises) {
  ScratchDir dir("vrl_smaller");
  spit(dir / "vrl.dat", slurp(kPendant));
  // A link loop at an output is refused as a shell's redirection refuses it.
  fs::create_symlink("loop", dir / "loop");
  ProgramRun run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "loop"}, dir.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vrl: loop: cannot create (Too many levels of symbolic links)\n");
  EXPECT_TRUE(fs::is_symlink(dir / "loop"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"loop", "vrl.dat"}));

  // Two outputs into one device are no conflict.
  run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "/dev/null", "--html", "/dev/null"}, dir.path(),
                    "");
  EXPECT_EQ(run.status, 0) << run.err;
  spit(dir / "design.dat", design_text());
  run = run_program(
      VRL_TUNE_BINARY,
      {"--input", "design.dat", "--quiet", "--json", "/dev/null", "--html", "/dev/null", "--output", "/dev/null"},
      dir.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;

  // vrl-tune's input is bounded as vrl's is: a line, and the whole.
  run = run_program(VRL_TUNE_BINARY, {"--input", "/dev/zero"}, dir.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vrl-tune: /dev/zero, line 1: bad line (longer than 16777216 characters)\n");
  spit(dir / "big.dat", design_text() + std::string((std::size_t{64} << 20) + 1, '\n'));
  run = run_program(VRL_TUNE_BINARY, {"--input", "big.dat"}, dir.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vrl-tune: big.dat: cannot be read (longer than 67108864 bytes)\n");
  fs::remove(dir / "big.dat");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"design.dat", "loop", "vrl.dat", "vrl.out"}));

  // A title that is not UTF-8 shows alike in the JSON and the page.
  std::string dat = slurp(kPendant);
  dat.replace(0, dat.find('\n'), "fl\xFBte \xE2\x82 \xC0\xAF end");
  spit(dir / "vrl.dat", dat);
  run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json", "--html", "r.html"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string title = nlohmann::json::parse(slurp(dir / "r.json"))["title"];
  EXPECT_EQ(title, "fl\xEF\xBF\xBDte \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD end");
  const XmlPage page(slurp(dir / "r.html"));
  EXPECT_EQ(XmlPage::text(page.one("//h:h1")), title);
}

}  // namespace
}  // namespace vrl
