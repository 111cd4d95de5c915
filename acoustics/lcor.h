// Tone-hole length corrections: the acoustic length of every finger hole
// for the current fingering.
#ifndef VRL_ACOUSTICS_LCOR_H_
#define VRL_ACOUSTICS_LCOR_H_

#include <ostream>
#include <span>

namespace vrl {

// For each hole i (element i-1 of every list), with radius a = DTROU/2:
//
//   LCORRIGE = LBRUTE + (1-CP) 0.7 a + 0.9 a + T1 + T2
//   T1 = KTROU/2 * 0.65 a (1-CP) (p-1),  p = (a/RREF)^0.39  (KTROU 0: none)
//   T2 = 0.5 a CP                                  (KTROU 0 or 2: none)
//
//   LBRUTE    raw length of each hole
//   CP        state of each hole: 0 open, 1 closed (values between weigh
//             the two cases)
//   DTROU     diameter of each hole
//   NTROU     number of holes; zero or less does nothing at all
//   KTROU     correction class of each hole: 0, 2, or any other value
//   RREF      reference length of each hole, compared with the radius
//   LCORRIGE  corrected length of each hole (out; entries beyond NTROU are
//             not touched)
//
// All lengths in the description's one unit. The constants are floats
// (0.7f, 0.9f, 0.65f, 0.39f); a/RREF, its power p and LCORRIGE are rounded
// to float, everything else is double. Writes one line per hole to the trace con
// (a null con: no trace, nothing formatted):
//   " TROU N0"  i  " OUVERT?="  CP  " LBRUTE="  LBRUTE  " LCORRIGE="  LCORRIGE
//
// Nothing is validated: a non-zero class with RREF <= 0 or a negative
// diameter has no real power and gives a NaN length.
// REQUIRES: every list holds at least NTROU entries.
void lcor(std::span<const float> LBRUTE, std::span<const float> CP, std::span<const float> DTROU, int NTROU,
          std::span<const int> KTROU, std::span<const float> RREF, std::span<float> LCORRIGE, std::ostream* con);

// The powers p = (a/RREF)^0.39 alone, rounded to float as lcor rounds them:
// they depend on the holes, not on the fingering, so a run over many notes
// forms them once. P[i] is 0 for a hole of class 0, which has no T1.
// REQUIRES: every list holds at least NTROU entries.
void lcor_powers(std::span<const float> DTROU, int NTROU, std::span<const int> KTROU, std::span<const float> RREF,
                 std::span<float> P);

// lcor with the powers that lcor_powers formed for the same holes in place
// of RREF: the same LCORRIGE to the bit, and the same trace.
void lcor_with_powers(std::span<const float> LBRUTE, std::span<const float> CP, std::span<const float> DTROU, int NTROU,
                      std::span<const int> KTROU, std::span<const float> P, std::span<float> LCORRIGE,
                      std::ostream* con);

}  // namespace vrl

#endif  // VRL_ACOUSTICS_LCOR_H_
