// The options of the breath and the clay on the command lines: vrl's and
// vrl-tune's pressures (--breath LOW:HIGH, --breath-curve P1:PN or FILE, in
// pascals) and vrl-tune's shrinkage plan (--shrink 12% or
// --shrink drying=6%,bisque=5%,glaze=1%, from wet to fired). Every fault is
// an OptionError naming the option.
#ifndef VRL_PROGRAMS_BREATH_OPTIONS_H_
#define VRL_PROGRAMS_BREATH_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stages.h"
#include "programs/option_error.h"

namespace vrl {

// Two pressures in pascals, 0 < low < high.
struct PressureRange {
  double low = 0.0, high = 0.0;
};

// The blowing pressures taken, in pascals: a breath is some tens to some
// thousands.
constexpr double kLeastBreathPa = 1.0;
constexpr double kMostBreathPa = 100000.0;

// "LOW:HIGH", blanks around each number allowed ("100:2000"). Throws
// OptionError naming option when either is not a positive finite number
// from kLeastBreathPa to kMostBreathPa, or low is not below high, as
// floats too.
PressureRange parse_pressures(std::string_view option, std::string_view text);

// Whether text is meant as two pressures (it holds a ':' and no path
// separator, and what precedes the ':' is a number) rather than a file.
bool is_pressure_range(std::string_view text);

// The pressure of each of notes degrees on the geometric curve from p.low
// (degree 1) to p.high (the last degree); one degree: p.low.
std::vector<float> geometric_curve(const PressureRange& p, int notes);

// The pressure of each of notes degrees from the text of a CSV file
// "degree,pa" (base/csv.h: a header row "degree,pa" allowed, "Pa" after a
// number taken), named name in messages; every degree once, each from
// kLeastBreathPa to kMostBreathPa. Throws
// OptionError naming option, the file and the line.
std::vector<float> curve_file(std::string_view option, std::string_view text, const std::string& name, int notes);

// "12%" (one step, named "fired"), or NAME=S%,... in order from wet to
// fired, each name once, of letters, digits, '-' and '_', and not "wet"
// (the stage before the first step); each S a percentage from 0 up to
// (not including) 50, and so all the steps together: the fired lengths
// at least half the wet ones, the sizes grown back finite. Throws
// OptionError naming --shrink.
std::vector<ClayStep> parse_shrink(std::string_view text);

}  // namespace vrl

#endif  // VRL_PROGRAMS_BREATH_OPTIONS_H_
