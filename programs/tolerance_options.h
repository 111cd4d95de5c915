// What vrl-tune's --tolerance asks for: its entries (NAME=SIGMA, NAME=P%)
// and the values they give for a description, with the spreads in the
// description's unit. Every fault is an OptionError naming --tolerance.
#ifndef VRL_PROGRAMS_TOLERANCE_OPTIONS_H_
#define VRL_PROGRAMS_TOLERANCE_OPTIONS_H_

#include <string_view>
#include <vector>

#include "description/units.h"
#include "programs/option_error.h"
#include "tuner/tolerance.h"
#include "tuner/tune.h"
#include "vrl/description.h"

namespace vrl {

// One entry of --tolerance: NAME=SIGMA in the command line's units (mm,
// cm3, mm2, or as the description writes the value), or NAME=P% for P
// percent of the value. A per-hole record without an index (hole -1)
// stands for every hole.
struct ToleranceRequest {
  VariedValue value;
  float sigma = 0.0f;    // >= 0, finite
  bool percent = false;  // sigma is a percentage of the value
};

// "DTROU=0.05,VINT=1%,DTROU(3)=0.1": entries separated by commas, names as
// --vary takes them. Throws OptionError on an empty list or entry, an entry
// without '=', an unknown name, a spread that is not a finite number >= 0
// (with or without '%', finite as a float), or the same name given twice.
std::vector<ToleranceRequest> parse_tolerance(std::string_view spreads);

// The values of the requests for d: a per-hole record without an index
// gives every hole of d (NTROU), an entry with an index overriding it for
// its hole; in the order of first naming, each once. Each value's spread
// is the one of its own entry when it has one, and only that spread is
// checked. Throws OptionError when an index lies beyond NTROU, when a
// per-hole record without an index finds no hole in d (so names no value),
// when a value is not finite, when a percentage is asked of a value of 0,
// or when a spread exceeds a quarter of its value's magnitude (the draws,
// cut at 4 standard deviations, never cross zero) but for the values of
// either sign (PHASE, DLEMB0, LEVRES, PAREMB), the message giving the
// value and the spread in the command line's units; and when no value is
// left to study.
std::vector<ToleranceValue> tolerance_values(const std::vector<ToleranceRequest>& requests, const Description& d,
                                             LengthUnit unit);

}  // namespace vrl

#endif  // VRL_PROGRAMS_TOLERANCE_OPTIONS_H_
