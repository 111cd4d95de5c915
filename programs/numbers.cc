// Whole numbers of the command lines.
#include "programs/numbers.h"

#include <charconv>
#include <system_error>

#include "base/trim.h"

namespace vrl {

std::optional<long long> whole_number(std::string_view text, long long low, long long high) {
  const std::string t = trim_blanks(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::string whole_number_range(long long low, long long high) {
  return "from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace vrl
