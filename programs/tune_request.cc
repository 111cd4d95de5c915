// Reading vrl-tune's request of a tuning from its texts.
#include "programs/tune_request.h"

#include <limits>

#include "base/errors.h"
#include "base/trim.h"
#include "programs/input_file.h"

namespace vrl {

// Each text is handed to its parser in turn, and the first bad one throws out of the function, so
// the order of the statements decides which fault is reported. The unit is read before the drills
// because their sizes are converted with it; the diameter limits and bounds stay in the command
// line's units. No description is needed yet.
TuningAsked tuning_asked(const TuneTexts& o) {
  TuningAsked a;
  VaryRequest& request = a.request;
  TuneSettings& settings = a.settings;
  request = parse_vary(o.vary);
  if (o.holes) {
    if (!request.diameters) throw OptionError("--holes chooses diameters: it needs DTROU in --vary");
    request.holes = parse_holes("--holes", *o.holes);
  }
  settings.range = parse_range(o.range);
  a.unit = parse_unit(o.unit);
  const LengthUnit unit = a.unit;
  if (o.objective == "rms") {
    settings.objective = Objective::kRms;
  } else if (o.objective == "max") {
    settings.objective = Objective::kMax;
  } else {
    throw OptionError("--objective: " + quote_token(o.objective) + " is not rms or max");
  }
  a.min_mm = o.min_diameter ? parse_positive("--min-diameter", *o.min_diameter) : 0.0;
  a.max_mm =
      o.max_diameter ? parse_positive("--max-diameter", *o.max_diameter) : std::numeric_limits<double>::infinity();
  for (const std::string& b : o.bounds) a.bounds.push_back(parse_bound(b));
  if (o.drills) {
    // Text that is wholly a number is a step, even "0" or "-1", which parse_positive then refuses
    // instead of opening a file.
    if (is_drill_step(*o.drills)) {
      settings.drills = drill_step(parse_positive("--drills", *o.drills), unit);
      a.drills_text = "every " + trim_blanks(*o.drills) + " mm";
    } else {
      const std::string list = read_input_file(*o.drills);
      settings.drills = drill_file(list, *o.drills, unit);
      a.drills_text = "the " + std::to_string(settings.drills.sizes.size()) + " sizes of " + *o.drills;
    }
  }
  return a;
}

}  // namespace vrl
