// The bound of every input.
#include "base/input_limit.h"

#include <string>

namespace vrl {

Error input_too_long(const std::string& name) {
  return Error(Fault::kFile, name, 0, "cannot be read (longer than " + std::to_string(kMaxInputBytes) + " bytes)");
}

std::string read_bounded(std::istream& in, const std::string& name) {
  std::string bytes;
  char chunk[1 << 16];
  while (in) {
    in.read(chunk, sizeof chunk);
    if (in.bad()) throw Error(Fault::kFile, name, 0, "cannot be read completely");
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxInputBytes) throw input_too_long(name);
  }
  return bytes;
}

}  // namespace vrl
