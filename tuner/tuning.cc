// The fit: the varied values in log space (x = ln(value / base), base the
// start moved inside its limits, bounds ln(low / base) and ln(high / base)),
// the residual of every degree, forward differences for the Jacobian,
// Levenberg-Marquardt with bounds, deterministic restarts while a note stays
// more than a cent off. The minimax fit reweights the least-squares one; the
// drill search refits the values that are not diameters for each choice.
#include "tuner/tuning.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/splitmix.h"
#include "engine/breath.h"
#include "tuner/solver.h"

namespace vrl {

CentsObjective::CentsObjective(const Description& d, std::vector<VariedValue> varied, std::vector<DegreeTarget> targets,
                               std::optional<std::vector<float>> aims, std::vector<float> jets)
    : run_(run_of(d)),
      varied_(std::move(varied)),
      notes_(d.NTESS),
      targets_(std::move(targets)),
      jets_(std::move(jets)) {
  last_.assign(static_cast<std::size_t>(notes_), 0.0f);
  aims_ = aims ? std::move(*aims) : target_aims(targets_);
  on_note_ = [this](const Run& run) {
    const std::size_t k = static_cast<std::size_t>(run.NDEG - 1);
    // The note as it sounds: the true zero nearest its target.
    last_[k] = run.sound.CENTS;
    if (targets_.empty()) {
      out_[k] = objective_cents(run.sound.CENTS);
      return;
    }
    const DegreeTarget& t = targets_[k];
    const float cents = t.source == TargetSource::kScale ? run.sound.CENTS : cents_against(run.sound.OTUBE, t.hz);
    out_[k] = static_cast<double>(t.weight) * objective_cents(cents);
  };
}

void CentsObjective::evaluate(std::span<const float> values, std::span<double> cents) {
  for (std::size_t j = 0; j < varied_.size(); ++j) set_value(*run_, varied_[j], values[j]);
  // As a fresh run: the running sign starts at 0 and follows the notes.
  run_->ISIGNE = 0;
  out_ = cents.data();
  NoteLoopOptions loop;
  loop.sound = true;
  loop.described = false;
  loop.aim_hz = aims_;
  if (jets_.empty()) {
    evaluate_notes(*run_, NoteSelection{1, notes_}, loop, on_note_);
  } else {
    // Each note alone at its own jet speed (the sound search needs no
    // running sign).
    for (int degree = 1; degree <= notes_; ++degree) {
      run_->VJET = jets_[static_cast<std::size_t>(degree - 1)];
      evaluate_notes(*run_, NoteSelection{degree, 1}, loop, on_note_);
    }
  }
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

float scaled_value(float base, double x, float low, float high) {
  const double s = static_cast<double>(base);
  const double lo = static_cast<double>(low);
  const double hi = static_cast<double>(high);
  float v = static_cast<float>(s * std::exp(std::clamp(x, std::log(lo / s), std::log(hi / s))));
  while (v > high) v = std::nextafter(v, 0.0f);
  while (v < low) v = std::nextafter(v, std::numeric_limits<float>::infinity());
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

// The exponents of the minimax fit: each solve minimises the sum of
// |r / s|^p, p rising (the p-norm approaches the largest |r|).
constexpr double kMinimaxPowers[] = {4.0, 8.0, 16.0, 32.0, 64.0, 128.0};

// The notes whose |residual| lies this near the largest are its active notes.
constexpr double kActiveCents = 0.5;

// A value this near a bound (relative) is at it.
constexpr double kAtBound = 1e-6;

double sum_squares(std::span<const double> r) {
  double s = 0.0;
  for (double c : r) s += c * c;
  return s;
}

double largest(std::span<const double> r) {
  double m = 0.0;
  for (double c : r) m = std::max(m, std::fabs(c));
  return m;
}

double figure_of(Objective objective, std::span<const double> r) {
  return objective == Objective::kMax ? largest(r) : sum_squares(r);
}

// a strictly better than b for the objective; the minimax fit breaks ties
// by the sum of squares.
bool better(Objective objective, std::span<const double> a, std::span<const double> b) {
  const double fa = figure_of(objective, a), fb = figure_of(objective, b);
  if (fa != fb) return fa < fb;
  return objective == Objective::kMax && sum_squares(a) < sum_squares(b);
}

// The bounded problem: every varied value's base (its start moved inside)
// and bounds, the objective, and the float values of the last judgement.
struct Bounded {
  CentsObjective& objective;
  std::vector<float> base, low, high;
  SolveStats& stats;

  double x_low(std::size_t j) const { return std::log(static_cast<double>(low[j]) / static_cast<double>(base[j])); }
  double x_high(std::size_t j) const { return std::log(static_cast<double>(high[j]) / static_cast<double>(base[j])); }
  double x_of(std::size_t j, float v) const { return std::log(static_cast<double>(v) / static_cast<double>(base[j])); }
  float value_at(std::size_t j, double x) const { return scaled_value(base[j], x, low[j], high[j]); }
};

// What a solve minimises: the sum of the squares of the residuals r, or
// with power p > 0 the sum of |r / scale|^p (the residuals given to the
// solver being |r / scale|^(p / 2)).
struct Shape {
  double power = 0.0;
  double scale = 1.0;
};

// The residuals r shaped in place (see Shape).
void weigh(const Shape& shape, std::span<double> r) {
  if (!(shape.power > 0.0)) return;
  for (double& c : r) c = std::pow(std::fabs(c) / shape.scale, shape.power / 2.0);
}

// One bounded least-squares solve of the free values from values (updated
// in place to the float values it ends with): the residuals (per degree,
// shaped) of the free values in log space, the others held at values; the
// forward step inwards at the upper bound, so that the value stays inside.
void least_squares(Bounded& p, const std::vector<std::size_t>& free, std::vector<float>& values, Shape shape,
                   int max_iterations) {
  const std::size_t n = free.size();
  std::vector<double> x(n), lower(n), upper(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = p.x_of(free[j], values[free[j]]);
    lower[j] = p.x_low(free[j]);
    upper[j] = p.x_high(free[j]);
  }
  DifferencedValues mapping;
  mapping.slots = free;
  mapping.value_at = [&p, &free](std::size_t j, double at) { return p.value_at(free[j], at); };
  mapping.taken = [](std::size_t, float from, float to) {
    return std::log(static_cast<double>(to) / static_cast<double>(from));
  };
  mapping.step = [&p, &free](std::size_t j, double at) { return at + kStep > p.x_high(free[j]) ? -kStep : kStep; };
  mapping.residuals = [&p, shape](std::span<const float> v, std::span<double> r) {
    p.objective.evaluate(v, r);
    weigh(shape, r);
  };
  ForwardDifferenceCost cost(std::move(mapping), values, p.objective.notes());
  // A step that leaves the bounds is projected back onto them as it is; the
  // projected line search that Ceres can run instead costs many more
  // evaluations for no better minimum on these problems.
  SolveLimits limits;
  limits.max_iterations = max_iterations;
  limits.function_tolerance = 1e-10;
  limits.gradient_tolerance = 1e-12;
  limits.parameter_tolerance = 1e-9;
  limits.line_search_at_bounds = false;
  p.stats.iterations += solve_bounded(cost, x, lower, upper, limits);
  for (std::size_t j = 0; j < n; ++j) values[free[j]] = p.value_at(free[j], x[j]);
}

// A deterministic number in [-1, 1) from two integers (the SplitMix64
// finalizer of their combination).
double spread(std::uint64_t restart, std::uint64_t j) {
  const std::uint64_t z = splitmix64_mix(restart * kSplitMixGamma + j * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull);
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// The least-squares fit of the free values from values, with restarts
// around the best while a note stays more than a cent off; values ends as
// the best found, cents as its residuals.
void rms_fit(Bounded& p, const std::vector<std::size_t>& free, std::vector<float>& values, std::vector<double>& cents,
             int restarts) {
  p.objective.evaluate(values, cents);
  std::vector<float> best_values = values;
  double best = sum_squares(cents);
  double best_largest = largest(cents);
  std::vector<float> trial = values;
  for (int attempt = 0; attempt <= restarts; ++attempt) {
    trial = best_values;
    if (attempt > 0) {
      if (best_largest <= kRestartCents) break;
      // Around the best so far, a quarter of the bounds' width away in a
      // deterministic direction, held inside the bounds.
      for (std::size_t j = 0; j < free.size(); ++j) {
        const std::size_t v = free[j];
        const double width = 0.5 * (p.x_high(v) - p.x_low(v));
        const double x = p.x_of(v, best_values[v]) + 0.25 * width * spread(static_cast<std::uint64_t>(attempt), j);
        trial[v] = p.value_at(v, std::clamp(x, p.x_low(v), p.x_high(v)));
      }
      ++p.stats.restarts;
    }
    least_squares(p, free, trial, Shape{}, 60);
    p.objective.evaluate(trial, cents);
    const double s = sum_squares(cents);
    // A restart that finds no better minimum than the best so far (within
    // kSameMinimum of it) ends the restarts: the minimum has been found
    // again, and further starts would most likely find it once more.
    const bool found_better = s < best * (1.0 - kSameMinimum);
    if (s < best) {
      best = s;
      best_values = trial;
      best_largest = largest(cents);
    }
    if (attempt > 0 && !found_better) break;
  }
  values = best_values;
  p.objective.evaluate(values, cents);
}

// The minimax fit of the free values from values: solves of the sum of
// |r / s|^p, p rising, each from the last and s the largest |r| it starts
// from; values ends as the candidate with the smallest largest |residual|
// (values itself among them), cents as its residuals.
void minimax_fit(Bounded& p, const std::vector<std::size_t>& free, std::vector<float>& values,
                 std::vector<double>& cents) {
  p.objective.evaluate(values, cents);
  std::vector<float> best_values = values;
  std::vector<double> best_cents = cents;
  std::vector<float> trial = values;
  for (double power : kMinimaxPowers) {
    const double top = largest(cents);
    if (!(top > 0.0)) break;
    least_squares(p, free, trial, Shape{power, top}, 30);
    ++p.stats.reweightings;
    p.objective.evaluate(trial, cents);
    if (better(Objective::kMax, cents, best_cents)) {
      best_values = trial;
      best_cents = cents;
    }
  }
  values = best_values;
  cents = best_cents;
  int active = 0;
  const double top = largest(cents);
  for (double c : cents) active += std::fabs(c) >= top - kActiveCents ? 1 : 0;
  p.stats.active_notes = active;
}

// The continuous fit of the free values for the objective.
void fit(Bounded& p, Objective objective, const std::vector<std::size_t>& free, std::vector<float>& values,
         std::vector<double>& cents, int restarts) {
  const std::vector<float> start = values;
  rms_fit(p, free, values, cents, restarts);
  if (objective != Objective::kMax) return;
  minimax_fit(p, free, values, cents);
  // The least-squares minimum can lie far from the minimax one (it lets the
  // worst note grow): the reweighting is run from the start as well, and
  // the better of the two kept.
  std::vector<float> other = start;
  std::vector<double> other_cents(cents.size());
  const int active = p.stats.active_notes;
  minimax_fit(p, free, other, other_cents);
  if (better(Objective::kMax, other_cents, cents)) {
    values = other;
    cents = other_cents;
  } else {
    p.stats.active_notes = active;
  }
}

AtBound at_bound(float v, float low, float high) {
  if (static_cast<double>(v) <= static_cast<double>(low) * (1.0 + kAtBound)) return AtBound::kLow;
  if (static_cast<double>(v) >= static_cast<double>(high) * (1.0 - kAtBound)) return AtBound::kHigh;
  return AtBound::kNone;
}

std::string float_text(float value) {
  char text[32];  // the longest shortest float text, "-1.17549435e-38", has 15
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

void check_settings(const Description& d, const TuneSettings& settings) {
  check_description(d);
  if (d.NTESS <= 0) throw TuneError("the description has no degree to tune (NTESS = " + std::to_string(d.NTESS) + ")");
  if (settings.values.empty()) throw TuneError("nothing to vary (the description has no hole)");
  if (!(settings.range > 1.0f) || !std::isfinite(settings.range)) {
    throw TuneError("the range must be a finite number above 1");
  }
  if (!settings.limits.empty() && settings.limits.size() != settings.values.size()) {
    throw TuneError("the limits must be one per varied value");
  }
  for (std::size_t j = 0; j < settings.values.size(); ++j) {
    const VariedValue& v = settings.values[j];
    check_varied_value(d, settings.values, j, "varied");
    const float value = value_of(d, v);
    if (!(value > 0.0f) || !std::isfinite(value)) {
      throw TuneError(value_name(v) + " = " + float_text(value) +
                      " cannot be varied (a varied value must be a positive number)");
    }
    if (!settings.limits.empty()) {
      const ValueLimits& l = settings.limits[j];
      const bool finite = std::isfinite(l.low) && l.low > 0.0f && std::isfinite(l.high);
      if (!(l.low >= 0.0f) || !(l.low < l.high) || (l.replace_range && !finite)) {
        throw TuneError("the bounds of " + value_name(v) + " [" + float_text(l.low) + ", " + float_text(l.high) +
                        "] are not an interval of positive numbers");
      }
    }
  }
  const DrillSizes& drills = settings.drills;
  if (drills.step != 0.0 && !(drills.step > 0.0 && std::isfinite(drills.step))) {
    throw TuneError("the drill step must be a positive number");
  }
  for (float s : drills.sizes) {
    if (!(s > 0.0f) || !std::isfinite(s)) throw TuneError("drill size " + float_text(s) + " is not a positive number");
  }
  if (!drills.empty() && std::none_of(settings.values.begin(), settings.values.end(),
                                      [](const VariedValue& v) { return v.record == TunedRecord::kDTROU; })) {
    throw TuneError("drill sizes are for hole diameters, and no DTROU is varied");
  }
  if (!settings.targets.empty() && std::all_of(settings.targets.begin(), settings.targets.end(),
                                               [](const DegreeTarget& t) { return t.weight == 0.0f; })) {
    throw TuneError("every degree has weight 0: there is nothing to fit");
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

// The drill sizes within [low, high] nearest to c: up to two below it and
// two from it upwards, ascending. Throws TuneError when there is none.
std::vector<float> neighbour_sizes(const DrillSizes& drills, float c, float low, float high, const VariedValue& v) {
  std::vector<float> near;
  if (drills.step > 0.0) {
    const double step = drills.step;
    const double first = std::ceil(static_cast<double>(low) / step);
    const double last = std::floor(static_cast<double>(high) / step);
    const double at = std::floor(static_cast<double>(c) / step);
    for (double k = std::max(first, at - 1.0); k <= std::min(last, at + 2.0); k += 1.0) {
      if (k < 1.0) continue;
      const float s = static_cast<float>(k * step);
      if (s >= low && s <= high) near.push_back(s);
    }
  } else {
    std::vector<float> inside;
    for (float s : drills.sizes) {
      if (s >= low && s <= high) inside.push_back(s);
    }
    std::sort(inside.begin(), inside.end());
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    const std::size_t p = static_cast<std::size_t>(std::lower_bound(inside.begin(), inside.end(), c) - inside.begin());
    for (std::size_t k = p >= 2 ? p - 2 : 0; k < std::min(inside.size(), p + 2); ++k) near.push_back(inside[k]);
  }
  if (near.empty()) {
    throw TuneError("no drill size lies within the bounds of " + value_name(v) + " (" + float_text(low) + " to " +
                    float_text(high) + ")");
  }
  return near;
}

float nearest_of(const std::vector<float>& sizes, float c) {
  float best = sizes.front();
  for (float s : sizes) {
    if (std::fabs(static_cast<double>(s) - c) < std::fabs(static_cast<double>(best) - c)) best = s;
  }
  return best;
}

// The drilled values from the continuous ones: every varied diameter on a
// drill size. The start is each diameter rounded to its nearest size (the
// other varied values fitted again); then, hole after hole, each of its
// neighbouring sizes is tried, the other values fitted again for each, and
// kept when the objective improves, until a whole pass improves nothing.
void drill(Bounded& p, Objective objective, const TuneSettings& settings, TuneResult& result,
           std::vector<double>& cents) {
  const std::size_t n = result.continuous.size();
  std::vector<std::size_t> holes, others;
  for (std::size_t j = 0; j < n; ++j) (settings.values[j].record == TunedRecord::kDTROU ? holes : others).push_back(j);
  std::vector<std::vector<float>> near(n);
  for (std::size_t j : holes) {
    near[j] = neighbour_sizes(settings.drills, result.continuous[j], p.low[j], p.high[j], settings.values[j]);
  }

  std::vector<double> trial_cents(cents.size());
  // The candidate with its diameters as chosen, the others fitted again
  // from their continuous values.
  auto judge = [&](std::vector<float>& values) {
    for (std::size_t j : others) values[j] = result.continuous[j];
    if (others.empty()) {
      p.objective.evaluate(values, trial_cents);
    } else {
      // No restarts: the continuous values are a close start.
      fit(p, objective, others, values, trial_cents, 0);
    }
    ++p.stats.drill_candidates;
  };

  std::vector<float> best = result.continuous;
  for (std::size_t j : holes) best[j] = nearest_of(near[j], result.continuous[j]);
  judge(best);
  std::vector<double> best_cents = trial_cents;
  result.objective_rounded = static_cast<float>(figure_of(objective, best_cents));

  for (int pass = 0; pass < 20; ++pass) {
    bool improved = false;
    for (std::size_t j : holes) {
      for (float s : near[j]) {
        if (s == best[j]) continue;
        std::vector<float> trial = best;
        trial[j] = s;
        judge(trial);
        if (better(objective, trial_cents, best_cents)) {
          best = trial;
          best_cents = trial_cents;
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
  result.found = best;
  cents = best_cents;
  result.objective_drilled = static_cast<float>(figure_of(objective, best_cents));
}

}  // namespace

TuneResult tune(const Description& d, const TuneSettings& settings) {
  check_settings(d, settings);
  const auto started = std::chrono::steady_clock::now();
  TuneResult result;
  result.varied = settings.values;
  if (!settings.targets.empty() && settings.targets.size() != static_cast<std::size_t>(d.NTESS)) {
    throw TuneError("the targets are not one per degree of the scale");
  }
  const std::size_t n = settings.values.size();
  for (std::size_t j = 0; j < n; ++j) {
    const float start = value_of(d, settings.values[j]);
    const ValueLimits limits = settings.limits.empty() ? ValueLimits{} : settings.limits[j];
    const float inside = std::clamp(start, limits.low, limits.high);
    double low = 0.0, high = 0.0;
    if (limits.replace_range) {
      low = static_cast<double>(limits.low);
      high = static_cast<double>(limits.high);
    } else {
      const double r = static_cast<double>(settings.range);
      low = std::max(static_cast<double>(inside) / r, static_cast<double>(limits.low));
      high = std::min(static_cast<double>(inside) * r, static_cast<double>(limits.high));
    }
    // The float bounds lie inside the double ones.
    float lo = static_cast<float>(low), hi = static_cast<float>(high);
    if (static_cast<double>(lo) < low) lo = std::nextafter(lo, std::numeric_limits<float>::infinity());
    if (static_cast<double>(hi) > high) hi = std::nextafter(hi, 0.0f);
    result.start.push_back(start);
    result.inside.push_back(inside);
    result.low.push_back(std::min(lo, inside));
    result.high.push_back(std::max(hi, inside));
  }

  if (!settings.jets.empty()) {
    if (settings.jets.size() != static_cast<std::size_t>(d.NTESS)) {
      throw TuneError("the jet speeds of a breath curve are not one per degree of the scale");
    }
    for (const VariedValue& v : settings.values) {
      if (v.record == TunedRecord::kVJET) {
        throw TuneError("VJET is set at each degree by the breath curve: it cannot be varied with it");
      }
    }
  }
  CentsObjective objective(d, settings.values, settings.targets, std::nullopt, settings.jets);
  Bounded problem{objective, result.inside, result.low, result.high, result.stats};
  const std::size_t m = static_cast<std::size_t>(objective.notes());
  std::vector<std::size_t> every(n);
  for (std::size_t j = 0; j < n; ++j) every[j] = j;

  std::vector<float> values = result.inside;
  std::vector<double> cents(m);
  fit(problem, settings.objective, every, values, cents, settings.restarts);
  result.continuous = values;
  result.objective_continuous = static_cast<float>(figure_of(settings.objective, cents));
  result.found = values;
  result.drilled = !settings.drills.empty();
  if (result.drilled) drill(problem, settings.objective, settings, result, cents);
  for (std::size_t j = 0; j < n; ++j) {
    result.found_at.push_back(at_bound(result.found[j], result.low[j], result.high[j]));
    result.continuous_at.push_back(at_bound(result.continuous[j], result.low[j], result.high[j]));
  }
  result.sensitivity = sensitivity_at(objective, result.found);
  result.stats.evaluations = objective.evaluations();

  const EvaluationOptions keep{nullptr, settings.keep_sweep};
  const auto notes_of = [&](const Description& x) {
    if (!settings.jets.empty()) {
      EvaluationOptions at_jets = keep;
      at_jets.aim_hz = target_aims(settings.targets);
      std::vector<NoteResult> notes = evaluate_at_jets(x, settings.jets, at_jets);
      if (!settings.targets.empty()) apply_targets(notes, settings.targets);
      return notes;
    }
    return settings.targets.empty() ? evaluate(x, 0, keep) : evaluate(x, settings.targets, 0, keep);
  };
  result.before = notes_of(d);
  Description tuned = d;
  for (std::size_t j = 0; j < n; ++j) set_value(tuned, settings.values[j], result.found[j]);
  result.after = notes_of(tuned);
  if (result.drilled) {
    Description fitted = d;
    for (std::size_t j = 0; j < n; ++j) set_value(fitted, settings.values[j], result.continuous[j]);
    result.after_continuous = notes_of(fitted);
  }
  result.sum_squares_before = summarize(result.before).sum_squares;
  result.sum_squares_after = summarize(result.after).sum_squares;
  result.stats.milliseconds =
      static_cast<float>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  return result;
}

}  // namespace vrl
