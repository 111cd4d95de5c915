// Which options a command line names.
#include "programs/named_options.h"

#include <algorithm>

namespace vrl {

NamedOptions::NamedOptions(int argc, char** argv) : every_(false) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') continue;  // a value, or "-" alone
    if (arg[1] != '-') {
      if (arg[1] >= '0' && arg[1] <= '9') continue;  // a negative number
      every_ = true;                                 // -h among them
      break;
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    if (name == "--help" || name == "--help-all") {
      every_ = true;
      break;
    }
    named_.push_back(name);
  }
  if (every_) named_.clear();
}

bool NamedOptions::operator()(std::string_view names) const {
  if (every_) return true;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    if (std::find(named_.begin(), named_.end(), name) != named_.end()) return true;
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace vrl
