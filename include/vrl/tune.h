// Tuning a description: the hole diameters, the vessel volume and the
// window area moved, within bounds, so that every degree sounds as close to
// its target as it can. The cents of every degree are evaluated exactly as
// the all-degrees evaluation gives them, and the sum of their squares is
// minimised by a bounded trust-region least-squares solve.
//
//   vrl::TuneSettings s;
//   s.values = vrl::every_diameter(d);
//   vrl::TuneResult r = vrl::tune(d, s);   // r.found: the new values, as floats
//
// Link vrl::tune (it brings the solver); the rest of the library does not
// need it.
#ifndef VRL_TUNE_H_
#define VRL_TUNE_H_

#include <string>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"

namespace vrl {

// A description the tuner cannot work on, or a request that does not fit
// it. what() is the whole message without the program name.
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

float value_of(const Description& d, const VariedValue& v);
void set_value(Description& d, const VariedValue& v, float value);

// The value record that holds v.
ValueRecord record_of(const VariedValue& v);

// What to fit.
struct TuneSettings {
  std::vector<VariedValue> values;
  float range = 2.0f;  // each value stays within [start / range, start * range]
  int restarts = 4;    // at most, while a note stays more than 1 cent off
  bool keep_sweep = false;  // before and after notes keep their sweeps
};

struct SolveStats {
  int iterations = 0;    // trust-region steps tried, every solve together
  long evaluations = 0;  // whole all-degrees evaluations, derivatives included
  int restarts = 0;      // solves begun after the first
  float milliseconds = 0.0f;  // wall time of the fit (not deterministic)
};

struct TuneResult {
  std::vector<VariedValue> varied;
  std::vector<float> start;   // the description's values
  std::vector<float> found;   // the values the fit ends with
  std::vector<NoteResult> before;  // every degree with the start values
  std::vector<NoteResult> after;   // every degree with the found values
  float sum_squares_before = 0.0f;  // of objective_cents
  float sum_squares_after = 0.0f;
  // sensitivity[k][j]: change of the cents of degree k + 1 for a 1 %
  // change of value j, from the found values (central difference of +1 %
  // and -1 %); NaN when the note finds no mode on either side.
  std::vector<std::vector<float>> sensitivity;
  SolveStats stats;
};

// Every hole diameter of d, in hole order.
std::vector<VariedValue> every_diameter(const Description& d);

// Fits settings.values of d. Throws TuneError when d has no degree, when
// nothing is to be varied, when a hole is beyond NTROU, or when a varied
// value is not a positive finite number. Deterministic: the same d and
// settings give the same found values.
TuneResult tune(const Description& d, const TuneSettings& settings);

}  // namespace vrl

#endif  // VRL_TUNE_H_
