// The real programs run in a scratch folder, for their tests: vrl with
// what its standard input is given, vrl-finger and vrl-tune with it empty;
// each returns the status and both streams.
#ifndef VRL_TESTING_PROGRAM_RUNS_H_
#define VRL_TESTING_PROGRAM_RUNS_H_

#include <string>
#include <vector>

#include "testing/test_files.h"

namespace vrl {

inline ProgramRun vrl_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return run_program(VRL_BINARY, args, dir.path(), input);
}

inline ProgramRun finger_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_FINGER_BINARY, args, dir.path(), "");
}

#ifdef VRL_TUNE_BINARY
inline ProgramRun tune_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_TUNE_BINARY, args, dir.path(), "");
}
#endif

}  // namespace vrl

#endif  // VRL_TESTING_PROGRAM_RUNS_H_
