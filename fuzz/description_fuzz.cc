// libFuzzer target: a whole run over string streams, that is the description
// reader with its echo, the scale, the report header, the degree dialogue
// and the evaluation of the selected notes with their result blocks.
//
// Input: byte 0 is the degree typed at the console (as a signed byte, so
// negative, zero and degrees beyond the scale all occur); the rest is
// "vrl.dat".
//
// Besides the sanitizers, it checks that a run ends normally or with a
// Error and nothing else, and that two runs over the same input write
// the same report and console: no state survives from one run to the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "base/errors.h"
#include "engine/run.h"
#include "programs/console_run.h"

namespace {

struct Output {
  std::string report, console, fault;
};

Output run_once(const std::string& description, const std::string& answer) {
  auto run = std::make_unique<vrl::Run>();
  std::istringstream dat(description);
  std::istringstream console_in(answer);
  std::ostringstream report, con;
  Output out;
  try {
    vrl::run_vrl(*run, dat, report, console_in, con, false);
  } catch (const vrl::Error& e) {
    out.fault = e.what();
  }
  out.report = report.str();
  out.console = con.str();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vrl::setup_arithmetic();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string answer = std::to_string(static_cast<int>(static_cast<std::int8_t>(data[0]))) + "\n";
  const std::string description(reinterpret_cast<const char*>(data + 1), size - 1);
  Output first = run_once(description, answer);
  Output second = run_once(description, answer);
  if (first.report != second.report || first.console != second.console || first.fault != second.fault) {
    std::fprintf(stderr, "FINDING: two runs over the same input differ\n");
    std::abort();
  }
  return 0;
}
