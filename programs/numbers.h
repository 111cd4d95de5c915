// The one parser of each kind of number the programs' options take: whole
// numbers (optional, or one naming its option), lists of holes, and the
// length unit of --unit. Every fault is an OptionError naming the option.
//
//   if (std::optional<long long> n = vrl::whole_number(" 12", 0, 1024)) ...  // 12
//   "--threads: 'x' is not a whole number " + vrl::whole_number_range(0, 1024)
#ifndef VRL_PROGRAMS_NUMBERS_H_
#define VRL_PROGRAMS_NUMBERS_H_

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "programs/option_error.h"

namespace vrl {

// The whole number text writes (blanks around it allowed, a sign only
// "-"), when it lies within [low, high]; nothing otherwise, a number too
// large for a long long among them.
std::optional<long long> whole_number(std::string_view text, long long low,
                                      long long high = std::numeric_limits<long long>::max());

// The range as a message gives it: "from 0 to 1024".
std::string whole_number_range(long long low, long long high);

// The whole number of option within [low, high]; throws OptionError
// ("--threads: \"x\" is not a whole number from 0 to 1024") otherwise.
long long parse_whole(std::string_view option, std::string_view text, long long low, long long high);

// Hole numbers and ranges a-b separated by commas ("1,3-5"), each from 1
// up, ascending without repeats. A hole beyond kMaxHoles is kept as given
// (once), for the caller to refuse against the description's holes.
// Throws OptionError naming option on an empty entry, an entry that is no
// hole number, or a range that runs backwards.
std::vector<int> parse_holes(std::string_view option, std::string_view list);

// "m", "cm", "mm", "in" (description/units.h). Throws OptionError naming
// --unit on anything else.
LengthUnit parse_unit(std::string_view text);

}  // namespace vrl

#endif  // VRL_PROGRAMS_NUMBERS_H_
