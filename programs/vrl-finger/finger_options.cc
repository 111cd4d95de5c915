// The options of vrl-finger, its numbers and its list of holes.
#include "programs/vrl-finger/finger_options.h"

#include <algorithm>
#include <limits>

#include "base/csv.h"
#include "base/errors.h"
#include "base/trim.h"
#include "programs/numbers.h"
#include "vrl/model.h"

namespace vrl {

void add_finger_options(CLI::App& app, FingerOptions& o) {
  app.add_option("--input", o.input, "description to search (default vrl.dat)")->type_name("FILE");
  app.add_option("--write", o.write,
                 "write the description with the chosen fingering of each degree in its rows "
                 "(only those rows change); without it no description is written")
      ->type_name("FILE");
  app.add_option("--best", o.best,
                 "fingerings listed per degree (default 3; the console shows at most 5, --json and --html every one)")
      ->type_name("K");
  app.add_option("--keep-closed", o.keep_closed,
                 "holes closed in every fingering tried, e.g. 1,12 or 1-2 "
                 "(holes numbered as in the description, from 1)")
      ->type_name("LIST");
  app.add_option("--changes", o.changes,
                 "try only the fingerings that open or close at most K holes of each "
                 "degree's row (needed above 16 holes, where not every fingering is tried)")
      ->type_name("K");
  app.add_option("--max-open-changes", o.max_open_changes,
                 "at most N holes change from one degree to the next in the chosen chart: of the charts that keep "
                 "to it, the one whose largest |cents| is smallest, then whose sum of |cents| is smallest, then "
                 "whose fingerings rank best from the last degree back")
      ->type_name("N");
  app.add_option("--layout", o.layout,
                 "where each hole is and which finger covers it (CSV hole,x_mm,y_mm,finger): the chart's drawing "
                 "and the playability cost of every fingering (default: an arrangement chosen for drawing)")
      ->type_name("FILE");
  app.add_option("--prefer-playable", o.prefer_playable,
                 "for each degree, the most playable fingering within CENTS of the best (fewest fingers moved "
                 "from the neighbouring degrees, no forked fingering, no thumb or little finger where another "
                 "would do); with --max-open-changes, under that limit too")
      ->type_name("CENTS");
  app.add_option("--chart", o.chart,
                 "the player's fingering chart of the chosen fingerings as an SVG drawing, one A4 page")
      ->type_name("FILE");
  app.add_option("--threads", o.threads,
                 "threads to search on, 0 to 1024 (default 0: every core); the results are the same")
      ->type_name("N");
  app.add_option("--json", o.json, "the search as JSON (- : standard output, instead of the table)")->type_name("FILE");
  app.add_option("--html", o.html,
                 "the best fingerings of each degree as one HTML page (- : standard output, "
                 "instead of the table)")
      ->type_name("FILE");
  app.add_flag("--quiet", o.quiet, "print nothing but errors and warnings");
  add_target_options(app, o.target, "; the weights are not used");
  app.add_flag("--force", o.force, "search a description even when its values look implausible");
  add_air_options(app, o.air, false);
  app.add_option("--unit", o.unit,
                 "length unit the description is written in, for the plausibility checks: m, cm, "
                 "mm or in (default m)")
      ->type_name("UNIT");
  app.set_version_flag("--version", "vrl-finger " VRL_VERSION);
}

CommandLineFiles named_files(const FingerOptions& o) {
  CommandLineFiles files{{"--input", o.input}, {}, {"--json", "--html"}};
  if (o.json) files.outputs.push_back({"--json", *o.json});
  if (o.html) files.outputs.push_back({"--html", *o.html});
  if (o.write) files.outputs.push_back({"--write", *o.write});
  if (o.chart) files.outputs.push_back({"--chart", *o.chart});
  if (o.layout) files.other_inputs.push_back({"--layout", *o.layout});
  if (o.target.targets) files.other_inputs.push_back({"--targets", *o.target.targets});
  return files;
}

LengthUnit length_unit(const FingerOptions& o) { return parse_unit(o.unit); }

FingeringSettings search_settings(const FingerOptions& o) {
  FingeringSettings settings;
  settings.best = parse_count("--best", o.best, 1, static_cast<int>(kMaxFingeringsPerDegree));
  if (o.changes) settings.changes = parse_count("--changes", *o.changes, 0, kMaxHoles);
  if (o.max_open_changes)
    settings.max_open_changes = parse_count("--max-open-changes", *o.max_open_changes, 0, kMaxHoles);
  if (o.threads) settings.threads = parse_count("--threads", *o.threads, 0, 1024);
  if (o.prefer_playable) {
    const std::optional<double> cents = csv_number(trim_blanks(*o.prefer_playable));
    if (!cents || !(*cents >= 0.0) || *cents > 1200.0) {
      throw OptionError("--prefer-playable: " + trim_blanks(*o.prefer_playable) +
                        " is not a number of cents from 0 to 1200");
    }
    settings.prefer_playable = static_cast<float>(*cents);
  }
  if (o.keep_closed) settings.keep_closed = parse_holes("--keep-closed", *o.keep_closed);
  return settings;
}

int parse_count(std::string_view option, std::string_view text, int low, int high) {
  return static_cast<int>(parse_whole(option, text, low, high));
}

}  // namespace vrl
