// The fit: the varied values in log space (x = ln(value / start), bounds
// +-ln range), the cents of every degree as residuals, forward differences
// for the Jacobian, Levenberg-Marquardt with bounds, and deterministic
// restarts while a note stays more than a cent off.
#include "tuner/tuning.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vrl {

namespace {

// The 1-based number of v's hole, for messages; any int has one.
long long hole_number(const VariedValue& v) { return static_cast<long long>(v.hole) + 1; }

// The list entry of a hole, which must lie inside the lists.
std::size_t hole_entry(const VariedValue& v) {
  if (v.hole < 0 || v.hole >= kMaxHoles) {
    throw TuneError("there is no hole " + std::to_string(hole_number(v)) + " (holes are 1 to " +
                    std::to_string(kMaxHoles) + ")");
  }
  return static_cast<std::size_t>(v.hole);
}

// The same value named twice: the same record, and for the diameters the
// same hole.
bool same_value(const VariedValue& a, const VariedValue& b) {
  return a.record == b.record && (a.record != TunedRecord::kDTROU || a.hole == b.hole);
}

}  // namespace

std::string value_name(const VariedValue& v) {
  switch (v.record) {
    case TunedRecord::kDTROU:
      return "DTROU(" + std::to_string(hole_number(v)) + ")";
    case TunedRecord::kVINT:
      return "VINT";
    case TunedRecord::kSEMB:
      return "SEMB";
  }
  return "?";
}

float value_of(const Description& d, const VariedValue& v) {
  switch (v.record) {
    case TunedRecord::kDTROU:
      return d.DTROU[hole_entry(v)];
    case TunedRecord::kVINT:
      return d.VINT;
    case TunedRecord::kSEMB:
      return d.SEMB;
  }
  return 0.0f;
}

void set_value(Description& d, const VariedValue& v, float value) {
  switch (v.record) {
    case TunedRecord::kDTROU:
      d.DTROU[hole_entry(v)] = value;
      return;
    case TunedRecord::kVINT:
      d.VINT = value;
      return;
    case TunedRecord::kSEMB:
      d.SEMB = value;
      return;
  }
}

ValueRecord record_of(const VariedValue& v) {
  switch (v.record) {
    case TunedRecord::kDTROU:
      return ValueRecord::kDiameters;
    case TunedRecord::kVINT:
      return ValueRecord::kVolume;
    case TunedRecord::kSEMB:
      return ValueRecord::kEmbouchure;
  }
  return ValueRecord::kAir;
}

CentsObjective::CentsObjective(const Description& d, std::vector<VariedValue> varied,
                               std::vector<DegreeTarget> targets)
    : run_(std::make_unique<Run>()), varied_(std::move(varied)), notes_(d.NTESS), targets_(std::move(targets)) {
  static_cast<Description&>(*run_) = d;
  build_scale(*run_);
  last_.assign(static_cast<std::size_t>(notes_), 0.0f);
  on_note_ = [this](const Run& run) {
    const std::size_t k = static_cast<std::size_t>(run.NDEG - 1);
    last_[k] = run.CENTS;
    if (targets_.empty()) {
      out_[k] = objective_cents(run.CENTS);
      return;
    }
    const DegreeTarget& t = targets_[k];
    const float cents = t.source == TargetSource::kScale ? run.CENTS : cents_against(run.OTUBE, t.hz);
    out_[k] = static_cast<double>(t.weight) * objective_cents(cents);
  };
}

void CentsObjective::evaluate(std::span<const float> values, std::span<double> cents) {
  for (std::size_t j = 0; j < varied_.size(); ++j) set_value(*run_, varied_[j], values[j]);
  // As a fresh run: the running sign starts at 0 and follows the notes.
  run_->ISIGNE = 0;
  out_ = cents.data();
  evaluate_notes(*run_, NoteSelection{1, notes_}, NoteLoopOptions{}, on_note_);
  out_ = nullptr;
  ++evaluations_;
}

float scaled_value(float start, double x, float range) {
  const double s = static_cast<double>(start);
  const double lo = s / static_cast<double>(range);
  const double hi = s * static_cast<double>(range);
  // x is clamped first, so the float found lies within a few units in the
  // last place of the bounds and the loops below end at once.
  const double bound = std::log(static_cast<double>(range));
  float v = static_cast<float>(s * std::exp(std::clamp(x, -bound, bound)));
  while (static_cast<double>(v) > hi) v = std::nextafter(v, 0.0f);
  while (static_cast<double>(v) < lo) v = std::nextafter(v, std::numeric_limits<float>::infinity());
  return v;
}

std::vector<VariedValue> every_diameter(const Description& d) {
  std::vector<VariedValue> values;
  for (int i = 0; i < d.NTROU; ++i) values.push_back({TunedRecord::kDTROU, i});
  return values;
}

namespace {

// The step of the forward differences in log space: a relative change of
// 1e-3 of each value. The cents are piecewise smooth in float arithmetic;
// a much smaller step would see the float rounding of the sweep rather
// than the slope.
constexpr double kStep = 1e-3;

// A note more than this many cents off calls for a restart.
constexpr double kRestartCents = 1.0;

// Two minima whose sums of squares differ by less than this fraction are
// taken for the same one.
constexpr double kSameMinimum = 1e-3;

// The residuals (cents per degree) of x, one parameter block of the
// varied values in log space.
class CentsCost : public ceres::CostFunction {
 public:
  CentsCost(CentsObjective& objective, const std::vector<float>& start, float range)
      : objective_(objective),
        start_(start),
        range_(range),
        bound_(std::log(static_cast<double>(range))),
        values_(start.size()),
        shifted_(static_cast<std::size_t>(objective.notes())) {
    set_num_residuals(objective.notes());
    mutable_parameter_block_sizes()->push_back(static_cast<int>(start.size()));
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const double* x = parameters[0];
    const std::size_t n = start_.size();
    const std::size_t m = shifted_.size();
    for (std::size_t j = 0; j < n; ++j) values_[j] = scaled_value(start_[j], x[j], range_);
    objective_.evaluate(values_, std::span<double>(residuals, m));
    if (jacobians == nullptr || jacobians[0] == nullptr) return true;
    double* J = jacobians[0];
    for (std::size_t j = 0; j < n; ++j) {
      // Step inwards at the upper bound, so that the value stays inside.
      const double h = x[j] + kStep > bound_ ? -kStep : kStep;
      const float kept = values_[j];
      values_[j] = scaled_value(start_[j], x[j] + h, range_);
      // The step actually taken, after the rounding to float.
      const double taken = std::log(static_cast<double>(values_[j]) / static_cast<double>(kept));
      objective_.evaluate(values_, shifted_);
      for (std::size_t i = 0; i < m; ++i) {
        J[i * n + j] = taken != 0.0 ? (shifted_[i] - residuals[i]) / taken : 0.0;
      }
      values_[j] = kept;
    }
    return true;
  }

 private:
  CentsObjective& objective_;
  const std::vector<float>& start_;
  float range_;
  double bound_;
  mutable std::vector<float> values_;
  mutable std::vector<double> shifted_;
};

// One bounded solve from x (updated in place). Returns the iterations.
int solve_from(CentsCost& cost, std::vector<double>& x, double bound) {
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problem_options);
  problem.AddResidualBlock(&cost, nullptr, x.data());
  for (int j = 0; j < static_cast<int>(x.size()); ++j) {
    problem.SetParameterLowerBound(x.data(), j, -bound);
    problem.SetParameterUpperBound(x.data(), j, bound);
  }
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = 60;
  options.function_tolerance = 1e-10;
  options.gradient_tolerance = 1e-12;
  options.parameter_tolerance = 1e-9;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  // A step that leaves the bounds is projected back onto them as it is; the
  // projected line search that Ceres can run instead costs many more
  // evaluations for no better minimum on these problems.
  options.max_num_line_search_step_size_iterations = 0;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  return summary.num_successful_steps + summary.num_unsuccessful_steps;
}

// A deterministic number in [-1, 1) from two integers (splitmix64).
double spread(std::uint64_t restart, std::uint64_t j) {
  std::uint64_t z = restart * 0x9E3779B97F4A7C15ull + j * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

double sum_squares(const std::vector<double>& cents) {
  double s = 0.0;
  for (double c : cents) s += c * c;
  return s;
}

double largest(const std::vector<double>& cents) {
  double m = 0.0;
  for (double c : cents) m = std::max(m, std::fabs(c));
  return m;
}

void check_settings(const Description& d, const TuneSettings& settings) {
  check_description(d);
  if (d.NTESS <= 0) throw TuneError("the description has no degree to tune (NTESS = " + std::to_string(d.NTESS) + ")");
  if (settings.values.empty()) throw TuneError("nothing to vary (the description has no hole)");
  if (!(settings.range > 1.0f) || !std::isfinite(settings.range)) {
    throw TuneError("the range must be a finite number above 1");
  }
  for (std::size_t j = 0; j < settings.values.size(); ++j) {
    const VariedValue& v = settings.values[j];
    if (v.record == TunedRecord::kDTROU && (v.hole < 0 || v.hole >= d.NTROU)) {
      throw TuneError("there is no hole " + std::to_string(hole_number(v)) + " (the description has " +
                      std::to_string(d.NTROU > 0 ? d.NTROU : 0) + " holes)");
    }
    const float value = value_of(d, v);
    if (!(value > 0.0f) || !std::isfinite(value)) {
      char text[32];  // the longest shortest float text, "-1.17549435e-38", has 15
      const char* end = std::to_chars(text, text + sizeof text, value).ptr;
      throw TuneError(value_name(v) + " = " + std::string(text, static_cast<std::size_t>(end - text)) +
                      " cannot be varied (a varied value must be a positive number)");
    }
    for (std::size_t k = 0; k < j; ++k) {
      if (same_value(settings.values[k], v)) throw TuneError(value_name(v) + " is to be varied twice");
    }
  }
}

std::vector<std::vector<float>> sensitivity_at(CentsObjective& objective, const std::vector<float>& found) {
  const std::size_t m = static_cast<std::size_t>(objective.notes());
  const std::size_t n = found.size();
  std::vector<std::vector<float>> s(m, std::vector<float>(n, 0.0f));
  std::vector<float> values = found;
  std::vector<double> cents(m);
  std::vector<float> up(m);
  for (std::size_t j = 0; j < n; ++j) {
    values[j] = static_cast<float>(static_cast<double>(found[j]) * 1.01);
    objective.evaluate(values, cents);
    up = objective.last_cents();
    values[j] = static_cast<float>(static_cast<double>(found[j]) * 0.99);
    objective.evaluate(values, cents);
    const std::vector<float>& down = objective.last_cents();
    values[j] = found[j];
    for (std::size_t i = 0; i < m; ++i) {
      // NaN on either side (no mode) makes the difference NaN as well.
      s[i][j] = static_cast<float>((static_cast<double>(up[i]) - static_cast<double>(down[i])) / 2.0);
    }
  }
  return s;
}

}  // namespace

TuneResult tune(const Description& d, const TuneSettings& settings) {
  check_settings(d, settings);
  const auto started = std::chrono::steady_clock::now();
  TuneResult result;
  result.varied = settings.values;
  for (const VariedValue& v : settings.values) result.start.push_back(value_of(d, v));

  if (!settings.targets.empty() && settings.targets.size() != static_cast<std::size_t>(d.NTESS)) {
    throw TuneError("the targets are not one per degree of the scale");
  }
  CentsObjective objective(d, settings.values, settings.targets);
  CentsCost cost(objective, result.start, settings.range);
  const double bound = std::log(static_cast<double>(settings.range));
  const std::size_t n = result.start.size();
  const std::size_t m = static_cast<std::size_t>(objective.notes());

  // Every candidate is judged on its float values, as they will be written.
  std::vector<float> values(n);
  std::vector<double> cents(m);
  auto judge = [&](const std::vector<double>& x) {
    for (std::size_t j = 0; j < n; ++j) values[j] = scaled_value(result.start[j], x[j], settings.range);
    objective.evaluate(values, cents);
  };

  std::vector<double> x(n, 0.0);
  judge(x);
  std::vector<double> best_x = x;
  double best = sum_squares(cents);
  double best_largest = largest(cents);
  for (int attempt = 0; attempt <= settings.restarts; ++attempt) {
    if (attempt > 0) {
      if (best_largest <= kRestartCents) break;
      // Around the best so far, a quarter of the bounds away in a
      // deterministic direction, held inside the bounds.
      for (std::size_t j = 0; j < n; ++j) {
        x[j] = std::clamp(best_x[j] + 0.25 * bound * spread(static_cast<std::uint64_t>(attempt), j), -bound, bound);
      }
      ++result.stats.restarts;
    }
    result.stats.iterations += solve_from(cost, x, bound);
    judge(x);
    const double s = sum_squares(cents);
    // A restart that finds no better minimum than the best so far (within
    // kSameMinimum of it) ends the restarts: the minimum has been found
    // again, and further starts would most likely find it once more.
    const bool better = s < best * (1.0 - kSameMinimum);
    if (s < best) {
      best = s;
      best_x = x;
      best_largest = largest(cents);
    }
    if (attempt > 0 && !better) break;
  }

  for (std::size_t j = 0; j < n; ++j) result.found.push_back(scaled_value(result.start[j], best_x[j], settings.range));
  result.sensitivity = sensitivity_at(objective, result.found);
  result.stats.evaluations = objective.evaluations();

  const EvaluationOptions keep{nullptr, settings.keep_sweep};
  result.before = evaluate(d, 0, keep);
  Description tuned = d;
  for (std::size_t j = 0; j < n; ++j) set_value(tuned, settings.values[j], result.found[j]);
  result.after = evaluate(tuned, 0, keep);
  if (!settings.targets.empty()) {
    apply_targets(result.before, settings.targets);
    apply_targets(result.after, settings.targets);
  }
  result.sum_squares_before = summarize(result.before).sum_squares;
  result.sum_squares_after = summarize(result.after).sum_squares;
  result.stats.milliseconds = static_cast<float>(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  return result;
}

}  // namespace vrl
