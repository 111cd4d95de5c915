// The vrl program: opens "vrl.dat" and "vrl.out" in the current directory,
// runs, and turns any fault into one line on standard error and exit
// status 1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "driver/program.h"
#include "driver/run.h"
#include "textio/errors.h"

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

[[noreturn]] void file_fault(const std::string& name, const std::string& what, int error) {
  throw vrl::RunError(vrl::Fault::kFile, name, 0, what + " (" + reason(error) + ")");
}

// Opens the description, creating it empty when it does not exist.
void open_description(std::ifstream& dat) {
  std::error_code ec;
  if (std::filesystem::is_directory("vrl.dat", ec)) file_fault("vrl.dat", "cannot read", EISDIR);
  errno = 0;
  if (!std::filesystem::exists("vrl.dat", ec)) {
    std::ofstream create("vrl.dat", std::ios::app);
    if (!create) file_fault("vrl.dat", "cannot create", errno);
  }
  errno = 0;
  dat.open("vrl.dat", std::ios::in | std::ios::binary);
  if (!dat) file_fault("vrl.dat", "cannot open", errno);
}

void check_written(std::ostream& out, const std::string& name) {
  errno = 0;
  out.flush();
  if (!out) file_fault(name, "cannot be written completely", errno);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  vrl::setup_arithmetic();
  std::ifstream dat;
  std::ofstream report;
  try {
    open_description(dat);
    errno = 0;
    report.open("vrl.out", std::ios::out | std::ios::trunc | std::ios::binary);
    if (!report) file_fault("vrl.out", "cannot create", errno);

    auto run = std::make_unique<vrl::Run>();
    bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    try {
      vrl::run_vrl(*run, dat, report, std::cin, std::cout, interactive);
    } catch (const vrl::RunError&) {
      // Keep what the report holds, but report the first fault.
      report.flush();
      throw;
    }
    if (dat.bad()) file_fault("vrl.dat", "cannot be read", EIO);
    check_written(report, "vrl.out");
    errno = 0;
    report.close();
    if (report.fail()) file_fault("vrl.out", "cannot be written completely", errno);
    check_written(std::cout, "console");
  } catch (const vrl::RunError& error) {
    std::cout.flush();
    std::cerr << "vrl: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
