// Calibration to a built instrument: the notes a prototype was measured to
// sound (a CSV "degree,hz" with an optional weight), and the model values
// fitted so that the description sounds them. Each measured degree's
// residual is its predicted frequency (OTUBE) against the measured one, in
// cents, times its weight; the fit minimises the sum of their squares.
// Beside every fitted value stands its standard error from the Jacobian at
// the solution: (J^T J)^-1 scaled by the residual variance, the sum of
// squares over (measured notes - fitted values).
//
//   vrl::MeasuredNotes m = vrl::load_measurements(csv_text, "measured.csv");
//   vrl::CalibrationSettings s{{{vrl::TunedRecord::kVINT}, {vrl::TunedRecord::kDLEMB0}}, m.rows};
//   vrl::CalibrationResult r = vrl::calibrate(d, s);
//   // r.found: the values to write; r.after_cents: each measured note's residual
#ifndef VRL_TUNER_CALIBRATION_H_
#define VRL_TUNER_CALIBRATION_H_

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace vrl {

// One measured note.
struct Measurement {
  int degree = 0;       // 1-based
  float hz = 0.0f;      // the frequency it sounded, rounded to float
  float weight = 1.0f;  // non-negative; 0 leaves the note out of the fit
  int line = 0;         // of the file
  // The note as measured in cents against its degree's target (a tuner's
  // reading), NaN when it was measured in hertz. calibrate turns it into hz
  // against settings.targets, rounded to float.
  float cents = std::numeric_limits<float>::quiet_NaN();
};

struct MeasuredNotes {
  std::string name;
  std::vector<Measurement> rows;  // in file order
};

// Reads a spreadsheet CSV (base/csv.h: a byte-order mark, CRLF, commas,
// semicolons or tabs, decimal commas where the comma is no separator) of
// "degree,hz" or "degree,hz,weight" rows after an optional header, which
// names the columns: degree, then hz or cents, then weight if there is
// one. A note is in hertz ("746.4" or "746.4Hz") or in cents against its
// degree's target ("-12.5c", or a bare number under a "cents" header); an
// empty weight is 1.
// A header naming other columns, a degree below 1 or given twice, a
// frequency that is not a positive finite number, cents that are not a
// finite number, a negative weight, or a file without a row throws Error
// (kind kUsage) naming the file and the line. Degrees beyond a scale are
// refused by calibrate.
MeasuredNotes load_measurements(std::string_view text, const std::string& name);

struct CalibrationSettings {
  std::vector<VariedValue> values;  // each value once
  std::vector<Measurement> measured;
  // A value of non-zero start stays within [start / range, start * range]
  // (its sign kept); a value that starts at zero moves freely, in steps of
  // the description's unit.
  float range = 2.0f;
  // The measured notes' file, for messages ("measured.csv, line 3: ...");
  // empty: the messages name no file.
  std::string measured_name;
  // A weighted note measured more than an octave from what the model
  // sounds at the start is refused as a likely typing mistake unless this
  // is set (vrl-tune's --force).
  bool far_notes_allowed = false;
  // The design's targets, one per degree: where each note is searched (its
  // sweep centred there, the true zero nearest it), and what notes measured
  // in cents are against; empty: the description's scale.
  std::vector<DegreeTarget> targets;
  // The unit of the description, for the values named in messages (in the
  // maker's units, as the table shows them).
  LengthUnit unit = LengthUnit::kM;
  // After the fit, a weighted measured note whose residual stands far out
  // from the others' (kOutlierDeviations robust standard deviations from
  // their median, and more than kOutlierCents) is refused as a likely
  // typing mistake, and a fitted value that the notes do not determine
  // (its standard error above half its value, or found at a bound) is
  // refused; with this set (--force) both are taken and flagged in the
  // result instead.
  bool doubtful_fit_allowed = false;
  // How the caller names force, the range, the values fitted and the targets in the
  // hints of the refusals ("(FORCE calibrates to it anyway)", "widen
  // RANGE", "fit those (FIT VINT,SEMB)"); vrl-tune gives its options.
  struct FieldNames {
    std::string force = "force";
    std::string range = "range";
    std::string fit = "fit";
    std::string targets = "targets, temperament";
  } names;
};

// The rule of a likely typo after the fit: among n >= kOutlierMinNotes
// weighted notes of residuals c_i (cents), with m their median and s =
// 1.4826 * median |c_i - m| (the robust standard deviation), a note is
// flagged when |c_i - m| > kOutlierDeviations * s and |c_i - m| >
// kOutlierCents.
inline constexpr int kOutlierMinNotes = 5;
inline constexpr double kOutlierDeviations = 4.0;
inline constexpr double kOutlierCents = 10.0;

struct CalibrationResult {
  std::vector<VariedValue> varied;
  std::vector<float> start, found;
  // In the description's unit; NaN when the values are not determined (no
  // more weighted notes than values, or a singular J^T J).
  std::vector<float> standard_error;
  std::vector<Measurement> measured;  // settings.measured
  // Per measured note: the model's frequency in hertz (NaN without a mode)
  // and its cents against the measured one, before and after.
  std::vector<float> before_hz, after_hz;
  std::vector<float> before_cents, after_cents;
  // The root mean square of the weighted residuals w * c over the notes of
  // non-zero weight, a note without a mode counting c = kNoModeCents.
  float rms_before = 0.0f, rms_after = 0.0f;
  int fitted_notes = 0;  // the measured notes of non-zero weight
  // Per measured note: its residual after the fit stands out as a likely
  // typo (taken only under doubtful_fit_allowed), or it lay more than an
  // octave from the model's at the start (taken under far_notes_allowed).
  std::vector<bool> outlier;
  // Per value: not determined by the notes (its standard error above half
  // its value, or found at a bound; taken only under doubtful_fit_allowed).
  std::vector<bool> undetermined;
  // When a value is not determined: the values the notes determine
  // together (in the order of varied), as the hint of the refusal names them.
  std::vector<VariedValue> determinable;
  SolveStats stats;
};

// Fits settings.values of d to the measured notes. Throws TuneError when d
// has no degree, when nothing is to be fitted, when a value is named twice
// or is not finite, when a per-hole value names a hole beyond NTROU, when a
// measured degree lies beyond the scale, when no measured note has a
// weight above 0, when fewer notes weigh than values are fitted (the fit
// would be one of many), when a weighted note lies more than an octave
// from the model's at the start (unless far_notes_allowed), and when the
// fit ends with a weighted note that had a mode at the start without one
// (it has escaped the measurements rather than met them), when a note
// stands out as a likely typo after the fit or a value is not determined
// (both unless doubtful_fit_allowed); the Error of
// check_description for counts beyond the capacities. Deterministic.
CalibrationResult calibrate(const Description& d, const CalibrationSettings& settings);

}  // namespace vrl

#endif  // VRL_TUNER_CALIBRATION_H_
