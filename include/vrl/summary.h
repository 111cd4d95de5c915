// The summary figures of a set of notes, defined once for every program
// and page that shows them: the RMS and the largest magnitude of the
// cents, the degree of that note, how many notes lie within 5 cents, how
// many found no mode, and the sum of squares the tuner minimises. A note
// without a mode (its CENTS not finite) counts in every figure as the tuner
// counts it, kNoModeCents, so that the console, the JSON and the page of
// one run agree. The cents are those against the target each note is judged
// against (NoteResult::cents_used: CENTS unless targets were applied), and
// a note of weight 0 is left out of every figure; the sum of squares is
// that of the weighted cents, the tuner's objective, the other figures
// take the cents unweighted.
//
//   vrl::Summary s = vrl::summarize(vrl::evaluate(d));
//   std::cout << s.rms_cents << " cents RMS, " << s.without_mode << " without a mode\n";
#ifndef VRL_SUMMARY_H_
#define VRL_SUMMARY_H_

#include <limits>
#include <vector>

#include "vrl/evaluation.h"

namespace vrl {

// The cents of a note that found no mode, or whose CENTS is not finite: an
// octave off.
constexpr double kNoModeCents = 1200.0;

// A note within this many cents of its target (the bound included) counts
// as in tune.
constexpr double kInTuneCents = 5.0;

// A note's cents as the summaries and the tuner's objective take them:
// CENTS, or kNoModeCents when it is not finite.
double objective_cents(float CENTS);

// Every figure over objective_cents of each note, summed in double and
// rounded once to float where it is stored.
struct Summary {
  int notes = 0;                                                  // every note counted (weight above 0)
  int without_mode = 0;                                           // notes whose CENTS is not finite
  int within_5_cents = 0;                                         // notes with |objective_cents| <= kInTuneCents
  float rms_cents = std::numeric_limits<float>::quiet_NaN();      // sqrt(mean square); NaN for no note
  float max_abs_cents = std::numeric_limits<float>::quiet_NaN();  // largest magnitude; NaN for no note
  int max_degree = 0;        // the degree of that note (the first on a tie); 0 for no note
  float sum_squares = 0.0f;  // sum of squares, the tuner's objective
};

Summary summarize(const std::vector<NoteResult>& notes);

}  // namespace vrl

#endif  // VRL_SUMMARY_H_
