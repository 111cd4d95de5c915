// The note loop over a run: the scale, the selection of the degrees, each
// note evaluated with its trace on a stream, and its results taken out of
// the run. The public evaluate (vrl/evaluation.h) is built on it, and so is
// the plain program's run.
#ifndef VRL_ENGINE_EVALUATION_H_
#define VRL_ENGINE_EVALUATION_H_

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/run.h"
#include "vrl/evaluation.h"

namespace vrl {

// The first degree and the number of notes for a typed degree IDEG. Zero or
// negative: degrees 1 to NTESS. Positive and at most NTESS: that degree
// alone, and NTESS takes its value. Above NTESS: Error naming stream and
// line (line <= 0: none) as the place of the refusal.
// This is the dialogue's rule: a typed degree also changes the embouchure
// parameter of its note (through NTESS).
struct NoteSelection {
  int first;
  int count;
  int unseen = 0;  // the first `unseen` notes are evaluated for the running sign only: no trace, no on_note
};
NoteSelection select_degrees(int IDEG, int& NTESS, const std::string& stream, int line);

// The notes to evaluate for a degree chosen as the library and the options
// choose it: degree <= 0 every degree; a degree up to NTESS that degree as
// the all-degrees run evaluates it (NTESS unchanged, the degrees before it
// evaluated unseen for the running sign); above NTESS, an Error as above.
NoteSelection degree_as_in_full_run(int degree, int NTESS, const std::string& stream, int line);

struct NoteLoopOptions {
  NoteLoopOptions(std::ostream* trace_stream = nullptr, bool keep = false)  // NOLINT
      : trace(trace_stream), keep_sweep(keep) {}
  std::ostream* trace = nullptr;  // console diagnostics; null: none formatted
  bool keep_sweep = false;        // fill NoteResult::sweep
  // Each note also as it sounds (Run::sound), aiming at aim_hz[degree - 1]
  // (empty, missing or NaN: OREF). described: the described search runs
  // too (always when traced: the trace is the described search's); without
  // it the running sign is not followed and the described fields are not
  // written.
  bool sound = false;
  bool described = true;
  std::span<const float> aim_hz;
};

// The angular frequency degree NDEG of run aims at: aim_hz[NDEG - 1] in
// radians per second (rounded to float, as cents_against forms it), or
// its OREF (read from the scale: it may be asked before prepare_note).
float aim_of(const Run& run, std::span<const float> aim_hz);

// Once per run, with the description in run: the scale (gamme).
void build_scale(Run& run);

// A run made from a description: zeroed, holding d, its scale built. The
// one way the library, the tuner and the fingering search make a run.
std::unique_ptr<Run> run_of(const Description& d);

// Evaluates the selected notes of run (its scale built), in order, the
// running sign of the zero finder carried from note to note. Each note past
// the unseen ones writes its degree line and diagnostics to options.trace,
// then on_note (if any) sees the run holding that note's values.
void evaluate_notes(Run& run, NoteSelection notes, const NoteLoopOptions& options,
                    const std::function<void(const Run&)>& on_note);

// The values of the note run holds. sound: run.sound holds the note as it
// sounds (the note loop's sound option), which the result gives, the
// described choice kept in NoteResult::described; otherwise the described
// choice is both.
NoteResult note_result(const Run& run, bool keep_sweep, bool sound = false);

}  // namespace vrl

#endif  // VRL_ENGINE_EVALUATION_H_
