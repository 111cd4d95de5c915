// The lists of the tuner's command line: the record names of --vary
// ("DTROU,VINT") and the holes of --holes ("1,3-5"), and the varied values
// they give for a description.
#ifndef VRL_TUNER_VALUE_LISTS_H_
#define VRL_TUNER_VALUE_LISTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/tune.h"

namespace vrl {

// A command line that cannot be taken as it stands. what() is the whole
// message without the program name.
class OptionError : public Error {
 public:
  explicit OptionError(const std::string& message) : Error(Fault::kUsage, message) {}
};

struct VaryRequest {
  bool diameters = false;  // DTROU
  bool volume = false;     // VINT
  bool window = false;     // SEMB
  std::vector<int> holes;  // 1-based, ascending, no repeat; empty: every hole
};

// Record names separated by commas, in any case and any order; a name given
// twice counts once. Throws OptionError on an unknown or empty name.
VaryRequest parse_vary(std::string_view list);

// Hole numbers and ranges a-b separated by commas, each from 1 to
// kMaxHoles (a range with a <= b); ascending, without repeats. Throws
// OptionError.
std::vector<int> parse_holes(std::string_view list);

// The bound factor of --range: a finite number above 1. Throws OptionError.
float parse_range(std::string_view text);

// The values request names for d: the diameters first (in hole order),
// then VINT, then SEMB. Throws OptionError when a hole is beyond d's NTROU.
std::vector<VariedValue> varied_values(const VaryRequest& request, const Description& d);

}  // namespace vrl

#endif  // VRL_TUNER_VALUE_LISTS_H_
