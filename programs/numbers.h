// The whole numbers the programs' options take.
//
//   if (std::optional<long long> n = vrl::whole_number(" 12", 0, 1024)) ...  // 12
//   "--threads: 'x' is not a whole number " + vrl::whole_number_range(0, 1024)
#ifndef VRL_PROGRAMS_NUMBERS_H_
#define VRL_PROGRAMS_NUMBERS_H_

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vrl {

// The whole number text writes (blanks around it allowed, a sign only
// "-"), when it lies within [low, high]; nothing otherwise, a number too
// large for a long long among them.
std::optional<long long> whole_number(std::string_view text, long long low,
                                      long long high = std::numeric_limits<long long>::max());

// The range as a message gives it: "from 0 to 1024".
std::string whole_number_range(long long low, long long high);

}  // namespace vrl

#endif  // VRL_PROGRAMS_NUMBERS_H_
