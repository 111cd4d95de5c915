// The files the programs read whole before they use them: the description
// (vrl with options, vrl-tune), a targets file, a list of drill sizes.
#ifndef VRL_PROGRAMS_INPUT_FILE_H_
#define VRL_PROGRAMS_INPUT_FILE_H_

#include <string>

namespace vrl {

// The bytes of the file name, read once, so that a FIFO or a pipe given as
// the input serves every use of it. A line longer than the description
// reader takes is refused as that reader refuses it, at its line, before
// more is read; so is a file of more than kMaxInputBytes (64 MiB, with
// input_too_long's message: base/input_limit.h). Faults throw an Error of
// kind kFile or kBadLine naming the file.
std::string read_input_file(const std::string& name);

}  // namespace vrl

#endif  // VRL_PROGRAMS_INPUT_FILE_H_
