// The note loop over a run: the scale, the selection of the degrees, each
// note evaluated with its trace on a stream, and its results taken out of
// the run. The public evaluate (vrl/evaluation.h) is built on it, and so is
// the plain program's run.
#ifndef VRL_ENGINE_EVALUATION_H_
#define VRL_ENGINE_EVALUATION_H_

#include <functional>
#include <ostream>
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
  std::ostream* trace = nullptr;  // console diagnostics; null: none formatted
  bool keep_sweep = false;        // fill NoteResult::sweep
};

// Once per run, with the description in run: the scale (gamme).
void build_scale(Run& run);

// Evaluates the selected notes of run (its scale built), in order, the
// running sign of the zero finder carried from note to note. Each note past
// the unseen ones writes its degree line and diagnostics to options.trace,
// then on_note (if any) sees the run holding that note's values.
void evaluate_notes(Run& run, NoteSelection notes, const NoteLoopOptions& options,
                    const std::function<void(const Run&)>& on_note);

// The values of the note run holds.
NoteResult note_result(const Run& run, bool keep_sweep);

}  // namespace vrl

#endif  // VRL_ENGINE_EVALUATION_H_
