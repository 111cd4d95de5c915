// A request played in the air given: the description's air record set to
// that air's RHO, GAMMA and PATM (description/air_values.h) in its text, so
// that every output and every description written carries them, and the
// table of each note's cents as the air warms.
#ifndef VRL_REQUEST_AIR_H_
#define VRL_REQUEST_AIR_H_

#include <vector>

#include "acoustics/air.h"
#include "render/air_report.h"
#include "request/request.h"

namespace vrl {

// r.text with its air record written for air, in r.unit, and r.air set
// (prepare sets the same values into a description given as such). Throws
// the Error of a text that cannot be read, naming r.name.
void play_in_air(Request& r, const Air& air);

// The cents of each degree of d against targets (empty: the scale's) at 10,
// 15, ... 35 C, the other conditions base's, and their slope per kelvin.
AirTable air_table(const Description& d, const std::vector<DegreeTarget>& targets, const Air& base, LengthUnit unit);

}  // namespace vrl

#endif  // VRL_REQUEST_AIR_H_
