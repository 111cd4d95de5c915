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

// The chart's pick of each degree k, as a position in order[k] (degree k's
// fingerings in rank order, numbers into found[k] and spaces[k]). free: the
// 0-based holes that may change; changes as FingeringSettings has it. With
// max_open_changes negative every degree takes its best fingering
// (position 0). Else the path through the degrees whose neighbours differ
// in at most max_open_changes holes with the fewest notes without a mode,
// then the least sum of |cents|, a tie to the best ranks from the last
// degree back. Throws Error (kInvalid) "no chart of the fingerings tried
// keeps within N changed holes between neighbouring degrees" when there is
// no such path.
std::vector<std::size_t> choose_chart(const std::vector<std::vector<long>>& order,
                                      const std::vector<std::vector<Evaluated>>& found,
                                      const std::vector<FingeringSpace>& spaces, const std::vector<int>& free,
                                      int changes, int max_open_changes);

}  // namespace vrl

#endif  // VRL_FINGERING_CHART_H_
