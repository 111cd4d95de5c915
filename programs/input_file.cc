// Files named on the command line, read whole.
#include "programs/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/input_limit.h"
#include "textio/free_form.h"
#include "vrl/error.h"

namespace vrl {

namespace {

namespace fs = std::filesystem;

}  // namespace

// The whole description file as bytes. A line longer than the reader takes
// is refused as the reader refuses it, at its line, before more is read.
std::string read_input_file(const std::string& name) {
  const auto failure = [&name](const std::string& what, int error) {
    return Error(Fault::kFile, name, 0,
                 what + " (" + std::string(error != 0 ? std::strerror(error) : "read error") + ")");
  };
  std::error_code ec;
  if (fs::is_directory(name, ec)) throw failure("cannot open", EISDIR);
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) throw failure("cannot open", errno);
  std::string bytes;
  std::size_t line_start = 0;
  int line = 1;
  char chunk[1 << 16];
  while (in) {
    errno = 0;
    in.read(chunk, sizeof chunk);
    const int error = errno;
    if (in.bad()) throw failure("cannot be read", error);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        ++line;
        line_start = bytes.size() + i + 1;
      }
    }
    bytes.append(chunk, got);
    // The line end and a CR before it are not part of the line.
    std::size_t length = bytes.size() - line_start;
    if (length > 0 && bytes.back() == '\r') --length;
    if (length > LineReader::kMaxLineLength) {
      throw Error(Fault::kBadLine, name, line,
                  "bad line (longer than " + std::to_string(LineReader::kMaxLineLength) + " characters)");
    }
    if (bytes.size() > kMaxInputBytes) {
      throw input_too_long(name);
    }
  }
  return bytes;
}

}  // namespace vrl
