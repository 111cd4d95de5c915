// The bound of every input read whole or line by line: the description,
// a targets file, a list of drill sizes, whether the programs, the library
// or the Python module read it.
#ifndef VRL_BASE_INPUT_LIMIT_H_
#define VRL_BASE_INPUT_LIMIT_H_

#include <cstddef>
#include <istream>
#include <string>

#include "vrl/error.h"

namespace vrl {

// The most an input may hold: far beyond any instrument, and few enough
// that an endless input (/dev/zero, a pipe that never ends) is refused
// quickly rather than filling the memory.
constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// The one fault of an input longer than kMaxInputBytes: kind kFile, the
// stream name, no line, "cannot be read (longer than 67108864 bytes)".
Error input_too_long(const std::string& name);

// The rest of the stream in, read whole but refused with input_too_long
// as soon as it holds more than kMaxInputBytes; a read error throws an
// Error of kind kFile "cannot be read completely". The stream's state is
// left as the reading leaves it.
std::string read_bounded(std::istream& in, const std::string& name);

}  // namespace vrl

#endif  // VRL_BASE_INPUT_LIMIT_H_
