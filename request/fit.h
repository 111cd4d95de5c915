// A fit written into its description and read back: the tuned or the
// calibrated values set, the text rewritten (every line as it was except
// the records changed), and the text read again as the plain program reads
// it checked to hold the values found and to sound as the fit says. A text
// that does not is a fault of this program, never written out. Built with
// the tuner only (VRL_BUILD_TUNE).
#ifndef VRL_REQUEST_FIT_H_
#define VRL_REQUEST_FIT_H_

#include <string>
#include <vector>

#include "tuner/calibration.h"
#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace vrl {

struct Rewritten {
  Description d;     // the description with the values found
  std::string text;  // its text
};

// original (read from text) with varied set to found, and its text.
Rewritten rewrite_fit(const std::string& text, const Description& original, const std::vector<VariedValue>& varied,
                      const std::vector<float>& found);

// The tuned text (to be written as name) holds result's values and gives
// the cents the fit ends with against targets (empty: the scale's), each
// degree at its jet speed when jets are given (TuneSettings::jets).
// Throws TuneError otherwise.
void check_tuned(const std::string& text, const std::string& name, const TuneResult& result,
                 const std::vector<DegreeTarget>& targets, const std::vector<float>& jets = {});

// The calibrated text (to be written as name) holds result's values and
// sounds, at each degree measured, the frequency the fit ends with.
// Throws TuneError otherwise.
void check_calibrated(const std::string& text, const std::string& name, const CalibrationResult& result,
                      const std::vector<DegreeTarget>& targets);

}  // namespace vrl

#endif  // VRL_REQUEST_FIT_H_
