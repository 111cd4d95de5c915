// What the tuner shows of a fit: the console table (one row per degree with
// the cents before and after, their RMS and largest magnitude, each changed
// value with its change in percent, the sensitivity of every note to every
// varied value, and one line on the solve) and the same as JSON data.
#ifndef VRL_RENDER_TUNE_REPORT_H_
#define VRL_RENDER_TUNE_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "render/results.h"
#include "tuner/tuning.h"

namespace vrl {

struct TuneReport {
  std::string version;    // "1.1.0"
  std::string input;      // the description's name
  std::string output;     // the tuned description's name
  float range = 2.0f;     // the bound factor of the fit
  const TuneResult* result = nullptr;
  std::vector<std::string> warnings;  // the plausibility warnings of a fit forced through them
};

// The varied values in short: "DTROU 1-5,7, VINT".
std::string varied_summary(const std::vector<VariedValue>& varied);

// The console table. The solve line's milliseconds are the one part that
// differs from run to run.
void write_console(std::ostream& out, const TuneReport& report);

// The same figures as data: {"program", "version", "input", "output",
// "range", "varied", "notes", "summary", "values", "solve"}. Reals are the
// shortest decimals of their floats; a note with no mode has null cents.
// The summary's figures before and after are summarize's (vrl/summary.h),
// a note without a mode counted at no_mode_cents.
Json report_json(const TuneReport& report);

}  // namespace vrl

#endif  // VRL_RENDER_TUNE_REPORT_H_
