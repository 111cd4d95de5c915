// Tuning a description: some of its real values (the hole diameters, the
// vessel volume, the window area, or any other named by its record, as a
// calibration to measured notes fits them) moved, within bounds, so that
// every degree sounds as close to its target as it can. The cents of every
// degree are those evaluate(d, targets) gives (vrl/targets.h), and either the sum of their squares
// is minimised by a bounded trust-region least-squares solve, or the largest
// of them (a minimax fit: weighted least squares reweighted towards the
// worst notes, from the least-squares result). With drill sizes, every
// varied diameter then ends on one of them, chosen by a discrete search with
// the other varied values fitted again for each candidate.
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
// The tuner's interface inside this project (the target vrl_tuner, which
// brings Ceres Solver); it is not installed: the installed library is the
// evaluation alone. The values by name are vrl/values.h.
#ifndef VRL_TUNER_TUNE_H_
#define VRL_TUNER_TUNE_H_

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"
#include "vrl/values.h"

namespace vrl {

// What the fit minimises over the residuals of the degrees.
enum class Objective {
  kRms,  // the sum of their squares
  kMax,  // the largest magnitude (ties broken by the sum of squares)
};

// The maker's limits of one value, in the description's units. A value
// whose start lies outside [low, high] is moved to the nearer limit first.
// With replace_range the value moves within [low, high] whatever the
// range; without, within the range around its (moved) start, cut to
// [low, high].
struct ValueLimits {
  float low = 0.0f;
  float high = std::numeric_limits<float>::infinity();
  bool replace_range = false;
};

// The sizes a hole can be drilled with, in the description's units: every
// multiple k * step (k >= 1, each rounded to float) when step > 0, else the
// listed sizes. Neither: the diameters stay continuous.
struct DrillSizes {
  double step = 0.0;
  std::vector<float> sizes;

  bool empty() const { return !(step > 0.0) && sizes.empty(); }
};

// What to fit.
struct TuneSettings {
  std::vector<VariedValue> values;  // each value once
  float range = 2.0f;               // each value stays within [start / range, start * range]
  std::vector<ValueLimits> limits;  // empty, or one per value: the maker's bounds
  Objective objective = Objective::kRms;
  DrillSizes drills;        // the varied diameters end on these sizes
  int restarts = 4;         // at most, while a note stays more than 1 cent off
  bool keep_sweep = false;  // before and after notes keep their sweeps
  // Empty: every degree against its equal-tempered target. Otherwise one
  // per degree (vrl/targets.h resolve_targets): the cents against those
  // targets, weighted, are fitted, a weight 0 leaving its degree out, and
  // the notes before and after carry them.
  std::vector<DegreeTarget> targets;
  // Empty: every degree with the description's VJET. Otherwise one per
  // degree: the jet speed each degree is fitted, and its notes before and
  // after evaluated, at (a breath curve: engine/breath.h jet_speed of the
  // pressure it is to be in tune at). VJET cannot then be varied.
  std::vector<float> jets;
};

// Where a value ended against its bounds.
enum class AtBound { kNone, kLow, kHigh };

struct SolveStats {
  int iterations = 0;         // trust-region steps tried, every solve together
  long evaluations = 0;       // whole all-degrees evaluations, derivatives included
  int restarts = 0;           // solves begun after the first
  float milliseconds = 0.0f;  // wall time of the fit (not deterministic)
  int reweightings = 0;       // weighted solves of the minimax fit
  int active_notes = 0;       // minimax: the notes within 0.5 cent of the largest |residual|
  int drill_candidates = 0;   // drill-size choices judged, each with its refit
};

struct TuneResult {
  std::vector<VariedValue> varied;  // settings.values
  std::vector<float> start;         // the description's values
  std::vector<float> inside;        // the start moved inside its limits (the start when it was inside)
  std::vector<float> low, high;     // the bounds each value moved within
  // The values the fit ends with: the drilled ones when there are drill
  // sizes, else the continuous ones. These are the values to write.
  std::vector<float> found;
  std::vector<float> continuous;                 // the values of the continuous fit
  bool drilled = false;                          // settings.drills was not empty
  std::vector<AtBound> found_at, continuous_at;  // per value
  std::vector<NoteResult> before;                // every degree with the start values
  std::vector<NoteResult> after;                 // every degree with the found values
  std::vector<NoteResult> after_continuous;      // with the continuous values (when drilled)
  // The objective's figure (sum of squares or largest |residual|) of the
  // continuous fit, of every diameter rounded to its nearest drill size
  // with the other values fitted again, and of the drilled values found.
  float objective_continuous = 0.0f;
  float objective_rounded = 0.0f;
  float objective_drilled = 0.0f;
  // The sums of squares of the notes' cents (against the targets,
  // weighted, when there are targets), a note without a mode counting as
  // 1200 cents.
  float sum_squares_before = 0.0f;
  float sum_squares_after = 0.0f;
  // sensitivity[k][j]: change of the cents of degree k + 1 for a 1 %
  // change of value j, from the found values (drilled, when drilled) (central difference of +1 %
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
// when a varied value is not a positive finite number (a NaN, zero,
// negative or infinite value), when limits are not one per value with
// 0 <= low < high (both finite and positive with replace_range), when the
// drill sizes are not positive finite numbers, when a varied diameter
// has no drill size within its bounds, or when the jets are not one per
// degree or VJET is varied with them.
// The values not varied are not validated, as in evaluate. Deterministic:
// the same d and settings give the same found values.
TuneResult tune(const Description& d, const TuneSettings& settings);

}  // namespace vrl

#endif  // VRL_TUNER_TUNE_H_
