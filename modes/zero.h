// Zero-crossing finder: where a sampled response changes sign, with the
// sign changes of poles told apart from true zeros.
#ifndef VRL_SEARCH_ZERO_H_
#define VRL_SEARCH_ZERO_H_

#include <ostream>
#include <span>

namespace vrl {

// +1 or -1 for a sample of that sign; the running sign for an exactly zero
// sample or a NaN, which has no sign of its own.
inline int sample_sign(float value, int running) {
  if (value > 0.0f) return 1;
  if (value < 0.0f) return -1;
  return running;
}

// Finds the sign changes of the curve (AB[k], ORD[k]), k = 0..N-1, and
// returns the ones that are zeros rather than poles.
//
//   N       number of samples
//   AB      abscissae (angular frequencies), strictly increasing
//   ORD     response at each abscissa
//   ISIGNE  running sign of the response, +1, -1, or 0 while no sign has
//           been seen; read and updated. The caller keeps it for the whole
//           run, starting at 0, and passes it to every call: a sweep whose
//           first samples are exactly zero takes its sign from the end of
//           the previous sweep.
//   NZ      number of crossings returned (out), at most kMaxZeros
//   ZPOS    the crossings by linear interpolation, in sample order (out);
//           all kMaxZeros entries are cleared first
//
// A sample that is exactly zero, or a NaN, has no sign of its own: it
// carries the running sign. Between two samples whose signs multiply to 0
// or less a change is recorded, with the product of the two samples
// (rounded to float). Only the first kMaxZeros changes of a call are
// recorded; the running sign still follows every sample. A single change
// is returned as it is. Of several, those whose product is at least
// 0.01 times the mean product pass (the mean taken over an even number of
// them, an odd last one left out): the small products of zeros pass, the
// large ones of poles fail, a NaN product fails.
//
// Writes one line to the trace con (null: none) per crossing returned, i being the 1-based index
// of the sample just before it:
//   " I="  i  "AB(I)"  AB(i)  "AB(I+1)"  AB(i+1)  "ORS"  ORD(i)  ORD(i+1)
//
// REQUIRES: AB and ORD hold N entries; ZPOS holds kMaxZeros entries.
void zero(int N, std::span<const float> AB, std::span<const float> ORD, int& ISIGNE, int& NZ, std::span<float> ZPOS,
          std::ostream* con);

}  // namespace vrl

#endif  // VRL_SEARCH_ZERO_H_
