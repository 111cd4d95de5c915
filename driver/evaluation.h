// The evaluation as a library: the notes of a description evaluated to
// values, with the console diagnostics as an optional trace. Without a trace
// nothing is formatted; with one the numbers are the same to the bit.
//
//   Description d = load_description(file, "my.dat");
//   std::vector<NoteResult> notes = evaluate(d, 0, {});
#ifndef VRL_DRIVER_EVALUATION_H_
#define VRL_DRIVER_EVALUATION_H_

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/description.h"
#include "driver/run.h"
#include "search/proxi.h"

namespace vrl {

// Two pi as the scale takes it (the float 6.28318): an angular frequency
// divided by it is the frequency in hertz the description's DIAPAS speaks.
constexpr float kTwoPi = 6.28318f;

// One point of a note's sweep.
struct SweepPoint {
  float omega;  // angular frequency, rad/s
  float react;  // reactance at the window
};

// The outcome of one note, every real as the run stored it.
struct NoteResult {
  int degree;              // NDEG, 1-based
  std::string name;        // NOMNOT without its padding ("LA#")
  float OREF;              // target angular frequency
  float OTUBE;             // sounding angular frequency (NaN: no mode)
  float CENTS;             // OTUBE against OREF, cents, positive sharp
  float SJUS;              // |OTUBE - OREF| / OREF
  float DLEMB;             // embouchure correction
  float LEMB;              // window plug length
  std::vector<float> zeros;     // ZPOS[0..NZ-1]
  ModeWarning warning;          // what the console warned of
  std::vector<bool> open;       // per hole: its fingering code is 0
  std::vector<float> LCORRIGE;  // per hole: corrected length
  std::vector<SweepPoint> sweep;  // the 100 samples, when asked for

  float target_hz() const;    // OREF / kTwoPi, rounded to float
  float sounding_hz() const;  // OTUBE / kTwoPi, rounded to float
};

// The stable names of the warnings: null (kNone), "target_below_first_mode",
// "target_above_last_mode", "no_mode".
const char* warning_name(ModeWarning warning);

// The first degree and the number of notes for a typed degree IDEG. Zero or
// negative: degrees 1 to NTESS. Positive and at most NTESS: that degree
// alone, and NTESS takes its value. Above NTESS: RunError naming stream and
// line (line <= 0: none) as the place of the refusal.
struct NoteSelection {
  int first;
  int count;
};
NoteSelection select_degrees(int IDEG, int& NTESS, const std::string& stream, int line);

struct EvaluationOptions {
  std::ostream* trace = nullptr;  // console diagnostics; null: none formatted
  bool keep_sweep = false;        // fill NoteResult::sweep
};

// Once per run, with the description in run: the scale (gamme).
void build_scale(Run& run);

// Evaluates the selected notes of run (its scale built), in order, the
// running sign of the zero finder carried from note to note. Each note
// writes its degree line and diagnostics to options.trace, then on_note (if
// any) sees the run holding that note's values.
void evaluate_notes(Run& run, NoteSelection notes, const EvaluationOptions& options,
                    const std::function<void(const Run&)>& on_note);

// The values of the note run holds.
NoteResult note_result(const Run& run, bool keep_sweep);

// A whole evaluation of a description: a fresh run, the scale, the degrees
// chosen by IDEG as the console dialogue chooses them (a refusal names the
// stream "degree"), and one result per note.
std::vector<NoteResult> evaluate(const Description& d, int IDEG, const EvaluationOptions& options);

}  // namespace vrl

#endif  // VRL_DRIVER_EVALUATION_H_
