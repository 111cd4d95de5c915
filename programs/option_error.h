// The fault of a command line that cannot be taken as it stands: every
// program reports it as one line naming the option, with exit status 2
// (programs/command_line.h: exit_status).
#ifndef VRL_PROGRAMS_OPTION_ERROR_H_
#define VRL_PROGRAMS_OPTION_ERROR_H_

#include <string>

#include "vrl/error.h"

namespace vrl {

// what() is the whole message without the program name.
class OptionError : public Error {
 public:
  explicit OptionError(const std::string& message) : Error(Fault::kUsage, message) {}
};

}  // namespace vrl

#endif  // VRL_PROGRAMS_OPTION_ERROR_H_
