// The calibration's fit: the values in linear steps of their start
// (x = (value - start) / |start|, or value - start for a start of zero),
// the weighted residual of every measured degree from the tuner's cents
// objective with the measured frequencies as targets, Levenberg-Marquardt
// with bounds, forward differences for the solver's Jacobian and central
// ones for the standard errors.
#include "tuner/calibration.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "textio/errors.h"
#include "textio/shortest.h"
#include "tuner/tuning.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool number(std::string_view text, double& value) {
  const std::string_view t = trim(text);
  if (t.empty() || t.front() == '+') return false;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  return error == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

// The forward step of the solver's differences and the central step of
// the standard errors, in x.
constexpr double kStep = 1e-4;
constexpr double kErrorStep = 1e-3;

struct Scaled {
  std::vector<float> start;
  std::vector<double> scale;  // |start|, or 1 for a start of zero

  float value(std::size_t j, double x) const {
    return static_cast<float>(static_cast<double>(start[j]) + scale[j] * x);
  }
};

class MeasuredCost : public ceres::CostFunction {
 public:
  MeasuredCost(CentsObjective& objective, const Scaled& scaled)
      : objective_(objective), scaled_(scaled), values_(scaled.start), shifted_(static_cast<std::size_t>(objective.notes())) {
    set_num_residuals(objective.notes());
    mutable_parameter_block_sizes()->push_back(static_cast<int>(scaled.start.size()));
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const double* x = parameters[0];
    const std::size_t n = values_.size(), m = shifted_.size();
    for (std::size_t j = 0; j < n; ++j) values_[j] = scaled_.value(j, x[j]);
    objective_.evaluate(values_, std::span<double>(residuals, m));
    if (jacobians == nullptr || jacobians[0] == nullptr) return true;
    for (std::size_t j = 0; j < n; ++j) {
      const float kept = values_[j];
      values_[j] = scaled_.value(j, x[j] + kStep);
      // The step actually taken, after the rounding to float.
      const double taken = (static_cast<double>(values_[j]) - static_cast<double>(kept)) / scaled_.scale[j];
      objective_.evaluate(values_, shifted_);
      for (std::size_t i = 0; i < m; ++i) {
        jacobians[0][i * n + j] = taken != 0.0 ? (shifted_[i] - residuals[i]) / taken : 0.0;
      }
      values_[j] = kept;
    }
    return true;
  }

 private:
  CentsObjective& objective_;
  const Scaled& scaled_;
  mutable std::vector<float> values_;
  mutable std::vector<double> shifted_;
};

// The inverse of the symmetric n x n matrix a (row-major), by Gauss-Jordan
// with partial pivoting; false when it is singular.
bool invert(std::vector<double>& a, std::size_t n) {
  std::vector<double> inv(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
  double largest = 0.0;
  for (double v : a) largest = std::max(largest, std::fabs(v));
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
    }
    if (!(std::fabs(a[p * n + c]) > largest * 1e-14)) return false;
    for (std::size_t k = 0; k < n; ++k) {
      std::swap(a[c * n + k], a[p * n + k]);
      std::swap(inv[c * n + k], inv[p * n + k]);
    }
    const double d = a[c * n + c];
    for (std::size_t k = 0; k < n; ++k) {
      a[c * n + k] /= d;
      inv[c * n + k] /= d;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r * n + c];
      for (std::size_t k = 0; k < n; ++k) {
        a[r * n + k] -= f * a[c * n + k];
        inv[r * n + k] -= f * inv[c * n + k];
      }
    }
  }
  a = inv;
  return true;
}

// "1 measured note", "2 values".
std::string count_of(long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A figure with the digits asked for, as "%.1f" prints it.
std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

double rms_of(const std::vector<double>& r, int notes) {
  double s = 0.0;
  for (double c : r) s += c * c;
  return notes > 0 ? std::sqrt(s / notes) : 0.0;
}

}  // namespace

MeasuredNotes load_measurements(std::string_view text, const std::string& name) {
  MeasuredNotes m{name, {}};
  int line = 0;
  std::size_t pos = 0;
  bool first = true;
  std::size_t header_fields = 0;  // 0: no header
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view row = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++line;
    if (row.empty() || row.front() == '#') continue;
    const auto fault = [&](const std::string& why) {
      return Error(Fault::kUsage, name + ", line " + std::to_string(line) + ": " + why);
    };
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
      const std::size_t comma = row.find(',', at);
      fields.push_back(trim(row.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
      if (comma == std::string_view::npos) break;
      at = comma + 1;
    }
    if (first && !fields.empty() && (fields[0] == "degree" || fields[0] == "DEGREE" || fields[0] == "Degree")) {
      first = false;
      header_fields = fields.size();
      continue;
    }
    first = false;
    if (fields.size() < 2 || fields.size() > 3) {
      throw fault(quote_token(row) + " is not degree,hz or degree,hz,weight");
    }
    // A header of two columns says there is no weight: a third field is
    // then most likely the decimals of a frequency written with a comma.
    if (header_fields == 2 && fields.size() == 3) {
      throw fault(quote_token(row) + " has 3 fields, and the header names 2 (degree,hz): a decimal comma? write " +
                  std::string(fields[1]) + "." + std::string(fields[2]) + " (or name the weight in the header)");
    }
    double degree = 0.0, hz = 0.0, weight = 1.0;
    if (!number(fields[0], degree) || degree != std::floor(degree) || degree < 1.0 || degree > 1e6) {
      throw fault("the degree " + quote_token(fields[0]) + " is not a whole number from 1");
    }
    if (!number(fields[1], hz) || !(hz > 0.0) || !std::isfinite(static_cast<float>(hz))) {
      throw fault("the frequency " + quote_token(fields[1]) + " is not a positive number of hertz");
    }
    if (fields.size() == 3 && (!number(fields[2], weight) || weight < 0.0)) {
      throw fault("the weight " + quote_token(fields[2]) + " is not a number of 0 or more");
    }
    Measurement r{static_cast<int>(degree), static_cast<float>(hz), static_cast<float>(weight), line};
    for (const Measurement& e : m.rows) {
      if (e.degree == r.degree) {
        throw fault("degree " + std::to_string(r.degree) + " was measured already, line " + std::to_string(e.line));
      }
    }
    m.rows.push_back(r);
  }
  if (m.rows.empty()) throw Error(Fault::kUsage, name + ": no measured note (expected rows degree,hz)");
  return m;
}

CalibrationResult calibrate(const Description& d, const CalibrationSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  check_description(d);
  if (d.NTESS <= 0) throw TuneError("the description has no degree to calibrate (NTESS = " + std::to_string(d.NTESS) + ")");
  if (settings.values.empty()) throw TuneError("nothing to fit");
  if (!(settings.range > 1.0f) || !std::isfinite(settings.range)) {
    throw TuneError("the range must be a finite number above 1");
  }
  CalibrationResult result;
  result.varied = settings.values;
  result.measured = settings.measured;
  const std::size_t n = settings.values.size();
  Scaled scaled;
  for (std::size_t j = 0; j < n; ++j) {
    const VariedValue& v = settings.values[j];
    if (per_hole(v.record) && (v.hole < 0 || v.hole >= d.NTROU)) {
      throw TuneError("there is no hole " + std::to_string(static_cast<long long>(v.hole) + 1) +
                      " (the description has " + std::to_string(d.NTROU > 0 ? d.NTROU : 0) + " holes)");
    }
    for (std::size_t k = 0; k < j; ++k) {
      if (settings.values[k] == v) throw TuneError(value_name(v) + " is to be fitted twice");
    }
    const float start = value_of(d, v);
    if (!std::isfinite(start)) throw TuneError(value_name(v) + " cannot be fitted (it is not a finite number)");
    scaled.start.push_back(start);
    scaled.scale.push_back(start != 0.0f ? std::fabs(static_cast<double>(start)) : 1.0);
  }
  result.start = scaled.start;

  // Where a measured note was read, as a message begins with it.
  const auto where = [&](const Measurement& r) {
    if (settings.measured_name.empty()) return std::string();
    return settings.measured_name + (r.line > 0 ? ", line " + std::to_string(r.line) : std::string()) + ": ";
  };
  const std::string file = settings.measured_name.empty() ? std::string() : settings.measured_name + ": ";

  // The measured frequencies as targets: a degree not measured weighs 0.
  std::vector<DegreeTarget> targets(static_cast<std::size_t>(d.NTESS), DegreeTarget{440.0f, TargetSource::kFile, 0.0f});
  for (const Measurement& r : settings.measured) {
    if (r.degree < 1 || r.degree > d.NTESS) {
      throw TuneError(where(r) + "degree " + std::to_string(r.degree) + " was measured, but the scale has degrees 1 to " +
                      std::to_string(d.NTESS));
    }
    targets[static_cast<std::size_t>(r.degree - 1)] = {r.hz, TargetSource::kFile, r.weight};
    result.fitted_notes += r.weight > 0.0f ? 1 : 0;
  }
  if (result.fitted_notes == 0) throw TuneError(file + "no measured note has a weight above 0");
  if (static_cast<std::size_t>(result.fitted_notes) < n) {
    throw TuneError(file + count_of(result.fitted_notes, "measured note") + " cannot determine " +
                    count_of(static_cast<long>(n), "value") + ": measure at least as many notes as values to fit");
  }

  // A note more than an octave from the model's is a typing mistake far
  // more often than a model that far off, and a fit to it goes astray.
  const std::vector<NoteResult> before = evaluate(d, 0, {});
  for (const Measurement& r : settings.measured) {
    const NoteResult& b = before[static_cast<std::size_t>(r.degree - 1)];
    const float cents = cents_against(b.OTUBE, r.hz);
    if (settings.far_notes_allowed || !(r.weight > 0.0f) || !std::isfinite(cents) || std::fabs(cents) <= 1200.0f) continue;
    throw TuneError(where(r) + "degree " + std::to_string(r.degree) + " measured at " + shortest_decimal(r.hz) +
                    " Hz lies " + fixed(std::fabs(static_cast<double>(cents)), 1) +
                    " cents from the model's " + fixed(static_cast<double>(b.sounding_hz()), 3) +
                    " Hz, more than an octave: is it mistyped? (--force calibrates to it anyway)");
  }

  // The notes aim at the degrees of the scale; the measurements judge them.
  CentsObjective objective(d, settings.values, targets, false);
  const std::size_t m = static_cast<std::size_t>(objective.notes());
  std::vector<double> x(n, 0.0);
  MeasuredCost cost(objective, scaled);
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problem_options);
  problem.AddResidualBlock(&cost, nullptr, x.data());
  const double r = static_cast<double>(settings.range);
  for (std::size_t j = 0; j < n; ++j) {
    if (scaled.start[j] == 0.0f) continue;
    const bool positive = scaled.start[j] > 0.0f;
    problem.SetParameterLowerBound(x.data(), static_cast<int>(j), positive ? 1.0 / r - 1.0 : 1.0 - r);
    problem.SetParameterUpperBound(x.data(), static_cast<int>(j), positive ? r - 1.0 : 1.0 - 1.0 / r);
  }
  ceres::Solver::Options options;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = 100;
  options.function_tolerance = 1e-14;
  options.gradient_tolerance = 1e-16;
  options.parameter_tolerance = 1e-12;
  options.logging_type = ceres::SILENT;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  result.stats.iterations = summary.num_successful_steps + summary.num_unsuccessful_steps;
  for (std::size_t j = 0; j < n; ++j) result.found.push_back(scaled.value(j, x[j]));

  // The standard errors: J by central differences at the values found.
  std::vector<double> at(m), up(m), down(m);
  objective.evaluate(result.found, at);
  std::vector<double> J(m * n);
  std::vector<float> values = result.found;
  for (std::size_t j = 0; j < n; ++j) {
    values[j] = scaled.value(j, x[j] + kErrorStep);
    const double hi = (static_cast<double>(values[j]) - static_cast<double>(scaled.start[j])) / scaled.scale[j];
    objective.evaluate(values, up);
    values[j] = scaled.value(j, x[j] - kErrorStep);
    const double lo = (static_cast<double>(values[j]) - static_cast<double>(scaled.start[j])) / scaled.scale[j];
    objective.evaluate(values, down);
    values[j] = result.found[j];
    for (std::size_t i = 0; i < m; ++i) J[i * n + j] = (up[i] - down[i]) / (hi - lo);
  }
  std::vector<double> JtJ(n * n, 0.0);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      for (std::size_t i = 0; i < m; ++i) JtJ[a * n + b] += J[i * n + a] * J[i * n + b];
    }
  }
  const bool determined = static_cast<std::size_t>(result.fitted_notes) > n && invert(JtJ, n);
  double variance = 0.0;
  for (double c : at) variance += c * c;
  variance /= static_cast<double>(result.fitted_notes) - static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    result.standard_error.push_back(
        determined ? static_cast<float>(scaled.scale[j] * std::sqrt(std::max(0.0, variance * JtJ[j * n + j])))
                   : std::numeric_limits<float>::quiet_NaN());
  }
  result.stats.evaluations = objective.evaluations();

  Description calibrated = d;
  for (std::size_t j = 0; j < n; ++j) set_value(calibrated, settings.values[j], result.found[j]);
  const std::vector<NoteResult> after = evaluate(calibrated, 0, {});
  for (const Measurement& row : settings.measured) {
    const std::size_t k = static_cast<std::size_t>(row.degree - 1);
    if (row.weight > 0.0f && std::isfinite(before[k].OTUBE) && !std::isfinite(after[k].OTUBE)) {
      throw TuneError(where(row) + "the fit leaves degree " + std::to_string(row.degree) + " (measured at " +
                      shortest_decimal(row.hz) +
                      " Hz) without a mode: it escaped the measurements instead of meeting them; nothing written "
                      "(check the measured notes, or fit other values)");
    }
  }
  std::vector<double> rb, ra;
  for (const Measurement& row : settings.measured) {
    const NoteResult& b = before[static_cast<std::size_t>(row.degree - 1)];
    const NoteResult& a = after[static_cast<std::size_t>(row.degree - 1)];
    result.before_hz.push_back(b.sounding_hz());
    result.after_hz.push_back(a.sounding_hz());
    result.before_cents.push_back(cents_against(b.OTUBE, row.hz));
    result.after_cents.push_back(cents_against(a.OTUBE, row.hz));
    if (row.weight > 0.0f) {
      rb.push_back(static_cast<double>(row.weight) * objective_cents(result.before_cents.back()));
      ra.push_back(static_cast<double>(row.weight) * objective_cents(result.after_cents.back()));
    }
  }
  result.rms_before = static_cast<float>(rms_of(rb, result.fitted_notes));
  result.rms_after = static_cast<float>(rms_of(ra, result.fitted_notes));
  result.stats.milliseconds = static_cast<float>(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  return result;
}

}  // namespace vrl
