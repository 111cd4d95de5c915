// vrl-tune's request of a tuning, as texts: --vary, --holes, --range,
// --unit, --objective, --min-diameter, --max-diameter, --bound and
// --drills as the command line gives them, read into the tuner's settings.
// vrl-tune and the Python tune() (which gives its arguments as these
// texts) take it alike. Every fault is an OptionError naming the option.
#ifndef VRL_PROGRAMS_TUNE_REQUEST_H_
#define VRL_PROGRAMS_TUNE_REQUEST_H_

#include <optional>
#include <string>
#include <vector>

#include "programs/value_lists.h"
#include "tuner/tune.h"
#include "tuner/tuning.h"

namespace vrl {

struct TuneTexts {
  std::string vary = "DTROU";
  std::optional<std::string> holes;
  std::string range = "2";
  std::string unit = "m";
  std::string objective = "rms";
  std::optional<std::string> min_diameter, max_diameter;  // mm
  std::vector<std::string> bounds;                        // NAME=LOW:HIGH
  std::optional<std::string> drills;                      // a step in mm, or the path of a file of sizes
};

// What a tuning asks for, read from texts in the order of vrl-tune's
// options (so that the first fault is the one reported).
struct TuningAsked {
  VaryRequest request;
  TuneSettings settings;  // without the targets, the values and their limits
  LengthUnit unit = LengthUnit::kM;
  double min_mm = 0.0, max_mm = 0.0;
  std::vector<BoundRequest> bounds;
  std::string drills_text;  // what the reports say of the drills
};

// The settings texts ask for; a drills file is read here. Throws
// OptionError (and the Error of a drills file that cannot be read).
TuningAsked tuning_asked(const TuneTexts& texts);

}  // namespace vrl

#endif  // VRL_PROGRAMS_TUNE_REQUEST_H_
