// The equal-tempered scale of the instrument: for every degree, its target
// angular frequency and its French note name.
#ifndef VRL_SCALE_GAMME_H_
#define VRL_SCALE_GAMME_H_

#include <span>
#include <string>

namespace vrl {

// Builds degrees 1..NTESS of the scale into OGAM[0..NTESS-1] and
// NOMNOT[0..NTESS-1]; entries beyond them are not touched, and a NTESS of
// zero or less writes nothing.
//
//   DIAPAS  reference pitch in hertz: the note LA, sitting at degree IDECAL+1
//   NTESS   number of degrees
//   IDECAL  semitone steps from degree 1 up to the reference LA (may be zero
//           or negative: degree 1 then lies at or above LA)
//   OGAM    target angular frequency of each degree, rad/s (single precision;
//           two pi is taken as the float 6.28318)
//   NOMNOT  note name of each degree, always exactly 5 characters,
//           blank-padded on the right ("LA   ", "DO#  ", "SOL# ")
//
// The exponent e = s/12 of degree i (s = i-1-IDECAL) and the ratio 2^e are
// rounded to float; 2^e is exact for a whole-number e, so the octaves of the
// reference are exact doublings and halvings.
//
// REQUIRES: OGAM and NOMNOT hold at least NTESS entries.
void gamme(float DIAPAS, int NTESS, int IDECAL, std::span<float> OGAM, std::span<std::string> NOMNOT);

}  // namespace vrl

#endif  // VRL_SCALE_GAMME_H_
