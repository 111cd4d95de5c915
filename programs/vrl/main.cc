// The vrl program. With no argument: opens "vrl.dat" and "vrl.out" in the
// current directory, asks for the degree at the console, runs, and turns
// any fault into one line on standard error and exit status 1; the report
// is written as the run goes and keeps what it holds when a fault ends it.
// With options (vrl --help lists them) the files are named, the degree can
// be given, the console trace can be turned off and the results written as
// JSON, CSV or an HTML page, and the unit the description's lengths are
// written in (--unit) told to the plausibility checks and the designer
// page; a bad command line is one line on standard error and exit status
// 2, with no file created or truncated. With options
// the report is an output like the results files: made in memory and put
// in place with them once the run has ended well, all or none. A run that
// ends with status 0 has written its whole report, its whole console output
// and every results file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/errors.h"
#include "base/trim.h"
#include "description/air_values.h"
#include "engine/breath.h"
#include "engine/run.h"
#include "fingering/layout.h"
#include "programs/breath_options.h"
#include "programs/command_line.h"
#include "programs/console_run.h"
#include "programs/input_file.h"
#include "programs/output_file.h"
#include "programs/output_names.h"
#include "programs/target_options.h"
#include "programs/vrl/vrl_options.h"
#include "render/air_report.h"
#include "render/breath_report.h"
#include "render/designer_page.h"
#include "render/finger_chart_svg.h"
#include "render/html/html_report.h"
#include "render/results.h"
#include "request/air.h"
#include "request/request.h"
#include "vrl/targets.h"

namespace {

namespace fs = std::filesystem;

vrl::Error file_fault(const std::string& name, const std::string& what, int error) {
  return vrl::Error(vrl::Fault::kFile, name, 0, what + " (" + vrl::system_reason(error) + ")");
}

// Opens the description for reading. A missing one is reported in
// *missing when create_missing is set (the plain run creates it empty, but
// only once the report has been opened, so that nothing is left behind when
// the report cannot be created); otherwise it cannot be opened.
std::optional<vrl::Error> open_description(std::ifstream& dat, const std::string& name, bool create_missing,
                                           bool* missing) {
  std::error_code ec;
  *missing = false;
  if (fs::is_directory(name, ec)) return file_fault(name, "cannot open", EISDIR);
  if (create_missing && !fs::exists(name, ec)) {
    *missing = true;
    return std::nullopt;
  }
  errno = 0;
  dat.open(name, std::ios::in | std::ios::binary);
  if (!dat) return file_fault(name, "cannot open", errno);
  return std::nullopt;
}

std::optional<vrl::Error> open_report(std::ofstream& report, const std::string& name, const std::string& description) {
  std::error_code ec;
  // Truncating a report that is the description itself (a link) would
  // destroy the description before it is read.
  if (fs::equivalent(name, description, ec)) {
    return vrl::Error(vrl::Fault::kFile, name, 0, "cannot create (it is the same file as " + description + ")");
  }
  errno = 0;
  report.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!report) return file_fault(name, "cannot create", errno);
  return std::nullopt;
}

std::optional<vrl::Error> create_description(std::ifstream& dat, const std::string& name) {
  errno = 0;
  std::ofstream create(name, std::ios::app);
  if (!create) return file_fault(name, "cannot create", errno);
  create.close();
  errno = 0;
  dat.open(name, std::ios::in | std::ios::binary);
  if (!dat) return file_fault(name, "cannot open", errno);
  return std::nullopt;
}

// Pushes out what the report holds and closes it; true when every byte of it
// reached the file.
bool close_report(std::ofstream& report, int* error) {
  report.exceptions(std::ios::goodbit);
  if (report.bad()) return false;
  errno = 0;
  report.flush();
  if (report.bad()) {
    *error = errno;
    return false;
  }
  errno = 0;
  report.close();
  if (report.fail()) {
    *error = errno;
    return false;
  }
  return true;
}

// The fault a run ended with, or nothing; and what the results files say
// of the description.
struct Ending {
  std::optional<vrl::Error> fault;
  std::optional<std::string> internal;  // a fault outside the run's own kinds
  std::string title;
  float DIAPAS = 0.0f;
  int NTROU = 0;
};

// The exception being handled, as the fault the run ends with. A stream
// that failed is the report when the report is in the bad state, else the
// console.
void take_fault(Ending& end, const std::ostream& report, const std::string& report_name) {
  try {
    throw;
  } catch (const vrl::Error& error) {
    end.fault = error;
  } catch (const std::ios_base::failure&) {
    const int error = errno;
    end.fault = file_fault(report.bad() ? report_name : "console", "cannot be written completely", error);
  } catch (const std::bad_alloc&) {
    end.internal = "out of memory";
  } catch (const std::exception& error) {
    end.internal = std::string("internal error (") + error.what() + ")";
  }
}

// The run itself, over the open description: the console written as it
// goes (a console that cannot be written throws), the report into report.
void run_into(std::istream& dat, std::ostream& report, const vrl::RunSettings& settings, Ending& end) {
  std::cout.exceptions(std::ios::badbit);
  auto run = std::make_unique<vrl::Run>();
  vrl::run_vrl(*run, dat, report, std::cin, settings);
  std::cout.flush();
  end.title = run->title;
  end.DIAPAS = run->DIAPAS;
  end.NTROU = run->NTROU;
}

// The plain run's files: "vrl.dat" read (created empty when missing),
// "vrl.out" opened at the start and written as the run goes. The report
// keeps what was written to it whatever ended the run; a report that could
// not be written completely is the fault that counts.
Ending run_with_files(const vrl::RunSettings& settings) {
  const std::string input = "vrl.dat";
  const std::string report_name = "vrl.out";
  std::ifstream dat;
  std::ofstream report;
  Ending end;
  int report_error = 0;
  try {
    bool missing = false;
    end.fault = open_description(dat, input, true, &missing);
    if (!end.fault) end.fault = open_report(report, report_name, input);
    if (!end.fault && missing) end.fault = create_description(dat, input);
    if (!end.fault) {
      report.exceptions(std::ios::badbit);
      run_into(dat, report, settings, end);
    }
  } catch (...) {
    take_fault(end, report, report_name);
  }
  std::cout.exceptions(std::ios::goodbit);
  if (report.is_open() && !close_report(report, &report_error)) {
    end.fault = file_fault(report_name, "cannot be written completely", report_error);
    end.internal.reset();
  }
  return end;
}

// The run with options over the description's text, read beforehand (a
// missing file is a fault), the report made in memory, to be put in place
// by the caller only when the run ended well.
Ending run_to_text(const std::string& text, std::ostringstream& report, const vrl::RunSettings& settings) {
  std::istringstream dat(text);
  Ending end;
  try {
    run_into(dat, report, settings, end);
  } catch (...) {
    take_fault(end, report, "report");
  }
  std::cout.exceptions(std::ios::goodbit);
  // A text that could not grow has lost lines: it is never put in place.
  if (report.bad() && !end.fault && !end.internal) end.internal = "out of memory";
  return end;
}

// Flushes the console and gives the exit status of a run that ended so.
int finish(Ending end) {
  errno = 0;
  std::cout.flush();
  if (!std::cout && !end.fault && !end.internal) {
    end.fault = file_fault("console", "cannot be written completely", errno);
  }
  if (end.fault || end.internal) {
    std::cerr << "vrl: " << vrl::one_line(end.fault ? std::string(end.fault->what()) : *end.internal) << '\n';
    return 1;
  }
  return 0;
}

int plain_run() {
  vrl::RunSettings settings;
  settings.trace = settings.prompt = settings.closing = &std::cout;
  settings.wait_for_enter = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return finish(run_with_files(settings));
}

// A command line that is not taken: one line, exit status 2.
int usage_error(std::string message) { return vrl::usage_error("vrl", std::move(message)); }

bool to_stdout(const std::optional<std::string>& name) { return name && *name == "-"; }

// What a run with options that ended well gives its outputs.
struct RunOutcome {
  Ending end;
  std::string report;                    // the report's text
  std::vector<vrl::NoteResult> results;  // against the targets, when there are some
  bool with_targets = false;
  std::vector<std::string> warnings;        // the plausibility warnings
  std::string targets_said;                 // what the page says the notes are judged against
  std::optional<std::string> targets_text;  // the targets file's bytes
  vrl::TargetPlan plan;
  std::string dat_text;                     // the description's bytes
  std::optional<vrl::BreathResult> breath;  // --breath
  vrl::PressureRange breath_range = {};     // its pressures
  std::optional<vrl::Air> air;              // --air
  std::optional<vrl::AirTable> table;       // --air-table
  std::string chart_svg = {};               // --layout: the page's fingering chart
};

// Makes every output of the run and puts them in place together; the exit
// status.
int put_outputs(const vrl::VrlOptions& o, vrl::LengthUnit unit, RunOutcome run, bool trace) {
  // Every text is made before any file is put in place; the files are
  // then put in place together, all or none of them, the report first.
  // Standard output is written whole and flushed once the files are
  // staged and before any is put in place: when it fails, none is.
  struct Output {
    const std::string& name;
    std::string bytes;
    bool to_stdout;
  };
  std::vector<Output> outputs;
  outputs.push_back({o.report, std::move(run.report), false});
  std::optional<vrl::BreathReport> breath;
  std::string breath_table;  // after the trace
  if (run.breath) {
    breath = vrl::BreathReport{&*run.breath, run.breath_range.low, run.breath_range.high, unit};
    if (trace) {
      std::ostringstream table;
      table << "\n";
      vrl::write_breath_table(table, *breath);
      breath_table = table.str();
    }
  }
  if (o.json) {
    const vrl::ResultsHeader header{VRL_VERSION,    o.input,          run.end.title,
                                    run.end.DIAPAS, run.with_targets, run.warnings};
    if (breath || run.air || run.table) {
      vrl::Json doc = vrl::results_json(header, run.results, o.sweep);
      if (run.air) doc["air"] = vrl::air_json(*run.air, unit);
      if (run.table) doc["air_table"] = vrl::air_table_json(*run.table);
      if (breath) doc["breath"] = vrl::breath_json(*breath);
      outputs.push_back({*o.json, vrl::json_text(doc), to_stdout(o.json)});
    } else {
      std::ostringstream text;
      vrl::write_json(text, header, run.results, o.sweep);
      outputs.push_back({*o.json, text.str(), to_stdout(o.json)});
    }
  }
  if (o.csv) {
    std::ostringstream text;
    vrl::write_csv(text, run.results, run.with_targets);
    outputs.push_back({*o.csv, text.str(), to_stdout(o.csv)});
  }
  if (o.html) {
    std::ostringstream text;
    // With targets the page marks each note against the target used: its
    // figures are shown as the target and the cents against it.
    vrl::HtmlPage page{run.end.title,
                       run.end.DIAPAS,
                       run.end.NTROU,
                       run.with_targets ? vrl::judged_against_targets(run.results) : std::move(run.results),
                       {},
                       "vrl " VRL_VERSION};
    page.targets = run.targets_said;
    if (breath) page.breath = vrl::page_breath(*breath);
    page.air = run.table ? &*run.table : nullptr;
    if (run.air)
      page.context = "Played in " + vrl::air_words(*run.air) + ": " + vrl::air_record_text(*run.air, unit) + ".";
    page.chart_svg = std::move(run.chart_svg);
    vrl::write_html_report(text, page);
    outputs.push_back({*o.html, text.str(), to_stdout(o.html)});
  }
  if (o.designer) {
    // The page embeds the description's and the targets file's bytes as
    // they are in the files, and starts with the same temperament.
    std::ostringstream page;
    vrl::DesignerTargets targets;
    if (run.targets_text) {
      targets.file_text = std::move(run.targets_text);
      targets.file_name = *o.target.targets;
    }
    if (run.plan.temperament) targets.temperament = std::string(run.plan.temperament->name);
    targets.tonic = run.plan.tonic;
    vrl::write_designer_page(page, run.dat_text, o.input, targets, unit);
    outputs.push_back({*o.designer, page.str(), to_stdout(o.designer)});
  }
  try {
    std::vector<vrl::OutputText> files;
    for (const Output& out : outputs) {
      if (!out.to_stdout) files.push_back({out.name, out.bytes});
    }
    vrl::write_files_together(files, [&outputs, &breath_table] {
      vrl::write_standard_output({});  // the trace
      if (!breath_table.empty()) vrl::write_standard_output(breath_table);
      for (const Output& out : outputs) {
        if (out.to_stdout) vrl::write_standard_output(out.bytes);
      }
    });
  } catch (const vrl::Error& error) {
    run.end.fault = error;
  }
  return finish(run.end);
}

int option_run(const vrl::VrlOptions& o, vrl::LengthUnit unit, const std::optional<vrl::Air>& air) {
  // The description is read once, whole, so that a FIFO or a pipe given as
  // the input serves the run, the checks and the designer page alike. The
  // targets file and the temperament are taken before the run, so that a
  // fault in them writes nothing.
  std::string dat_text;
  std::optional<std::string> targets_text;
  vrl::TargetPlan plan;
  try {
    if (o.target.targets) targets_text.emplace();
    plan = vrl::target_plan(o.target, targets_text ? &*targets_text : nullptr);
    dat_text = vrl::read_input_file(o.input);
  } catch (const vrl::Error& error) {
    Ending end;
    end.fault = error;
    return finish(end);
  }
  // The run, the report, the checks and the pages all read the description
  // with the air record of --air. A text that cannot be read is left as it
  // is, for the run to report its fault; one that is read but cannot take
  // the air is a fault here, never a run in the file's own air.
  if (air) {
    try {
      dat_text = vrl::text_with_air(dat_text, o.input, *air, unit);
    } catch (const vrl::Error& error) {
      bool read = true;
      try {
        vrl::load_description(std::string_view(dat_text), o.input);
      } catch (const vrl::Error&) {
        read = false;
      }
      if (read) {
        Ending end;
        end.fault = error;
        return finish(end);
      }
    }
  }
  if (o.breath) {
    // The reed has no jet: refused before anything is run or written. A
    // description that cannot be read is the run's to report.
    try {
      if (vrl::load_description(std::string_view(dat_text), o.input).IANCHE == 1) {
        return usage_error("--breath: " + o.input + ": " + vrl::reed_without_jet());
      }
    } catch (const vrl::Error&) {
    }
  }
  const bool with_targets = plan.file || plan.temperament != nullptr;
  const bool stdout_taken = to_stdout(o.json) || to_stdout(o.csv) || to_stdout(o.html) || to_stdout(o.designer);
  const bool trace = !o.quiet && !stdout_taken;
  vrl::RunSettings settings;
  settings.input_name = o.input;
  settings.degree = o.degree;
  settings.keep_sweep = o.sweep || o.html.has_value();  // the page draws every sweep
  std::vector<vrl::NoteResult> results;
  settings.results = &results;
  settings.sound = true;
  settings.name_records = true;
  // The description as the run reads it serves the other outputs too: it
  // is read once. With targets each note is swept around its target; a
  // fault of the targets is reported in its place below.
  std::unique_ptr<vrl::Description> read;
  std::vector<float> aims;
  settings.on_read = [&](const vrl::Description& d) {
    read = std::make_unique<vrl::Description>(d);
    if (with_targets) {
      try {
        aims = vrl::target_aims(vrl::resolve_targets(plan, d));
      } catch (const vrl::Error&) {
      }
    }
    return aims;
  };
  if (trace) settings.trace = &std::cout;
  if (!o.degree) {
    // The degree is still asked at the console. Without the trace the
    // prompt goes to standard error, and only for a person at a terminal.
    if (trace) {
      settings.prompt = settings.closing = &std::cout;
      settings.wait_for_enter = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    } else if (isatty(STDIN_FILENO)) {
      settings.prompt = &std::cerr;
    }
  }

  // Nothing is written but the console until the run has ended well.
  std::ostringstream report;
  Ending end = run_to_text(dat_text, report, settings);
  if (end.fault || end.internal) return finish(end);

  // The description as the run read it, for what the run does not keep:
  // its plausibility and the targets of its scale.
  std::vector<std::string> warnings;
  std::string targets_said;  // what the page says the notes are judged against
  std::optional<vrl::BreathResult> breath;
  vrl::PressureRange breath_range;
  std::optional<vrl::AirTable> table;
  std::string chart_svg;
  try {
    const vrl::Description& d = *read;
    vrl::EvaluationOptions every;
    every.aim_hz = aims;
    std::vector<vrl::NoteResult> all = o.degree && *o.degree > 0 ? vrl::evaluate(d, 0, every) : results;
    vrl::Request asked;
    asked.name = o.input;
    asked.strict = o.target.strict;
    asked.fields = {"--strict", "--force"};
    warnings = vrl::warning_lines(d, dat_text, all, unit, o.input);
    for (const std::string& w : warnings) std::cerr << "vrl: warning: " << vrl::one_line(w) << '\n';
    vrl::refuse_implausible(asked, warnings.size());
    if (with_targets) vrl::apply_targets(results, vrl::resolve_targets(plan, d));
    // Where the report gives a pole for a note, the other outputs give the
    // note as it sounds; the maker is told which. (In the JSON each such
    // note says so itself; its warnings list is the plausibility checks'.)
    for (const std::string& w : vrl::pole_warnings(results)) {
      std::cerr << "vrl: warning: " << vrl::one_line(o.input + ": " + w) << '\n';
    }
    targets_said = vrl::targets_text(plan, d);
    if (o.air_table) {
      table = vrl::air_table(d, with_targets ? vrl::resolve_targets(plan, d) : std::vector<vrl::DegreeTarget>{},
                             air.value_or(vrl::Air{}), unit);
      if (trace) vrl::write_air_table(std::cout, *table);
    }
    if (o.layout) {
      // The rows as the description has them, in the layout's arrangement.
      const vrl::HoleLayout layout = vrl::read_layout(vrl::read_input_file(*o.layout), *o.layout);
      vrl::check_layout(layout, d.NTROU);
      vrl::FingerChart chart{vrl::trim_blanks(d.title), "the rows of " + o.input + ", vrl " VRL_VERSION, &layout, {}};
      for (const vrl::NoteResult& n : results) {
        const auto& row = d.DOIGTE[static_cast<std::size_t>(n.degree - 1)];
        chart.degrees.push_back({vrl::note_with_octave(vrl::target_note_name(n), n.target_used_hz),
                                 std::vector<int>(row.begin(), row.begin() + std::max(d.NTROU, 0)), n.cents_used()});
      }
      chart_svg = vrl::finger_chart_element(chart);
    }
    if (o.breath) {
      breath_range = vrl::parse_pressures("--breath", *o.breath);
      breath = vrl::breath_sweep(d, {breath_range.low, breath_range.high, unit, settings.aim_hz});
    }
  } catch (const vrl::Error& error) {
    end.fault = error;
    return finish(end);
  }

  return put_outputs(o, unit,
                     {std::move(end), std::move(report).str(), std::move(results), with_targets, std::move(warnings),
                      std::move(targets_said), std::move(targets_text), plan, std::move(dat_text), std::move(breath),
                      breath_range, air, std::move(table), std::move(chart_svg)},
                     trace);
}

int command_line_run(int argc, char** argv) {
  vrl::VrlOptions o;
  CLI::App app{"vrl: the frequency each fingering of a vessel flute sounds, against its tempered target.", "vrl"};
  vrl::add_vrl_options(app, o, vrl::NamedOptions(argc, argv));
  if (std::optional<int> status = vrl::parse_command_line(app, argc, argv, "vrl", "vrl " VRL_VERSION)) {
    return *status;
  }
  if (std::optional<std::string> problem = vrl::check_names(named_files(o))) return usage_error(*problem);
  if (o.layout && !o.html) return usage_error("--layout draws the fingering chart of the --html page: it needs --html");
  if (o.designer && !vrl::designer_built()) {
    std::cerr << "vrl: --designer: this build of vrl has no designer page (emscripten was missing when it was built)\n";
    return 2;
  }
  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) return usage_error(*problem);
  std::string problem;
  const std::optional<vrl::LengthUnit> unit = vrl::length_unit(o, &problem);
  if (!unit) return usage_error(problem);
  if (o.breath) {
    try {
      vrl::parse_pressures("--breath", *o.breath);
    } catch (const vrl::OptionError& e) {
      return usage_error(e.what());
    }
  }
  std::optional<vrl::Air> air;
  try {
    air = vrl::air_option("--air", o.air.air);
  } catch (const vrl::Error& e) {
    return usage_error(e.what());
  }
  if (air) {
    const std::string outside = vrl::air_range_warning("--air", *air);
    if (!outside.empty()) std::cerr << "vrl: warning: " << outside << '\n';
  }
  return option_run(o, *unit, air);
}

}  // namespace

int main(int argc, char** argv) {
  // A report that reaches the file-size limit fails with EFBIG and is
  // reported, and so does a console piped into a program that has ended;
  // the report keeps what it holds.
  vrl::start_process("vrl");
  vrl::setup_arithmetic();
  if (argc <= 1) return plain_run();
  try {
    return command_line_run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vrl: out of memory\n";
    return 1;
  }
}
