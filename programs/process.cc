// The process-wide helpers: the standard streams, the cleanup signals and
// the unpredictable bits of the hidden file names.
#include "programs/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ios>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "base/splitmix.h"
#include "vrl/error.h"

namespace vrl {

void hold_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

namespace {

std::string& program_name() {
  static std::string name;
  return name;
}

}  // namespace

void start_process(std::string_view program) {
  program_name() = program;
  hold_closed_standard_streams();
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
}

std::string one_line(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

void tell(const std::string& line) {
  if (program_name().empty()) return;
  std::cerr << program_name() << ": " << one_line(line) << '\n';
  std::cerr.flush();
}

void write_whole(int fd, std::string_view bytes, const std::string& stream) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw Error(Fault::kFile, stream, 0, "cannot be written completely (" + system_reason(n < 0 ? errno : EIO) + ")");
    }
    done += static_cast<std::size_t>(n);
  }
}

void write_standard_output(std::string_view bytes) {
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    throw Error(Fault::kFile, "console", 0,
                "cannot be written completely (" + system_reason(errno != 0 ? errno : EIO) + ")");
  }
  write_whole(STDOUT_FILENO, bytes, "console");
}

void install_cleanup_handler(void (*handler)(int)) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanupSignals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

std::uint64_t unpredictable() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  static std::uint64_t counter = 0;
  return splitmix64_mix(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * kSplitMixGamma));
}

}  // namespace vrl
