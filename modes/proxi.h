// Playing-mode selection: the zero crossing the note sounds on, and its
// deviation from the target.
#ifndef VRL_SEARCH_PROXI_H_
#define VRL_SEARCH_PROXI_H_

#include <ostream>
#include <span>

#include "vrl/model.h"

namespace vrl {

// Picks, among ZPOS[0..NZ-1] (increasing), the nearer of the two zeros that
// bracket OREF; a tie goes to the upper one.
//
//   OREF   target angular frequency of the note
//   ZPOS   zero positions, increasing, same unit as OREF
//   NZ     number of zeros
//   CENTS  interval from OREF to OTUBE in cents, positive above (out)
//   SJUS   |OTUBE - OREF| / OREF, a ratio (out)
//   OTUBE  the selected zero (out)
//
// A target below every zero takes the first and writes to con
//   " ATTENTION, LA FREQUENCE THEORIQUE EST EN DECA DE"
//   " LA FREQUENCE DU PREMIER MODE TROUVE"
// a target at or above the highest zero takes the last and writes
//   " ATTENTION, LA FREQUENCE THEORIQUE EST AU DELA DE"
//   " LA FREQUENCE DU DERNIER MODE TROUVE"
// With no zero at all (NZ <= 0) the second pair is written and the three
// outputs become a quiet NaN with its sign bit clear.
//
// The warnings go to the trace con; a null con writes nothing.
//
// CENTS = 1200 ln(OTUBE/OREF) / ln 2, the two logarithms rounded to float.
// REQUIRES: ZPOS holds NZ entries.
void proxi(float OREF, std::span<const float> ZPOS, int NZ, float& CENTS, float& SJUS, float& OTUBE, std::ostream* con);

// CENTS and SJUS of a mode OTUBE against a target OREF, formed as proxi
// forms them.
void deviation(float OREF, float OTUBE, float& CENTS, float& SJUS);

// Which warning proxi gives for these zeros, for callers that keep no
// trace. kNoMode (NZ <= 0) gives the warning pair of kAboveLastMode.
ModeWarning mode_warning(float OREF, std::span<const float> ZPOS, int NZ);

}  // namespace vrl

#endif  // VRL_SEARCH_PROXI_H_
