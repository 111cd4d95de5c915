// Tuning a description: the hole diameters, the vessel volume and the
// window area moved, within bounds, so that every degree sounds as close to
// its target as it can. The cents of every degree are evaluated exactly as
// the plain all-degrees run evaluates them (the zero finder's running sign
// starting at 0 and carried from note to note), and the sum of their
// squares is minimised by a bounded trust-region least-squares solve
// (Ceres) with numeric derivatives.
//
//   TuneSettings s;
//   s.values = every_diameter(d);
//   TuneResult r = tune(d, s);   // r.found: the new values, as floats
#ifndef VRL_TUNE_TUNING_H_
#define VRL_TUNE_TUNING_H_

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/description.h"
#include "driver/evaluation.h"
#include "driver/run.h"

namespace vrl {

// A description the tuner cannot work on, or a request that does not fit
// it. what() is the whole message without the program name.
class TuneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// The cent figure of a note that found no mode (or whose cents are not
// finite) in the objective and in the summaries.
constexpr double kNoModeCents = 1200.0;

// A note's cents as the objective takes them: CENTS, or kNoModeCents.
double objective_cents(float CENTS);

// The cents of every degree of a description for given values of the
// varied ones, each evaluation a whole all-degrees run on one run kept for
// the purpose (no allocation per evaluation).
class CentsObjective {
 public:
  // REQUIRES: d.NTESS > 0.
  CentsObjective(const Description& d, std::vector<VariedValue> varied);

  int notes() const { return notes_; }
  int values() const { return static_cast<int>(varied_.size()); }
  const std::vector<VariedValue>& varied() const { return varied_; }

  // Writes the cents of degree k + 1 to cents[k] (kNoModeCents for a note
  // with no mode), with values[j] in place of varied()[j]. The run starts
  // as a fresh one does (running sign 0) and carries the sign from note to
  // note, so the figures are those of evaluate(d, 0, ...) to the bit.
  // REQUIRES: values.size() == values(), cents.size() == notes().
  void evaluate(std::span<const float> values, std::span<double> cents);

  // CENTS of every degree as the last evaluate call left them (NaN where
  // no mode was found).
  const std::vector<float>& last_cents() const { return last_; }

  // The number of evaluate calls so far.
  long evaluations() const { return evaluations_; }

 private:
  std::unique_ptr<Run> run_;
  std::vector<VariedValue> varied_;
  int notes_;
  double* out_ = nullptr;  // where the note callback stores the cents
  std::vector<float> last_;
  std::function<void(const Run&)> on_note_;
  long evaluations_ = 0;
};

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

// The value nearest start * exp(x) as a float, held within
// [start / range, start * range].
float scaled_value(float start, double x, float range);

// Every hole diameter of d, in hole order.
std::vector<VariedValue> every_diameter(const Description& d);

// Fits settings.values of d. Throws TuneError when d has no degree, when
// nothing is to be varied, when a hole is beyond NTROU, or when a varied
// value is not a positive finite number. Deterministic: the same d and
// settings give the same found values.
TuneResult tune(const Description& d, const TuneSettings& settings);

// The sum of squares, the root mean square and the largest magnitude of the
// notes' objective cents (0 for no note), each summed in double and
// rounded once to float.
float rms_cents(const std::vector<NoteResult>& notes);
float largest_cents(const std::vector<NoteResult>& notes);
float sum_of_squares(const std::vector<NoteResult>& notes);

}  // namespace vrl

#endif  // VRL_TUNE_TUNING_H_
