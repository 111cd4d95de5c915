// The options of the vrl-tune program on its command line: what they are,
// how CLI11 reads them, and the file names they give to the shared checks.
// The lists (--vary, --holes, --range) are kept as given: the tuner's own
// parsers read them. Kept apart from the program so that the parse can be
// run without a run (the command-line fuzz target does).
#ifndef VRL_PROGRAMS_VRL_TUNE_TUNE_OPTIONS_H_
#define VRL_PROGRAMS_VRL_TUNE_TUNE_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "programs/air_options.h"
#include "programs/output_names.h"
#include "programs/target_options.h"

namespace vrl {

struct TuneOptions {
  std::string input = "vrl.dat";
  std::string output = "vrl.tuned.dat";
  std::string vary = "DTROU";
  std::optional<std::string> holes;
  std::string range = "2";
  std::string unit = "m";
  std::optional<std::string> min_diameter, max_diameter;  // mm
  std::vector<std::string> bounds;                        // NAME=LOW:HIGH
  std::optional<std::string> drills;                      // a step in mm, or a file of sizes
  bool plan = false;                                      // the drilling plan (needs drills)
  std::optional<std::string> undersize;                   // drill sizes under the final one (default 2)
  bool enlarge_only = false;                              // every bound's lower end is today's size
  std::optional<std::string> layout;                      // hole,x_mm,y_mm,finger, for the template
  std::optional<std::string> template_svg;                // the 1:1 drilling template
  std::optional<std::string> plan_page;                   // the plan as a printable HTML page
  std::string objective = "rms";
  std::optional<std::string> json;  // "-": standard output
  std::optional<std::string> html;  // the visual report; "-": standard output
  bool quiet = false;
  TargetOptions target;                     // --targets, --temperament, --tonic, --strict (even with --force)
  bool force = false;                       // fit a description with plausibility warnings
  std::optional<std::string> measured;      // a CSV degree,hz[,weight] of a built instrument
  std::optional<std::string> fit;           // the values calibrated to it
  std::optional<std::string> tolerance;     // the errors of a tolerance study: DTROU=0.05,VINT=1%
  std::optional<std::string> breath_curve;  // P1:PN in Pa, or a CSV degree,pa
  std::optional<std::string> shrink;        // 12%, or drying=6%,bisque=5%,glaze=1%
  std::optional<std::string> stage;         // the stage whose description --output holds
  AirOptions air;                           // --air, --tuned-at
  // Given only with --tolerance; unset: 10000 instruments, seed 1, every core.
  std::optional<std::string> samples, seed, threads;
  // The options of a fit (or of its output) given on the command line, by
  // name: with --tolerance, the study is of the fitted description.
  std::vector<std::string> fit_options = {};
};

// Adds every option of vrl-tune, --version among them, to app, each
// filling o.
void add_tune_options(CLI::App& app, TuneOptions& o);

// The options of a fit given on app's command line (after its parse), for
// TuneOptions::fit_options.
std::vector<std::string> fit_options_given(const CLI::App& app);

// The file names as check_names takes them.
CommandLineFiles named_files(const TuneOptions& o);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VRL_TUNE_TUNE_OPTIONS_H_
