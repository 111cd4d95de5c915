// The request of a program's --input.
#include "programs/program_request.h"

#include <iostream>

#include "programs/input_file.h"
#include "programs/process.h"

namespace vrl {

Request program_request(const std::string& program, const std::string& input, const TargetOptions& target, bool force,
                        const TargetPlan& plan, LengthUnit unit, Compute compute) {
  Request r;
  r.text = read_input_file(input);
  r.name = input;
  r.plan = plan;
  r.unit = unit;
  r.strict = target.strict;
  r.force = force;
  r.compute = compute;
  r.fields = {"--strict", "--force"};
  r.on_warning = [program](const std::string& w) { std::cerr << program << ": warning: " << one_line(w) << "\n"; };
  return r;
}

}  // namespace vrl
