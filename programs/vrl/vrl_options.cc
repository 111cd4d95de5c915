// The options of vrl and their file names.
#include "programs/vrl/vrl_options.h"

#include "programs/numbers.h"

#include "base/errors.h"

namespace vrl {

namespace {

// Adds the option name, a file name filling value, when named holds it.
template <typename T>
void add_file_option(CLI::App& app, const NamedOptions& named, const char* name, T& value, const char* help) {
  if (named(name)) app.add_option(name, value, help)->type_name("FILE");
}

}  // namespace

void add_vrl_options(CLI::App& app, VrlOptions& o, const NamedOptions& named) {
  add_file_option(app, named, "--input", o.input, "instrument description (default vrl.dat)");
  add_file_option(app, named, "--report", o.report, "report file (default vrl.out)");
  if (named("--degree")) {
    app.add_option(
           "--degree", o.degree,
           "degree to evaluate as the all-degrees run evaluates it, 0 or negative: every degree (the console is "
           "not asked)")
        ->type_name("N");
  }
  add_file_option(app, named, "--json", o.json, "results as JSON (- : standard output)");
  add_file_option(app, named, "--csv", o.csv, "results as CSV, one row per note (- : standard output)");
  add_file_option(app, named, "--html", o.html, "visual report as one HTML page (- : standard output)");
  add_file_option(app, named, "--layout", o.layout,
                  "with --html, the page draws a fingering chart of the rows with the holes where this CSV "
                  "(hole,x_mm,y_mm,finger) places them");
  add_file_option(app, named, "--designer", o.designer,
                  "live designer: one HTML page in which the values can be changed (- : standard output)");
  if (named("--sweep")) app.add_flag("--sweep", o.sweep, "the JSON keeps each note's 100 swept samples");
  if (named("--quiet")) app.add_flag("--quiet", o.quiet, "no console trace");
  add_target_options(app, o.target, "", named);
  if (named("--unit")) {
    app.add_option("--unit", o.unit,
                   "length unit the description is written in, for the plausibility checks and the designer page: m, "
                   "cm, mm or in (default m)")
        ->type_name("UNIT");
  }
  if (named("--breath")) {
    app.add_option("--breath", o.breath,
                   "blowing pressures LOW:HIGH in Pa (e.g. 100:2000): the pressure at which each note is in tune and "
                   "its cents at LOW and at HIGH, the jet speed VJET swept as sqrt(2 p / RHO) (an air jet only)")
        ->type_name("LOW:HIGH");
  }
  add_air_options(app, o.air, false, named);
  if (named("--air-table")) {
    app.add_flag("--air-table", o.air_table,
                 "a table of each note's cents at 10, 15, ... 35 C and per kelvin (the other conditions --air's, or "
                 "standard), on the console, the JSON and the page");
  }
  app.set_version_flag("--version", "vrl " VRL_VERSION);
}

std::optional<LengthUnit> length_unit(const VrlOptions& o, std::string* problem) {
  try {
    return parse_unit(o.unit);
  } catch (const OptionError& e) {
    *problem = e.what();
    return std::nullopt;
  }
}

CommandLineFiles named_files(const VrlOptions& o) {
  CommandLineFiles files{{"--input", o.input}, {{"--report", o.report}}, {"--json", "--csv", "--html", "--designer"}};
  if (o.json) files.outputs.push_back({"--json", *o.json});
  if (o.csv) files.outputs.push_back({"--csv", *o.csv});
  if (o.html) files.outputs.push_back({"--html", *o.html});
  if (o.designer) files.outputs.push_back({"--designer", *o.designer});
  if (o.target.targets) files.other_inputs.push_back({"--targets", *o.target.targets});
  if (o.layout) files.other_inputs.push_back({"--layout", *o.layout});
  return files;
}

}  // namespace vrl
