// The calibration's fit: the values in linear steps of their start
// (x = (value - start) / |start|, or value - start for a start of zero),
// the weighted residual of every measured degree from the tuner's cents
// objective with the measured frequencies as targets, Levenberg-Marquardt
// with bounds, forward differences for the solver's Jacobian and central
// ones for the standard errors.
#include "tuner/calibration.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/csv.h"
#include "base/errors.h"
#include "base/shortest.h"
#include "base/trim.h"
#include "tuner/maker_units.h"
#include "tuner/solver.h"
#include "tuner/tuning.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

// A row's fields as one text, for a message.
std::string joined(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? std::string(1, separator) : std::string()) + fields[i];
  return out;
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

// The middle of v (the mean of the two middle ones for an even count).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 == 1 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// A value as a message shows it, "%.4g".
std::string fixed_g(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// The measured note as a message names it: "686.52216 Hz", or "-12.5 cents
// against its target (686.522 Hz)".
std::string measured_text(const Measurement& r) {
  if (!std::isfinite(r.cents)) return shortest_decimal(r.hz) + " Hz";
  return shortest_decimal(r.cents) + " cents against its target (" + fixed(static_cast<double>(r.hz), 3) + " Hz)";
}

// A value within this much of a bound (in the steps x) ends at it.
constexpr double kBoundSlack = 1e-6;

// The standard errors (in the description's unit) of the values chosen
// (indices into the n columns of the m x n Jacobian J), fitted together:
// the diagonal of (J^T J)^-1 of their columns (tuner/solver.h), times
// variance. False when that matrix is singular.
bool standard_errors(const std::vector<double>& J, std::size_t m, std::size_t n, const std::vector<std::size_t>& chosen,
                     double variance, const Scaled& scaled, std::vector<double>& errors) {
  std::vector<double> diagonal;
  if (!covariance_diagonal(J, m, n, chosen, diagonal)) return false;
  errors.clear();
  for (std::size_t a = 0; a < chosen.size(); ++a) {
    errors.push_back(scaled.scale[chosen[a]] * std::sqrt(std::max(0.0, variance * diagonal[a])));
  }
  return true;
}

double rms_of(const std::vector<double>& r, int notes) {
  double s = 0.0;
  for (double c : r) s += c * c;
  return notes > 0 ? std::sqrt(s / notes) : 0.0;
}

}  // namespace

MeasuredNotes load_measurements(std::string_view text, const std::string& name) {
  MeasuredNotes m{name, {}};
  const CsvTable table = read_csv(text, name);
  std::size_t header_fields = 0;  // 0: no header
  bool cents_column = false;      // the header's second column is "cents"
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const std::vector<std::string>& fields = table.rows[r].fields;
    const int line = table.rows[r].line;
    const std::string row = joined(fields, table.separator);
    const auto fault = [&](const std::string& why) { return Error(Fault::kUsage, name, line, why); };
    if (r == 0 && ascii_lower(fields[0]) == "degree") {
      // The header names the columns: degree, then hz or cents, then an
      // optional weight.
      const std::string second = fields.size() >= 2 ? ascii_lower(fields[1]) : std::string();
      const bool weight = fields.size() == 3 && ascii_lower(fields[2]) == "weight";
      if ((second != "hz" && second != "cents") || (fields.size() != 2 && !weight)) {
        throw fault("the header " + quote_token(row) +
                    " does not name the columns degree,hz or degree,cents (then an optional weight)");
      }
      header_fields = fields.size();
      cents_column = second == "cents";
      continue;
    }
    const char* expected = cents_column ? "degree,cents or degree,cents,weight" : "degree,hz or degree,hz,weight";
    if (fields.size() < 2 || fields.size() > 3) throw fault(quote_token(row) + " is not " + expected);
    // A header of two columns says there is no weight: a third field is
    // then most likely the decimals of a number written with a comma.
    if (header_fields == 2 && fields.size() == 3) {
      if (table.separator == ',') {
        throw fault(quote_token(row) + " has 3 fields, and the header names 2 (" +
                    (cents_column ? "degree,cents" : "degree,hz") + "): a decimal comma? write " + fields[1] + "." +
                    fields[2] + " (or name the weight in the header)");
      }
      throw fault(quote_token(row) + " has 3 fields, and the header names 2 (" +
                  (cents_column ? "degree,cents" : "degree,hz") + ")");
    }
    double degree = 0.0, weight = 1.0;
    std::optional<double> number = csv_number(fields[0]);
    if (!number || *number != std::floor(*number) || *number < 1.0 || *number > 1e6) {
      throw fault("the degree " + quote_token(fields[0]) + " is not a whole number from 1");
    }
    degree = *number;
    // The measured note: "746.4Hz" in hertz, "-12c" in cents, a bare
    // number in the header's unit (hertz without a header).
    std::string_view value = fields[1];
    const bool hz_suffix = strip_unit(value, "hz");
    const bool in_cents = !hz_suffix && (strip_unit(value, "c") || cents_column);
    Measurement note{static_cast<int>(degree), 0.0f, 1.0f, line};
    number = csv_number(value);
    if (in_cents) {
      if (!number || !std::isfinite(static_cast<float>(*number))) {
        throw fault("the offset " + quote_token(fields[1]) + " is not a number of cents (as -12.5 or -12.5c)");
      }
      note.cents = static_cast<float>(*number);
    } else {
      if (!number || !(*number > 0.0) || !std::isfinite(static_cast<float>(*number))) {
        throw fault("the frequency " + quote_token(fields[1]) + " is not a positive number of hertz");
      }
      note.hz = static_cast<float>(*number);
    }
    if (fields.size() == 3 && !fields[2].empty()) {  // an empty weight is 1, as a spreadsheet leaves it
      number = csv_number(fields[2]);
      if (!number || *number < 0.0)
        throw fault("the weight " + quote_token(fields[2]) + " is not a number of 0 or more");
      weight = *number;
    }
    note.weight = static_cast<float>(weight);
    for (const Measurement& e : m.rows) {
      if (e.degree == note.degree) {
        throw fault("degree " + std::to_string(note.degree) + " was measured already, line " + std::to_string(e.line));
      }
    }
    m.rows.push_back(note);
  }
  if (m.rows.empty()) throw Error(Fault::kUsage, name, 0, "no measured note (expected rows degree,hz)");
  return m;
}

namespace {

// A fault of the measured notes: the file and the line as the error's
// stream and line when the notes came from a named file (line 0: the file
// as a whole), the detail alone otherwise.
TuneError measured_fault(const CalibrationSettings& settings, int line, const std::string& detail) {
  if (settings.measured_name.empty()) return TuneError(detail);
  return TuneError(settings.measured_name, line, detail);
}

// The settings checked, and the start and the step of every value.
Scaled checked_start(const Description& d, const CalibrationSettings& settings) {
  check_description(d);
  if (d.NTESS <= 0)
    throw TuneError("the description has no degree to calibrate (NTESS = " + std::to_string(d.NTESS) + ")");
  if (settings.values.empty()) throw TuneError("nothing to fit");
  if (!(settings.range > 1.0f) || !std::isfinite(settings.range)) {
    throw TuneError("the range must be a finite number above 1");
  }
  Scaled scaled;
  for (std::size_t j = 0; j < settings.values.size(); ++j) {
    const VariedValue& v = settings.values[j];
    check_varied_value(d, settings.values, j, "fitted");
    const float start = value_of(d, v);
    if (!std::isfinite(start)) throw TuneError(value_name(v) + " cannot be fitted (it is not a finite number)");
    scaled.start.push_back(start);
    scaled.scale.push_back(start != 0.0f ? std::fabs(static_cast<double>(start)) : 1.0);
  }
  return scaled;
}

// The measured frequencies as targets (a degree not measured weighs 0),
// the notes measured in cents turned into the frequencies they stand for
// in result.measured, and result.fitted_notes counted.
std::vector<DegreeTarget> measured_targets(const Description& d, const CalibrationSettings& settings,
                                           CalibrationResult& result) {
  std::vector<DegreeTarget> targets(static_cast<std::size_t>(d.NTESS), DegreeTarget{440.0f, TargetSource::kFile, 0.0f});
  std::vector<DegreeTarget> scale_targets;
  for (Measurement& r : result.measured) {
    if (r.degree < 1 || r.degree > d.NTESS) {
      throw measured_fault(settings, r.line,
                           "degree " + std::to_string(r.degree) + " was measured, but the scale has degrees 1 to " +
                               std::to_string(d.NTESS));
    }
    if (std::isfinite(r.cents)) {
      // Cents against the degree's target: the frequency they stand for.
      if (settings.targets.empty() && scale_targets.empty()) scale_targets = resolve_targets(TargetPlan{}, d);
      const std::vector<DegreeTarget>& t = settings.targets.empty() ? scale_targets : settings.targets;
      const double target = static_cast<double>(t.at(static_cast<std::size_t>(r.degree - 1)).hz);
      r.hz = static_cast<float>(target * std::exp2(static_cast<double>(r.cents) / 1200.0));
    }
    targets[static_cast<std::size_t>(r.degree - 1)] = {r.hz, TargetSource::kFile, r.weight};
    result.fitted_notes += r.weight > 0.0f ? 1 : 0;
  }
  const std::size_t n = settings.values.size();
  if (result.fitted_notes == 0) throw measured_fault(settings, 0, "no measured note has a weight above 0");
  if (static_cast<std::size_t>(result.fitted_notes) < n) {
    throw measured_fault(settings, 0,
                         count_of(result.fitted_notes, "measured note") + " cannot determine " +
                             count_of(static_cast<long>(n), "value") +
                             ": measure at least as many notes as values to fit");
  }
  return targets;
}

// A note more than an octave from the model's is a typing mistake far
// more often than a model that far off, and a fit to it goes astray.
// Taken under far_notes_allowed, such a note is flagged as a likely typo:
// the flags, per measured note.
std::vector<bool> far_notes(const CalibrationSettings& settings, const CalibrationResult& result,
                            const std::vector<NoteResult>& before) {
  std::vector<bool> far(result.measured.size(), false);
  for (std::size_t k = 0; k < result.measured.size(); ++k) {
    const Measurement& r = result.measured[k];
    const NoteResult& b = before[static_cast<std::size_t>(r.degree - 1)];
    const float cents = cents_against(b.OTUBE, r.hz);
    if (!(r.weight > 0.0f) || !std::isfinite(cents) || std::fabs(cents) <= 1200.0f) continue;
    far[k] = true;
    if (settings.far_notes_allowed) continue;
    throw measured_fault(settings, r.line,
                         "degree " + std::to_string(r.degree) + " measured at " + measured_text(r) + " lies " +
                             fixed(std::fabs(static_cast<double>(cents)), 1) + " cents from the model's " +
                             fixed(static_cast<double>(b.sounding_hz()), 3) +
                             " Hz, more than an octave: is it mistyped? (" + settings.names.force +
                             " calibrates to it anyway)");
  }
  return far;
}

// A measured note the model finds no mode for, searched around its
// target, would weigh in the fit as a note 1200 cents off whatever the
// values: most often a diatonic row searched around the chromatic degree
// of its number. Refused, with the remedy, unless far_notes_allowed.
void refuse_notes_without_mode(const CalibrationSettings& settings, const CalibrationResult& result,
                               const std::vector<NoteResult>& before) {
  if (settings.far_notes_allowed) return;
  for (const Measurement& r : result.measured) {
    const NoteResult& b = before[static_cast<std::size_t>(r.degree - 1)];
    if (!(r.weight > 0.0f) || std::isfinite(b.OTUBE)) continue;
    throw measured_fault(settings, r.line,
                         "degree " + std::to_string(r.degree) + " (measured at " + measured_text(r) +
                             ") has no mode in the model around its target, " +
                             fixed(static_cast<double>(b.target_used_hz), 3) + " Hz: give the design's targets (" +
                             settings.names.targets +
                             ") so that each note is "
                             "searched where it sounds (" +
                             settings.names.force + " calibrates without it)");
  }
}

// The solve's end in the steps x, with their bounds (infinite for a value
// that starts at zero).
struct StepFit {
  std::vector<double> x, lower, upper;
  // A value within kBoundSlack of a bound ends at it.
  bool at_bound(std::size_t j) const { return x[j] <= lower[j] + kBoundSlack || x[j] >= upper[j] - kBoundSlack; }
};

// The bounded least-squares fit of the values in steps of their start.
StepFit fit_steps(CentsObjective& objective, const Scaled& scaled, float range, SolveStats& stats) {
  const std::size_t n = scaled.start.size();
  StepFit fit{std::vector<double>(n, 0.0), std::vector<double>(n, -std::numeric_limits<double>::infinity()),
              std::vector<double>(n, std::numeric_limits<double>::infinity())};
  const double r = static_cast<double>(range);
  for (std::size_t j = 0; j < n; ++j) {
    if (scaled.start[j] == 0.0f) continue;
    const bool positive = scaled.start[j] > 0.0f;
    fit.lower[j] = positive ? 1.0 / r - 1.0 : 1.0 - r;
    fit.upper[j] = positive ? r - 1.0 : 1.0 - 1.0 / r;
  }
  DifferencedValues mapping;
  for (std::size_t j = 0; j < n; ++j) mapping.slots.push_back(j);
  mapping.value_at = [&scaled](std::size_t j, double x) { return scaled.value(j, x); };
  mapping.taken = [&scaled](std::size_t j, float from, float to) {
    return (static_cast<double>(to) - static_cast<double>(from)) / scaled.scale[j];
  };
  mapping.step = [](std::size_t, double) { return kStep; };
  mapping.residuals = [&objective](std::span<const float> v, std::span<double> out) { objective.evaluate(v, out); };
  ForwardDifferenceCost cost(std::move(mapping), scaled.start, objective.notes());
  SolveLimits limits;
  limits.max_iterations = 100;
  limits.function_tolerance = 1e-14;
  limits.gradient_tolerance = 1e-16;
  limits.parameter_tolerance = 1e-12;
  stats.iterations = solve_bounded(cost, fit.x, fit.lower, fit.upper, limits);
  return fit;
}

// The standard errors (J by central differences at the values found), the
// values the notes do not determine and, when there are some, the values
// they determine together. True when J^T J could be inverted (there are
// standard errors).
bool judge_values(CentsObjective& objective, const Scaled& scaled, const StepFit& fit,
                  const CalibrationSettings& settings, CalibrationResult& result) {
  const std::size_t n = scaled.start.size();
  const std::size_t m = static_cast<std::size_t>(objective.notes());
  const std::vector<double>& x = fit.x;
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
  const bool over = static_cast<std::size_t>(result.fitted_notes) > n;
  double variance = 0.0;
  for (double c : at) variance += c * c;
  variance /= static_cast<double>(result.fitted_notes) - static_cast<double>(n);
  std::vector<std::size_t> all(n);
  for (std::size_t j = 0; j < n; ++j) all[j] = j;
  std::vector<double> errors;
  const bool invertible = over && standard_errors(J, m, n, all, variance, scaled, errors);
  for (std::size_t j = 0; j < n; ++j) {
    result.standard_error.push_back(invertible ? static_cast<float>(errors[j])
                                               : std::numeric_limits<float>::quiet_NaN());
  }

  // A value is not determined by the notes when it ends at its bound (the
  // fit wanted it farther) or its error is more than half of it; with as
  // many notes as values nothing can be said, and nothing is flagged.
  const auto loose = [&](std::size_t j, double error) {
    return !(error <= 0.5 * std::fabs(static_cast<double>(result.found[j])));
  };
  for (std::size_t j = 0; j < n; ++j) {
    result.undetermined.push_back(fit.at_bound(j) || (over && (!invertible || loose(j, errors[j]))));
  }
  if (std::find(result.undetermined.begin(), result.undetermined.end(), true) == result.undetermined.end()) {
    return invertible;
  }
  // The hint: the values, taken in their order, that the notes determine
  // together, judged on the Jacobian and the residuals at this fit.
  std::vector<std::size_t> kept;
  for (std::size_t j = 0; j < n; ++j) {
    if (fit.at_bound(j)) continue;
    std::vector<std::size_t> tried = kept;
    tried.push_back(j);
    if (tried.size() >= static_cast<std::size_t>(result.fitted_notes)) break;
    std::vector<double> e;
    if (!standard_errors(J, m, n, tried, variance, scaled, e)) continue;
    bool fine = true;
    for (std::size_t t = 0; t < tried.size(); ++t) fine = fine && !loose(tried[t], e[t]);
    if (fine) kept = tried;
  }
  for (std::size_t j : kept) result.determinable.push_back(settings.values[j]);
  return invertible;
}

// The notes before and after the fit against the measured ones, and their
// root mean squares. Throws TuneError when the fit leaves a weighted note
// that had a mode without one.
void compare_notes(const Description& d, const std::vector<NoteResult>& before, const CalibrationSettings& settings,
                   CalibrationResult& result) {
  Description calibrated = d;
  for (std::size_t j = 0; j < settings.values.size(); ++j) set_value(calibrated, settings.values[j], result.found[j]);
  const std::vector<NoteResult> after = evaluate(calibrated, settings.targets);
  for (const Measurement& row : result.measured) {
    const std::size_t k = static_cast<std::size_t>(row.degree - 1);
    if (row.weight > 0.0f && std::isfinite(before[k].OTUBE) && !std::isfinite(after[k].OTUBE)) {
      throw measured_fault(settings, row.line,
                           "the fit leaves degree " + std::to_string(row.degree) + " (measured at " +
                               measured_text(row) +
                               ") without a mode: it escaped the measurements instead of meeting them; nothing written "
                               "(check the measured notes, or fit other values)");
    }
  }
  std::vector<double> rb, ra;
  for (const Measurement& row : result.measured) {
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
}

// A likely typo: a weighted note whose residual stands far out from the
// others' (the rule in the header), flagged in result.outlier beside the
// far notes. Unless doubtful_fit_allowed, the farthest one is refused.
void flag_outliers(const CalibrationSettings& settings, std::vector<bool> far, CalibrationResult& result) {
  result.outlier = std::move(far);
  const auto weighed = [&](std::size_t k) {
    return result.measured[k].weight > 0.0f && std::isfinite(result.after_cents[k]);
  };
  std::vector<double> residuals;
  for (std::size_t k = 0; k < result.measured.size(); ++k) {
    if (weighed(k)) residuals.push_back(static_cast<double>(result.after_cents[k]));
  }
  std::size_t farthest = result.measured.size();
  if (static_cast<int>(residuals.size()) >= kOutlierMinNotes) {
    const double middle = median(residuals);
    std::vector<double> deviations;
    for (double c : residuals) deviations.push_back(std::fabs(c - middle));
    const double spread = 1.4826 * median(deviations);
    double worst = 0.0;
    for (std::size_t k = 0; k < result.measured.size(); ++k) {
      if (!weighed(k)) continue;
      const double off = std::fabs(static_cast<double>(result.after_cents[k]) - middle);
      if (off > kOutlierDeviations * spread && off > kOutlierCents) {
        result.outlier[k] = true;
        if (off > worst) {
          worst = off;
          farthest = k;
        }
      }
    }
  }
  if (farthest == result.measured.size() || settings.doubtful_fit_allowed) return;
  const Measurement& row = result.measured[farthest];
  double others = 0.0;
  for (std::size_t k = 0; k < result.measured.size(); ++k) {
    if (k == farthest || !weighed(k)) continue;
    others = std::max(others, std::fabs(static_cast<double>(result.after_cents[k])));
  }
  throw measured_fault(
      settings, row.line,
      "degree " + std::to_string(row.degree) + " measured at " + measured_text(row) +
          " stands out after the fit: the model sounds " + fixed(static_cast<double>(result.after_hz[farthest]), 3) +
          " Hz, " + fixed(std::fabs(static_cast<double>(result.after_cents[farthest])), 1) +
          " cents from it, where the other notes are within " + fixed(others, 1) +
          " cents: is it mistyped? nothing written (" + settings.names.force + " calibrates to it anyway)");
}

// Unless doubtful_fit_allowed, the values the notes do not determine are
// refused, each with why, and the hint of what to fit or measure instead.
void refuse_undetermined(const CalibrationSettings& settings, const Scaled& scaled, const StepFit& fit, bool invertible,
                         const CalibrationResult& result) {
  if (settings.doubtful_fit_allowed ||
      std::find(result.undetermined.begin(), result.undetermined.end(), true) == result.undetermined.end()) {
    return;
  }
  const std::size_t n = settings.values.size();
  std::string which;
  for (std::size_t j = 0; j < n; ++j) {
    if (!result.undetermined[j]) continue;
    const VariedValue& v = settings.values[j];
    const double per = maker_per_unit(v, settings.unit);
    const std::string unit = maker_unit(v)[0] != '\0' ? std::string(" ") + maker_unit(v) : std::string();
    which += (which.empty() ? "" : ", ") + value_name(v) + " (" + fixed_g(static_cast<double>(result.found[j]) * per);
    if (fit.at_bound(j)) {
      which += unit + " at the end of its range, the start " +
               (std::fabs(result.found[j]) > std::fabs(scaled.start[j]) ? "times " : "divided by ") +
               shortest_decimal(settings.range) + ")";
    } else if (invertible) {
      which += " \u00b1 " + fixed_g(static_cast<double>(result.standard_error[j]) * per) + unit + ")";
    } else {
      which += unit + ", which the notes cannot tell from the others)";
    }
  }
  std::string hint;
  bool bounded = false;
  for (std::size_t j = 0; j < n; ++j) bounded = bounded || fit.at_bound(j);
  if (result.determinable.empty()) {
    hint = bounded ? "a value at the end of its range would go farther: check the measured notes, or widen " +
                         settings.names.range
                   : "they determine none of the values asked: measure more notes";
  } else {
    std::string list;
    for (const VariedValue& v : result.determinable) list += (list.empty() ? "" : ",") + value_name(v);
    hint = std::string("a fit of ") + list + " alone would be determined: fit " +
           (result.determinable.size() == 1 ? "it" : "those") + " (" + settings.names.fit + " " + list +
           "), or measure more notes";
  }
  throw measured_fault(settings, 0,
                       "the " + count_of(result.fitted_notes, "measured note") +
                           (result.fitted_notes == 1 ? " does" : " do") + " not determine " + which +
                           " (a value is not determined when its error is more than half of it or it ends at its "
                           "range); " +
                           hint + "; nothing written (" + settings.names.force + " writes this fit anyway)");
}

}  // namespace

CalibrationResult calibrate(const Description& d, const CalibrationSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  const Scaled scaled = checked_start(d, settings);
  CalibrationResult result;
  result.varied = settings.values;
  result.measured = settings.measured;
  result.start = scaled.start;
  const std::vector<DegreeTarget> targets = measured_targets(d, settings, result);
  const std::vector<NoteResult> before = evaluate(d, settings.targets);
  std::vector<bool> far = far_notes(settings, result, before);
  refuse_notes_without_mode(settings, result, before);

  // The notes aim at their targets (the design's: --targets, --temperament,
  // else the scale); the measurements judge them.
  CentsObjective objective(d, settings.values, targets, target_aims(settings.targets));
  const StepFit fit = fit_steps(objective, scaled, settings.range, result.stats);
  for (std::size_t j = 0; j < scaled.start.size(); ++j) result.found.push_back(scaled.value(j, fit.x[j]));
  const bool invertible = judge_values(objective, scaled, fit, settings, result);
  result.stats.evaluations = objective.evaluations();

  compare_notes(d, before, settings, result);
  flag_outliers(settings, std::move(far), result);
  refuse_undetermined(settings, scaled, fit, invertible, result);
  result.stats.milliseconds =
      static_cast<float>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  return result;
}

}  // namespace vrl
