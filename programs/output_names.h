// The checks every program makes of the file names on its command line
// before any file is opened: no name empty, no output that is the input
// (under any spelling or link), no two outputs on one file, and at most one
// output on standard output. A refusal is a usage error (exit status 2),
// given as its message without the program's name.
#ifndef VRL_PROGRAMS_OUTPUT_NAMES_H_
#define VRL_PROGRAMS_OUTPUT_NAMES_H_

#include <optional>
#include <string>
#include <vector>

namespace vrl {

// A file named by an option, the name as given.
struct NamedFile {
  std::string option;  // "--json"
  std::string name;
};

struct CommandLineFiles {
  NamedFile input;
  std::vector<NamedFile> outputs;  // only the outputs asked for
  // The options whose "-" is standard output, in the order the message
  // lists them; for any other option "-" is a file of that name.
  std::vector<std::string> stdout_options;
  // The other files the run reads (a targets file, a list of drill sizes):
  // no output may be one of them either.
  std::vector<NamedFile> other_inputs = {};
};

// The first problem with the names, as "--json vrl.dat: it is the input
// file"; nothing when every name can be used. Checked in this order: empty
// names (the input first), more than one output on standard output, then
// each output in the order given against the input, the other files read
// ("--csv t.csv: --targets reads it") and the outputs before it ("--csv r:
// --json writes the same file"). Two outputs into one
// device or FIFO (/dev/null) are allowed: neither replaces it.
std::optional<std::string> check_names(const CommandLineFiles& files);

}  // namespace vrl

#endif  // VRL_PROGRAMS_OUTPUT_NAMES_H_
