// The note loop and the results of each note.
#include "driver/evaluation.h"

#include <memory>

#include "driver/note.h"
#include "scale/gamme.h"
#include "textio/errors.h"
#include "textio/fields.h"

namespace vrl {

// Evaluates notes to plain values instead of report text. evaluate copies the description into a
// fresh Run, builds the scale, resolves the typed degree and loops over the notes. Each note
// overwrites the same Run, so the callback copies its values into a NoteResult before the next one
// starts.
float NoteResult::target_hz() const {
  return static_cast<float>(static_cast<double>(OREF) / static_cast<double>(kTwoPi));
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
  // Reached only by a value that matches no case above.
  return nullptr;
}

NoteSelection select_degrees(int IDEG, int& NTESS, const std::string& stream, int line) {
  if (IDEG <= 0) return {1, NTESS};
  if (IDEG > NTESS) {
    std::string range = NTESS > 0 ? "the scale has degrees 1 to " + std::to_string(NTESS) : "the scale has no degree";
    throw RunError(Fault::kBadDegree, stream, line,
                   "degree " + std::to_string(IDEG) + " out of range (" + range + "; 0 evaluates every degree)");
  }
  // Typing 5 on a 12-degree scale returns {5, 1} and leaves NTESS at 5, so the scale must be built
  // before this call.
  NTESS = IDEG;
  return {IDEG, 1};
}

void build_scale(Run& run) { gamme(run.DIAPAS, run.NTESS, run.IDECAL, run.OGAM, run.NOMNOT); }

void evaluate_notes(Run& run, NoteSelection notes, const EvaluationOptions& options,
                    const std::function<void(const Run&)>& on_note) {
  const double inv_scol = prepare_sweep(run);
  // NDEG advances with n and ends one past the last note, so a note's values have to be taken
  // inside on_note.
  run.NDEG = notes.first;
  for (int n = 0; n < notes.count; ++n, ++run.NDEG) {
    if (options.trace != nullptr) {
      Record().text(" degre ndeg = ").integer(6, run.NDEG).text("ntess = ").integer(6, run.NTESS).write(*options.trace);
    }
    evaluate_note(run, inv_scol, options.trace);
    if (on_note) on_note(run);
  }
}

NoteResult note_result(const Run& run, bool keep_sweep) {
  NoteResult r;
  r.degree = run.NDEG;
  const std::string& name = run.NOMNOT[static_cast<std::size_t>(run.NDEG - 1)];
  const std::size_t begin = name.find_first_not_of(' ');
  // Positions are inclusive, hence the + 1: in " LA# " the text runs from 1 to 3, giving a length
  // of 3. An all-blank name skips this, leaving r.name empty.
  if (begin != std::string::npos) r.name = name.substr(begin, name.find_last_not_of(' ') + 1 - begin);
  r.OREF = run.OREF;
  r.OTUBE = run.OTUBE;
  r.CENTS = run.CENTS;
  r.SJUS = run.SJUS;
  r.DLEMB = run.DLEMB;
  r.LEMB = run.LEMB;
  // A negative NZ would put the end of the copied range before its beginning.
  const int nz = run.NZ > 0 ? run.NZ : 0;
  r.zeros.assign(run.ZPOS.begin(), run.ZPOS.begin() + nz);
  r.warning = mode_warning(run.OREF, run.ZPOS, run.NZ);
  const std::size_t holes = run.NTROU > 0 ? static_cast<std::size_t>(run.NTROU) : 0;
  r.open.resize(holes);
  r.LCORRIGE.resize(holes);
  for (std::size_t i = 0; i < holes; ++i) {
    // Exact comparison works because the hole states are the whole numbers 0 and 1.
    r.open[i] = run.CP[i] == 0.0f;
    r.LCORRIGE[i] = run.LCORRIGE[i];
  }
  if (keep_sweep) {
    r.sweep.resize(static_cast<std::size_t>(run.NPTS));
    for (std::size_t k = 0; k < r.sweep.size(); ++k) r.sweep[k] = {run.AB[k], run.ORD[k]};
  }
  return r;
}

std::vector<NoteResult> evaluate(const Description& d, int IDEG, const EvaluationOptions& options) {
  // make_unique value-initialises the Run, so fields the description does not supply start at
  // zero.
  auto run = std::make_unique<Run>();
  static_cast<Description&>(*run) = d;
  build_scale(*run);
  const NoteSelection notes = select_degrees(IDEG, run->NTESS, "degree", 0);
  std::vector<NoteResult> results;
  // With NTESS negative and every degree asked for, count is negative too. Cast unclamped, it
  // would request an enormous reserve.
  results.reserve(static_cast<std::size_t>(notes.count > 0 ? notes.count : 0));
  evaluate_notes(*run, notes, options, [&](const Run& r) { results.push_back(note_result(r, options.keep_sweep)); });
  return results;
}

}  // namespace vrl
