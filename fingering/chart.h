// The chart of the fingering search under a limit on the holes that change
// between neighbouring degrees. Internal to the fingering search.
#ifndef VRL_FINGERING_CHART_H_
#define VRL_FINGERING_CHART_H_

#include <cstddef>
#include <vector>

#include "fingering/space.h"

namespace vrl {

// The holes whose state (0 open, any other code closed) differs between
// rows a and b, of the same length.
int hamming(const std::vector<int>& a, const std::vector<int>& b);

// The rows of `holes` free holes within `changes` changes of one row,
// itself among them; kMaxFingeringsPerDegree + 1 for any number above
// kMaxFingeringsPerDegree.
long rows_within(int holes, int changes);

struct ChartChoice {
  std::vector<std::size_t> picks;  // per degree k, a position in order[k]
  std::vector<int> outside;        // the 1-based degrees that took no part in the path, ascending
};

// The chart's pick of each degree k, as a position in order[k] (degree k's
// fingerings in rank order, numbers into found[k] and spaces[k]). free: the
// 0-based holes that may change. With max_open_changes negative every
// degree takes its best fingering (position 0). Else the path through the
// degrees whose neighbours differ in at most max_open_changes holes with
// the least largest cost, then the fewest notes without a mode, then the
// least sum of |cents|, a tie to the best ranks from the last degree back.
// A degree whose every fingering finds no mode takes no part in the path:
// it takes its best fingering, its note counts in none of the path's
// figures, and neither the degree before it nor the one after it is held
// within the limit of it (the two are not neighbours either). Throws Error
// (kInvalid) "no chart of the fingerings tried keeps within N changed
// holes between neighbouring degrees" when there is no such path.
//
// Bounded by the rows: with at most kMaxFullSearchHoles free holes, a few
// passes over every row of them per degree; above, at most about twice
// the degrees times the fingerings of a degree times the rows_within the
// limit of one row (or the fingerings of a degree, when fewer), which the
// caller bounds.
ChartChoice choose_chart(const std::vector<std::vector<long>>& order, const std::vector<std::vector<Evaluated>>& found,
                         const std::vector<FingeringSpace>& spaces, const std::vector<int>& free, int max_open_changes);

}  // namespace vrl

#endif  // VRL_FINGERING_CHART_H_
