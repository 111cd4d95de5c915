// Whole numbers, lists of holes and units of the command lines.
#include "programs/numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "base/errors.h"
#include "base/trim.h"
#include "vrl/model.h"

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

long long parse_whole(std::string_view option, std::string_view text, long long low, long long high) {
  if (const std::optional<long long> value = whole_number(text, low, high)) return *value;
  throw OptionError(std::string(option) + ": " + quote_token(text) + " is not a whole number " +
                    whole_number_range(low, high));
}

std::vector<int> parse_holes(std::string_view option, std::string_view text) {
  std::vector<int> holes;
  const auto hole = [&](std::string_view item) {
    const std::optional<long long> h = whole_number(item, 1, std::numeric_limits<int>::max());
    if (!h) {
      throw OptionError(std::string(option) + ": " + quote_token(item) + " in " + quote_token(text) +
                        " is not a hole number (holes count from 1)");
    }
    return static_cast<int>(*h);
  };
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string item = trim_blanks(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (item.empty()) {
      throw OptionError(std::string(option) + ": empty entry in " + quote_token(text) +
                        " (expected hole numbers and ranges like 1,3-5)");
    }
    const std::size_t dash = item.find('-', 1);
    if (dash == std::string_view::npos) {
      holes.push_back(hole(item));
    } else {
      const int first = hole(item.substr(0, dash));
      const int last = hole(item.substr(dash + 1));
      if (last < first) throw OptionError(std::string(option) + ": range " + quote_token(item) + " runs backwards");
      for (int h = first; h <= last && h <= kMaxHoles; ++h) holes.push_back(h);
      if (last > kMaxHoles) holes.push_back(last);
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  std::sort(holes.begin(), holes.end());
  holes.erase(std::unique(holes.begin(), holes.end()), holes.end());
  return holes;
}

LengthUnit parse_unit(std::string_view text) {
  if (const std::optional<LengthUnit> unit = find_unit(text)) return *unit;
  throw OptionError("--unit: " + quote_token(text) + " is not a length unit (expected m, cm, mm or in)");
}

}  // namespace vrl
