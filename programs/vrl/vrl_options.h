// The options of the vrl program on its command line: what they are, how
// CLI11 reads them, and the file names they give to the shared checks.
// Kept apart from the program so that the parse can be run without a run
// (the command-line fuzz target does).
#ifndef VRL_PROGRAMS_VRL_VRL_OPTIONS_H_
#define VRL_PROGRAMS_VRL_VRL_OPTIONS_H_

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "description/units.h"
#include "programs/air_options.h"
#include "programs/named_options.h"
#include "programs/output_names.h"
#include "programs/target_options.h"

namespace vrl {

struct VrlOptions {
  std::string input = "vrl.dat";
  std::string report = "vrl.out";  // "-" is a file of that name
  std::optional<int> degree;
  std::optional<std::string> json, csv, html;  // "-": standard output
  std::optional<std::string> designer;         // the designer page, likewise
  std::optional<std::string> layout;           // hole,x_mm,y_mm,finger: the page's fingering chart
  bool sweep = false;
  bool quiet = false;
  TargetOptions target;               // --targets, --temperament, --tonic, --strict
  std::string unit = "m";             // the length unit the description is written in
  std::optional<std::string> breath;  // LOW:HIGH, blowing pressures in Pa
  AirOptions air;                     // --air
  bool air_table = false;             // the notes' cents from 10 to 35 C

  bool operator==(const VrlOptions&) const = default;
};

// Adds the options of vrl that named holds (default every one), and
// --version, to app, each filling o.
void add_vrl_options(CLI::App& app, VrlOptions& o, const NamedOptions& named = {});

// The unit of --unit, or the command line's problem with it ("--unit:
// "ft" is not a length unit ...").
std::optional<LengthUnit> length_unit(const VrlOptions& o, std::string* problem);

// The file names as check_names takes them.
CommandLineFiles named_files(const VrlOptions& o);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VRL_VRL_OPTIONS_H_
