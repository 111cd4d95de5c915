// The targets a scale is judged against, when they are not the chromatic
// equal-tempered notes the description states (NTESS, IDECAL, DIAPAS): a
// targets file naming, degree by degree, a note, a frequency or an offset
// in cents, and a weight; and the usual historical and just temperaments on
// a tonic.
//
//   vrl::TargetPlan plan;
//   plan.file = vrl::load_targets(text, "targets.csv");  // degree,target,weight
//   plan.temperament = vrl::find_temperament("werckmeister3");
//   plan.tonic = vrl::parse_pitch_class("DO");
//   std::vector<vrl::DegreeTarget> t = vrl::resolve_targets(plan, d);
//   std::vector<vrl::NoteResult> notes = vrl::evaluate(d, t);  // each swept around its target
//   // notes[k].target_cents: against the target used
//
// Note names carry their octave, scientific style: LA4 = A4 is DIAPAS, DO4 =
// C4 the C below it. Frequencies are in hertz, offsets in cents from the
// degree's equal-tempered target. Every target is rounded to a float in
// hertz where it is stored; the cents against it are formed in double.
#ifndef VRL_TARGETS_H_
#define VRL_TARGETS_H_

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"

namespace vrl {

// One row of a targets file.
struct TargetRow {
  enum class Kind {
    kKept,   // the target field is empty: the degree keeps its target, the weight applies
    kNote,   // a note name with its octave: value is semitones above LA4 (A4)
    kHertz,  // a frequency: value is in hertz
    kCents,  // an offset from the equal-tempered target: value is in cents
  };
  int degree = 0;  // 1-based
  int line = 0;    // the line of the file it was read from
  Kind kind = Kind::kKept;
  double value = 0.0;
  float weight = 1.0f;  // non-negative; 0 leaves the degree out of the fit
};

struct TargetFile {
  std::string name;  // the file's name in messages
  std::vector<TargetRow> rows;
};

// Reads a targets CSV: a header "degree,target" or "degree,target,weight",
// then one row per degree, in any order, each degree at most once. Under a
// header "degree,hz" or "degree,cents" (then "weight" if given) a bare
// number is a frequency or an offset in that unit. Blank lines and lines
// starting with '#' are skipped; fields may be surrounded by blanks. The
// file may be as a spreadsheet saves it (a byte-order mark, CRLF, tabs or
// semicolons as separators, decimal commas where the comma parts no
// fields, "523.25 Hz"). A fault throws Error (kind kUsage) naming the file
// and line.
// The degrees are checked against a scale by resolve_targets.
TargetFile load_targets(std::istream& in, const std::string& name);
TargetFile load_targets(std::string_view text, const std::string& name);

// A note name with its octave, in semitones above A4: "DO5", "FA#4",
// "SIb3", "C5", "F#4", "Bb3", "A-1". French names DO RE MI FA SOL LA SI or
// English letters C to G, A, B (either case), then '#' or 'b', then the
// octave. Nothing: not a note name.
std::optional<int> parse_note(std::string_view text);

// A pitch class without an octave ("DO", "F#", "SIb"; an octave, if given,
// is ignored), 0 for C to 11 for B. Throws Error (kind kUsage) otherwise.
int parse_pitch_class(std::string_view text);

// A temperament: 12 offsets in cents from equal temperament, by the
// interval in semitones above the tonic (offsets[0] is the tonic, 0).
struct Temperament {
  std::string_view name;
  std::array<double, 12> offsets;
};

// The temperaments known, by name: equal, just, pythagorean, meantone,
// werckmeister3, kirnberger3, vallotti.
const std::vector<Temperament>& temperaments();

// The temperament of that name (case not significant); Error (kind kUsage)
// listing the names otherwise.
const Temperament& find_temperament(std::string_view name);

struct TargetPlan {
  std::optional<TargetFile> file;
  const Temperament* temperament = nullptr;
  std::optional<int> tonic;  // pitch class; none: the note the file names for degree 1, else degree 1's
};

// The target of one degree, as the notes are judged against it.
struct DegreeTarget {
  float hz = 0.0f;  // the target used
  TargetSource source = TargetSource::kScale;
  float weight = 1.0f;
};

// The tonic of plan's temperament on d, a pitch class (0 for C): as given;
// else the note the targets file names for degree 1; else degree 1's note
// of the scale.
int temperament_tonic(const TargetPlan& plan, const Description& d);

// One target per degree 1 to d.NTESS: the file's row for a degree it
// names, else the temperament's, else the equal-tempered target of the
// scale (the same float as NoteResult::target_hz). With a temperament, a
// row naming a note takes that note's pitch in the temperament (rows in
// hertz or cents stay as written), and the tonic, when not given, is the
// note the file names for degree 1, else degree 1's note of the scale. A file degree outside
// the scale, or a target that is not a positive finite frequency, throws
// Error (kind kUsage) naming the file and line.
std::vector<DegreeTarget> resolve_targets(const TargetPlan& plan, const Description& d);

// The aims of evaluate (EvaluationOptions::aim_hz) for these targets: each
// target's hertz, NaN for a target of the scale (the note aims at OREF
// itself).
std::vector<float> target_aims(const std::vector<DegreeTarget>& targets);

// evaluate with each note aiming at its target, and apply_targets: the
// results as every program gives them. options.aim_hz is replaced.
std::vector<NoteResult> evaluate(const Description& d, const std::vector<DegreeTarget>& targets, int degree = 0,
                                 EvaluationOptions options = {});

// OTUBE against a target in hertz, in cents (NaN when OTUBE is not finite).
float cents_against(float OTUBE, float target_hz);

// Fills the target fields of each note from targets[degree - 1]. A note of
// source kScale keeps target_cents = CENTS, to the bit.
void apply_targets(std::vector<NoteResult>& notes, const std::vector<DegreeTarget>& targets);

// The note a degree aims at, as a table names it: the scale's name for a
// target of the scale; for a target given (a file, a temperament), the
// equal-tempered note nearest it, counted from the scale's note by the
// semitones between their frequencies ("RE" for the degree named DO# of a
// diatonic row aimed at RE). The name as it stands when it is none of the
// twelve or the target is not a finite frequency.
std::string target_note_name(const NoteResult& n);

// "scale", "file", "temperament".
const char* target_source_name(TargetSource source);

}  // namespace vrl

#endif  // VRL_TARGETS_H_
