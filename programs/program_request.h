// The request a program makes of the description its --input names: the
// text read whole, the targets plan, the unit, --strict and --force, named
// so in the refusals, and the warnings printed as they are found.
#ifndef VRL_PROGRAMS_PROGRAM_REQUEST_H_
#define VRL_PROGRAMS_PROGRAM_REQUEST_H_

#include <string>

#include "description/units.h"
#include "programs/target_options.h"
#include "request/request.h"
#include "vrl/targets.h"

namespace vrl {

// program: the name the warnings are printed after ("vrl-tune"). Throws
// Error (kind kFile) when the input cannot be read.
Request program_request(const std::string& program, const std::string& input, const TargetOptions& target, bool force,
                        const TargetPlan& plan, LengthUnit unit, Compute compute);

}  // namespace vrl

#endif  // VRL_PROGRAMS_PROGRAM_REQUEST_H_
