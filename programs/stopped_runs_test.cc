// What a run that was stopped leaves in an output folder, and what the next
// run makes of it, through the real programs: a temporary file no live run
// holds and a backup beside a file in place are removed, the newest backup
// of a missing file is put back, each said on standard error; a temporary
// file a live run holds, a link, and the hidden files of other names are
// left alone. A few hundred runs killed at random moments leave outputs
// that are always whole, and one run after them leaves nothing hidden. An
// output into a FIFO that nobody reads stalls only its own run: the folder
// is not locked meanwhile, no file of that run is in place yet, and a
// signal then takes nothing back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";

struct Program {
  std::string binary;
  std::string name;
  std::vector<std::string> quiet;  // runs it quietly, writing what it writes besides --json and --html
};

std::vector<Program> programs() {
  std::vector<Program> all = {
      {VRL_BINARY, "vrl", {"--degree", "0", "--quiet"}},
      {VRL_FINGER_BINARY, "vrl-finger", {"--quiet"}},
  };
#ifdef VRL_TUNE_BINARY
  all.push_back({VRL_TUNE_BINARY, "vrl-tune", {"--quiet"}});
#endif
  return all;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The hidden names in a folder (those starting with a dot), sorted.
std::vector<std::string> hidden(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.names()) {
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// Starts binary with args in dir, its standard streams on /dev/null; the
// process id.
pid_t start(const fs::path& dir, const std::string& binary, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// The wait status of a process started by start().
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Whether line is one a run says of what it cleaned up beside one of the
// outputs: "vrl: NAME: removed .NAME.<16 hex>.tmp, an unfinished copy
// left ...", the same of an ".old" file, "an older copy", or "vrl: NAME:
// put back from .NAME.<16 hex>.old, where ...".
bool says_cleaned_up(const std::string& line, const std::vector<std::string>& outputs) {
  const std::string left = ", an unfinished copy left beside it by a run that was stopped";
  for (const std::string& name : outputs) {
    const std::string start = "vrl: " + name + ": ";
    if (line.rfind(start, 0) != 0) continue;
    const std::string rest = line.substr(start.size());
    for (const std::string& verb : {std::string("removed "), std::string("put back from ")}) {
      if (rest.rfind(verb + "." + name + ".", 0) != 0) continue;
      const std::size_t hex = verb.size() + name.size() + 2;
      if (rest.size() < hex + 20 || rest.substr(hex, 16).find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
      const std::string tail = rest.substr(hex + 16);
      if (verb == "put back from ") return tail == ".old, where a run that was stopped had left it";
      return tail == ".tmp" + left || tail == ".old, an older copy left beside it by a run that was stopped";
    }
  }
  return false;
}

// Leftovers of stopped runs planted beside the outputs r.json and r.html;
// the next run of each program deals with those of its own names and says
// so, line by line, and leaves the rest.
TEST(StoppedRuns, TheNextRunCleansUpAfterThem) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    ScratchDir dir("vrl_stopped_runs");
    fs::copy_file(kPendant, dir / "vrl.dat");
    spit(dir / "victim.txt", "the user's own file\n");
    spit(dir / "r.json", "older json\n");
    spit(dir / ".r.json.0123456789abcdef.tmp", "cut sho");                   // its writer is gone
    spit(dir / ".r.json.1111111111111111.tmp", "being written");             // held below: a run under way
    spit(dir / ".r.json.2222222222222222.old", "older json\n");              // beside its file in place
    spit(dir / ".r.html.3333333333333333.old", "older page\n");              // its file is missing
    spit(dir / ".r.html.4444444444444444.old", "oldest page\n");             // an earlier backup of it
    fs::create_symlink("victim.txt", dir / ".r.json.5555555555555555.tmp");  // a link is never touched
    spit(dir / ".other.json.6666666666666666.tmp", "another name's\n");      // not this run's name
    spit(dir / ".r.json.777777777777777.tmp", "15 characters: not a hidden name of ours\n");
    fs::last_write_time(dir / ".r.html.4444444444444444.old",
                        fs::last_write_time(dir / ".r.html.3333333333333333.old") - std::chrono::hours(1));
    const int held = ::open((dir / ".r.json.1111111111111111.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const ProgramRun run =
        run_program(p.binary, with(p.quiet, {"--json", "r.json", "--html", "r.html"}), dir.path(), "");
    ::close(held);
    EXPECT_EQ(run.status, 0);
    const std::string said = p.name +
                             ": r.json: removed .r.json.0123456789abcdef.tmp, an unfinished copy left beside "
                             "it by a run that was stopped\n" +
                             p.name +
                             ": r.json: removed .r.json.2222222222222222.old, an older copy left beside it "
                             "by a run that was stopped\n" +
                             p.name +
                             ": r.html: put back from .r.html.3333333333333333.old, where a run that was "
                             "stopped had left it\n" +
                             p.name +
                             ": r.html: removed .r.html.4444444444444444.old, an older copy left beside it "
                             "by a run that was stopped\n";
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(hidden(dir), (std::vector<std::string>{".other.json.6666666666666666.tmp", ".r.json.1111111111111111.tmp",
                                                     ".r.json.5555555555555555.tmp", ".r.json.777777777777777.tmp"}));
    EXPECT_EQ(slurp(dir / "victim.txt"), "the user's own file\n");
    EXPECT_NE(slurp(dir / "r.json").find("\"program\": \"" + p.name + "\""), std::string::npos);
    EXPECT_EQ(slurp(dir / "r.html").rfind("<!DOCTYPE html>", 0), 0u);

    // Once its writer is gone, the temporary file it held is the next
    // run's to remove; after that there is nothing more to deal with.
    for (const std::string& err :
         {p.name + ": r.json: removed .r.json.1111111111111111.tmp, an unfinished copy left beside it by a run that "
                   "was stopped\n",
          std::string()}) {
      const ProgramRun again =
          run_program(p.binary, with(p.quiet, {"--json", "r.json", "--html", "r.html"}), dir.path(), "");
      EXPECT_EQ(again.status, 0);
      EXPECT_EQ(again.err, err);
    }
  }
}

// The backup put back is the newest one, and a run that then fails leaves
// it in place: the file as the stopped run found it.
TEST(StoppedRuns, TheNewestBackupOfAMissingFileIsPutBack) {
  ScratchDir dir("vrl_stopped_put_back");
  fs::copy_file(kPendant, dir / "vrl.dat");
  fs::create_directories(dir / "page" / "inside");
  spit(dir / ".r.json.aaaaaaaaaaaaaaaa.old", "oldest json\n");
  spit(dir / ".r.json.bbbbbbbbbbbbbbbb.old", "older json\n");
  fs::last_write_time(dir / ".r.json.aaaaaaaaaaaaaaaa.old",
                      fs::last_write_time(dir / ".r.json.bbbbbbbbbbbbbbbb.old") - std::chrono::hours(1));
  const ProgramRun run =
      run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json", "--html", "page"}, dir.path(), "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrl: r.json: put back from .r.json.bbbbbbbbbbbbbbbb.old, where a run that was stopped had left it\n"
            "vrl: r.json: removed .r.json.aaaaaaaaaaaaaaaa.old, an older copy left beside it by a run that was "
            "stopped\n"
            "vrl: page: cannot create (Is a directory)\n");
  EXPECT_EQ(slurp(dir / "r.json"), "older json\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"page", "r.json", "vrl.dat"}));
}

// A name of exactly 100 bytes has the hidden names of every longer name
// that begins with it: the backup another name's stopped run left is
// neither removed beside it nor put back as it.
TEST(StoppedRuns, TheBackupOfALongerNameIsLeftToIt) {
  const std::string name(100, 'n');
  const std::string backup = "." + name + ".cccccccccccccccc.old";
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "the output in place" : "the output missing");
    ScratchDir dir("vrl_stopped_long_name");
    fs::copy_file(kPendant, dir / "vrl.dat");
    if (present) spit(dir / name, "older json\n");
    spit(dir / backup, "the only copy of " + name + "x\n");
    const ProgramRun run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", name}, dir.path(), "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(slurp(dir / backup), "the only copy of " + name + "x\n");
    EXPECT_NE(slurp(dir / name).find("\"program\": \"vrl\""), std::string::npos);
  }
}

// Runs of vrl killed (SIGKILL, which no program can catch) at random
// moments of their run: whatever the moment, each output present is whole;
// the one run after them says what it cleaned up, leaves no hidden file,
// and every output is whole.
TEST(StoppedRuns, AKillLoopLeavesNothingAfterTheNextRun) {
  const std::vector<std::string> outputs = {"r.out", "r.json", "r.csv", "r.html"};
  const std::vector<std::string> args = {"--degree", "0",     "--quiet", "--report", "r.out", "--json",
                                         "r.json",   "--csv", "r.csv",   "--html",   "r.html"};
  ScratchDir reference("vrl_kill_loop_reference");
  fs::copy_file(kPendant, reference / "vrl.dat");
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start(reference.path(), VRL_BINARY, args)), 0);
  const double run_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  std::vector<std::string> whole;
  for (const std::string& name : outputs) whole.push_back(slurp(reference / name));

  ScratchDir dir("vrl_kill_loop");
  fs::copy_file(kPendant, dir / "vrl.dat");
  std::mt19937 random(20270103);
  std::uniform_real_distribution<double> moment(0.0, 1.2 * run_us);
  const int kRounds = 300;
  std::size_t most_left = 0;
  int killed = 0;
  const auto loop_start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid = start(dir.path(), VRL_BINARY, args);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(moment(random))));
    ::kill(pid, SIGKILL);
    wait_for(pid);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      bool exists = false;
      const std::string bytes = slurp(dir / outputs[i], &exists);
      if (exists) {
        ASSERT_EQ(bytes, whole[i]) << outputs[i] << " after round " << round;
      }
    }
    most_left = std::max(most_left, hidden(dir).size());
    ++killed;
    if (std::chrono::steady_clock::now() - loop_start > std::chrono::seconds(15)) break;
  }
  // Killed runs left hidden files for the run after them to deal with
  // (each run cleans up its predecessors' too).
  EXPECT_GT(most_left, 0u) << "no kill fell while files were being put in place";
  std::cout << "     " << killed << " runs, each killed at a random moment; at most " << most_left
            << " hidden files at once\n";

  const ProgramRun run = run_program(VRL_BINARY, args, dir.path(), "");
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(run.err);
  for (std::string said; std::getline(lines, said);) EXPECT_TRUE(says_cleaned_up(said, outputs)) << said;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"r.csv", "r.html", "r.json", "r.out", "vrl.dat"}));
  for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(slurp(dir / outputs[i]), whole[i]) << outputs[i];
}

// A run whose JSON goes into a FIFO nobody reads waits for its reader
// without holding the folder: another run writing the same CSV there
// finishes, the waiting run's own CSV is not in place meanwhile, and a
// SIGTERM then ends it without putting anything back.
TEST(StoppedRuns, AFifoNobodyReadsStallsOnlyItsOwnRun) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    ScratchDir dir("vrl_unread_fifo");
    fs::copy_file(kPendant, dir / "vrl.dat");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    spit(dir / "r.html", "older page\n");
    const pid_t waiting = start(dir.path(), p.binary, with(p.quiet, {"--json", "fifo", "--html", "r.html"}));
    // Its files are staged once the hidden temporary files are there.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hidden(dir).empty() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(hidden(dir).empty()) << "the run never staged its files";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(slurp(dir / "r.html"), "older page\n") << "put in place before the FIFO was written";

    const auto t0 = std::chrono::steady_clock::now();
    const ProgramRun other = run_program(
        "timeout", {"10", VRL_BINARY, "--degree", "0", "--quiet", "--report", "other.out", "--html", "r.html"},
        dir.path(), "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(other.status, 0) << "the other run in the folder waited (" << seconds << " s)";
    const std::string page = slurp(dir / "r.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page.substr(0, 100);

    ::kill(waiting, SIGTERM);
    const int status = wait_for(waiting);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(slurp(dir / "r.html"), page) << "the other run's page was taken back";
    EXPECT_EQ(hidden(dir), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vrl
