// The vrl-tune program: reads a description, fits the values named by
// --vary so that every degree sounds at its target, writes the tuned
// description (every line as it was except the records it changed) and
// shows the fit. A command line that is not taken ends with status 2, any
// other fault with status 1, each with one "vrl-tune:" line on standard
// error and no file created or changed; status 0 means the tuned
// description (and the JSON and the HTML page, when asked for) was written
// whole.

#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glog/logging.h>
#include <CLI/CLI.hpp>

#include "base/errors.h"
#include "base/trim.h"
#include "description/air_values.h"
#include "description/opening.h"
#include "engine/breath.h"
#include "engine/note_loop.h"
#include "engine/stages.h"
#include "programs/air_options.h"
#include "programs/breath_options.h"
#include "programs/command_line.h"
#include "programs/console_run.h"
#include "programs/input_file.h"
#include "programs/numbers.h"
#include "programs/output_file.h"
#include "programs/output_names.h"
#include "programs/program_request.h"
#include "programs/progress_bar.h"
#include "programs/report_outputs.h"
#include "programs/target_options.h"
#include "programs/tolerance_options.h"
#include "programs/tune_request.h"
#include "programs/value_lists.h"
#include "programs/vrl-tune/bench_outputs.h"
#include "programs/vrl-tune/tune_options.h"
#include "render/air_report.h"
#include "render/breath_report.h"
#include "render/calibration_report.h"
#include "render/html/html_report.h"
#include "render/plan_report.h"
#include "render/results.h"
#include "render/tolerance_report.h"
#include "render/tune_report.h"
#include "request/air.h"
#include "request/fit.h"
#include "request/request.h"
#include "textio/free_form.h"
#include "tuner/calibration.h"
#include "tuner/maker_units.h"
#include "tuner/plan.h"
#include "tuner/tolerance.h"
#include "tuner/tuning.h"
#include "vrl/description.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"

#ifndef VRL_VERSION
#define VRL_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

// What --tolerance and its options ask for, read before any file is.
struct StudyPlan {
  std::string spreads;  // as given, for the reports
  std::vector<vrl::ToleranceRequest> requests;
  vrl::ToleranceSettings settings;  // the samples, the seed and the threads
};

// Empty without --tolerance, whose options are then refused.
std::optional<StudyPlan> study_plan(const vrl::TuneOptions& o) {
  if (!o.tolerance) {
    for (const auto& [name, given] :
         {std::pair{"--samples", o.samples.has_value()}, std::pair{"--seed", o.seed.has_value()},
          std::pair{"--threads", o.threads.has_value()}}) {
      if (given) {
        throw vrl::OptionError(std::string(name) +
                               " belongs to a tolerance study: it needs --tolerance NAME=SIGMA,...");
      }
    }
    return std::nullopt;
  }
  StudyPlan plan;
  plan.spreads = vrl::trim_blanks(*o.tolerance);
  plan.requests = vrl::parse_tolerance(*o.tolerance);
  if (o.samples) {
    plan.settings.samples = static_cast<long>(vrl::parse_whole("--samples", *o.samples, 2, vrl::kMaxToleranceSamples));
  }
  if (o.seed) {
    plan.settings.seed =
        static_cast<std::uint64_t>(vrl::parse_whole("--seed", *o.seed, 0, std::numeric_limits<long long>::max()));
  }
  if (o.threads) plan.settings.threads = static_cast<int>(vrl::parse_whole("--threads", *o.threads, 0, 1024));
  return plan;
}

// The study of d (the description named name), as given or as fitted,
// against targets (empty: the described cents), the progress bar on
// standard error when it is a terminal. A fault of the study names the
// description.
vrl::ToleranceResult run_study(const StudyPlan& plan, const vrl::Description& d, const std::string& name,
                               std::vector<vrl::DegreeTarget> targets, vrl::LengthUnit unit, bool quiet) {
  vrl::ToleranceSettings settings = plan.settings;
  settings.targets = std::move(targets);
  settings.values = vrl::tolerance_values(plan.requests, d, unit);
  vrl::ProgressBar bar("vrl-tune", !quiet && isatty(STDERR_FILENO) == 1, "instruments");
  settings.progress = [&bar](long done, long total) { bar(done, total); };
  try {
    return vrl::tolerance_study(d, settings);
  } catch (const vrl::TuneError& e) {
    throw vrl::Error(e.kind(), name, 0, e.what());
  }
}

// The refusals of the study of a description before it is fitted (a fit
// changes its values, never its holes or its degrees): the list and the
// samples its notes allow.
void check_study_before_fit(const StudyPlan& plan, const vrl::Description& d, const std::string& name,
                            vrl::LengthUnit unit) {
  vrl::tolerance_values(plan.requests, d, unit);
  try {
    vrl::check_tolerance_memory(plan.settings.samples, d.NTESS);
  } catch (const vrl::TuneError& e) {
    // More samples than the memory allows is a --samples the command line
    // must change, as one beyond the largest number is.
    throw vrl::OptionError("--samples: " + name + ": " + e.what());
  }
}

// The study's report of the description named name, whose notes (as the
// page shows them) name the degrees.
vrl::ToleranceReport study_report(const StudyPlan& plan, const vrl::ToleranceResult& result, const std::string& name,
                                  const std::vector<vrl::NoteResult>& notes, vrl::LengthUnit unit, bool with_targets,
                                  const std::vector<std::string>& warnings) {
  vrl::ToleranceReport report{VRL_VERSION, name, &result, {}, unit, with_targets, warnings, plan.spreads};
  for (const vrl::NoteResult& n : notes) report.names.push_back(vrl::target_note_name(n));
  return report;
}

// The air of a run (--air), the air the measured notes were read in
// (--tuned-at), as the outputs show them.
struct AirShown {
  std::optional<vrl::Air> air, tuned_at;
  vrl::LengthUnit unit = vrl::LengthUnit::kM;
  std::string said;  // the console's lines on them
};

// The air of --air and --tuned-at; --tuned-at without --measured is
// refused. The warnings of an air outside the formulas' ranges are
// printed.
AirShown air_shown(const vrl::TuneOptions& o, vrl::LengthUnit unit) {
  AirShown shown;
  shown.unit = unit;
  shown.air = vrl::air_option("--air", o.air.air);
  shown.tuned_at = vrl::air_option("--tuned-at", o.air.tuned_at);
  if (shown.tuned_at && !o.measured) {
    throw vrl::OptionError("--tuned-at is the air the notes of --measured were read in: it needs --measured FILE");
  }
  for (const auto& [option, air] : {std::pair{"--air", shown.air}, std::pair{"--tuned-at", shown.tuned_at}}) {
    if (!air) continue;
    const std::string outside = vrl::air_range_warning(option, *air);
    if (!outside.empty()) std::cerr << "vrl-tune: warning: " << outside << "\n";
  }
  return shown;
}

// "in the air of 30 C, ...: RHO 1.1481813 GAMMA 1.3979671 PATM 101325".
std::string air_record_words(const vrl::Air& air, vrl::LengthUnit unit) {
  return vrl::air_words(air) + " (" + vrl::air_record_text(air, unit) + ")";
}

// A fit's JSON document, with the study of the fitted description (when
// there is one) as its "tolerance" member, and the air of the run.
template <typename FitReport>
vrl::Json fit_doc(const FitReport& fit, const vrl::ToleranceReport* study, const AirShown& air = {}) {
  vrl::Json doc = vrl::report_json(fit);
  if (study != nullptr) doc["tolerance"] = vrl::report_json(*study);
  if (air.air) doc["air"] = vrl::air_json(*air.air, air.unit);
  if (air.tuned_at) doc["tuned_at"] = vrl::air_json(*air.tuned_at, air.unit);
  return doc;
}

// A fit's table, with the study's table after it, under what was said of
// the air.
template <typename FitReport>
void write_fit_table(std::ostream& out, const FitReport& fit, const vrl::ToleranceReport* study,
                     const AirShown& air = {}) {
  out << air.said;
  vrl::write_console(out, fit);
  if (study != nullptr) {
    out << "\n";
    vrl::write_console(out, *study);
  }
}

// --shrink and --stage belong to a tuning: the sizes fitted are the fired
// ones.
void refuse_stages(const vrl::TuneOptions& o, const char* run) {
  if (o.shrink || o.stage) {
    throw vrl::OptionError(std::string(o.shrink ? "--shrink" : "--stage") +
                           " grows the fired sizes of a tuning back to the clay's stages, and " + run +
                           " tunes nothing: give --vary LIST");
  }
}

// The tolerance study of the description as given: the table, the JSON
// and the page; no description is written.
int tolerance_run(const vrl::TuneOptions& o, const StudyPlan& plan) {
  refuse_stages(o, "--tolerance alone");
  const vrl::LengthUnit unit = vrl::parse_unit(o.unit);
  vrl::CommandLineFiles names = vrl::named_files(o);
  names.outputs.erase(names.outputs.begin());  // no description is written
  if (std::optional<std::string> problem = vrl::check_names(names)) throw vrl::OptionError(*problem);
  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) throw vrl::OptionError(*problem);
  const vrl::TargetPlan targets_plan = vrl::target_plan(o.target);

  vrl::Request request =
      vrl::program_request("vrl-tune", o.input, o.target, o.force, targets_plan, unit, vrl::Compute::kStudy);
  request.keep_sweep = o.html.has_value();
  const AirShown air = air_shown(o, unit);
  if (air.air) vrl::play_in_air(request, *air.air);
  vrl::Prepared prepared = vrl::prepare(request);
  const vrl::Description& d = prepared.d;
  std::vector<vrl::DegreeTarget>& targets = prepared.targets;
  const std::vector<vrl::NoteResult>& notes = prepared.notes;
  const std::vector<std::string>& warnings = prepared.warnings;
  const bool with_targets = !targets.empty();
  check_study_before_fit(plan, d, o.input, unit);
  const vrl::ToleranceResult result = run_study(plan, d, o.input, std::move(targets), unit, o.quiet);
  const vrl::ToleranceReport report = study_report(plan, result, o.input, notes, unit, with_targets, warnings);

  std::string json_doc;
  if (o.json) {
    vrl::Json doc = vrl::report_json(report);
    if (air.air) doc["air"] = vrl::air_json(*air.air, unit);
    json_doc = vrl::json_text(doc);
  }
  std::string page;
  if (o.html) {
    std::ostringstream html;
    vrl::HtmlPage page_data{
        d.title, d.DIAPAS, d.NTROU, vrl::judged_against_targets(notes), {}, "vrl-tune " VRL_VERSION};
    page_data.spread = vrl::page_spread(report);
    page_data.targets = vrl::targets_text(targets_plan, d);
    vrl::write_html_report(html, page_data);
    page = html.str();
  }
  vrl::write_reports(
      {o.json, json_doc, o.html, page, o.quiet, [&](std::ostream& table) { vrl::write_console(table, report); }}, {});
  return 0;
}

// The prototype loop's first step: the values of --fit calibrated to the
// notes a built instrument was measured to sound, written into the
// description; the table, or the JSON, shows the residuals before and
// after and each value's standard error.
int calibrate_run(const vrl::TuneOptions& o, const StudyPlan* study) {
  if (!o.fit) throw vrl::OptionError("--measured needs --fit, the values to calibrate (e.g. --fit VINT,SEMB)");
  refuse_stages(o, "--measured");
  if (o.breath_curve) {
    throw vrl::OptionError("--breath-curve belongs to a tuning run (--vary LIST), not to --measured");
  }
  if (o.plan || o.undersize || o.enlarge_only || o.layout || o.template_svg || o.plan_page) {
    throw vrl::OptionError(
        "--measured fits the model to the notes measured: --plan, --undersize, --enlarge-only, --layout, "
        "--template and --plan-page belong to the tuning run that follows it");
  }
  if (o.holes || o.drills || (o.html && study == nullptr) || !o.bounds.empty()) {
    throw vrl::OptionError(
        "--measured fits the model to the notes measured: --holes, --drills, --bound and --html "
        "belong to the tuning run that follows it (--html is taken with --tolerance, for the "
        "study's page)");
  }
  const vrl::LengthUnit unit = vrl::parse_unit(o.unit);
  vrl::CalibrationSettings settings;
  settings.range = vrl::parse_range(o.range);
  const vrl::VaryRequest request = vrl::parse_vary(*o.fit, "--fit");
  if (std::optional<std::string> problem = vrl::check_names(named_files(o))) throw vrl::OptionError(*problem);
  const vrl::MeasuredNotes measured = vrl::load_measurements(vrl::read_input_file(*o.measured), *o.measured);
  settings.measured = measured.rows;
  settings.measured_name = *o.measured;
  // --targets and --temperament are the design's targets: where each note
  // is searched, and what notes measured in cents are against.
  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) throw vrl::OptionError(*problem);
  const vrl::TargetPlan plan = vrl::target_plan(o.target);
  settings.far_notes_allowed = o.force;
  settings.doubtful_fit_allowed = o.force;
  settings.names = {"--force", "--range", "--fit", "--targets, --temperament"};
  settings.unit = unit;

  // The notes were measured in the air of --tuned-at (else of --air, else
  // the description's own): the fit is made in it; the description is
  // written for the playing air (--air, else its own).
  AirShown air = air_shown(o, unit);
  const std::string file_text = vrl::read_input_file(o.input);
  const std::optional<vrl::Air> measured_in = air.tuned_at ? air.tuned_at : air.air;
  const std::string text = measured_in ? vrl::text_with_air(file_text, o.input, *measured_in, unit) : file_text;
  std::istringstream in(text);
  const vrl::Description original = vrl::load_description(in, o.input);
  settings.values = vrl::varied_values(request, original);
  if (plan.file || plan.temperament != nullptr) settings.targets = vrl::resolve_targets(plan, original);
  if (study != nullptr) check_study_before_fit(*study, original, o.input, unit);
  const vrl::CalibrationResult result = vrl::calibrate(original, settings);

  vrl::Rewritten written = vrl::rewrite_fit(text, original, result.varied, result.found);
  vrl::check_calibrated(written.text, o.output, result, settings.targets);
  if (air.tuned_at) {
    // Played in another air than the one measured: the air record of the
    // playing air (--air, or the description's own values).
    vrl::Description played = written.d;
    if (air.air) {
      vrl::set_air(played, *air.air, unit);
    } else {
      const vrl::Description own = vrl::load_description(std::string_view(file_text), o.input);
      played.RHO = own.RHO;
      played.GAMMA = own.GAMMA;
      played.PATM = own.PATM;
    }
    written.text = vrl::rewrite_description(written.text, written.d, played);
    written.d = played;
    // The text written holds the playing air, to the bit, and nothing else
    // moved: read back as vrl reads it.
    const vrl::Description back = vrl::load_description(std::string_view(written.text), o.output);
    if (std::bit_cast<std::uint32_t>(back.RHO) != std::bit_cast<std::uint32_t>(played.RHO) ||
        std::bit_cast<std::uint32_t>(back.GAMMA) != std::bit_cast<std::uint32_t>(played.GAMMA) ||
        std::bit_cast<std::uint32_t>(back.PATM) != std::bit_cast<std::uint32_t>(played.PATM) ||
        vrl::rewrite_description(written.text, back, played) != written.text) {
      throw vrl::Error(vrl::Fault::kInvalid, o.output, 0,
                       "internal error: the calibrated text does not read back with the playing air; nothing written");
    }
    air.said = "The notes were measured in " + air_record_words(*air.tuned_at, unit) + "; " + o.output + " is for " +
               (air.air ? air_record_words(*air.air, unit) : std::string("the air of ") + o.input) + ".\n";
  } else if (air.air) {
    air.said = "Fitted in " + air_record_words(*air.air, unit) + ", written into " + o.output + ".\n";
  }
  const vrl::Description& calibrated = written.d;
  const std::string& calibrated_text = written.text;

  // The study of the calibrated description: the model of the instrument
  // as built, made again with the errors given.
  std::optional<vrl::ToleranceResult> spread;
  std::optional<vrl::ToleranceReport> spread_report;
  std::vector<vrl::NoteResult> notes;
  if (study != nullptr) {
    notes = vrl::evaluate(calibrated, settings.targets, 0, {nullptr, o.html.has_value()});
    spread = run_study(*study, calibrated, o.output, settings.targets, unit, o.quiet);
    spread_report = study_report(*study, *spread, o.output, notes, unit, !settings.targets.empty(), {});
  }
  const vrl::ToleranceReport* spread_shown = spread_report ? &*spread_report : nullptr;

  const vrl::CalibrationReport report{VRL_VERSION, o.input, *o.measured, o.output, &result, unit};
  std::string json_doc;
  if (o.json) json_doc = vrl::json_text(fit_doc(report, spread_shown, air));
  std::string page;
  if (o.html) {
    std::ostringstream html;
    vrl::HtmlPage page_data{
        calibrated.title,       calibrated.DIAPAS, calibrated.NTROU, vrl::judged_against_targets(notes), {},
        "vrl-tune " VRL_VERSION};
    page_data.spread = vrl::page_spread(*spread_report);
    page_data.context =
        vrl::page_context(report) + (air.said.empty() ? "" : " " + air.said.substr(0, air.said.size() - 1));
    vrl::write_html_report(html, page_data);
    page = html.str();
  }
  vrl::write_reports({o.json, json_doc, o.html, page, o.quiet,
                      [&](std::ostream& table) { write_fit_table(table, report, spread_shown, air); }},
                     {{o.output, calibrated_text}});
  return 0;
}

// A tolerance study fits first when an option of a fit is given: --vary
// or the other options of a tuning, or --measured and --fit.
bool asks_for_fit(const vrl::TuneOptions& o) {
  return std::any_of(o.fit_options.begin(), o.fit_options.end(),
                     [](const std::string& name) { return name != "--output"; });
}

// The tuning run: the values of --vary fitted to the targets, written
// into the description.
int tune_run(const vrl::TuneOptions& o, const StudyPlan* study) {
  if (o.fit) throw vrl::OptionError("--fit names the values calibrated to --measured FILE");
  const vrl::BenchAsked bench = vrl::bench_asked(o);
  vrl::TuningAsked asked_options = vrl::tuning_asked(
      {o.vary, o.holes, o.range, o.unit, o.objective, o.min_diameter, o.max_diameter, o.bounds, o.drills});
  vrl::TuneSettings& settings = asked_options.settings;
  settings.keep_sweep = o.html.has_value();  // the page draws the sweeps of the notes after
  const vrl::LengthUnit unit = asked_options.unit;
  if (std::optional<std::string> problem = vrl::check_names(named_files(o))) throw vrl::OptionError(*problem);
  std::optional<vrl::PressureRange> curve_range;
  if (o.breath_curve && vrl::is_pressure_range(*o.breath_curve)) {
    curve_range = vrl::parse_pressures("--breath-curve", *o.breath_curve);
  }
  std::vector<vrl::ClayStep> shrink;
  if (o.shrink) shrink = vrl::parse_shrink(*o.shrink);
  if (o.stage && !o.shrink) throw vrl::OptionError("--stage needs --shrink, the plan its stages come from");
  if (o.stage) {
    std::string names;
    bool known = false;
    for (const vrl::ClayStage& st : vrl::clay_stages(shrink)) {
      names += (names.empty() ? "" : ", ") + st.name;
      known = known || st.name == *o.stage;
    }
    if (!known)
      throw vrl::OptionError("--stage: no stage of --shrink is named " + vrl::quote_token(*o.stage) +
                             " (the stages: " + names + ")");
  }

  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) throw vrl::OptionError(*problem);
  const vrl::TargetPlan plan = vrl::target_plan(o.target);

  // A description that no vessel flute has is not fitted unless forced: a
  // fit of sizes in the wrong unit is confidently wrong.
  AirShown air = air_shown(o, unit);
  vrl::Request asked = vrl::program_request("vrl-tune", o.input, o.target, o.force, plan, unit, vrl::Compute::kFit);
  if (air.air) {
    vrl::play_in_air(asked, *air.air);
    air.said = "Tuned in " + air_record_words(*air.air, unit) + ", written into " + o.output + ".\n";
  }
  const vrl::Prepared prepared = vrl::prepare(asked);
  const vrl::Description& original = prepared.d;
  const std::string& text = asked.text;
  settings.targets = prepared.targets;
  const std::vector<std::string>& warnings = prepared.warnings;
  settings.values = vrl::varied_values(asked_options.request, original);
  settings.limits =
      vrl::value_limits(settings.values, asked_options.min_mm, asked_options.max_mm, asked_options.bounds, unit);
  if (o.enlarge_only) {
    // Nothing made can be made smaller: today's value is every lower bound.
    for (std::size_t j = 0; j < settings.values.size(); ++j) {
      const vrl::VariedValue& v = settings.values[j];
      const float today = vrl::value_of(original, v);
      if (!(today < settings.limits[j].high)) {
        const auto maker = [&](float x) {
          return vrl::shortest_decimal(static_cast<float>(vrl::to_maker(v, x, unit))) + " " + vrl::maker_unit(v);
        };
        throw vrl::OptionError("--enlarge-only: " + vrl::value_name(v) + " is " + maker(today) +
                               " today, not under its upper bound " + maker(settings.limits[j].high) +
                               ": it could only be made smaller");
      }
      settings.limits[j].low = std::max(settings.limits[j].low, today);
    }
  }
  if (study) check_study_before_fit(*study, original, o.input, unit);
  // The breath curve: the pressure of each degree, as its jet speed.
  std::vector<float> asked_pa;
  if (o.breath_curve) {
    asked_pa = curve_range ? vrl::geometric_curve(*curve_range, original.NTESS)
                           : vrl::curve_file("--breath-curve", vrl::read_input_file(*o.breath_curve), *o.breath_curve,
                                             original.NTESS);
    if (original.IANCHE == 1) {
      throw vrl::OptionError("--breath-curve: " + o.input + ": " + vrl::reed_without_jet());
    }
    for (const vrl::VariedValue& v : settings.values) {
      if (v.record == vrl::TunedRecord::kVJET) {
        throw vrl::OptionError("--breath-curve sets VJET at each degree: --vary cannot name VJET with it");
      }
    }
    for (float pa : asked_pa) settings.jets.push_back(vrl::jet_speed(pa, original.RHO, unit));
    if (!settings.jets.empty() && !std::isfinite(settings.jets.front())) {
      throw vrl::OptionError("--breath-curve: " + o.input + ": RHO = " + vrl::shortest_decimal(original.RHO) +
                             " is not a positive density: no jet speed follows from a pressure");
    }
  }
  const vrl::TuneResult result = vrl::tune(original, settings);

  const vrl::Rewritten written = vrl::rewrite_fit(text, original, result.varied, result.found);
  const vrl::Description& tuned = written.d;
  const std::string& tuned_text = written.text;
  vrl::check_tuned(tuned_text, o.output, result, settings.targets, settings.jets);

  // The curve the fit reached: the tuned description swept over the
  // pressures asked, a factor 2 beyond them each way.
  std::optional<vrl::BreathResult> reached;
  std::optional<vrl::BreathReport> breath;
  if (!asked_pa.empty()) {
    const auto [lo, hi] = std::minmax_element(asked_pa.begin(), asked_pa.end());
    vrl::BreathSettings b{static_cast<double>(*lo) / 2.0, static_cast<double>(*hi) * 2.0, unit,
                          vrl::target_aims(settings.targets)};
    reached = vrl::breath_sweep(tuned, b);
    breath = vrl::BreathReport{&*reached, b.low_pa, b.high_pa, unit, asked_pa};
  }
  // The stages of the clay, wettest first, the last the tuned description.
  std::vector<vrl::StageReport> stages;
  std::string output_text = tuned_text;
  for (const vrl::ClayStage& st : o.shrink ? vrl::clay_stages(shrink) : std::vector<vrl::ClayStage>{}) {
    vrl::StageReport r{st, vrl::grown_by(tuned, st.factor), 0.0f, {}};
    r.water_g = static_cast<float>(vrl::water_grams(r.d.VINT, unit));
    // With a breath curve each degree sounds at its own pressure, as in the
    // fit: the fired stage's pitches are then the fit's notes after.
    std::vector<vrl::NoteResult> notes;
    if (settings.jets.empty()) {
      notes = settings.targets.empty() ? vrl::evaluate(r.d) : vrl::evaluate(r.d, settings.targets);
    } else {
      vrl::EvaluationOptions at_jets;
      at_jets.aim_hz = vrl::target_aims(settings.targets);
      notes = vrl::evaluate_at_jets(r.d, settings.jets, at_jets);
    }
    for (const vrl::NoteResult& n : notes) r.notes_hz.push_back(n.sounding_hz());
    if (o.stage && st.name == *o.stage) output_text = vrl::stage_text(tuned_text, tuned, shrink, st.name);
    stages.push_back(std::move(r));
  }

  // The drilling plan from the description as given to the tuned one.
  std::optional<vrl::DrillPlan> drill_plan;
  vrl::PlanReport plan_report;
  std::string template_text, page_template;
  if (bench.plan) {
    drill_plan =
        vrl::drilling_plan(original, tuned, {settings.drills, bench.undersize, o.enlarge_only, settings.targets});
    // At a stage of the clay (--stage) the plan and the template are of
    // the piece as it is then.
    double factor = 1.0;
    for (const vrl::ClayStage& st : o.stage ? vrl::clay_stages(shrink) : std::vector<vrl::ClayStage>{}) {
      if (st.name == *o.stage) factor = st.factor;
    }
    if (o.stage) vrl::plan_at_stage(*drill_plan, original, tuned, settings.targets, factor);
    const vrl::Description drawn = vrl::grown_by(tuned, factor);
    plan_report = {&*drill_plan,
                   result.after,
                   unit,
                   bench.undersize,
                   o.enlarge_only,
                   asked_options.drills_text,
                   vrl::trim_blanks(tuned.title),
                   o.output,
                   "vrl-tune " VRL_VERSION};
    if (o.stage) plan_report.stage = *o.stage;
    if (o.template_svg) template_text = vrl::drilling_template(o, drawn, plan_report);
    if (o.plan_page && o.template_svg && vrl::is_pdf(*o.template_svg)) {
      // The page draws the template as SVG whatever file it is written to.
      vrl::TuneOptions svg = o;
      svg.template_svg = "template.svg";
      page_template = vrl::drilling_template(svg, drawn, plan_report);
    } else {
      page_template = template_text;
    }
  }
  const vrl::PlanReport* plan_shown = drill_plan ? &plan_report : nullptr;

  // The study of the tuned description, against the targets of the fit.
  std::optional<vrl::ToleranceResult> spread;
  std::optional<vrl::ToleranceReport> spread_report;
  if (study) {
    spread = run_study(*study, tuned, o.output, settings.targets, unit, o.quiet);
    spread_report = study_report(*study, *spread, o.output, result.after, unit, !settings.targets.empty(), warnings);
  }
  const vrl::ToleranceReport* spread_shown = spread_report ? &*spread_report : nullptr;

  // Every text is made before any file is put in place, so that a fault
  // in making one (or too little memory) changes no file.
  vrl::TuneReport report{VRL_VERSION, o.input, o.output, settings.range, &result};
  report.unit = unit;
  report.objective = settings.objective;
  report.drills = asked_options.drills_text;
  report.warnings = warnings;
  std::string json_doc;
  if (o.json) {
    vrl::Json doc = fit_doc(report, spread_shown, air);
    if (breath) doc["breath"] = vrl::breath_json(*breath);
    if (!stages.empty()) doc["stages"] = vrl::stages_json(stages);
    if (o.stage) doc["output_stage"] = *o.stage;
    if (plan_shown != nullptr) doc["plan"] = vrl::plan_json(*plan_shown);
    json_doc = vrl::json_text(doc);
  }
  std::string page;
  if (o.html) {
    // The page of the tuned description, with the notes before beside it.
    std::ostringstream html;
    vrl::HtmlPage page_data{tuned.title,
                            tuned.DIAPAS,
                            tuned.NTROU,
                            vrl::judged_against_targets(result.after),
                            vrl::judged_against_targets(result.before),
                            "vrl-tune " VRL_VERSION};
    page_data.values = vrl::page_values(report);
    if (spread_report) page_data.spread = vrl::page_spread(*spread_report);
    page_data.targets = vrl::targets_text(plan, original);
    if (breath) page_data.breath = vrl::page_breath(*breath);
    page_data.stages = vrl::page_stages(stages, unit);
    page_data.context = air.said.empty() ? "" : air.said.substr(0, air.said.size() - 1);
    vrl::write_html_report(html, page_data);
    page = html.str();
  }

  // The tuned description goes in last: the reports before it.
  std::vector<std::string> names;
  for (const vrl::NoteResult& n : result.after) names.push_back(n.name);
  std::vector<vrl::OutputText> others;
  if (o.template_svg) others.push_back({*o.template_svg, template_text});
  const std::string page_text = o.plan_page ? vrl::plan_page(plan_report, page_template) : std::string();
  if (o.plan_page) others.push_back({*o.plan_page, page_text});  // OutputText holds a view of the text
  others.push_back({o.output, output_text});
  vrl::write_reports({o.json, json_doc, o.html, page, o.quiet,
                      [&](std::ostream& table) {
                        write_fit_table(table, report, spread_shown, air);
                        if (breath) {
                          table << "\nThe fit aims each degree at its target at its pressure on the breath curve "
                                   "asked for: the cents before and after above are at those pressures, and where "
                                   "the cents after are not near 0 the fit did not reach the target; the tuned "
                                   "description keeps its own VJET.\n";
                          vrl::write_breath_table(table, *breath);
                        }
                        if (!stages.empty()) {
                          table << "\n";
                          vrl::write_stages_table(table, stages, names, unit);
                          if (breath) table << "(each pitch at its degree's pressure on the breath curve asked for)\n";
                          if (o.stage) table << o.output << " holds the sizes of the stage " << *o.stage << ".\n";
                        }
                        if (o.plan && plan_shown != nullptr) {
                          table << "\n";
                          if (!stages.empty() && !o.stage) {
                            table << "The drilling plan below is of the fired instrument: its drills and notes are "
                                     "the fired ones, not those of a stage of the clay above.\n";
                          }
                          vrl::write_plan_console(table, *plan_shown);
                        }
                      }},
                     others);
  return 0;
}

int run(const vrl::TuneOptions& o) {
  const std::optional<StudyPlan> study = study_plan(o);
  if (study && !asks_for_fit(o)) {
    if (!o.fit_options.empty()) {
      throw vrl::OptionError(
          "--output names the fitted description, and --tolerance alone fits nothing: ask for a "
          "fit (--vary LIST, or --measured FILE --fit LIST) or leave --output out");
    }
    return tolerance_run(o, *study);
  }
  const StudyPlan* study_asked = study ? &*study : nullptr;
  if (o.measured) return calibrate_run(o, study_asked);
  return tune_run(o, study_asked);
}

int command_line_run(int argc, char** argv) {
  vrl::TuneOptions o;
  CLI::App app{
      "vrl-tune: fits the hole diameters, the vessel volume or the window area of a vessel-flute "
      "description so that every degree sounds at its target, and writes the tuned description.",
      "vrl-tune"};
  vrl::add_tune_options(app, o);
  if (std::optional<int> status = vrl::parse_command_line(app, argc, argv, "vrl-tune", "vrl-tune " VRL_VERSION)) {
    return *status;
  }
  o.fit_options = vrl::fit_options_given(app);

  try {
    return run(o);
  } catch (const vrl::Error& e) {  // OptionError and TuneError among them
    return vrl::report_fault("vrl-tune", e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A full disk or a closed pipe is a write that fails and is reported,
  // not a signal that ends the process with a temporary file left behind.
  vrl::start_process("vrl-tune");
  // The solver's library logs through glog; none of its messages may add
  // lines to the program's one-line errors or to its console table.
  FLAGS_minloglevel = google::GLOG_FATAL;
  vrl::setup_arithmetic();
  try {
    return command_line_run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vrl-tune: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vrl-tune: internal error (" << vrl::one_line(e.what()) << ")\n";
  }
  return 1;
}
