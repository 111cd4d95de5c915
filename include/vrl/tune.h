// Tuning a description: the hole diameters, the vessel volume and the
// window area moved, within bounds, so that every degree sounds as close to
// its target as it can. The cents of every degree are evaluated exactly as
// the all-degrees evaluation gives them, and the sum of their squares is
// minimised by a bounded trust-region least-squares solve.
//
//   vrl::Description d = vrl::load_description(text, "my.dat");
//   vrl::TuneSettings s;
//   s.values = vrl::every_diameter(d);
//   s.values.push_back({vrl::TunedRecord::kVINT});
//   vrl::TuneResult r = vrl::tune(d, s);
//   for (std::size_t j = 0; j < r.varied.size(); ++j)
//     std::cout << vrl::value_name(r.varied[j]) << ' ' << r.start[j] << " -> " << r.found[j] << '\n';
//   // r.after: every note with the found values; vrl::rewrite_description
//   // writes them into the file's text
//
// Link the target vrl::tune (it brings Ceres Solver); the rest of the
// library does not need it.
#ifndef VRL_TUNE_H_
#define VRL_TUNE_H_

#include <string>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"

namespace vrl {

// A description the tuner cannot work on, or a request that does not fit
// it: an Error of kind kTune, tied to no stream. what() is the whole
// message without the program name.
class TuneError : public Error {
 public:
  explicit TuneError(const std::string& message) : Error(Fault::kTune, message) {}
};

// The records whose values the tuner may change, by their record names.
enum class TunedRecord {
  kDTROU,  // the hole diameters
  kVINT,   // the inner volume of the vessel
  kSEMB,   // the window area (a value of the record DCOL LCOL DLEMB0 SEMB)
};

// One value that moves: DTROU(hole + 1), VINT or SEMB.
struct VariedValue {
  TunedRecord record;
  int hole = 0;  // 0-based, for kDTROU only

  bool operator==(const VariedValue&) const = default;
};

// "DTROU(3)", "VINT", "SEMB".
std::string value_name(const VariedValue& v);

// The value v names in d, and the same set. A hole outside the lists (below
// 0 or from kMaxHoles on) throws TuneError; one beyond d's NTROU but inside
// them is read and set as any other.
float value_of(const Description& d, const VariedValue& v);
void set_value(Description& d, const VariedValue& v, float value);

// The value record that holds v (for its lines, Description::span).
ValueRecord record_of(const VariedValue& v);

// What to fit.
struct TuneSettings {
  std::vector<VariedValue> values;  // each value once
  float range = 2.0f;  // each value stays within [start / range, start * range]
  int restarts = 4;    // at most, while a note stays more than 1 cent off
  bool keep_sweep = false;  // before and after notes keep their sweeps
  // Empty: every degree against its equal-tempered target. Otherwise one
  // per degree (vrl/targets.h resolve_targets): the cents against those
  // targets, weighted, are fitted, a weight 0 leaving its degree out, and
  // the notes before and after carry them.
  std::vector<DegreeTarget> targets;
};

struct SolveStats {
  int iterations = 0;    // trust-region steps tried, every solve together
  long evaluations = 0;  // whole all-degrees evaluations, derivatives included
  int restarts = 0;      // solves begun after the first
  float milliseconds = 0.0f;  // wall time of the fit (not deterministic)
};

struct TuneResult {
  std::vector<VariedValue> varied;  // settings.values
  std::vector<float> start;   // the description's values
  std::vector<float> found;   // the values the fit ends with
  std::vector<NoteResult> before;  // every degree with the start values
  std::vector<NoteResult> after;   // every degree with the found values
  // The sums of squares of the notes' cents (against the targets,
  // weighted, when there are targets), a note without a mode counting as
  // 1200 cents.
  float sum_squares_before = 0.0f;
  float sum_squares_after = 0.0f;
  // sensitivity[k][j]: change of the cents of degree k + 1 for a 1 %
  // change of value j, from the found values (central difference of +1 %
  // and -1 %); NaN when the note finds no mode on either side.
  std::vector<std::vector<float>> sensitivity;
  SolveStats stats;
};

// Every hole diameter of d, in hole order (none when NTROU is zero or less).
std::vector<VariedValue> every_diameter(const Description& d);

// Fits settings.values of d. Throws the Error of check_description (kind
// kInvalid) for counts beyond the capacities, and TuneError when d has no
// degree, when nothing is to be varied, when the range is not a finite
// number above 1, when a hole is beyond NTROU, when a value is named twice,
// or when a varied value is not a positive finite number (a NaN, zero,
// negative or infinite value).
// The values not varied are not validated, as in evaluate. Deterministic:
// the same d and settings give the same found values.
TuneResult tune(const Description& d, const TuneSettings& settings);

}  // namespace vrl

#endif  // VRL_TUNE_H_
