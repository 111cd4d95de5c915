// The command line's file names checked against each other.
#include "programs/output_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>

#include "programs/output_file.h"

namespace vrl {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// A file that is written into rather than replaced: a device, a FIFO, a
// socket (the outputs' links followed). Two outputs into /dev/null are no
// conflict: each write goes in as a shell's redirection would.
bool written_into(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> check_names(const CommandLineFiles& files) {
  const auto to_stdout = [&files](const NamedFile& f) {
    return f.name == "-" &&
           std::find(files.stdout_options.begin(), files.stdout_options.end(), f.option) != files.stdout_options.end();
  };
  if (files.input.name.empty()) return files.input.option + ": the file name is empty";
  for (const NamedFile& out : files.outputs) {
    if (out.name.empty()) return out.option + ": the file name is empty";
  }
  if (std::count_if(files.outputs.begin(), files.outputs.end(), to_stdout) > 1) {
    return "only one of " + listed(files.stdout_options) + " can go to standard output (-)";
  }
  for (std::size_t i = 0; i < files.outputs.size(); ++i) {
    const NamedFile& a = files.outputs[i];
    if (to_stdout(a)) continue;
    if (same_file(a.name, files.input.name)) {
      return a.option + " " + a.name + ": it is the input file";
    }
    for (const NamedFile& read : files.other_inputs) {
      if (!read.name.empty() && read.name != "-" && !written_into(a.name) && same_file(a.name, read.name)) {
        return a.option + " " + a.name + ": " + read.option + " reads it";
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      const NamedFile& b = files.outputs[j];
      if (!to_stdout(b) && !written_into(a.name) && same_file(a.name, b.name))
        return a.option + " " + a.name + ": " + b.option + " writes the same file";
    }
  }
  return std::nullopt;
}

}  // namespace vrl
