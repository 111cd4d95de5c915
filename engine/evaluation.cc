// The note loop and the results of each note.
#include "engine/note_loop.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/errors.h"
#include "base/trim.h"
#include "engine/line_sink.h"
#include "engine/note.h"
#include "modes/proxi.h"
#include "scale/gamme.h"
#include "textio/fields.h"
#include "vrl/targets.h"

namespace vrl {

float NoteResult::target_hz() const {
  return static_cast<float>(static_cast<double>(OREF) / static_cast<double>(kTwoPi));
}

float DescribedChoice::sounding_hz() const {
  return static_cast<float>(static_cast<double>(OTUBE) / static_cast<double>(kTwoPi));
}

float NoteResult::sounding_hz() const {
  return static_cast<float>(static_cast<double>(OTUBE) / static_cast<double>(kTwoPi));
}

const char* warning_name(ModeWarning warning) {
  switch (warning) {
    case ModeWarning::kNone:
      return nullptr;
    case ModeWarning::kBelowFirstMode:
      return "target_below_first_mode";
    case ModeWarning::kAboveLastMode:
      return "target_above_last_mode";
    case ModeWarning::kNoMode:
      return "no_mode";
  }
  return nullptr;
}

std::vector<std::string> pole_warnings(const std::vector<NoteResult>& notes) {
  std::vector<std::string> lines;
  for (const NoteResult& n : notes) {
    if (!n.described.pole) continue;
    const double described_hz = static_cast<double>(n.described.sounding_hz());
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "the plain run's %.1f Hz is the pole of the reactance, not a mode; ",
                  described_hz);
    std::string line = "degree " + std::to_string(n.degree) + " (" + target_note_name(n) + "): " + buffer;
    if (std::isfinite(n.OTUBE)) {
      std::snprintf(buffer, sizeof buffer, "the note sounds at %.1f Hz (%+.1f cents)",
                    static_cast<double>(n.sounding_hz()), static_cast<double>(n.cents_used()));
      line += buffer;
    } else {
      line += "the note has no mode in its sweep";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

[[noreturn]] void refuse_degree(int degree, int NTESS, const std::string& stream, int line) {
  std::string range = NTESS > 0 ? "the scale has degrees 1 to " + std::to_string(NTESS) : "the scale has no degree";
  throw Error(Fault::kBadDegree, stream, line,
              "degree " + std::to_string(degree) + " out of range (" + range + "; 0 evaluates every degree)");
}

}  // namespace

NoteSelection select_degrees(int IDEG, int& NTESS, const std::string& stream, int line) {
  if (IDEG <= 0) return {1, NTESS};
  if (IDEG > NTESS) refuse_degree(IDEG, NTESS, stream, line);
  NTESS = IDEG;
  return {IDEG, 1};
}

NoteSelection degree_as_in_full_run(int degree, int NTESS, const std::string& stream, int line) {
  if (degree <= 0) return {1, NTESS};
  if (degree > NTESS) refuse_degree(degree, NTESS, stream, line);
  return {1, degree, degree - 1};
}

void build_scale(Run& run) { gamme(run.DIAPAS, run.NTESS, run.IDECAL, run.OGAM, run.NOMNOT); }

std::unique_ptr<Run> run_of(const Description& d) {
  auto run = std::make_unique<Run>();
  static_cast<Description&>(*run) = d;
  build_scale(*run);
  return run;
}

void evaluate_notes(Run& run, NoteSelection notes, const NoteLoopOptions& options,
                    const std::function<void(const Run&)>& on_note) {
  const double inv_scol = prepare_sweep(run);
  run.NDEG = notes.first;
  for (int n = 0; n < notes.count; ++n, ++run.NDEG) {
    const bool seen = n >= notes.unseen;
    std::ostream* trace = seen ? options.trace : nullptr;
    if (trace != nullptr) {
      Record().text(" degre ndeg = ").integer(6, run.NDEG).text("ntess = ").integer(6, run.NTESS).write(*trace);
    }
    if (!options.sound) {
      evaluate_note(run, inv_scol, trace);
    } else {
      prepare_note(run, inv_scol, trace);
      const bool described = options.described || trace != nullptr;
      const LvorelSweep sweep = note_sweep(run);
      if (described) described_search(run, sweep, trace);
      if (seen) sound_search(run, sweep, aim_of(run, options.aim_hz), described);
    }
    if (seen && on_note) on_note(run);
  }
}

float aim_of(const Run& run, std::span<const float> aim_hz) {
  const std::size_t k = static_cast<std::size_t>(run.NDEG - 1);
  if (k >= aim_hz.size() || std::isnan(aim_hz[k])) return run.OGAM[k];  // OREF, before prepare_note sets it
  return static_cast<float>(static_cast<double>(aim_hz[k]) * static_cast<double>(kTwoPi));
}

NoteResult note_result(const Run& run, bool keep_sweep, bool sound) {
  NoteResult r;
  r.degree = run.NDEG;
  const std::string& name = run.NOMNOT[static_cast<std::size_t>(run.NDEG - 1)];
  r.name = trim_blanks(name);
  r.OREF = run.OREF;
  r.OTUBE = run.OTUBE;
  r.CENTS = run.CENTS;
  r.SJUS = run.SJUS;
  r.DLEMB = run.DLEMB;
  r.LEMB = run.LEMB;
  const int nz = run.NZ > 0 ? run.NZ : 0;
  r.warning = mode_warning(run.OREF, run.ZPOS, run.NZ);
  r.target_used_hz = r.target_hz();
  r.target_cents = r.CENTS;
  const std::size_t holes = run.NTROU > 0 ? static_cast<std::size_t>(run.NTROU) : 0;
  r.open.assign(holes, false);
  r.LCORRIGE.assign(run.LCORRIGE.begin(), run.LCORRIGE.begin() + static_cast<std::ptrdiff_t>(holes));
  for (std::size_t i = 0; i < holes; ++i) r.open[i] = run.CP[i] == 0.0f;
  // Each list of zeros copied once, straight from the run.
  DescribedChoice& described = r.described;
  described.OTUBE = r.OTUBE;
  described.CENTS = r.CENTS;
  described.SJUS = r.SJUS;
  described.zeros.assign(run.ZPOS.begin(), run.ZPOS.begin() + nz);
  described.warning = r.warning;
  described.pole = false;
  if (sound) {
    const SoundNote& s = run.sound;
    described.pole = s.described_pole;
    r.OTUBE = s.OTUBE;
    r.CENTS = s.CENTS;
    r.SJUS = s.SJUS;
    r.zeros.assign(s.ZPOS.begin(), s.ZPOS.begin() + s.NZ);
    r.warning = s.warning;
    r.target_cents = r.CENTS;
  } else {
    r.zeros = described.zeros;
  }
  if (keep_sweep) {
    r.sweep.resize(static_cast<std::size_t>(kSweepSamples));
    for (std::size_t k = 0; k < r.sweep.size(); ++k) {
      r.sweep[k] = sound ? SweepPoint{run.sound.AB[k], run.sound.ORD[k]} : SweepPoint{run.AB[k], run.ORD[k]};
    }
  }
  return r;
}

void check_description(const Description& d) {
  if (d.NTROU > kMaxHoles) {
    throw Error(Fault::kInvalid, "description", 0,
                "too many holes: NTROU = " + std::to_string(d.NTROU) + " (at most " + std::to_string(kMaxHoles) + ")");
  }
  if (d.NTESS > kMaxDegrees) {
    throw Error(
        Fault::kInvalid, "description", 0,
        "too many degrees: NTESS = " + std::to_string(d.NTESS) + " (at most " + std::to_string(kMaxDegrees) + ")");
  }
}

std::vector<NoteResult> evaluate(const Description& d, int degree, const EvaluationOptions& options) {
  check_description(d);
  const std::unique_ptr<Run> run = run_of(d);
  const NoteSelection notes = degree_as_in_full_run(degree, run->NTESS, "degree", 0);
  std::vector<NoteResult> results;
  results.reserve(static_cast<std::size_t>(notes.count > notes.unseen ? notes.count - notes.unseen : 0));
  std::optional<LineSinkStream> trace;
  if (options.trace) trace.emplace(options.trace);
  NoteLoopOptions loop{trace ? &trace->stream : nullptr, options.keep_sweep};
  loop.sound = !options.described_choice;
  loop.aim_hz = options.aim_hz;
  evaluate_notes(*run, notes, loop,
                 [&](const Run& r) { results.push_back(note_result(r, options.keep_sweep, loop.sound)); });
  if (trace) trace->buffer.finish();
  return results;
}

std::vector<NoteResult> evaluate(const Description& d, const std::vector<DegreeTarget>& targets, int degree,
                                 EvaluationOptions options) {
  options.aim_hz = target_aims(targets);
  std::vector<NoteResult> notes = evaluate(d, degree, options);
  apply_targets(notes, targets);
  return notes;
}

}  // namespace vrl
