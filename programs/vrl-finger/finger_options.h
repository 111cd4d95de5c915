// The options of the vrl-finger program on its command line: what they
// are, how CLI11 reads them, how the numbers and the list of holes are
// read, and the file names they give to the shared checks. Kept apart from
// the program so that the parse can be run without a run.
#ifndef VRL_PROGRAMS_VRL_FINGER_FINGER_OPTIONS_H_
#define VRL_PROGRAMS_VRL_FINGER_FINGER_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "description/units.h"
#include "fingering/search.h"
#include "programs/air_options.h"
#include "programs/option_error.h"
#include "programs/output_names.h"
#include "programs/target_options.h"
#include "vrl/error.h"

namespace vrl {

struct FingerOptions {
  std::string input = "vrl.dat";
  std::optional<std::string> write;  // the description with the chart's rows
  std::string best = "3";
  std::optional<std::string> keep_closed;       // "1,3-5"
  std::optional<std::string> changes;           // holes changed from each row
  std::optional<std::string> max_open_changes;  // between neighbouring degrees
  std::optional<std::string> threads;
  std::optional<std::string> layout;           // hole,x_mm,y_mm,finger
  std::optional<std::string> prefer_playable;  // cents from each degree's best
  std::optional<std::string> chart;            // the player's chart, SVG
  std::optional<std::string> json;             // "-": standard output
  std::optional<std::string> html;             // "-": standard output
  bool quiet = false;
  TargetOptions target;    // --targets, --temperament, --tonic, --strict
  bool force = false;      // search a description with plausibility warnings
  std::string unit = "m";  // the length unit the description is written in
  AirOptions air;          // --air
};

// Adds every option of vrl-finger, --version among them, to app.
void add_finger_options(CLI::App& app, FingerOptions& o);

// The file names as check_names takes them.
CommandLineFiles named_files(const FingerOptions& o);

// The search's settings from the options' numbers and list of holes (the
// targets and the progress are left to the caller); throws
// OptionError naming the first option that is not one.
FingeringSettings search_settings(const FingerOptions& o);

// The unit of --unit; throws OptionError when it is none.
LengthUnit length_unit(const FingerOptions& o);

// A whole number from low to high, for option (as "--best"); throws
// OptionError otherwise.
int parse_count(std::string_view option, std::string_view text, int low, int high);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VRL_FINGER_FINGER_OPTIONS_H_
