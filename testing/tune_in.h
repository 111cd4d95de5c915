// The real vrl-tune run in a scratch folder, for the program's tests:
// standard input empty, its status and both streams returned.
#ifndef VRL_TESTING_TUNE_IN_H_
#define VRL_TESTING_TUNE_IN_H_

#include <string>
#include <vector>

#include "testing/test_files.h"

namespace vrl {

inline ProgramRun tune_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(VRL_TUNE_BINARY, args, dir.path(), "");
}

}  // namespace vrl

#endif  // VRL_TESTING_TUNE_IN_H_
