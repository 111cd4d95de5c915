// The vrl program. With no argument: opens "vrl.dat" and "vrl.out" in the
// current directory, asks for the degree at the console, runs, and turns
// any fault into one line on standard error and exit status 1. With options
// (vrl --help lists them) the files are named, the degree can be given, the
// console trace can be turned off and the results written as JSON, CSV or
// an HTML page; a bad command line is one line on standard error and exit
// status 2, with no file created or truncated. A run that ends with status
// 0 has written its whole report, its whole console output and every
// results file.
#include <unistd.h>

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

#include "programs/command_line.h"
#include "render/designer_page.h"
#include "render/html/html_report.h"
#include "programs/output_file.h"
#include "programs/console_run.h"
#include "render/results.h"
#include "engine/run.h"
#include "textio/errors.h"

namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

vrl::Error file_fault(const std::string& name, const std::string& what, int error) {
  return vrl::Error(vrl::Fault::kFile, name, 0, what + " (" + reason(error) + ")");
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

std::optional<vrl::Error> open_report(std::ofstream& report, const std::string& name,
                                         const std::string& description) {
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

// Runs with the files named, turning every fault into an Ending. The report
// keeps what was written to it whatever ended the run; a report that could
// not be written completely is the fault that counts.
Ending run_with_files(const std::string& input, const std::string& report_name, bool create_missing,
                      const vrl::RunSettings& settings) {
  std::ifstream dat;
  std::ofstream report;
  Ending end;
  int report_error = 0;
  try {
    bool missing = false;
    end.fault = open_description(dat, input, create_missing, &missing);
    if (!end.fault) end.fault = open_report(report, report_name, input);
    if (!end.fault && missing) end.fault = create_description(dat, input);
    if (!end.fault) {
      report.exceptions(std::ios::badbit);
      std::cout.exceptions(std::ios::badbit);
      auto run = std::make_unique<vrl::Run>();
      vrl::run_vrl(*run, dat, report, std::cin, settings);
      std::cout.flush();
      end.title = run->title;
      end.DIAPAS = run->DIAPAS;
      end.NTROU = run->NTROU;
    }
  } catch (const vrl::Error& error) {
    end.fault = error;
  } catch (const std::ios_base::failure&) {
    report_error = errno;
    end.fault = file_fault(report.bad() ? report_name : "console", "cannot be written completely", report_error);
  } catch (const std::bad_alloc&) {
    end.internal = "out of memory";
  } catch (const std::exception& error) {
    end.internal = std::string("internal error (") + error.what() + ")";
  }
  std::cout.exceptions(std::ios::goodbit);
  if (report.is_open() && !close_report(report, &report_error)) {
    end.fault = file_fault(report_name, "cannot be written completely", report_error);
    end.internal.reset();
  }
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
  return finish(run_with_files("vrl.dat", "vrl.out", true, settings));
}

struct Options {
  std::string input = "vrl.dat";
  std::string report = "vrl.out";
  std::optional<int> degree;
  std::string json, csv, html;  // empty: not written; "-": standard output
  std::string designer;         // the designer page, likewise
  bool sweep = false;
  bool quiet = false;
};

// A command line that is not taken: one line, exit status 2.
int usage_error(std::string message) { return vrl::usage_error("vrl", std::move(message)); }

// The checks of the file names that CLI11 does not make. Empty when the
// names can be used.
std::string check_names(const Options& o) {
  struct Named {
    const char* option;
    const std::string& name;
  };
  const std::vector<Named> outputs = {
      {"--report", o.report}, {"--json", o.json}, {"--csv", o.csv}, {"--html", o.html}, {"--designer", o.designer}};
  if (o.input.empty()) return "--input: the file name is empty";
  int to_stdout = 0;
  for (const Named& out : outputs) {
    if (out.name == "-" && std::string(out.option) != "--report") ++to_stdout;
  }
  if (to_stdout > 1) return "only one of --json, --csv, --html and --designer can go to standard output (-)";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Named& a = outputs[i];
    if (a.name.empty()) {
      if (std::string(a.option) == "--report") return "--report: the file name is empty";
      continue;
    }
    if (a.name == "-" && std::string(a.option) != "--report") continue;
    if (vrl::same_file(a.name, o.input)) return std::string(a.option) + " " + a.name + ": it is the input file";
    for (std::size_t j = 0; j < i; ++j) {
      const Named& b = outputs[j];
      if (!b.name.empty() && b.name != "-" && vrl::same_file(a.name, b.name)) {
        return std::string(a.option) + " " + a.name + ": " + b.option + " writes the same file";
      }
    }
  }
  return "";
}

int option_run(const Options& o) {
  const bool stdout_taken = o.json == "-" || o.csv == "-" || o.html == "-" || o.designer == "-";
  const bool trace = !o.quiet && !stdout_taken;
  vrl::RunSettings settings;
  settings.input_name = o.input;
  settings.degree = o.degree;
  settings.keep_sweep = o.sweep || !o.html.empty();  // the page draws every sweep
  std::vector<vrl::NoteResult> results;
  settings.results = &results;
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

  // The results files are written once the run has ended well.
  Ending end = run_with_files(o.input, o.report, false, settings);
  if (end.fault || end.internal) return finish(end);

  // Every text is made before any file is put in place; the files are
  // then put in place together, all or none of them.
  struct Output {
    const std::string& name;
    std::string bytes;
  };
  std::vector<Output> outputs;
  if (!o.json.empty()) {
    std::ostringstream text;
    vrl::write_json(text, {VRL_VERSION, o.input, end.title, end.DIAPAS}, results, o.sweep);
    outputs.push_back({o.json, text.str()});
  }
  if (!o.csv.empty()) {
    std::ostringstream text;
    vrl::write_csv(text, results);
    outputs.push_back({o.csv, text.str()});
  }
  if (!o.html.empty()) {
    std::ostringstream text;
    vrl::write_html_report(text, {end.title, end.DIAPAS, end.NTROU, std::move(results), {}, "vrl " VRL_VERSION});
    outputs.push_back({o.html, text.str()});
  }
  if (!o.designer.empty()) {
    // The page embeds the description's bytes as they are in the file.
    std::ifstream in(o.input, std::ios::in | std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || in.bad()) {
      end.fault = file_fault(o.input, "cannot be read again for the designer page", errno);
      return finish(end);
    }
    std::ostringstream text;
    vrl::write_designer_page(text, bytes.str(), o.input);
    outputs.push_back({o.designer, text.str()});
  }
  try {
    std::vector<vrl::OutputText> files;
    for (const Output& out : outputs) {
      if (out.name != "-") files.push_back({out.name, out.bytes});
    }
    vrl::write_files_together(files);
  } catch (const vrl::Error& error) {
    end.fault = error;
    return finish(end);
  }
  for (const Output& out : outputs) {
    if (out.name == "-") std::cout << out.bytes;
  }
  return finish(end);
}

int command_line_run(int argc, char** argv) {
  Options o;
  CLI::App app{"vrl: the frequency each fingering of a vessel flute sounds, against its tempered target.", "vrl"};
  app.add_option("--input", o.input, "instrument description (default vrl.dat)")->type_name("FILE");
  app.add_option("--report", o.report, "report file (default vrl.out)")->type_name("FILE");
  int degree = 0;
  CLI::Option* degree_option =
      app.add_option("--degree", degree, "degree to evaluate, 0 or negative: every degree (the console is not asked)")
          ->type_name("N");
  const CLI::Option* results_options[] = {
      app.add_option("--json", o.json, "results as JSON (- : standard output)")->type_name("FILE"),
      app.add_option("--csv", o.csv, "results as CSV, one row per note (- : standard output)")->type_name("FILE"),
      app.add_option("--html", o.html, "visual report as one HTML page (- : standard output)")->type_name("FILE"),
      app.add_option("--designer", o.designer,
                     "live designer: one HTML page in which the values can be changed (- : standard output)")
          ->type_name("FILE")};
  app.add_flag("--sweep", o.sweep, "the JSON keeps each note's 100 swept samples");
  app.add_flag("--quiet", o.quiet, "no console trace");
  app.set_version_flag("--version", "vrl " VRL_VERSION);
  if (std::optional<int> status = vrl::parse_command_line(app, argc, argv, "vrl", "vrl " VRL_VERSION)) {
    return *status;
  }
  if (degree_option->count() > 0) o.degree = degree;
  // An empty name stands for "not asked" in Options: given empty (an unset
  // variable in a script), it is refused, not taken for no file.
  for (const CLI::Option* option : results_options) {
    if (option->count() > 0 && option->as<std::string>().empty()) {
      return usage_error(option->get_name() + ": the file name is empty");
    }
  }
  if (std::string problem = check_names(o); !problem.empty()) return usage_error(problem);
  if (!o.designer.empty() && !vrl::designer_built()) {
    std::cerr << "vrl: --designer: this build of vrl has no designer page (emscripten was missing when it was built)\n";
    return 2;
  }
  return option_run(o);
}

}  // namespace

int main(int argc, char** argv) {
  // A report that reaches the file-size limit fails with EFBIG and is
  // reported, and so does a console piped into a program that has ended;
  // the report keeps what it holds.
  vrl::start_process();
  vrl::setup_arithmetic();
  if (argc <= 1) return plain_run();
  try {
    return command_line_run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vrl: out of memory\n";
    return 1;
  }
}
