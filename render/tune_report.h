// What the tuner shows of a fit: the console table (one row per degree with
// the cents before and after, and of the continuous fit beside the drilled
// one when there are drill sizes, their RMS and largest magnitude, every
// varied value in the maker's units (mm, cm3, mm2) beside the description's
// own with its change in percent and its bound flags, the sensitivity of
// every note to every varied value, and one line on the solve) and the same
// as JSON data.
#ifndef VRL_RENDER_TUNE_REPORT_H_
#define VRL_RENDER_TUNE_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "render/html/html_report.h"
#include "render/results.h"
#include "tuner/maker_units.h"
#include "tuner/tuning.h"

namespace vrl {

struct TuneReport {
  std::string version;  // "1.1.0"
  std::string input;    // the description's name
  std::string output;   // the tuned description's name
  float range = 2.0f;   // the bound factor of the fit
  const TuneResult* result = nullptr;
  LengthUnit unit = LengthUnit::kM;  // of the description
  Objective objective = Objective::kRms;
  std::string drills = {};  // what the drill sizes were: "every 0.1 mm", "the 14 sizes of set.txt"; empty: none
  std::vector<std::string> warnings = {};  // the plausibility warnings of a fit forced through them
};

// "at its lower bound", "at its upper bound" or "" for the console;
// "low", "high" or null in the JSON.
const char* bound_text(AtBound at);

// The bound flags of value j: of the fit, and of the drilled value as well
// when drilled ("fit at upper, drilled at lower"); empty when at no bound.
std::string bound_flags(const TuneResult& r, std::size_t j);

// The varied values in short: "DTROU 1-5,7, VINT".
std::string varied_summary(const std::vector<VariedValue>& varied);

// The varied values as the tuning page shows them.
std::vector<PageValue> page_values(const TuneReport& report);

// The console table. The solve line's milliseconds are the one part that
// differs from run to run.
void write_console(std::ostream& out, const TuneReport& report);

// The same figures as data: {"program", "version", "input", "output",
// "range", "unit", "objective", "varied", "notes", "summary", "values",
// "drills", "solve"}. "after" figures are those of the written values (the
// drilled ones when drilled); "continuous" ones those of the continuous fit,
// present when drilled. A note's "name" is the note it aims at
// (target_note_name); with targets its "scale_name" is the scale's. Reals are the
// shortest decimals of their floats; a note with no mode has null cents.
// The summary's figures before and after are summarize's (vrl/summary.h),
// a note without a mode counted at no_mode_cents.
Json report_json(const TuneReport& report);

}  // namespace vrl

#endif  // VRL_RENDER_TUNE_REPORT_H_
