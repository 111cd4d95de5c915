// The vrl program: opens "vrl.dat" and "vrl.out" in the current directory,
// runs, and turns any fault into one line on standard error and exit
// status 1. A run that ends with status 0 has written its whole report and
// its whole console output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "driver/program.h"
#include "driver/run.h"
#include "textio/errors.h"

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

vrl::RunError file_fault(const std::string& name, const std::string& what, int error) {
  return vrl::RunError(vrl::Fault::kFile, name, 0, what + " (" + reason(error) + ")");
}

// A standard stream that the caller left closed would otherwise be taken by
// the first file opened, and the console would read or write the report.
// Such a descriptor is held by /dev/null opened the wrong way round, so that
// using it fails (EBADF) as it would have on the closed stream.
void hold_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// Opens the description for reading. A missing one is created empty, but
// only once the report has been opened (see main), so that nothing is left
// behind when the report cannot be created.
std::optional<vrl::RunError> open_description(std::ifstream& dat, bool* missing) {
  std::error_code ec;
  *missing = false;
  if (std::filesystem::is_directory("vrl.dat", ec)) return file_fault("vrl.dat", "cannot open", EISDIR);
  if (!std::filesystem::exists("vrl.dat", ec)) {
    *missing = true;
    return std::nullopt;
  }
  errno = 0;
  dat.open("vrl.dat", std::ios::in | std::ios::binary);
  if (!dat) return file_fault("vrl.dat", "cannot open", errno);
  return std::nullopt;
}

std::optional<vrl::RunError> open_report(std::ofstream& report) {
  std::error_code ec;
  // Truncating a report that is the description itself (a link) would
  // destroy the description before it is read.
  if (std::filesystem::equivalent("vrl.out", "vrl.dat", ec)) {
    return vrl::RunError(vrl::Fault::kFile, "vrl.out", 0, "cannot create (it is the same file as vrl.dat)");
  }
  errno = 0;
  report.open("vrl.out", std::ios::out | std::ios::trunc | std::ios::binary);
  if (!report) return file_fault("vrl.out", "cannot create", errno);
  return std::nullopt;
}

std::optional<vrl::RunError> create_description(std::ifstream& dat) {
  errno = 0;
  std::ofstream create("vrl.dat", std::ios::app);
  if (!create) return file_fault("vrl.dat", "cannot create", errno);
  create.close();
  errno = 0;
  dat.open("vrl.dat", std::ios::in | std::ios::binary);
  if (!dat) return file_fault("vrl.dat", "cannot open", errno);
  return std::nullopt;
}

// The report and the console output throw std::ios_base::failure as soon as
// a write fails: the run stops there instead of going on without them.
// Which of the two failed is read from their states.
vrl::RunError write_fault(const std::ofstream& report, int error) {
  if (report.bad()) return file_fault("vrl.out", "cannot be written completely", error);
  return file_fault("console", "cannot be written completely", error);
}

// Pushes out what the report holds and closes it; true when every byte of it
// reached the file.
bool close_report(std::ofstream& report, int* error) {
  report.exceptions(std::ios::goodbit);
  if (report.bad()) return false;
  errno = 0;
  report.flush();
  if (report.bad()) {
    *error = errno;
    return false;
  }
  errno = 0;
  report.close();
  if (report.fail()) {
    *error = errno;
    return false;
  }
  return true;
}

}  // namespace

int main() {
  hold_closed_standard_streams();
  // A report that reaches the file-size limit fails with EFBIG and is
  // reported, instead of the process being killed by the signal.
  std::signal(SIGXFSZ, SIG_IGN);
  // Likewise a console piped into a program that has ended: the write fails
  // with EPIPE and is reported, and the report keeps what it holds.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  vrl::setup_arithmetic();

  std::ifstream dat;
  std::ofstream report;
  std::optional<vrl::RunError> fault;
  std::optional<std::string> internal;  // a fault outside the run's own kinds
  int report_error = 0;
  try {
    bool missing = false;
    fault = open_description(dat, &missing);
    if (!fault) fault = open_report(report);
    if (!fault && missing) fault = create_description(dat);
    if (!fault) {
      report.exceptions(std::ios::badbit);
      std::cout.exceptions(std::ios::badbit);
      auto run = std::make_unique<vrl::Run>();
      bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
      vrl::run_vrl(*run, dat, report, std::cin, std::cout, interactive);
      std::cout.flush();
    }
  } catch (const vrl::RunError& error) {
    fault = error;
  } catch (const std::ios_base::failure&) {
    report_error = errno;
    fault = write_fault(report, report_error);
  } catch (const std::bad_alloc&) {
    internal = "out of memory";
  } catch (const std::exception& error) {
    internal = std::string("internal error (") + error.what() + ")";
  }

  // Whatever ended the run, the report keeps what was written to it. A
  // report that could not be written completely is the fault that counts:
  // its content is not what the other message would let one believe.
  if (report.is_open() && !close_report(report, &report_error)) {
    fault = file_fault("vrl.out", "cannot be written completely", report_error);
    internal.reset();
  }
  std::cout.exceptions(std::ios::goodbit);
  errno = 0;
  std::cout.flush();
  if (!std::cout && !fault && !internal) fault = file_fault("console", "cannot be written completely", errno);

  if (fault || internal) {
    std::cerr << "vrl: " << (fault ? std::string(fault->what()) : *internal) << '\n';
    return 1;
  }
  return 0;
}
