// The read-back checks of what a computation writes: the text written,
// read again as the plain program reads it, must hold what was computed
// and sound what the outputs say. A text that does not is a fault of this
// program (an "internal error" line), never written out.
#ifndef VRL_REQUEST_READ_BACK_H_
#define VRL_REQUEST_READ_BACK_H_

#include <string>
#include <vector>

#include "fingering/search.h"
#include "vrl/targets.h"

namespace vrl {

// text (to be written as name) holds found's chart and sounds its notes
// (OTUBE and the cents used, to the bit) against targets (empty: the
// scale's). Throws Error kInvalid otherwise.
void check_fingered(const std::string& text, const std::string& name, const FingeringSearch& found,
                    const std::vector<DegreeTarget>& targets);

}  // namespace vrl

#endif  // VRL_REQUEST_READ_BACK_H_
