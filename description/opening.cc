// The opening order of a description's holes.
#include "description/opening.h"

#include <algorithm>

namespace vrl {

int first_opening_degree(const Description& d, int h) {
  for (int k = 0; k < std::min(d.NTESS, kMaxDegrees); ++k) {
    if (d.DOIGTE[static_cast<std::size_t>(k)][static_cast<std::size_t>(h)] == 0) return k + 1;
  }
  return 0;
}

std::vector<int> opening_order(const Description& d) {
  std::vector<int> holes;
  for (int h = 0; h < std::min(d.NTROU, kMaxHoles); ++h) holes.push_back(h);
  const auto key = [&](int h) {
    const int k = first_opening_degree(d, h);
    return k == 0 ? kMaxDegrees + 1 : k;
  };
  std::stable_sort(holes.begin(), holes.end(), [&](int a, int b) { return key(a) < key(b); });
  return holes;
}

}  // namespace vrl
