// The rank order of one degree's fingerings: the ranking stated (with a
// mode first, then |cents|, a tie to the smaller number), the same order
// in full and in part, and each fingering's place; the step from one
// fingering to the next.
#include "fingering/space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace vrl {
namespace {

// The numbers in the order the ranking states, by a stable sort.
std::vector<long> stated_order(const std::vector<Evaluated>& found) {
  std::vector<long> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i);
  std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
    return ranks_before(found[static_cast<std::size_t>(a)], found[static_cast<std::size_t>(b)]);
  });
  return order;
}

TEST(FingeringRank, OrderInFullAndInPartAndEachPlaceFollowTheRanking) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Ties of |cents| across signs and zeros, notes without a mode (NaN or
  // an infinite value) scattered among them, the smallest and largest
  // magnitudes.
  const std::vector<float> cents = {3.5f, -3.5f, nan,   0.0f, -0.0f, 1e-30f, -50.0f, inf,   49.99f, 3.5f,
                                    nan,  -inf,  1e30f, 0.0f, 12.0f, -12.0f, 2.0f,   -1.0f, 1.0f,   nan};
  std::vector<Evaluated> found;
  for (float c : cents) found.push_back({440.0f, c});
  const std::vector<long> expected = stated_order(found);
  EXPECT_EQ(rank_order(found), expected);
  for (std::size_t first :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, found.size() - 1, found.size(), found.size() + 1}) {
    SCOPED_TRACE(first);
    const std::vector<long> part = rank_order(found, first);
    EXPECT_EQ(part, std::vector<long>(expected.begin(),
                                      expected.begin() + static_cast<std::ptrdiff_t>(std::min(first, found.size()))));
  }
  // Past the few kept in a heap: a part ordered among every key.
  std::vector<Evaluated> many;
  for (int i = 0; i < 1000; ++i) many.push_back(found[static_cast<std::size_t>(i * 7 % 20)]);
  const std::vector<long> all = stated_order(many);
  EXPECT_EQ(rank_order(many), all);
  EXPECT_EQ(rank_order(many, 300), std::vector<long>(all.begin(), all.begin() + 300));
  for (std::size_t p = 0; p < expected.size(); ++p) {
    EXPECT_EQ(rank_of(found, expected[p]), static_cast<long>(p) + 1) << "fingering " << expected[p];
  }
}

// Stepping through every fingering gives, at each, the row fill writes,
// and names exactly the holes whose codes changed: free holes among kept
// ones, the first free hole the highest bit.
TEST(FingeringSpace, StepGivesEachRowAndTheHolesThatChanged) {
  const FingeringSpace space({1, 0, 1, 1, 0, 1}, {0, 2, 3, 5}, -1);
  ASSERT_TRUE(space.every_row());
  FingeringRow row{};
  space.fill(0, row);
  for (long i = 1; i < space.count(); ++i) {
    SCOPED_TRACE(i);
    const FingeringRow before = row;
    std::vector<std::size_t> changed;
    space.step(i, row, [&](std::size_t h) { changed.push_back(h); });
    FingeringRow filled{};
    space.fill(i, filled);
    EXPECT_EQ(row, filled);
    std::vector<std::size_t> differ;
    for (std::size_t h = 0; h < 6; ++h) {
      if (before[h] != filled[h]) differ.push_back(h);
    }
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, differ);
  }
  EXPECT_FALSE(FingeringSpace({0, 0, 0}, {0, 1, 2}, 1).every_row());
}

}  // namespace
}  // namespace vrl
