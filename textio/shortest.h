// The shortest decimal text of a float, as std::to_chars(float) writes it:
// the fewest significant digits that read back to the same float (the
// nearest of them to its exact value), in fixed notation unless scientific
// notation is shorter ("440", "0.0025", "3.5e-05", "4.32e+08", "-0", "inf",
// "-nan"). Every shortest real the system writes (the JSON results, the
// rewritten description) comes from here, so that the designer's module,
// whose C++ library has no floating-point std::to_chars, writes the same
// bytes as the native program.
#ifndef VRL_TEXTIO_SHORTEST_H_
#define VRL_TEXTIO_SHORTEST_H_

#include <string>

namespace vrl {

// std::to_chars where the C++ library has it, shortest_by_search otherwise.
std::string shortest_text(float v);

// The same text found without std::to_chars: for 1 to 9 significant
// digits, the nearest decimal and its two neighbours are read back until
// one gives v (in double arithmetic where that is exact, strtof elsewhere).
std::string shortest_by_search(float v);

}  // namespace vrl

#endif  // VRL_TEXTIO_SHORTEST_H_
