// The chart of the fingering search: the path through the degrees, one
// fingering each, that keeps within the changed holes allowed between
// neighbouring degrees, the least notes without a mode first, then the
// least sum of |cents|.
#include "fingering/chart.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fingering/search.h"
#include "vrl/error.h"

namespace vrl {

namespace {

// Up to this many free holes the chart runs over every row at once.
constexpr std::size_t kFewFreeHoles = 12;
// Above, the fingerings of each degree taken first before every row is.
constexpr std::size_t kMostTakenFirst = 1024;

// A note's cost in the chart: |cents|, and a note without a mode more
// than any note with one, so that the costs follow the ranking.
constexpr double kNoModeCost = std::numeric_limits<double>::max();
constexpr double kUnreached = std::numeric_limits<double>::infinity();

double cost(const Evaluated& e) { return no_mode(e) ? kNoModeCost : std::fabs(static_cast<double>(e.cents)); }

// A path's sum: the notes without a mode, then the sum of |cents| of the
// others; fewer notes without a mode first.
struct PathSum {
  long no_mode = 0;
  double cents = 0.0;

  PathSum plus(double c) const { return c == kNoModeCost ? PathSum{no_mode + 1, cents} : PathSum{no_mode, cents + c}; }
  bool operator<(const PathSum& o) const { return no_mode != o.no_mode ? no_mode < o.no_mode : cents < o.cents; }
  bool operator==(const PathSum& o) const = default;
};

Error no_chart(int limit) {
  return Error(Fault::kInvalid, "no chart of the fingerings tried keeps within " + std::to_string(limit) +
                                    (limit == 1 ? " changed hole" : " changed holes") +
                                    " between neighbouring degrees");
}

// Over every row of the free holes (a row's key: bit j for free hole j
// closed), v[x] becomes the least v[y] of the rows y within `radius`
// changes of x, by `less`: `radius` steps of one change each. v holds
// 2^bits rows.
template <typename T, typename Less>
void least_within(std::vector<T>& v, int bits, int radius, std::vector<T>& scratch, const Less& less) {
  if (radius >= bits) {
    T least = v[0];
    for (const T& t : v) least = less(t, least) ? t : least;
    std::fill(v.begin(), v.end(), least);
    return;
  }
  for (int step = 0; step < radius; ++step) {
    scratch = v;
    for (int j = 0; j < bits; ++j) {
      // The rows x and x + bit, bit j clear in x, side by side, each
      // block of them in one run.
      const std::size_t bit = std::size_t{1} << j;
      for (std::size_t block = 0; block < v.size(); block += 2 * bit) {
        for (std::size_t x = block; x < block + bit; ++x) {
          if (less(v[x + bit], scratch[x])) scratch[x] = v[x + bit];
          if (less(v[x], scratch[x + bit])) scratch[x + bit] = v[x];
        }
      }
    }
    v.swap(scratch);
  }
}

// The degrees that take part in the chart's path (see choose_chart), in
// order, and for each whether it is held within the limit of the one
// before it in the list (the degree just before it in the scale): the
// degree after one that takes no part is not.
struct PathDegrees {
  std::vector<std::size_t> k;
  std::vector<bool> linked;
};

// The chart under max_open_changes when the free holes are few enough for
// every row of them to have a place (see search_fingerings): the dynamic
// programming runs over every row at once, a row not tried at a degree
// unreachable there. The position in order[k] of the pick of each degree
// of path.
std::vector<std::size_t> chart_over_every_row(const std::vector<std::vector<long>>& order,
                                              const std::vector<std::vector<Evaluated>>& found,
                                              const std::vector<FingeringSpace>& spaces, const std::vector<int>& free,
                                              int limit, const PathDegrees& path) {
  const std::size_t degrees = path.k.size();
  if (degrees == 0) return {};
  const int bits = static_cast<int>(free.size());
  const std::size_t rows = std::size_t{1} << bits;
  const auto radius = [&](std::size_t i) { return path.linked[i] ? limit : bits; };
  constexpr std::int32_t kAbsent = -1;
  std::vector<std::vector<std::int32_t>> position(degrees, std::vector<std::int32_t>(rows, kAbsent));
  std::vector<std::vector<std::uint32_t>> key_at(degrees);
  std::vector<std::vector<double>> costs(degrees, std::vector<double>(rows, kUnreached));
  for (std::size_t i = 0; i < degrees; ++i) {
    const std::size_t k = path.k[i];
    key_at[i].resize(order[k].size());
    FingeringRow row;  // written whole by fill up to the holes' count
    for (std::size_t p = 0; p < order[k].size(); ++p) {
      std::uint32_t key = 0;
      if (spaces[k].every_row()) {
        // The number's bits are the free holes', the first the highest.
        const auto number = static_cast<std::uint32_t>(order[k][p]);
        for (std::size_t j = 0; j < free.size(); ++j) key |= ((number >> (free.size() - 1 - j)) & 1u) << j;
      } else {
        spaces[k].fill(order[k][p], row);
        for (std::size_t j = 0; j < free.size(); ++j) key |= row[static_cast<std::size_t>(free[j])] != 0 ? 1u << j : 0u;
      }
      key_at[i][p] = key;
      position[i][key] = static_cast<std::int32_t>(p);
      costs[i][key] = cost(found[k][static_cast<std::size_t>(order[k][p])]);
    }
  }

  // The least largest cost of a path to each row of each degree.
  std::vector<double> reach = costs[0], scratch;
  for (std::size_t i = 1; i < degrees; ++i) {
    least_within(reach, bits, radius(i), scratch, std::less<double>());
    for (std::size_t x = 0; x < rows; ++x) {
      reach[x] = costs[i][x] == kUnreached || reach[x] == kUnreached ? kUnreached : std::max(reach[x], costs[i][x]);
    }
  }
  const double worst = *std::min_element(reach.begin(), reach.end());
  if (worst == kUnreached) throw no_chart(limit);

  // Through the rows of cost at most worst: the least sum, ties to the
  // best ranks from the last degree back (the smaller position first).
  struct Best {
    PathSum sum;
    std::int32_t position;
  };
  const Best none{{std::numeric_limits<long>::max(), kUnreached}, std::numeric_limits<std::int32_t>::max()};
  const auto less = [](const Best& a, const Best& b) {
    return a.sum < b.sum || (a.sum == b.sum && a.position < b.position);
  };
  std::vector<std::vector<std::int32_t>> from(degrees);
  std::vector<Best> best(rows, none), best_scratch;
  for (std::size_t x = 0; x < rows; ++x) {
    if (costs[0][x] <= worst) best[x] = {PathSum{}.plus(costs[0][x]), position[0][x]};
  }
  for (std::size_t i = 1; i < degrees; ++i) {
    least_within(best, bits, radius(i), best_scratch, less);
    from[i].assign(rows, kAbsent);
    for (std::size_t x = 0; x < rows; ++x) {
      if (costs[i][x] <= worst && !(best[x].sum == none.sum)) {
        from[i][x] = best[x].position;
        best[x] = {best[x].sum.plus(costs[i][x]), position[i][x]};
      } else {
        best[x] = none;
      }
    }
  }
  std::vector<std::size_t> picks(degrees, 0);
  picks[degrees - 1] = static_cast<std::size_t>(std::min_element(best.begin(), best.end(), less)->position);
  for (std::size_t i = degrees - 1; i > 0; --i) {
    picks[i - 1] = static_cast<std::size_t>(from[i][key_at[i][picks[i]]]);
  }
  return picks;
}

// The chart under max_open_changes among rows that differ in more holes
// than every row of them can have a place: see search_fingerings.
// order[k] holds degree k's fingerings in rank order. The paths are looked
// for among the first fingerings of each degree of the path, more of them
// each time, until no fingering left out could lie on the best path: every
// one left out costs more than the largest cost of a path found. The rows
// differ only at the free holes; each is kept as the bits of those holes.
class ChartPath {
 public:
  ChartPath(const std::vector<std::vector<long>>& order, const std::vector<std::vector<Evaluated>>& found,
            const std::vector<FingeringSpace>& spaces, const std::vector<int>& free, int limit, const PathDegrees& path)
      : order_(order),
        found_(found),
        spaces_(spaces),
        free_(free),
        limit_(limit),
        path_(path),
        words_(std::max<std::size_t>(1, (free.size() + 63) / 64)),
        neighbours_(rows_within(static_cast<int>(free.size()), limit)) {}

  // The position in order[k] of the fingering chosen for each degree k of
  // the path. Nothing when the fingerings taken would grow beyond up_to
  // before the path is sure.
  std::optional<std::vector<std::size_t>> choose(std::size_t up_to = std::numeric_limits<std::size_t>::max()) {
    std::size_t most = 0;
    for (std::size_t k : path_.k) most = std::max(most, order_[k].size());
    for (std::size_t c = 64;; c *= 4) {
      const std::size_t taken = std::min(c, most);
      take(taken);
      const double worst = bottleneck();
      bool exact = true;
      for (std::size_t i = 0; i < path_.k.size(); ++i) {
        if (order_[path_.k[i]].size() > taken && !(cost_at(i, taken) > worst)) exact = false;
      }
      if (std::isfinite(worst) && (exact || taken == most)) return least_sum(worst);
      if (taken == most) throw no_chart(limit_);
      if (c * 4 > up_to) return std::nullopt;
    }
  }

 private:
  double cost_at(std::size_t i, std::size_t position) const {
    const std::size_t k = path_.k[i];
    return cost(found_[k][static_cast<std::size_t>(order_[k][position])]);
  }

  void take(std::size_t c) {
    const std::size_t degrees = path_.k.size();
    keys_.assign(degrees, {});
    index_.assign(degrees, {});
    for (std::size_t i = 0; i < degrees; ++i) {
      const std::size_t k = path_.k[i];
      const std::size_t n = std::min(c, order_[k].size());
      keys_[i].assign(n * words_, 0);
      FingeringRow row;  // written whole by fill up to the holes' count
      for (std::size_t p = 0; p < n; ++p) {
        spaces_[k].fill(order_[k][p], row);
        for (std::size_t j = 0; j < free_.size(); ++j) {
          if (row[static_cast<std::size_t>(free_[j])] != 0) keys_[i][p * words_ + j / 64] |= 1ULL << (j % 64);
        }
        if (words_ == 1) index_[i].emplace(keys_[i][p], p);
      }
    }
  }

  std::size_t size(std::size_t i) const { return keys_[i].size() / words_; }

  // Calls visit(a) for every fingering a taken at path degree i-1 within
  // the limit of the fingering b taken at degree i: by trying every one,
  // or, when fewer, every row that near b. REQUIRES: path_.linked[i].
  template <typename Visit>
  void predecessors(std::size_t i, std::size_t b, const Visit& visit) const {
    const std::uint64_t* kb = &keys_[i][b * words_];
    if (words_ == 1 && neighbours_ < static_cast<long>(size(i - 1))) {
      const auto flip = [&](const auto& self, std::uint64_t key, std::size_t from, int left) -> void {
        if (const auto it = index_[i - 1].find(key); it != index_[i - 1].end()) visit(it->second);
        for (std::size_t j = from; left > 0 && j < free_.size(); ++j) self(self, key ^ (1ULL << j), j + 1, left - 1);
      };
      flip(flip, kb[0], 0, limit_);
      return;
    }
    for (std::size_t a = 0; a < size(i - 1); ++a) {
      const std::uint64_t* ka = &keys_[i - 1][a * words_];
      int n = 0;
      for (std::size_t w = 0; w < words_ && n <= limit_; ++w) n += std::popcount(ka[w] ^ kb[w]);
      if (n <= limit_) visit(a);
    }
  }

  // The smallest largest cost of a path through the fingerings taken.
  double bottleneck() const {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> prev, cur;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      cur.assign(size(i), inf);
      // After a degree that takes no part, every fingering is reached
      // from the least of the one before.
      const double any = i == 0 ? 0.0 : *std::min_element(prev.begin(), prev.end());
      for (std::size_t b = 0; b < size(i); ++b) {
        double reach = i == 0 || !path_.linked[i] ? any : inf;
        if (i > 0 && path_.linked[i]) predecessors(i, b, [&](std::size_t a) { reach = std::min(reach, prev[a]); });
        if (std::isfinite(reach)) cur[b] = std::max(reach, cost_at(i, b));
      }
      prev.swap(cur);
    }
    double worst = inf;
    for (double v : prev) worst = std::min(worst, v);
    return keys_.empty() ? 0.0 : worst;
  }

  // Through the fingerings of cost at most worst: the least sum, ties to
  // the best ranks from the last degree back.
  std::vector<std::size_t> least_sum(double worst) const {
    const std::size_t degrees = keys_.size();
    const PathSum none{std::numeric_limits<long>::max(), kUnreached};
    std::vector<std::vector<PathSum>> sum(degrees);
    std::vector<std::vector<std::size_t>> from(degrees);
    for (std::size_t i = 0; i < degrees; ++i) {
      sum[i].assign(size(i), none);
      from[i].assign(size(i), 0);
      // After a degree that takes no part: the least sum of the one
      // before, the smaller position on a tie, for every fingering.
      std::size_t any = 0;
      if (i > 0 && !path_.linked[i]) {
        for (std::size_t a = 1; a < size(i - 1); ++a) any = sum[i - 1][a] < sum[i - 1][any] ? a : any;
      }
      for (std::size_t b = 0; b < size(i); ++b) {
        const double c = cost_at(i, b);
        if (c > worst) continue;
        if (i == 0) {
          sum[i][b] = PathSum{}.plus(c);
          continue;
        }
        if (!path_.linked[i]) {
          if (!(sum[i - 1][any] == none)) {
            sum[i][b] = sum[i - 1][any].plus(c);
            from[i][b] = any;
          }
          continue;
        }
        bool reached = false;
        predecessors(i, b, [&](std::size_t a) {
          if (sum[i - 1][a] == none) return;
          const PathSum s = sum[i - 1][a].plus(c);
          if (!reached || s < sum[i][b] || (s == sum[i][b] && a < from[i][b])) {
            sum[i][b] = s;
            from[i][b] = a;
            reached = true;
          }
        });
      }
    }
    std::vector<std::size_t> picks(degrees, 0);
    if (degrees == 0) return picks;
    PathSum best = none;
    for (std::size_t b = 0; b < sum[degrees - 1].size(); ++b) {
      if (sum[degrees - 1][b] < best) {
        best = sum[degrees - 1][b];
        picks[degrees - 1] = b;
      }
    }
    for (std::size_t i = degrees - 1; i > 0; --i) picks[i - 1] = from[i][picks[i]];
    return picks;
  }

  const std::vector<std::vector<long>>& order_;
  const std::vector<std::vector<Evaluated>>& found_;
  const std::vector<FingeringSpace>& spaces_;
  const std::vector<int>& free_;
  int limit_;
  const PathDegrees& path_;
  std::size_t words_;
  long neighbours_;                               // rows within the limit of one row
  std::vector<std::vector<std::uint64_t>> keys_;  // per path degree, words_ per fingering taken
  std::vector<std::unordered_map<std::uint64_t, std::size_t>>
      index_;  // per path degree: position of each key (one word)
};

}  // namespace

int hamming(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (std::size_t h = 0; h < a.size(); ++h) n += (a[h] == 0) != (b[h] == 0) ? 1 : 0;
  return n;
}

long rows_within(int holes, int changes) {
  long n = 0;
  for (int k = 0; k <= changes && k <= holes; ++k) {
    long c = 1;
    for (int j = 1; j <= k && c <= kMaxFingeringsPerDegree; ++j) c = c * (static_cast<long>(holes) - k + j) / j;
    n += std::min(c, kMaxFingeringsPerDegree + 1);
    if (n > kMaxFingeringsPerDegree) return kMaxFingeringsPerDegree + 1;
  }
  return n;
}

ChartChoice choose_chart(const std::vector<std::vector<long>>& order, const std::vector<std::vector<Evaluated>>& found,
                         const std::vector<FingeringSpace>& spaces, const std::vector<int>& free,
                         int max_open_changes) {
  ChartChoice choice;
  choice.picks.assign(found.size(), 0);
  if (max_open_changes < 0) return choice;
  // A degree whose every fingering finds no mode has no note to judge: it
  // takes no part in the path, whose length and cost so never grow with
  // the modes an instrument lacks.
  PathDegrees path;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (std::all_of(found[k].begin(), found[k].end(), no_mode)) {
      choice.outside.push_back(static_cast<int>(k) + 1);
      continue;
    }
    path.linked.push_back(!path.k.empty() && path.k.back() + 1 == k);
    path.k.push_back(k);
  }
  const auto place = [&](const std::vector<std::size_t>& picks) {
    for (std::size_t i = 0; i < picks.size(); ++i) choice.picks[path.k[i]] = picks[i];
    return choice;
  };
  // Most charts are sure among the first fingerings of each degree; where
  // they are not (a degree whose every fingering lies far off or finds no
  // mode), and with few rows, every row at once.
  ChartPath chart(order, found, spaces, free, max_open_changes, path);
  if (free.size() > static_cast<std::size_t>(kMaxFullSearchHoles)) return place(*chart.choose());
  if (free.size() <= kFewFreeHoles)
    return place(chart_over_every_row(order, found, spaces, free, max_open_changes, path));
  if (std::optional<std::vector<std::size_t>> sure = chart.choose(kMostTakenFirst)) return place(*sure);
  return place(chart_over_every_row(order, found, spaces, free, max_open_changes, path));
}

}  // namespace vrl
