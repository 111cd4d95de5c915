// The summary figures of a set of notes.
#include "vrl/summary.h"

#include <cmath>

namespace vrl {

double objective_cents(float CENTS) { return std::isfinite(CENTS) ? static_cast<double>(CENTS) : kNoModeCents; }

Summary summarize(const std::vector<NoteResult>& notes) {
  Summary s;
  double squares = 0.0;
  double unweighted = 0.0;
  double largest = -1.0;
  for (const NoteResult& n : notes) {
    if (!(n.weight > 0.0f)) continue;
    ++s.notes;
    const float cents = n.cents_used();
    const double c = objective_cents(cents);
    if (!std::isfinite(cents)) ++s.without_mode;
    const double weighted = static_cast<double>(n.weight) * c;
    squares += weighted * weighted;
    unweighted += c * c;
    if (std::fabs(c) > largest) {
      largest = std::fabs(c);
      s.max_degree = n.degree;
    }
    if (std::fabs(c) <= kInTuneCents) ++s.within_5_cents;
  }
  if (s.notes == 0) return s;
  s.sum_squares = static_cast<float>(squares);
  s.rms_cents = static_cast<float>(std::sqrt(unweighted / static_cast<double>(s.notes)));
  s.max_abs_cents = static_cast<float>(largest);
  return s;
}

}  // namespace vrl
