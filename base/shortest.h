// The shortest decimal text of a float: the fewest significant digits that
// read back as exactly that float, and of those the nearest to it, in the
// notation std::to_chars(float) writes (fixed unless scientific is
// shorter). Every text of a float meant to be read back by a program comes
// from here: the JSON and CSV results, the tuned description's values, the
// HTML page's data- attributes, the tuner's table of values, and the
// designer's module, whose C++ library has no floating-point std::to_chars
// and so writes the same bytes through shortest_by_search.
#ifndef VRL_TEXTIO_SHORTEST_H_
#define VRL_TEXTIO_SHORTEST_H_

#include <string>
#include <string_view>

namespace vrl {

// "440", "2765.0312", "1.4344e+10", "3.5e-05", "0", "-0"; a value that is
// not finite as to_chars writes it ("inf", "-inf", "nan", "-nan"), which
// the description reader reads back. (Declared in vrl/rewrite.h as well.)
// std::to_chars where the C++ library has it, shortest_by_search otherwise.
std::string shortest_decimal(float v);

// The same, with not_finite in place of a value that is not finite: the
// JSON and the page write "null", a CSV field is left empty. The one
// difference between the writers; the digits of a finite value are the
// same everywhere.
std::string shortest_decimal(float v, std::string_view not_finite);

// The same text as shortest_decimal(v) found without std::to_chars: for 1
// to 9 significant digits, the nearest decimal and its two neighbours are
// read back until one gives v (in double arithmetic where that is exact,
// strtof elsewhere).
std::string shortest_by_search(float v);

}  // namespace vrl

#endif  // VRL_TEXTIO_SHORTEST_H_
