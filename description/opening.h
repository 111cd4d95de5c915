// The order a description's rows open its holes: by the lowest degree
// whose fingering row opens each (code 0), a tie to the lower hole, the
// holes no row opens last in hole order. It is the order a maker drills
// and tunes the holes in, and the order against which a fingering is
// plain (it opens the first holes of the order and closes the rest) or
// forked.
#ifndef VRL_DESCRIPTION_OPENING_H_
#define VRL_DESCRIPTION_OPENING_H_

#include <vector>

#include "vrl/description.h"

namespace vrl {

// The 0-based holes 0 to NTROU-1 in opening order (none when NTROU is zero
// or less). Degrees 1 to NTESS are read.
std::vector<int> opening_order(const Description& d);

// The lowest degree (1-based) whose row opens hole h (0-based); 0 when no
// row opens it.
int first_opening_degree(const Description& d, int h);

}  // namespace vrl

#endif  // VRL_DESCRIPTION_OPENING_H_
