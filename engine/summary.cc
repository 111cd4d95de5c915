// The summary figures of a set of notes.
#include "vrl/summary.h"

#include <cmath>

namespace vrl {

double objective_cents(float CENTS) {
  return std::isfinite(CENTS) ? static_cast<double>(CENTS) : kNoModeCents;
}

Summary summarize(const std::vector<NoteResult>& notes) {
  Summary s;
  s.notes = static_cast<int>(notes.size());
  if (notes.empty()) return s;
  double squares = 0.0;
  double largest = -1.0;
  for (const NoteResult& n : notes) {
    const double c = objective_cents(n.CENTS);
    if (!std::isfinite(n.CENTS)) ++s.without_mode;
    squares += c * c;
    if (std::fabs(c) > largest) {
      largest = std::fabs(c);
      s.max_degree = n.degree;
    }
    if (std::fabs(c) <= kInTuneCents) ++s.within_5_cents;
  }
  s.sum_squares = static_cast<float>(squares);
  s.rms_cents = static_cast<float>(std::sqrt(squares / static_cast<double>(notes.size())));
  s.max_abs_cents = static_cast<float>(largest);
  return s;
}

}  // namespace vrl
