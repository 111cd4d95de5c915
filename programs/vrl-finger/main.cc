// The vrl-finger program: reads a description, tries for every degree the
// fingerings of its holes, ranks them by how near their note lies to the
// degree's target, shows the best of each degree beside the row as given
// and, with --write, writes the description with the best fingering of
// each degree in its rows (every other line as it was). A command line
// that is not taken ends with status 2, any other fault with status 1,
// each with one "vrl-finger:" line on standard error and no file created
// or changed; status 0 means every output asked for was written whole.

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "description/air_values.h"
#include "engine/note_loop.h"
#include "fingering/layout.h"
#include "fingering/search.h"
#include "programs/air_options.h"
#include "programs/command_line.h"
#include "programs/console_run.h"
#include "programs/input_file.h"
#include "programs/output_file.h"
#include "programs/output_names.h"
#include "programs/program_request.h"
#include "programs/progress_bar.h"
#include "programs/report_outputs.h"
#include "programs/target_options.h"
#include "programs/vrl-finger/finger_options.h"
#include "render/air_report.h"
#include "render/finger_chart_svg.h"
#include "render/finger_report.h"
#include "render/results.h"
#include "request/air.h"
#include "request/read_back.h"
#include "request/request.h"
#include "vrl/description.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"

#ifndef VRL_VERSION
#define VRL_VERSION "unknown"
#endif

namespace {

// Refuses, naming the option and the largest it takes, settings whose
// search would not be bounded (vrl::search_bounds).
void check_bounds(const vrl::FingerOptions& o, const vrl::Description& d, const vrl::FingeringSettings& settings) {
  const vrl::SearchBounds b = vrl::search_bounds(d, settings);
  const std::string of = " for " + o.input + " (" + std::to_string(d.NTESS) + (d.NTESS == 1 ? " degree" : " degrees") +
                         " of " + std::to_string(d.NTROU) + (d.NTROU == 1 ? " hole" : " holes");
  if (b.tried > vrl::kMaxFingeringsTried) {
    throw vrl::OptionError("--changes " + std::to_string(settings.changes) + ": at most " +
                           std::to_string(b.most_changes) + of + ": " + std::to_string(b.tried) +
                           " fingerings to try, the search tries at most " + std::to_string(vrl::kMaxFingeringsTried) +
                           ")");
  }
  if (b.listed > vrl::kMaxListedCodes) {
    throw vrl::OptionError("--best " + std::to_string(settings.best) + ": at most " + std::to_string(b.most_best) + of +
                           ": the fingerings listed hold at most " + std::to_string(vrl::kMaxListedCodes) +
                           " hole codes in all)");
  }
  if (b.chart_steps > vrl::kMaxChartSteps) {
    throw vrl::OptionError("--max-open-changes " + std::to_string(settings.max_open_changes) + ": at most " +
                           std::to_string(b.most_open_changes) + " with --changes " + std::to_string(settings.changes) +
                           of + ": the chart takes at most " + std::to_string(vrl::kMaxChartSteps) +
                           " steps, this one " + std::to_string(b.chart_steps) + ")");
  }
}

// "degrees 4 and 7 to 9 find no mode in any fingering tried: ..."
// (degrees ascending, three or more in a row as a range).
std::string outside_text(const std::vector<int>& degrees, int limit) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < degrees.size();) {
    std::size_t j = i;
    while (j + 1 < degrees.size() && degrees[j + 1] == degrees[j] + 1) ++j;
    if (j >= i + 2) {
      parts.push_back(std::to_string(degrees[i]) + " to " + std::to_string(degrees[j]));
    } else {
      for (std::size_t m = i; m <= j; ++m) parts.push_back(std::to_string(degrees[m]));
    }
    i = j + 1;
  }
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) list += i + 1 == parts.size() ? " and " : ", ";
    list += parts[i];
  }
  const bool one = degrees.size() == 1;
  const std::string beside =
      limit >= 0 ? std::string("the holes changing beside ") + (one ? "it" : "them") + " are not held to " +
                       std::to_string(limit)
                 : std::string("the fingers moved beside ") + (one ? "it" : "them") +
                       " weigh in no choice of a neighbour's fingering, though the costs shown count them";
  return (one ? "degree " : "degrees ") + list + (one ? " finds" : " find") +
         " no mode in any fingering tried: the chart gives " + (one ? "it its" : "each its") +
         " first-ranked fingering, and " + beside + " (" + (one ? "it takes" : "they take") +
         " no part in the chart's path)";
}

int run(const vrl::FingerOptions& o) {
  vrl::FingeringSettings settings = vrl::search_settings(o);
  const vrl::LengthUnit unit = vrl::length_unit(o);
  if (std::optional<std::string> problem = vrl::check_names(vrl::named_files(o))) {
    throw vrl::OptionError(*problem);
  }
  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) {
    throw vrl::OptionError(*problem);
  }
  const vrl::TargetPlan plan = vrl::target_plan(o.target);
  const bool with_targets = plan.file || plan.temperament != nullptr;

  // A description that no vessel flute has is not searched unless forced:
  // its chart would be confidently wrong.
  const std::optional<vrl::Air> air = vrl::air_option("--air", o.air.air);
  vrl::Request asked =
      vrl::program_request("vrl-finger", o.input, o.target, o.force, plan, unit, vrl::Compute::kSearch);
  if (air) {
    const std::string outside = vrl::air_range_warning("--air", *air);
    if (!outside.empty()) std::cerr << "vrl-finger: warning: " << outside << "\n";
    vrl::play_in_air(asked, *air);
  }
  const vrl::Prepared prepared = vrl::prepare(asked);
  const std::string& text = asked.text;
  const vrl::Description& original = prepared.d;
  settings.targets = prepared.targets;
  const std::vector<vrl::NoteResult>& current = prepared.notes;

  const int free_holes = original.NTROU - static_cast<int>(settings.keep_closed.size());
  if (settings.changes < 0 && free_holes > vrl::kMaxFullSearchHoles) {
    throw vrl::OptionError(o.input + " has " + std::to_string(original.NTROU) +
                           " holes: every fingering is tried "
                           "up to " +
                           std::to_string(vrl::kMaxFullSearchHoles) +
                           " holes that open and close; give --changes K to try the fingerings within K "
                           "changes of each degree's row");
  }
  check_bounds(o, original, settings);
  // The hand: the layout given, else the arrangement drawn for the count.
  std::optional<vrl::HoleLayout> layout;
  if (o.layout) {
    layout = vrl::read_layout(vrl::read_input_file(*o.layout), *o.layout);
    vrl::check_layout(*layout, original.NTROU);
  } else if (o.prefer_playable || o.chart) {
    layout = vrl::default_layout(original.NTROU);
  }
  if (layout) settings.hand = vrl::hand_of(*layout, original);

  vrl::ProgressBar bar("vrl-finger", !o.quiet && isatty(STDERR_FILENO) == 1, "fingerings");
  settings.progress = [&bar](long done, long total) { bar(done, total); };
  vrl::FingeringSearch found;
  try {
    found = vrl::search_fingerings(original, settings);
  } catch (const vrl::Error& e) {
    if (e.kind() == vrl::Fault::kUsage) throw vrl::OptionError(e.what());
    if (e.kind() == vrl::Fault::kInvalid && settings.changes >= 0) {
      throw vrl::Error(vrl::Fault::kInvalid, std::string(e.what()) + " (each degree tried only the fingerings within " +
                                                 std::to_string(settings.changes) +
                                                 " changes of its own row: a larger --changes or --max-open-changes "
                                                 "may find one)");
    }
    throw;
  }

  // A chart that holds degrees apart says so: the limit does not hold
  // beside them.
  std::vector<std::string> warnings = prepared.warnings;
  if (!found.outside_chart.empty()) {
    const std::string w = outside_text(found.outside_chart, settings.max_open_changes);
    std::cerr << "vrl-finger: warning: " << w << "\n";
    warnings.push_back(w);
  }

  std::string written_text;
  if (o.write) {
    written_text = vrl::rewrite_description(text, original, found.chart);
    vrl::check_fingered(written_text, *o.write, found, settings.targets);
  }

  // Every text is made before any file is put in place.
  vrl::FingerReport report{VRL_VERSION,     o.input,        o.write, original.title,
                           original.DIAPAS, original.NTROU, &found,  current};
  report.best = settings.best;
  report.keep_closed = settings.keep_closed;
  report.changes = settings.changes;
  report.max_open_changes = settings.max_open_changes;
  report.prefer_playable = settings.prefer_playable;
  report.playability = settings.hand.has_value();
  report.layout = layout ? &*layout : nullptr;
  if (settings.hand) report.opening = settings.hand->opening;
  report.with_targets = with_targets;
  report.targets = vrl::targets_text(plan, original);
  report.warnings = warnings;
  report.lists_all = "--json and --html";
  report.writes_chart = "--write FILE";
  report.air_written = air.has_value();
  if (air) report.air = vrl::air_words(*air) + ": " + vrl::air_record_text(*air, unit);
  std::string json_doc;
  if (o.json) {
    vrl::Json doc = vrl::report_json(report);
    if (air) doc["air"] = vrl::air_json(*air, unit);
    json_doc = vrl::json_text(doc);
  }
  std::string page;
  if (o.html) {
    std::ostringstream html;
    vrl::write_finger_page(html, report);
    page = html.str();
  }
  std::vector<vrl::OutputText> written;
  if (o.write) written.push_back({*o.write, written_text});
  const std::string chart = o.chart ? vrl::finger_chart_svg(vrl::chart_of(report)) : std::string();
  if (o.chart) written.push_back({*o.chart, chart});  // OutputText holds a view of the text
  vrl::write_reports(
      {o.json, json_doc, o.html, page, o.quiet, [&](std::ostream& table) { vrl::write_console(table, report); }},
      written);
  return 0;
}

int command_line_run(int argc, char** argv) {
  vrl::FingerOptions o;
  CLI::App app{
      "vrl-finger: tries, for every degree of a vessel-flute description, the fingerings of its holes "
      "(every one up to 16 holes), ranks them by how near their note lies to the degree's target, and "
      "shows the best of each degree beside the row as given; --write writes the description with the "
      "best fingering of each degree in its rows.",
      "vrl-finger"};
  vrl::add_finger_options(app, o);
  if (std::optional<int> status = vrl::parse_command_line(app, argc, argv, "vrl-finger", "vrl-finger " VRL_VERSION)) {
    return *status;
  }
  try {
    return run(o);
  } catch (const vrl::Error& e) {  // OptionError among them
    return vrl::report_fault("vrl-finger", e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A full disk or a closed pipe is a write that fails and is reported,
  // not a signal that ends the process with a temporary file left behind.
  vrl::start_process("vrl-finger");
  vrl::setup_arithmetic();
  try {
    return command_line_run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vrl-finger: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vrl-finger: internal error (" << vrl::one_line(e.what()) << ")\n";
  }
  return 1;
}
