// The console table and the JSON data of a calibration.
#include "render/calibration_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/shortest.h"
#include "render/format.h"
#include "render/utf8.h"

namespace vrl {

namespace {

Json real_or_null(double v) { return std::isfinite(v) ? json_real(static_cast<float>(v)) : Json(nullptr); }

bool undetermined(const CalibrationResult& r, std::size_t j) { return j < r.undetermined.size() && r.undetermined[j]; }
bool likely_typo(const CalibrationResult& r, std::size_t k) { return k < r.outlier.size() && r.outlier[k]; }

// What --force took, in one sentence ("" when nothing): the notes that
// stand out as likely typos and the values the notes do not determine.
std::string doubts_of(const CalibrationResult& r) {
  std::string typos, values;
  for (std::size_t k = 0; k < r.measured.size(); ++k) {
    if (likely_typo(r, k)) typos += (typos.empty() ? "" : ", ") + std::to_string(r.measured[k].degree);
  }
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    if (undetermined(r, j)) values += (values.empty() ? "" : ", ") + value_name(r.varied[j]);
  }
  std::string text;
  if (!typos.empty()) {
    text += typos.find(',') == std::string::npos ? "degree " + typos + " stands out after the fit as a likely typo"
                                                 : "degrees " + typos + " stand out after the fit as likely typos";
  }
  if (!values.empty()) {
    text += (text.empty() ? "" : "; ") + values + " not determined by the measured notes";
  }
  if (!text.empty()) text += " (these figures may be wrong)";
  return text;
}

}  // namespace

void write_console(std::ostream& out, const CalibrationReport& report) {
  const CalibrationResult& r = *report.result;
  out << "vrl-tune " << report.version << ": " << report.input << " calibrated to the " << r.measured.size()
      << " notes of " << report.measured << "\n\n";
  out << format("%-12s %-4s %14s %14s %14s\n", "value", "unit", "start", "found", "std. error");
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    const VariedValue& v = r.varied[j];
    const double per = maker_per_unit(v, report.unit);
    out << format("%-12s %-4s %14.7g %14.7g ", value_name(v).c_str(), maker_unit(v),
                  static_cast<double>(r.start[j]) * per, static_cast<double>(r.found[j]) * per)
        << figure(static_cast<double>(r.standard_error[j]) * per, 14, "%*.3g")
        << (undetermined(r, j) ? "  not determined" : "") << "\n";
  }
  out << "\n"
      << format("%6s %12s %12s %9s %12s %9s\n", "degree", "measured Hz", "before Hz", "cents", "after Hz", "cents");
  for (std::size_t k = 0; k < r.measured.size(); ++k) {
    const Measurement& m = r.measured[k];
    out << format("%6d %12.3f ", m.degree, static_cast<double>(m.hz)) << figure(r.before_hz[k], 12, "%*.3f") << " "
        << figure(r.before_cents[k], 9, "%*.3f") << " " << figure(r.after_hz[k], 12, "%*.3f") << " "
        << figure(r.after_cents[k], 9, "%*.3f")
        << (m.weight == 1.0f ? "" : "  (weight " + shortest_decimal(m.weight) + ")")
        << (likely_typo(r, k) ? "  likely typo" : "") << "\n";
  }
  const bool weighted = std::any_of(r.measured.begin(), r.measured.end(),
                                    [](const Measurement& m) { return m.weight != 0.0f && m.weight != 1.0f; });
  out << "\n"
      << (weighted ? "RMS of the weighted residuals (weight x cents): " : "RMS of the residuals: ")
      << format("%.3f cents before, %.3f cents after (", static_cast<double>(r.rms_before),
                static_cast<double>(r.rms_after))
      << r.fitted_notes << (r.fitted_notes == 1 ? " note, " : " notes, ") << r.varied.size()
      << (r.varied.size() == 1 ? " value)\n" : " values)\n");
  const std::string doubts = doubts_of(r);
  if (!doubts.empty()) out << "FORCED: " << doubts << "\n";
  out << "calibrated description written to " << report.output << "\n";
}

std::string page_context(const CalibrationReport& report) {
  const CalibrationResult& r = *report.result;
  std::string text = "Calibrated to " + valid_utf8(report.measured) + " (" + std::to_string(r.fitted_notes) +
                     (r.fitted_notes == 1 ? " note): " : " notes): ");
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    const VariedValue& v = r.varied[j];
    const double per = maker_per_unit(v, report.unit);
    const std::string unit = maker_unit(v);
    text += (j > 0 ? ", " : "") + value_name(v) + " " + format("%.4g", static_cast<double>(r.start[j]) * per) +
            " \u2192 " + format("%.4g", static_cast<double>(r.found[j]) * per) + (unit.empty() ? "" : " " + unit);
  }
  text += format("; RMS of the residuals %.3f \u2192 %.3f cents. ", static_cast<double>(r.rms_before),
                 static_cast<double>(r.rms_after));
  const std::string doubts = doubts_of(r);
  if (!doubts.empty()) text += "Forced: " + doubts + ". ";
  text += "The figures below are the calibrated model's against its scale.";
  return text;
}

Json report_json(const CalibrationReport& report) {
  const CalibrationResult& r = *report.result;
  Json doc = Json::object();
  doc["program"] = "vrl-tune";
  doc["version"] = report.version;
  doc["input"] = report.input;
  doc["measured"] = report.measured;
  doc["output"] = report.output;
  doc["unit"] = unit_name(report.unit);
  Json values = Json::array();
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    const VariedValue& v = r.varied[j];
    const double per = maker_per_unit(v, report.unit);
    Json e = Json::object();
    e["name"] = value_name(v);
    e["unit"] = maker_unit(v);
    e["start"] = json_real(static_cast<float>(static_cast<double>(r.start[j]) * per));
    e["found"] = json_real(static_cast<float>(static_cast<double>(r.found[j]) * per));
    e["standard_error"] = real_or_null(static_cast<double>(r.standard_error[j]) * per);
    e["determined"] = !undetermined(r, j);
    values.push_back(e);
  }
  doc["values"] = values;
  Json notes = Json::array();
  for (std::size_t k = 0; k < r.measured.size(); ++k) {
    Json n = Json::object();
    n["degree"] = r.measured[k].degree;
    n["measured_hz"] = json_real(r.measured[k].hz);
    n["weight"] = json_real(r.measured[k].weight);
    n["before_hz"] = real_or_null(r.before_hz[k]);
    n["before_cents"] = real_or_null(r.before_cents[k]);
    n["after_hz"] = real_or_null(r.after_hz[k]);
    n["after_cents"] = real_or_null(r.after_cents[k]);
    if (std::isfinite(r.measured[k].cents)) n["measured_cents"] = json_real(r.measured[k].cents);
    n["likely_typo"] = likely_typo(r, k);
    notes.push_back(n);
  }
  doc["notes"] = notes;
  doc["summary"] =
      Json{{"notes", r.fitted_notes}, {"rms_before", json_real(r.rms_before)}, {"rms_after", json_real(r.rms_after)}};
  return doc;
}

}  // namespace vrl
