// The vrl-listen program: reads recordings of a vessel flute, tracks the
// fundamental, finds the notes and assigns them to the degrees of the
// description (one recording a degree, or a scale played in one
// recording), and writes the measured notes that vrl-tune --measured
// reads, with the pitch track of each recording on a page to look at
// before trusting them. --breath reads one note played from soft to loud
// as its pitch against its level. A command line that is not taken ends
// with status 2, any other fault with status 1, each with one
// "vrl-listen:" line on standard error and no file created or changed;
// status 0 means every output asked for was written whole.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/shortest.h"
#include "base/trim.h"
#include "engine/breath.h"
#include "listen/analysis.h"
#include "programs/breath_options.h"
#include "programs/command_line.h"
#include "programs/console_run.h"
#include "programs/numbers.h"
#include "programs/output_file.h"
#include "programs/output_names.h"
#include "programs/program_request.h"
#include "programs/progress_bar.h"
#include "programs/report_outputs.h"
#include "programs/target_options.h"
#include "programs/vrl-listen/listen_report.h"
#include "request/request.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"

#ifndef VRL_VERSION
#define VRL_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

// A measured note this far from its degree's target and from the model's
// prediction is warned of: likely another note than the degree named.
constexpr double kFarCents = 60.0;

struct ListenOptions {
  std::vector<std::string> recordings;
  std::string input = "vrl.dat";
  std::string output = "measured.csv";
  bool output_given = false;
  std::optional<std::string> degree, degrees, json, html, threads, pressures;
  bool quiet = false, breath = false, force = false;
  vrl::TargetOptions target;
};

// "1-13", "1,3,5-7", "13-1": degrees in the order played, each once.
std::vector<int> parse_degrees(const std::string& text) {
  std::vector<int> out;
  std::stringstream list(text);
  std::string item;
  const auto degree = [&](const std::string& t) {
    const long long d = vrl::parse_whole("--degrees", vrl::trim_blanks(t), 1, vrl::kMaxDegrees);
    return static_cast<int>(d);
  };
  while (std::getline(list, item, ',')) {
    const std::size_t dash = item.find('-', 1);
    if (dash == std::string::npos) {
      out.push_back(degree(item));
    } else {
      const int a = degree(item.substr(0, dash)), b = degree(item.substr(dash + 1));
      for (int d = a;; d += (b >= a ? 1 : -1)) {
        out.push_back(d);
        if (d == b) break;
      }
    }
  }
  if (out.empty() || text.empty() || text.back() == ',') {
    throw vrl::OptionError("--degrees: \"" + text + "\" names no degrees (expected a list like 1-13 or 1,3,5)");
  }
  std::vector<int> sorted = out;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end()) throw vrl::OptionError("--degrees: degree " + std::to_string(*twice) + " is named twice");
  return out;
}

// The degree a file's name starts with ("3.wav", "03-la.flac"), if any.
std::optional<int> degree_of_name(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])) != 0) ++digits;
  if (digits == 0 || digits > 3) return std::nullopt;
  const int d = std::stoi(name.substr(0, digits));
  if (d < 1) return std::nullopt;
  return d;
}

std::string times_of(const vrl::Analysis& a) {
  std::string out;
  for (std::size_t k = 0; k < a.notes.size() && k < 20; ++k) {
    out += (k ? ", " : "") + vrl::fixed(a.notes[k].start_s, 2) + " s";
  }
  if (a.notes.size() > 20) out += ", ...";
  return out;
}

std::size_t longest_note(const vrl::Analysis& a) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < a.notes.size(); ++k) {
    if (a.notes[k].steady_frames > a.notes[best].steady_frames) best = k;
  }
  return best;
}

int run(ListenOptions& o) {
  if (o.degree && o.degrees) throw vrl::OptionError("--degree and --degrees cannot be given together");
  if ((o.degree || o.degrees) && o.recordings.size() > 1) {
    throw vrl::OptionError(std::string(o.degree ? "--degree" : "--degrees") +
                           " names the degrees of one recording, and " + std::to_string(o.recordings.size()) +
                           " are given (name each file after its degree, as 3.wav)");
  }
  if (o.breath) {
    if (o.recordings.size() > 1) throw vrl::OptionError("--breath reads one recording of one note");
    if (o.degrees) throw vrl::OptionError("--breath reads one note: --degrees names several");
    if (o.output_given)
      throw vrl::OptionError("--breath writes no measured notes: give --json or --html instead of --output");
  }
  if (o.pressures && !o.breath) throw vrl::OptionError("--pressures is the model's range under --breath");
  vrl::PressureRange pressures{100.0, 2000.0};
  if (o.pressures) pressures = vrl::parse_pressures("--pressures", *o.pressures);
  std::vector<int> scale;
  if (o.degrees) scale = parse_degrees(*o.degrees);
  if (o.degree) scale = {static_cast<int>(vrl::parse_whole("--degree", *o.degree, 1, vrl::kMaxDegrees))};
  int threads = 0;
  if (o.threads) threads = static_cast<int>(vrl::parse_whole("--threads", *o.threads, 0, 1024));

  vrl::CommandLineFiles files{{"--input", o.input}, {}, {"--json", "--html"}};
  if (!o.breath) files.outputs.push_back({"--output", o.output});
  if (o.json) files.outputs.push_back({"--json", *o.json});
  if (o.html) files.outputs.push_back({"--html", *o.html});
  for (const std::string& r : o.recordings) files.other_inputs.push_back({"RECORDING", r});
  if (o.target.targets) files.other_inputs.push_back({"--targets", *o.target.targets});
  if (std::optional<std::string> problem = vrl::check_names(files)) throw vrl::OptionError(*problem);
  if (std::optional<std::string> problem = vrl::check_target_options(o.target)) throw vrl::OptionError(*problem);

  // The degree of each recording, before any is read.
  std::vector<std::vector<int>> degrees_of(o.recordings.size());
  for (std::size_t k = 0; k < o.recordings.size(); ++k) {
    if (!scale.empty()) {
      degrees_of[k] = scale;
    } else if (std::optional<int> d = degree_of_name(o.recordings[k])) {
      degrees_of[k] = {*d};
    } else if (!o.breath) {
      throw vrl::OptionError(o.recordings[k] +
                             ": its name does not start with its degree (name it 3.wav or 03-la.wav, give --degree N "
                             "for one recording, or --degrees 1-13 for a scale played in one)");
    }
  }

  const vrl::TargetPlan plan = vrl::target_plan(o.target);
  const vrl::Request asked =
      vrl::program_request("vrl-listen", o.input, o.target, o.force, plan, vrl::LengthUnit::kM, vrl::Compute::kNotes);
  const vrl::Prepared prepared = vrl::prepare(asked);
  const int degree_count = static_cast<int>(prepared.notes.size());
  for (std::size_t k = 0; k < o.recordings.size(); ++k) {
    for (int d : degrees_of[k]) {
      if (d > degree_count) {
        throw vrl::OptionError(o.recordings[k] + ": degree " + std::to_string(d) + " is beyond the scale of " +
                               o.input + " (" + std::to_string(degree_count) + " degrees)");
      }
    }
  }

  vrl::ListenReport report;
  report.version = VRL_VERSION;
  report.description = o.input;
  const auto warn = [&](const std::string& w) {
    std::cerr << "vrl-listen: warning: " << vrl::one_line(w) << "\n";
    report.warnings.push_back(w);
  };
  for (const std::string& w : prepared.warnings) report.warnings.push_back(w);
  for (std::size_t k = 0; k < o.recordings.size(); ++k) {
    vrl::ListenSettings settings;
    settings.threads = threads;
    vrl::ProgressBar bar("vrl-listen", !o.quiet && isatty(STDERR_FILENO) == 1, "frames of " + o.recordings[k]);
    settings.progress = [&bar](long done, long total) { bar(done, total); };
    report.analyses.push_back(vrl::analyse_recording(o.recordings[k], settings));
  }

  std::vector<int> taken(static_cast<std::size_t>(degree_count) + 1, -1);
  for (std::size_t k = 0; k < report.analyses.size(); ++k) {
    const vrl::Analysis& a = report.analyses[k];
    const std::vector<int>& degrees = degrees_of[k];
    std::vector<std::size_t> chosen;
    if (o.breath) {
      report.breath = vrl::breath_of(a, k, longest_note(a));
      const float span = report.breath->loudest_db - report.breath->softest_db;
      if (!(span >= vrl::kBreathSpanDb)) {
        warn(a.recording.name + ": its level spans only " + vrl::fixed(span, 1) +
             " dB: the bend is read from a note played from soft to loud (" + vrl::fixed(vrl::kBreathSpanDb, 0) +
             " dB or more), and this one tells little");
      }
      if (a.notes.size() > 1) {
        warn(a.recording.name + ": " + std::to_string(a.notes.size()) + " notes found (at " + times_of(a) +
             "): the longest is read");
      }
      if (degrees.empty()) {
        report.no_model_breath =
            "no degree named (give --degree N, or name the file after its degree): the model's bend is not shown";
        break;
      }
      chosen = {report.breath->note};
      if (prepared.d.IANCHE == 1) {
        report.no_model_breath =
            o.input + ": " +
            vrl::reed_without_jet(
                "the model's pitch does not follow a blowing pressure, only the measured bend is shown");
      } else {
        vrl::BreathSettings sweep;
        sweep.low_pa = pressures.low;
        sweep.high_pa = pressures.high;
        sweep.unit = vrl::LengthUnit::kM;
        sweep.target_hz = vrl::target_aims(prepared.targets);
        const vrl::BreathResult swept = vrl::breath_sweep(prepared.d, sweep);
        report.model_breath = vrl::ModelBreath{pressures.low, pressures.high, static_cast<float>(swept.density),
                                               swept.pressures, swept.notes[static_cast<std::size_t>(degrees[0] - 1)]};
      }
    } else if (degrees.size() > 1) {
      if (a.notes.size() != degrees.size()) {
        throw vrl::Error(vrl::Fault::kFile, a.recording.name, 0,
                         std::to_string(a.notes.size()) + (a.notes.size() == 1 ? " note found" : " notes found") +
                             " (at " + times_of(a) + "), and --degrees names " + std::to_string(degrees.size()) +
                             ": play each note of the scale once, with a silence between notes");
      }
      for (std::size_t n = 0; n < a.notes.size(); ++n) chosen.push_back(n);
    } else {
      chosen = {longest_note(a)};
      if (a.notes.size() > 1) {
        warn(a.recording.name + ": " + std::to_string(a.notes.size()) + " notes found (at " + times_of(a) +
             "): the longest, from " + vrl::fixed(a.notes[chosen[0]].start_s, 2) + " s, is taken as degree " +
             std::to_string(degrees[0]));
      }
    }
    for (std::size_t j = 0; j < chosen.size(); ++j) {
      const int d = degrees[j];
      if (taken[static_cast<std::size_t>(d)] >= 0) {
        throw vrl::OptionError(
            a.recording.name + ": degree " + std::to_string(d) + " is measured already in " +
            report.analyses[static_cast<std::size_t>(taken[static_cast<std::size_t>(d)])].recording.name);
      }
      taken[static_cast<std::size_t>(d)] = static_cast<int>(k);
      const vrl::NoteResult& model = prepared.notes[static_cast<std::size_t>(d - 1)];
      vrl::MeasuredNote m;
      m.degree = d;
      m.note_name = vrl::target_note_name(model);
      m.recording = k;
      m.note = chosen[j];
      m.target_hz = model.target_source == vrl::TargetSource::kScale ? model.target_hz() : model.target_used_hz;
      m.model_hz = model.sounding_hz();
      report.measured.push_back(m);
    }
  }
  std::sort(report.measured.begin(), report.measured.end(),
            [](const vrl::MeasuredNote& a, const vrl::MeasuredNote& b) { return a.degree < b.degree; });
  for (const vrl::MeasuredNote& m : report.measured) {
    const vrl::Analysis& a = report.analyses[m.recording];
    const vrl::FoundNote& n = a.notes[m.note];
    const std::string at =
        a.recording.name + ", degree " + std::to_string(m.degree) + " at " + vrl::fixed(n.start_s, 2) + " s: ";
    if (n.unsteady && !o.breath) {
      warn(at + "unsteady (its pitch spreads " + vrl::fixed(n.spread_cents, 1) + " cents): weight " +
           vrl::shortest_decimal(n.weight) + " in the fit");
    }
    const float second = a.aubio_hz[m.note];
    if (!std::isfinite(second)) {
      warn(at + "aubio's second measurement heard no steady pitch: listen to this note again");
    } else if (std::fabs(vrl::cents_between(second, n.hz)) > vrl::kDisagreementCents) {
      warn(at + "aubio's second measurement gives " + vrl::fixed(second, 2) + " Hz against " + vrl::fixed(n.hz, 2) +
           " Hz: listen to this note again");
    }
    const double from_target = std::isfinite(m.target_hz) ? vrl::cents_between(n.hz, m.target_hz) : 0.0;
    const double from_model = std::isfinite(m.model_hz) ? vrl::cents_between(n.hz, m.model_hz) : from_target;
    // Under --breath too: the model's bend drawn beside it is the degree's.
    if (std::fabs(from_target) > kFarCents && std::fabs(from_model) > kFarCents) {
      warn(at + vrl::fixed(n.hz, 2) + " Hz lies " + vrl::fixed(from_target, 0) + " cents from its target (" +
           m.note_name + ") and " + vrl::fixed(from_model, 0) + " cents from the model's: is it the degree named?");
    }
  }

  // Every text is made before any file is put in place.
  std::string csv;
  if (!o.breath) csv = vrl::measured_csv(report);
  std::string json_doc;
  if (o.json) json_doc = vrl::json_text(vrl::report_json(report));
  std::string page;
  if (o.html) {
    std::ostringstream html;
    vrl::write_listen_page(html, report);
    page = html.str();
  }
  std::vector<vrl::OutputText> written;
  if (!o.breath) written.push_back({o.output, csv});
  vrl::write_reports({o.json, json_doc, o.html, page, o.quiet, [&](std::ostream& t) { vrl::write_console(t, report); }},
                     written);
  return 0;
}

int command_line_run(int argc, char** argv) {
  ListenOptions o;
  CLI::App app{
      "vrl-listen: measures the notes a vessel flute sounds from recordings of it (WAV, FLAC, Ogg): tracks the "
      "fundamental, finds the notes and their steady parts, and writes for each degree the median frequency "
      "(weighted by its steadiness) as the measured notes vrl-tune --measured reads, with a comment line "
      "saying where each was found. Each recording is one degree (its name starting with the degree, or "
      "--degree N), or a scale played in one recording (--degrees 1-13, in the order played, a silence "
      "between notes). The pitch is the YIN method (a 25 ms window, 10 ms hop, threshold 0.15, from 80 to "
      "4000 Hz, frames under -60 dB or 40 dB under the loudest are silence), and aubio's yin measures "
      "each note again: a note they disagree on by more than 5 cents is warned of.",
      "vrl-listen"};
  app.add_option("recordings", o.recordings, "the recordings")->type_name("RECORDING")->required();
  app.add_option("--input", o.input, "description the degrees belong to (default vrl.dat)")->type_name("FILE");
  app.add_option("--output", o.output, "measured notes CSV degree,hz,weight (default measured.csv)")
      ->type_name("FILE")
      ->each([&o](const std::string&) { o.output_given = true; });
  app.add_option("--degree", o.degree, "the degree of the one recording given")->type_name("N");
  app.add_option("--degrees", o.degrees,
                 "the degrees of a scale played in one recording, in the order played, "
                 "e.g. 1-13 or 1,3,5")
      ->type_name("LIST");
  app.add_option("--json", o.json, "every note, the pitch tracks and the bend in a JSON file (\"-\": standard output)")
      ->type_name("FILE");
  app.add_option("--html", o.html,
                 "a page of each recording's pitch track with the targets and the model's "
                 "predictions (\"-\": standard output)")
      ->type_name("FILE");
  app.add_flag("--breath", o.breath,
               "read one note played from soft to loud: its pitch against its level (the bend), on the console, "
               "in the JSON and on the page; no measured notes are written");
  app.add_option("--pressures", o.pressures,
                 "under --breath, the blowing pressures in Pa the model's bend of the degree is swept over "
                 "(default 100:2000)")
      ->type_name("LOW:HIGH");
  app.add_option("--threads", o.threads, "threads of the pitch tracking, 0 for every core (default 0)")->type_name("N");
  vrl::add_target_options(app, o.target, "; the targets the notes are shown against");
  app.add_flag("--force", o.force, "read the description even when its values look implausible");
  app.add_flag("--quiet", o.quiet, "print nothing but errors and warnings");
  app.set_version_flag("--version", "vrl-listen " VRL_VERSION);
  if (std::optional<int> status = vrl::parse_command_line(app, argc, argv, "vrl-listen", "vrl-listen " VRL_VERSION)) {
    return *status;
  }
  try {
    return run(o);
  } catch (const vrl::Error& e) {  // OptionError among them
    return vrl::report_fault("vrl-listen", e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vrl::start_process("vrl-listen");
  vrl::setup_arithmetic();
  try {
    return command_line_run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vrl-listen: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vrl-listen: internal error (" << vrl::one_line(e.what()) << ")\n";
  }
  return 1;
}
