// The evaluation of a description: the notes it sounds, each with its
// target, the frequency the model finds and the deviation in cents.
//
//   vrl::Description d = vrl::load_description(text, "my.dat");
//   for (const vrl::NoteResult& note : vrl::evaluate(d))
//     std::cout << note.name << ' ' << note.sounding_hz() << " Hz " << note.CENTS << '\n';
//
//   std::vector<std::string> lines;  // the console diagnostics of degree 3
//   vrl::evaluate(d, 3, {[&](std::string_view line) { lines.emplace_back(line); }});
//
// Every real is the single-precision value the model stored. Frequencies
// named O... are angular (rad/s); target_hz() and sounding_hz() give hertz.
// Traced or not, the numbers are the same to the bit; without a trace
// nothing is formatted.
#ifndef VRL_EVALUATION_H_
#define VRL_EVALUATION_H_

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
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

// Where the target a note is judged against comes from (vrl/targets.h).
enum class TargetSource {
  kScale,        // the equal-tempered degree of the description: OREF
  kFile,         // a row of a targets file
  kTemperament,  // a temperament on a tonic
};

// The choice of the described search (the plain program's): the crossing
// that its pole test passes nearest OREF, which may be the pole.
struct DescribedChoice {
  float OTUBE = std::numeric_limits<float>::quiet_NaN();
  float CENTS = std::numeric_limits<float>::quiet_NaN();
  float SJUS = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> zeros;  // the crossings its pole test passed
  ModeWarning warning = ModeWarning::kNone;
  bool pole = false;  // OTUBE is the crossing at the reactance's pole, not a mode

  float sounding_hz() const;  // OTUBE / kTwoPi, rounded to float
};

// The outcome of one note, every real as the model stored it.
//
// evaluate gives each note as it sounds: its sweep centred on the
// frequency it aims at (EvaluationOptions::aim_hz), the true zeros of that
// sweep, the pole of the reactance set apart by where it lies, and the zero
// nearest the aim (modes/modes.h tells how). OTUBE, CENTS, SJUS, zeros,
// warning and sweep are that choice; described keeps the plain program's.
// The two agree on a note whose described choice was a true zero nearest
// the scale's target and that aims at that target.
struct NoteResult {
  int degree;                     // NDEG, 1-based
  std::string name;               // NOMNOT without its padding ("LA#")
  float OREF;                     // target angular frequency
  float OTUBE;                    // sounding angular frequency (NaN: no mode)
  float CENTS;                    // OTUBE against OREF, cents, positive sharp
  float SJUS;                     // |OTUBE - OREF| / OREF
  float DLEMB;                    // embouchure correction
  float LEMB;                     // window plug length
  std::vector<float> zeros;       // ZPOS[0..NZ-1]
  ModeWarning warning;            // what the console warned of
  std::vector<bool> open;         // per hole: its fingering code is 0
  std::vector<float> LCORRIGE;    // per hole: corrected length
  std::vector<SweepPoint> sweep;  // the 100 samples, when asked for
  DescribedChoice described;      // the plain program's choice for this note

  // The target used (apply_targets of vrl/targets.h sets them; evaluate
  // leaves the scale's): its frequency in hertz, where it comes from, the
  // cents of OTUBE against it and the note's weight in the fit and the
  // summaries (0: left out). The described fields above stay as the model
  // stored them whatever the target.
  TargetSource target_source = TargetSource::kScale;
  float target_used_hz = std::numeric_limits<float>::quiet_NaN();  // kScale: target_hz()
  float target_cents = std::numeric_limits<float>::quiet_NaN();    // kScale: CENTS
  float weight = 1.0f;

  float target_hz() const;    // OREF / kTwoPi, rounded to float
  float sounding_hz() const;  // OTUBE / kTwoPi, rounded to float
  // The cents against the target used: CENTS for a note of source kScale,
  // target_cents otherwise.
  float cents_used() const { return target_source == TargetSource::kScale ? CENTS : target_cents; }
};

// The stable names of the warnings: null (kNone), "target_below_first_mode",
// "target_above_last_mode", "no_mode".
const char* warning_name(ModeWarning warning);

// One line per note whose described choice is the pole of the reactance
// (NoteResult::described.pole), for a maker: the degree and the name of the
// note it aims at (target_note_name of vrl/targets.h), the frequency the
// plain program reports, and what the note sounds instead (its cents
// against its target), or that it has no mode:
//   "degree 1 (DO): the plain run's 579.6 Hz is the pole of the reactance,
//    not a mode; the note has no mode in its sweep"
std::vector<std::string> pole_warnings(const std::vector<NoteResult>& notes);

// Receives each line of the trace, without its line end. What it throws
// leaves evaluate as it was thrown, and no later line is traced.
using TraceSink = std::function<void(std::string_view line)>;

struct EvaluationOptions {
  EvaluationOptions(TraceSink trace_lines = {}, bool keep = false)  // NOLINT: {trace, keep_sweep} reads as before
      : trace(std::move(trace_lines)), keep_sweep(keep) {}
  // The plain program's console lines for the notes returned, in order: per
  // note its degree line, one line per hole, the embouchure correction, the
  // line that opens the sweep, one per zero crossing kept, any warning and
  // the summary line. Empty: none formatted.
  TraceSink trace;
  bool keep_sweep = false;  // fill NoteResult::sweep
  // The frequency in hertz each degree aims at, by degree - 1: its sweep
  // is centred there and it sounds on the true zero nearest it. Empty, a
  // missing degree or a NaN: the degree's equal-tempered target OREF.
  // (vrl/targets.h gives the aims of a set of targets.)
  std::vector<float> aim_hz;
  // The plain program's choice instead of the true zero nearest the aim:
  // the crossing the described pole test passes nearest OREF, which may be
  // a pole (and the figures then flatly wrong). aim_hz is not used.
  bool described_choice = false;
};

// Evaluates degree 1 to NTESS of d (degree <= 0), or degree alone, each
// note as it sounds (NoteResult), its described figures as the
// all-degrees run evaluates them: the embouchure
// parameter from d's NTESS and the zero finder's running sign carried over
// from the degrees before it (they are evaluated, not returned, and not
// traced). A degree above NTESS throws an Error of kind kBadDegree; a
// Description that check_description refuses, its Error. Reals are not
// validated: a NaN, an infinity or a zero size flows on into the results
// as numeric trouble, as in the program. A NTESS of zero or less gives no
// note, a NTROU of zero or less an instrument without holes.
std::vector<NoteResult> evaluate(const Description& d, int degree = 0, const EvaluationOptions& options = {});

// Throws an Error of kind kInvalid (stream "description") when d's counts
// lie beyond the capacities: NTROU above kMaxHoles or NTESS above
// kMaxDegrees. evaluate and tune call it first.
void check_description(const Description& d);

}  // namespace vrl

#endif  // VRL_EVALUATION_H_
