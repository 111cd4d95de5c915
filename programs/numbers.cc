// Whole numbers and units of the command lines.
#include "programs/numbers.h"

#include <charconv>
#include <system_error>

#include "base/errors.h"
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

long long parse_whole(std::string_view option, std::string_view text, long long low, long long high) {
  if (const std::optional<long long> value = whole_number(text, low, high)) return *value;
  throw OptionError(std::string(option) + ": " + quote_token(text) + " is not a whole number " +
                    whole_number_range(low, high));
}

LengthUnit parse_unit(std::string_view text) {
  if (const std::optional<LengthUnit> unit = find_unit(text)) return *unit;
  throw OptionError("--unit: " + quote_token(text) + " is not a length unit (expected m, cm, mm or in)");
}

}  // namespace vrl
