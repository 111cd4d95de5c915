// What vrl-tune shows of a tolerance study: the console table (the values
// studied with their spreads in the maker's units, the most critical first,
// each with the spread its error alone gives the note it moves most; one
// row per degree with the cents at the description's values, the mean, the
// Monte Carlo and the linearised standard deviations, the 5th and 95th
// percentiles, the shares within +-10 cents of the target and of the
// design's own pitch and the count of drawn instruments without a mode;
// then the shares of instruments whose every note lies within +-10 cents
// of its target, and of the design's own pitch) and the same as JSON data,
// and the page's spread chart data.
#ifndef VRL_RENDER_TOLERANCE_REPORT_H_
#define VRL_RENDER_TOLERANCE_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "render/html/html_report.h"
#include "render/results.h"
#include "tuner/maker_units.h"
#include "tuner/tolerance.h"

namespace vrl {

struct ToleranceReport {
  std::string version;  // "1.1.0"
  std::string input;    // the description's name
  const ToleranceResult* result = nullptr;
  std::vector<std::string> names;          // the note name of each degree
  LengthUnit unit = LengthUnit::kM;        // of the description
  bool with_targets = false;               // the cents are against --targets or --temperament
  std::vector<std::string> warnings = {};  // the plausibility warnings of a study forced through them
  std::string spreads = {};                // the errors as given on the command line: "DTROU=0.05,VINT=1%"
};

// The console table; same result, same text.
void write_console(std::ostream& out, const ToleranceReport& report);

// {"program", "version", "input", "unit", "against", "spreads", "samples", "seed",
// "values": [{"name", "unit", "nominal", "sigma", "rank", "alone_cents",
// "alone_degree", "notes_without_slope"}], "ranking": [names, the most
// critical first], "notes": [{"degree", "name", "weight", "nominal",
// "mean", "sd", "linear_sd", "p5", "p25", "median", "p75", "p95",
// "within_10_cents", "within_10_cents_of_design", "without_mode", "slopes",
// "alone_cents"}], "summary": {"within_10_cents", "share_within_10_cents",
// "within_10_cents_of_design", "share_within_10_cents_of_design",
// "no_mode_cents", "percentiles"}, "warnings"}. Values and slopes in the
// maker's units (slopes in cents per mm, cm3, mm2; "alone_cents" per value
// as "values" orders them); figures as floats, null when not finite. The number of threads is not in it: the same seed
// gives the same document.
Json report_json(const ToleranceReport& report);

// The study as the page's spread chart draws it.
PageStudy page_spread(const ToleranceReport& report);

}  // namespace vrl

#endif  // VRL_RENDER_TOLERANCE_REPORT_H_
