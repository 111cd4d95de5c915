// The tuner's machinery behind tuner/tune.h: the objective (the cents of
// every degree for given values, on one run kept for the purpose) and the
// mapping of the solver's variables to bounded floats.
#ifndef VRL_TUNER_TUNING_H_
#define VRL_TUNER_TUNING_H_

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/note_loop.h"
#include "engine/run.h"
#include "tuner/tune.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

// The cents of every degree of a description for given values of the
// varied ones, each evaluation a whole all-degrees run on one run kept for
// the purpose (no allocation per evaluation).
class CentsObjective {
 public:
  // targets: empty, or one per degree (vrl/targets.h resolve_targets).
  // aims: where each note is swept and sounds on the true zero nearest,
  // as EvaluationOptions::aim_hz; none: at its target (target_aims). The
  // calibration gives the design's targets as aims, its measured notes
  // only judging the notes. jets: empty, or the VJET of each degree
  // (TuneSettings::jets), each note then evaluated alone with its own.
  // REQUIRES: d.NTESS > 0; jets empty or one per degree.
  CentsObjective(const Description& d, std::vector<VariedValue> varied, std::vector<DegreeTarget> targets = {},
                 std::optional<std::vector<float>> aims = std::nullopt, std::vector<float> jets = {});

  int notes() const { return notes_; }
  int values() const { return static_cast<int>(varied_.size()); }
  const std::vector<VariedValue>& varied() const { return varied_; }

  // Writes the residual of degree k + 1 to cents[k], with values[j] in
  // place of varied()[j]: without targets its CENTS (kNoModeCents for a note
  // with no mode); with targets its weight times its cents against its
  // target (kNoModeCents likewise), so that a degree of weight 0 gives 0
  // and is left out. Every objective built on the residuals (least
  // squares, the largest magnitude, bounds) sees the weights already
  // applied here. Each note is taken as it sounds, the true zero nearest
  // its target (its sweep centred there), so the figures are those of
  // evaluate(d, targets) to the bit.
  // REQUIRES: values.size() == values(), cents.size() == notes().
  void evaluate(std::span<const float> values, std::span<double> cents);

  // CENTS of every degree as the last evaluate call left them, the note as
  // it sounds against its equal-tempered degree (NaN where no mode was
  // found).
  const std::vector<float>& last_cents() const { return last_; }

  // The number of evaluate calls so far.
  long evaluations() const { return evaluations_; }

 private:
  std::unique_ptr<Run> run_;
  std::vector<VariedValue> varied_;
  int notes_;
  double* out_ = nullptr;  // where the note callback stores the cents
  std::vector<float> last_;
  std::vector<DegreeTarget> targets_;
  std::vector<float> aims_;  // target_aims(targets_)
  std::vector<float> jets_;  // empty, or VJET by degree
  std::function<void(const Run&)> on_note_;
  long evaluations_ = 0;
};

// The value nearest start * exp(x) as a float, held within
// [start / range, start * range].
float scaled_value(float start, double x, float range);

// The value nearest base * exp(x) as a float, held within [low, high].
// REQUIRES: 0 < low <= base <= high.
float scaled_value(float base, double x, float low, float high);

}  // namespace vrl

#endif  // VRL_TUNER_TUNING_H_
