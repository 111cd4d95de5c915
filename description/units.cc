// The length units of a description.
#include "description/units.h"

namespace vrl {

std::optional<LengthUnit> find_unit(std::string_view text) {
  // Trimming narrows this view without copying; a text of blanks alone ends empty and matches no
  // unit.
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // Matching is exact and case-sensitive: " mm\t" gives kMm, while "MM" or "m m" gives nullopt.
  if (t == "m") return LengthUnit::kM;
  if (t == "cm") return LengthUnit::kCm;
  if (t == "mm") return LengthUnit::kMm;
  if (t == "in") return LengthUnit::kIn;
  return std::nullopt;
}

}  // namespace vrl
