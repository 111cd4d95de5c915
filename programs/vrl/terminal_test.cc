// The final wait: with its console on a terminal the program waits for
// Enter after "Press Enter to Continue."; redirected, it does not (every
// golden case runs redirected).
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
#include <thread>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace {

// Reads what the terminal shows until `text` appears or the time is up.
bool wait_for(int master, std::string& seen, const std::string& text, int millis) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (seen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(Terminal, WaitsForEnterWhenTheConsoleIsATerminal) {
  fs::path work = fs::temp_directory_path() / ("vrl_terminal_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata" / "eight_degrees.dat", work / "vrl.dat");

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || chdir(work.c_str()) != 0) _exit(126);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl(VRL_BINARY, "vrl", static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string seen;
  ASSERT_TRUE(wait_for(master, seen, "donner le degre de la gamme", 10000)) << seen;
  ASSERT_EQ(write(master, "0\n", 2), 2);
  ASSERT_TRUE(wait_for(master, seen, "Press Enter to Continue.", 10000)) << seen;

  // Still running a while later: it waits for the operator.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);

  ASSERT_EQ(write(master, "\n", 1), 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::string ignored;
    wait_for(master, ignored, "\x01", 20);  // keep the terminal drained
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_EQ(done, pid) << "still waiting after Enter";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(master);

  // The report is the one of the same run redirected.
  EXPECT_EQ(vrl::slurp(work / "vrl.out"),
            vrl::slurp(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata" / "all_zero" / "vrl.out"));
  fs::remove_all(work);
}

}  // namespace
