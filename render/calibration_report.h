// What vrl-tune shows of a calibration: the fitted values in the maker's
// units with their standard errors, every measured note's residual before
// and after, their RMS; and the same as JSON data.
#ifndef VRL_RENDER_CALIBRATION_REPORT_H_
#define VRL_RENDER_CALIBRATION_REPORT_H_

#include <ostream>
#include <string>

#include "render/results.h"
#include "tuner/calibration.h"
#include "tuner/maker_units.h"

namespace vrl {

struct CalibrationReport {
  std::string version;
  std::string input, measured, output;  // the file names
  const CalibrationResult* result = nullptr;
  LengthUnit unit = LengthUnit::kM;
};

void write_console(std::ostream& out, const CalibrationReport& report);

// {"program", "version", "input", "measured", "output", "unit", "values":
// [{"name", "unit", "start", "found", "standard_error", "determined"}] in
// the maker's units (null error when it cannot be computed; "determined"
// false for a value --force took undetermined), "notes": [{"degree",
// "measured_hz", "measured_cents" (only for a note measured in cents),
// "weight", "before_hz", "before_cents", "after_hz", "after_cents",
// "likely_typo" (a note --force took though it stands out)}], "summary":
// {"notes", "rms_before", "rms_after"}}. The console table marks the same
// notes and values and ends with a FORCED line naming them.
Json report_json(const CalibrationReport& report);

// The calibration in one line for the head of a page of the calibrated
// description: "Calibrated to measured.csv (21 notes): VINT 54 -> 51.31 cm3,
// ...; RMS of the residuals 38.66 -> 0.000 cents. The figures below are
// the calibrated model's against its scale."
std::string page_context(const CalibrationReport& report);

}  // namespace vrl

#endif  // VRL_RENDER_CALIBRATION_REPORT_H_
