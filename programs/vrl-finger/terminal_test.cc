// The progress bar: on a terminal, a search longer than a second shows
// the fingerings evaluated, their rate and the time left on standard error,
// and wipes the line at the end; with standard error not a terminal,
// nothing is written there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

// What the terminal shows until the child ends or the time is up.
std::string drain_until_exit(int master, pid_t pid, int& status, int seconds) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      char buf[4096];
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
      return seen;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return seen + "(killed: still running)";
}

// A search of some seconds: every fingering of 16 holes on one thread.
const std::vector<std::string> kLongSearch = {"--input", "finger16.dat", "--threads", "1"};

TEST(FingerTerminal, ProgressBarOnATerminalOnly) {
  ScratchDir dir("finger_terminal");
  spit(dir / "finger16.dat", slurp(fs::path(VRL_SOURCE_DIR) / "bench/finger16.dat"));

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    const int null = open("/dev/null", O_WRONLY);
    if (slave < 0 || null < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    execl(VRL_FINGER_BINARY, "vrl-finger", "--input", "finger16.dat", "--threads", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const std::string seen = drain_until_exit(master, pid, status, 120);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  // Whether the bar shows depends on how long the search really took (the
  // bar's own timing is tested on a clock set by hand): past a second and
  // a half it must have, under a second it must not.
  if (seconds > 1.5) {
    EXPECT_NE(seen.find("vrl-finger: ["), std::string::npos) << seen;
    EXPECT_NE(seen.find("/1376256"), std::string::npos) << seen;  // 65,536 fingerings for each of 21 degrees
    EXPECT_NE(seen.find(" per s, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" s left"), std::string::npos) << seen;
    // Wiped at the end: the last thing shown is a line of blanks.
    const std::size_t last = seen.find_last_not_of("\r");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(seen[last], ' ') << seen.substr(seen.size() > 200 ? seen.size() - 200 : 0);
  } else if (seconds < 1.0) {
    EXPECT_EQ(seen, "");
  }

  // Standard error to a file: the same run writes nothing there.
  const ProgramRun redirected = run_program(VRL_FINGER_BINARY, kLongSearch, dir.path(), "");
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.err, "");
}

}  // namespace
}  // namespace vrl
