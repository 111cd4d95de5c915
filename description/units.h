// The length units a description can be written in, as the maker names
// them on a command line: the model itself converts nothing, so a
// description is coherent in its unit, and the unit only says how to read
// its sizes for people (the plausibility checks, the maker's figures).
#ifndef VRL_DESCRIPTION_UNITS_H_
#define VRL_DESCRIPTION_UNITS_H_

#include <optional>
#include <string_view>

namespace vrl {

enum class LengthUnit { kM, kCm, kMm, kIn };

// "m", "cm", "mm" or "in", spaces and tabs around it allowed; nothing
// otherwise.
std::optional<LengthUnit> find_unit(std::string_view text);

// The unit's name, and millimetres in one unit of it.
inline const char* unit_name(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::kM:
      return "m";
    case LengthUnit::kCm:
      return "cm";
    case LengthUnit::kMm:
      return "mm";
    case LengthUnit::kIn:
      return "in";
  }
  return "m";
}

inline double mm_per_unit(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::kM:
      return 1000.0;
    case LengthUnit::kCm:
      return 10.0;
    case LengthUnit::kMm:
      return 1.0;
    case LengthUnit::kIn:
      return 25.4;
  }
  return 1000.0;
}

}  // namespace vrl

#endif  // VRL_DESCRIPTION_UNITS_H_
