// The evaluation of a description: the notes it sounds, each with its
// target, the frequency the model finds and the deviation in cents. The
// console diagnostics of the plain program can be had as a trace, one line
// at a time; without one nothing is formatted, and the numbers are the same
// to the bit either way.
//
//   vrl::Description d = vrl::load_description(file, "my.dat");
//   for (const vrl::NoteResult& note : vrl::evaluate(d))
//     std::cout << note.name << ' ' << note.CENTS << '\n';
//
// Every real is the single-precision value the model stored. Frequencies
// named O... are angular (rad/s); target_hz() and sounding_hz() give hertz.
#ifndef VRL_EVALUATION_H_
#define VRL_EVALUATION_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vrl/description.h"
#include "vrl/model.h"

namespace vrl {

// Two pi as the scale takes it (the float 6.28318): an angular frequency
// divided by it is the frequency in hertz the description's DIAPAS speaks.
constexpr float kTwoPi = 6.28318f;

// One point of a note's sweep.
struct SweepPoint {
  float omega;  // angular frequency, rad/s
  float react;  // reactance at the window
};

// The outcome of one note, every real as the model stored it.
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

// Receives each line of the trace without its line end.
using TraceSink = std::function<void(std::string_view line)>;

struct EvaluationOptions {
  TraceSink trace;          // the console diagnostics; empty: none formatted
  bool keep_sweep = false;  // fill NoteResult::sweep
};

// Evaluates degree 1 to NTESS of d (degree <= 0), or degree alone, each
// note exactly as the all-degrees run evaluates it: the embouchure
// parameter from d's NTESS and the zero finder's running sign carried over
// from the degrees before it (they are evaluated, not returned, and not
// traced). A degree above NTESS throws an Error of kind kBadDegree; a
// Description whose counts lie outside the capacities (NTROU above
// kMaxHoles, NTESS above kMaxDegrees) one of kind kInvalid. Reals are not
// validated: a NaN or a zero size flows on into the results as numeric
// trouble, as in the program.
std::vector<NoteResult> evaluate(const Description& d, int degree = 0, const EvaluationOptions& options = {});

// Throws the Error evaluate throws for a Description it cannot take.
void check_description(const Description& d);

}  // namespace vrl

#endif  // VRL_EVALUATION_H_
