// The shortest decimal text of a float.
#include "textio/shortest.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vrl {

std::string shortest_decimal(float v) {
  // The longest shortest text, "-1.17549435e-38", has 15 characters.
  std::array<char, 32> text;
  const std::to_chars_result r = std::to_chars(text.data(), text.data() + text.size(), v);
  return std::string(text.data(), r.ptr);
}

std::string shortest_decimal(float v, std::string_view not_finite) {
  if (!std::isfinite(v)) return std::string(not_finite);
  return shortest_decimal(v);
}

}  // namespace vrl
