// The true zeros of a note's sampled reactance, told apart from the sign
// change at its pole by where the pole is, not by how large the samples
// around it are.
//
// The reactance at the window has one pole at a positive frequency: where
// the vessel's stiffness through its open holes balances their mass,
// OMEGA^2 = G GPR / VINT (lvorel.h). There it runs off to infinity and
// comes back with the other sign, so the samples change sign without any
// mode between them. The finder of zero.h guesses which sign changes are
// poles from the size of the bracketing products, and passes a change
// untested when it is the only one; true_zeros knows the pole.
#ifndef VRL_SEARCH_MODES_H_
#define VRL_SEARCH_MODES_H_

#include <functional>
#include <span>

namespace vrl {

// The reactance at any angular frequency of the note's sweep, as the
// sweep computes it at its samples.
using ReactanceAt = std::function<float(float OMEGA)>;

struct TrueZeros {
  int count = 0;               // zeros written to ZPOS
  bool pole_crossing = false;  // the samples change sign across the pole
  int pole_bracket = -1;       // 0-based k with AB[k] <= pole < AB[k + 1]; -1: the pole is not inside the sweep
};

// The 0-based k with AB[k] <= pole < AB[k + 1]; -1 when the pole is not
// finite or lies outside the abscissae.
int pole_bracket(std::span<const float> AB, double pole);

// The true zeros of the curve (AB[k], ORD[k]), k = 0..N-1, in increasing
// order, into ZPOS (which holds N + 1 entries: a bracket split by the pole
// may give one zero on each side).
//
//   AB     abscissae, strictly increasing, angular frequencies
//   ORD    reactance at each abscissa
//   pole   the angular frequency of the pole (a double: the root of
//          G GPR / VINT as the sweep forms it); NaN, infinite or not above
//          zero: no pole in the sweep
//   react  evaluates the reactance near the pole (called only when the
//          pole lies inside the sweep)
//
// The test: the pole's two sides are inserted among the samples, at
// relative distances 2^-20 below and above it (where the reactance has the
// sign of each side), samples between them dropped. Every sign change
// between two consecutive points then holds exactly one zero, except the
// one between the pole's two sides, which is the pole. A zero between two
// samples is placed by linear interpolation, as the finder of zero.h does;
// a zero beside the pole by bisection of the reactance down to adjacent
// floats, then interpolation.
//
// Signs: a sample that is exactly zero, or a NaN, carries the sign of the
// points before it; the first signed point starts the sign, recording no
// change. Unlike zero.h, nothing is carried from one note to the next.
// REQUIRES: AB and ORD hold N <= kSweepSamples entries; ZPOS holds N + 1.
TrueZeros true_zeros(std::span<const float> AB, std::span<const float> ORD, double pole, const ReactanceAt& react,
                     std::span<float> ZPOS);

}  // namespace vrl

#endif  // VRL_SEARCH_MODES_H_
