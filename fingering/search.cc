// The fingering search: the fingerings of each degree evaluated on every
// core, ranked, and the chart chosen.
#include "fingering/search.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/note_loop.h"
#include "engine/note.h"
#include "base/parallel.h"
#include "engine/run.h"
#include "base/trim.h"
#include "vrl/error.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

constexpr std::uint8_t kNoHole = 0xFF;
// Up to this many free holes the chart runs over every row at once.
constexpr std::size_t kFewFreeHoles = 12;
// Above, the fingerings of each degree taken first before every row is.
constexpr std::size_t kMostTakenFirst = 1024;

// The fingerings tried for one degree, numbered so that a smaller number
// is a smaller row read as a binary number. Every fingering: the number's
// bits are the free holes' codes, the first free hole the highest bit.
// Limited to `changes`: each number is a set of at most `changes` free
// holes whose state is turned over from the base row, the sets sorted in
// the rows' order.
class FingeringSpace {
 public:
  FingeringSpace(std::vector<int> base, std::vector<int> free, int changes)
      : base_(std::move(base)), free_(std::move(free)), changes_(changes) {
    if (changes_ < 0) {
      count_ = 1L << free_.size();
      return;
    }
    const int limit = std::min<int>(changes_, static_cast<int>(free_.size()));
    count_ = 0;
    for (int k = 0; k <= limit; ++k) count_ += combinations(static_cast<long>(free_.size()), k);
    if (count_ > kMaxFingeringsPerDegree) return;  // refused by the caller before any use
    flips_.reserve(static_cast<std::size_t>(count_) * static_cast<std::size_t>(width()));
    std::vector<std::uint8_t> chosen;
    add_sets(chosen, 0, limit);
    std::vector<long> order(static_cast<std::size_t>(count_));
    for (long i = 0; i < count_; ++i) order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](long a, long b) { return row_less(a, b); });
    std::vector<std::uint8_t> sorted;
    sorted.reserve(flips_.size());
    unchanged_ = std::find(order.begin(), order.end(), 0L) - order.begin();  // the empty set came first
    for (long i : order) {
      const std::uint8_t* f = set(i);
      sorted.insert(sorted.end(), f, f + width());
    }
    flips_ = std::move(sorted);
  }

  long count() const { return count_; }

  // Writes fingering i into row (holes 0 to NTROU-1).
  void fill(long i, FingeringRow& row) const {
    std::copy(base_.begin(), base_.end(), row.begin());
    if (changes_ < 0) {
      const std::size_t n = free_.size();
      for (std::size_t j = 0; j < n; ++j) {
        row[static_cast<std::size_t>(free_[j])] = static_cast<int>((static_cast<unsigned long>(i) >> (n - 1 - j)) & 1UL);
      }
      return;
    }
    const std::uint8_t* f = set(i);
    for (int j = 0; j < width() && f[j] != kNoHole; ++j) row[f[j]] ^= 1;
  }

  std::vector<int> row(long i) const {
    FingeringRow r{};
    fill(i, r);
    return std::vector<int>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(base_.size()));
  }

  // The number of a row, or -1 when it is not among the fingerings tried.
  long find(const std::vector<int>& row) const {
    for (std::size_t h = 0; h < row.size(); ++h) {
      if (row[h] != 0 && row[h] != 1) return -1;
      const bool is_free = std::find(free_.begin(), free_.end(), static_cast<int>(h)) != free_.end();
      if (!is_free && row[h] != base_[h]) return -1;
    }
    if (changes_ < 0) {
      long i = 0;
      for (int h : free_) i = (i << 1) | row[static_cast<std::size_t>(h)];
      return i;
    }
    return row == base_ ? unchanged_ : -1;
  }

 private:
  static long combinations(long n, int k) {
    long c = 1;
    for (int j = 1; j <= k; ++j) {
      c = c * (n - k + j) / j;
      if (c > kMaxFingeringsPerDegree) return kMaxFingeringsPerDegree + 1;
    }
    return c;
  }

  int width() const { return std::max(changes_, 1); }
  const std::uint8_t* set(long i) const { return flips_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width()); }

  void add_sets(std::vector<std::uint8_t>& chosen, std::size_t from, int limit) {
    std::vector<std::uint8_t> entry = chosen;
    entry.resize(static_cast<std::size_t>(width()), kNoHole);
    flips_.insert(flips_.end(), entry.begin(), entry.end());
    if (static_cast<int>(chosen.size()) == limit) return;
    for (std::size_t j = from; j < free_.size(); ++j) {
      chosen.push_back(static_cast<std::uint8_t>(free_[j]));
      add_sets(chosen, j + 1, limit);
      chosen.pop_back();
    }
  }

  // Rows a and b differ exactly at the holes turned over in one of them
  // only; the first such hole decides.
  bool row_less(long a, long b) const {
    const std::uint8_t* fa = set(a);
    const std::uint8_t* fb = set(b);
    int i = 0, j = 0;
    while (true) {
      const std::uint8_t ha = i < width() ? fa[i] : kNoHole;
      const std::uint8_t hb = j < width() ? fb[j] : kNoHole;
      if (ha == kNoHole && hb == kNoHole) return false;
      if (ha == hb) {
        ++i;
        ++j;
        continue;
      }
      const std::uint8_t h = std::min(ha, hb);  // kNoHole is above every hole
      const int code_a = base_[h] ^ (ha == h ? 1 : 0);
      return code_a == 0;  // a has 0 where b has 1
    }
  }

  std::vector<int> base_;
  std::vector<int> free_;
  int changes_;
  long count_ = 0;
  long unchanged_ = 0;  // the number of the base row itself
  std::vector<std::uint8_t> flips_;
};

struct Evaluated {
  float OTUBE;
  float cents;
};

bool no_mode(const Evaluated& e) { return !std::isfinite(e.cents); }

// The ranking: with a mode before without, then |cents|; false on a tie.
bool ranks_before(const Evaluated& a, const Evaluated& b) {
  if (no_mode(a) != no_mode(b)) return !no_mode(a);
  if (no_mode(a)) return false;
  return std::fabs(a.cents) < std::fabs(b.cents);
}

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

  PathSum plus(double c) const {
    return c == kNoModeCost ? PathSum{no_mode + 1, cents} : PathSum{no_mode, cents + c};
  }
  bool operator<(const PathSum& o) const { return no_mode != o.no_mode ? no_mode < o.no_mode : cents < o.cents; }
  bool operator==(const PathSum& o) const = default;
};

int hamming(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (std::size_t h = 0; h < a.size(); ++h) n += (a[h] == 0) != (b[h] == 0) ? 1 : 0;
  return n;
}


Error no_chart(int limit) {
  return Error(Fault::kInvalid, "no chart of the fingerings tried keeps within " + std::to_string(limit) +
                                    (limit == 1 ? " changed hole" : " changed holes") +
                                    " between neighbouring degrees");
}

// Over every row of the free holes (a row's key: bit j for free hole j
// closed), v[x] becomes the least v[y] of the rows y within `radius`
// changes of x, by `less`: `radius` steps of one change each.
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
      const std::size_t bit = std::size_t{1} << j;
      for (std::size_t x = 0; x < v.size(); ++x) {
        if (less(v[x ^ bit], scratch[x])) scratch[x] = v[x ^ bit];
      }
    }
    v.swap(scratch);
  }
}

// The chart under max_open_changes when the free holes are few enough for
// every row of them to have a place (see search_fingerings): the dynamic
// programming runs over every row at once, a row not tried at a degree
// unreachable there. The position in order[k] of each degree's pick.
std::vector<std::size_t> chart_over_every_row(const std::vector<std::vector<long>>& order,
                                              const std::vector<std::vector<Evaluated>>& found,
                                              const std::vector<FingeringSpace>& spaces, const std::vector<int>& free,
                                              int limit) {
  const std::size_t degrees = order.size();
  if (degrees == 0) return {};
  const int bits = static_cast<int>(free.size());
  const std::size_t rows = std::size_t{1} << bits;
  constexpr std::int32_t kAbsent = -1;
  std::vector<std::vector<std::int32_t>> position(degrees, std::vector<std::int32_t>(rows, kAbsent));
  std::vector<std::vector<std::uint32_t>> key_at(degrees);
  std::vector<std::vector<double>> costs(degrees, std::vector<double>(rows, kUnreached));
  for (std::size_t k = 0; k < degrees; ++k) {
    key_at[k].resize(order[k].size());
    for (std::size_t p = 0; p < order[k].size(); ++p) {
      const std::vector<int> row = spaces[k].row(order[k][p]);
      std::uint32_t key = 0;
      for (std::size_t j = 0; j < free.size(); ++j) key |= row[static_cast<std::size_t>(free[j])] != 0 ? 1u << j : 0u;
      key_at[k][p] = key;
      position[k][key] = static_cast<std::int32_t>(p);
      costs[k][key] = cost(found[k][static_cast<std::size_t>(order[k][p])]);
    }
  }

  // The least largest cost of a path to each row of each degree.
  std::vector<double> reach = costs[0], scratch;
  for (std::size_t k = 1; k < degrees; ++k) {
    least_within(reach, bits, limit, scratch, std::less<double>());
    for (std::size_t x = 0; x < rows; ++x) {
      reach[x] = costs[k][x] == kUnreached || reach[x] == kUnreached ? kUnreached : std::max(reach[x], costs[k][x]);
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
  for (std::size_t k = 1; k < degrees; ++k) {
    least_within(best, bits, limit, best_scratch, less);
    from[k].assign(rows, kAbsent);
    for (std::size_t x = 0; x < rows; ++x) {
      if (costs[k][x] <= worst && !(best[x].sum == none.sum)) {
        from[k][x] = best[x].position;
        best[x] = {best[x].sum.plus(costs[k][x]), position[k][x]};
      } else {
        best[x] = none;
      }
    }
  }
  std::vector<std::size_t> picks(degrees, 0);
  picks[degrees - 1] = static_cast<std::size_t>(std::min_element(best.begin(), best.end(), less)->position);
  for (std::size_t k = degrees - 1; k > 0; --k) {
    picks[k - 1] = static_cast<std::size_t>(from[k][key_at[k][picks[k]]]);
  }
  return picks;
}

// The chart under max_open_changes among rows that differ in more holes
// than every row of them can have a place: see search_fingerings. order[k] holds
// degree k's fingerings in rank order. The paths are looked for among the
// first fingerings of each degree, more of them each time, until no
// fingering left out could lie on the best path: every one left out costs
// more than the largest cost of a path found. The rows differ only at the
// free holes; each is kept as the bits of those holes.
class ChartPath {
 public:
  ChartPath(const std::vector<std::vector<long>>& order, const std::vector<std::vector<Evaluated>>& found,
            const std::vector<FingeringSpace>& spaces, const std::vector<int>& free, int limit)
      : order_(order), found_(found), spaces_(spaces), free_(free), limit_(limit),
        words_(std::max<std::size_t>(1, (free.size() + 63) / 64)) {
    long n = 0;
    for (int k = 0; k <= limit && k <= static_cast<int>(free.size()); ++k) {
      long c = 1;
      for (int j = 1; j <= k && c <= kMaxFingeringsPerDegree; ++j) c = c * (static_cast<long>(free.size()) - k + j) / j;
      n += c;
      if (n > kMaxFingeringsPerDegree) break;
    }
    neighbours_ = n;
  }

  // The position in order[k] of the fingering chosen for each degree.
  // Nothing when the fingerings taken would grow beyond up_to before the
  // path is sure.
  std::optional<std::vector<std::size_t>> choose(std::size_t up_to = std::numeric_limits<std::size_t>::max()) {
    std::size_t most = 0;
    for (const std::vector<long>& o : order_) most = std::max(most, o.size());
    for (std::size_t c = 64;; c *= 4) {
      const std::size_t taken = std::min(c, most);
      take(taken);
      const double worst = bottleneck();
      bool exact = true;
      for (std::size_t k = 0; k < order_.size(); ++k) {
        if (order_[k].size() > taken && !(cost_at(k, taken) > worst)) exact = false;
      }
      if (std::isfinite(worst) && (exact || taken == most)) return least_sum(worst);
      if (taken == most) throw no_chart(limit_);
      if (c * 4 > up_to) return std::nullopt;
    }
  }

 private:
  double cost_at(std::size_t k, std::size_t position) const {
    return cost(found_[k][static_cast<std::size_t>(order_[k][position])]);
  }

  void take(std::size_t c) {
    keys_.assign(order_.size(), {});
    index_.assign(order_.size(), {});
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const std::size_t n = std::min(c, order_[k].size());
      keys_[k].assign(n * words_, 0);
      for (std::size_t p = 0; p < n; ++p) {
        const std::vector<int> row = spaces_[k].row(order_[k][p]);
        for (std::size_t j = 0; j < free_.size(); ++j) {
          if (row[static_cast<std::size_t>(free_[j])] != 0) keys_[k][p * words_ + j / 64] |= 1ULL << (j % 64);
        }
        if (words_ == 1) index_[k].emplace(keys_[k][p], p);
      }
    }
  }

  std::size_t size(std::size_t k) const { return keys_[k].size() / words_; }

  // Calls visit(a) for every fingering a taken at degree k-1 within the
  // limit of the fingering b taken at degree k: by trying every one, or,
  // when fewer, every row that near b.
  template <typename Visit>
  void predecessors(std::size_t k, std::size_t b, const Visit& visit) const {
    const std::uint64_t* kb = &keys_[k][b * words_];
    if (words_ == 1 && neighbours_ < static_cast<long>(size(k - 1))) {
      const auto flip = [&](const auto& self, std::uint64_t key, std::size_t from, int left) -> void {
        if (const auto it = index_[k - 1].find(key); it != index_[k - 1].end()) visit(it->second);
        for (std::size_t j = from; left > 0 && j < free_.size(); ++j) self(self, key ^ (1ULL << j), j + 1, left - 1);
      };
      flip(flip, kb[0], 0, limit_);
      return;
    }
    for (std::size_t a = 0; a < size(k - 1); ++a) {
      const std::uint64_t* ka = &keys_[k - 1][a * words_];
      int n = 0;
      for (std::size_t w = 0; w < words_ && n <= limit_; ++w) n += std::popcount(ka[w] ^ kb[w]);
      if (n <= limit_) visit(a);
    }
  }

  // The smallest largest cost of a path through the fingerings taken.
  double bottleneck() const {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> prev, cur;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      cur.assign(size(k), inf);
      for (std::size_t b = 0; b < size(k); ++b) {
        double reach = k == 0 ? 0.0 : inf;
        if (k > 0) predecessors(k, b, [&](std::size_t a) { reach = std::min(reach, prev[a]); });
        if (std::isfinite(reach)) cur[b] = std::max(reach, cost_at(k, b));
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
    for (std::size_t k = 0; k < degrees; ++k) {
      sum[k].assign(size(k), none);
      from[k].assign(size(k), 0);
      for (std::size_t b = 0; b < size(k); ++b) {
        const double c = cost_at(k, b);
        if (c > worst) continue;
        if (k == 0) {
          sum[k][b] = PathSum{}.plus(c);
          continue;
        }
        bool reached = false;
        predecessors(k, b, [&](std::size_t a) {
          if (sum[k - 1][a] == none) return;
          const PathSum s = sum[k - 1][a].plus(c);
          if (!reached || s < sum[k][b] || (s == sum[k][b] && a < from[k][b])) {
            sum[k][b] = s;
            from[k][b] = a;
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
    for (std::size_t k = degrees - 1; k > 0; --k) picks[k - 1] = from[k][picks[k]];
    return picks;
  }

  const std::vector<std::vector<long>>& order_;
  const std::vector<std::vector<Evaluated>>& found_;
  const std::vector<FingeringSpace>& spaces_;
  const std::vector<int>& free_;
  int limit_;
  std::size_t words_;
  long neighbours_ = 0;  // rows within the limit of one row
  std::vector<std::vector<std::uint64_t>> keys_;  // per degree, words_ per fingering taken
  std::vector<std::unordered_map<std::uint64_t, std::size_t>> index_;  // per degree: position of each key (one word)
};

}  // namespace

std::string row_text(const std::vector<int>& row) {
  std::string s;
  for (int code : row) s += code >= 0 && code <= 9 ? std::string(1, static_cast<char>('0' + code)) : "[" + std::to_string(code) + "]";
  return s;
}

FingeringSearch search_fingerings(const Description& d, const FingeringSettings& settings) {
  check_description(d);
  const int holes = std::max(d.NTROU, 0);
  const int degrees = std::max(d.NTESS, 0);
  if (settings.best < 1) throw Error(Fault::kUsage, "the fingerings listed per degree must be at least 1");
  if (!settings.targets.empty() && settings.targets.size() != static_cast<std::size_t>(degrees)) {
    throw Error(Fault::kUsage, "the targets are not one per degree");
  }
  std::vector<bool> kept(static_cast<std::size_t>(holes), false);
  for (int h : settings.keep_closed) {
    if (h < 1 || h > holes) {
      throw Error(Fault::kUsage, "hole " + std::to_string(h) + " is kept closed, but the description has " +
                                     std::to_string(holes) + (holes == 1 ? " hole" : " holes"));
    }
    kept[static_cast<std::size_t>(h - 1)] = true;
  }
  std::vector<int> free;
  for (int h = 0; h < holes; ++h) {
    if (!kept[static_cast<std::size_t>(h)]) free.push_back(h);
  }
  if (settings.changes < 0 && static_cast<int>(free.size()) > kMaxFullSearchHoles) {
    throw Error(Fault::kUsage, std::to_string(free.size()) + " holes open and close: every fingering is tried up to " +
                                   std::to_string(kMaxFullSearchHoles) +
                                   " of them; above, give the holes that may change from each degree's row");
  }

  // The description as given, degree after degree: each row's note.
  const std::unique_ptr<Run> chain = run_of(d);
  const double inv_scol = prepare_sweep(*chain);
  // Each fingering as it sounds: the true zero nearest the degree's target,
  // its sweep centred there.
  const std::vector<float> aims = target_aims(settings.targets);
  const auto judged = [&](const Run& r) {
    const std::size_t k = static_cast<std::size_t>(r.NDEG - 1);
    const bool scale = settings.targets.empty() || settings.targets[k].source == TargetSource::kScale;
    return Evaluated{r.sound.OTUBE, scale ? r.sound.CENTS : cents_against(r.sound.OTUBE, settings.targets[k].hz)};
  };
  const auto evaluate_row = [&](Run& r) { evaluate_sound_note(r, inv_scol, aim_of(r, aims)); };
  std::vector<Evaluated> current(static_cast<std::size_t>(degrees));
  for (chain->NDEG = 1; chain->NDEG <= degrees; ++chain->NDEG) {
    evaluate_row(*chain);
    current[static_cast<std::size_t>(chain->NDEG - 1)] = judged(*chain);
  }

  std::vector<FingeringSpace> spaces;
  spaces.reserve(static_cast<std::size_t>(degrees));
  long total = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(degrees); ++k) {
    std::vector<int> base(static_cast<std::size_t>(holes));
    for (std::size_t h = 0; h < base.size(); ++h) base[h] = kept[h] || d.DOIGTE[k][h] != 0 ? 1 : 0;
    spaces.emplace_back(std::move(base), free, settings.changes);
    if (spaces.back().count() > kMaxFingeringsPerDegree) {
      throw Error(Fault::kUsage, "more than " + std::to_string(kMaxFingeringsPerDegree) +
                                     " fingerings a degree within " + std::to_string(settings.changes) +
                                     " changes of " + std::to_string(free.size()) + " holes");
    }
    total += spaces.back().count();
  }

  // Every fingering of every degree, in chunks shared among the threads.
  constexpr long kChunk = 512;
  std::vector<std::vector<Evaluated>> found(static_cast<std::size_t>(degrees));
  std::vector<std::pair<std::size_t, long>> jobs;
  for (std::size_t k = 0; k < found.size(); ++k) {
    found[k].resize(static_cast<std::size_t>(spaces[k].count()));
    for (long first = 0; first < spaces[k].count(); first += kChunk) jobs.emplace_back(k, first);
  }
  std::atomic<long> done{0};
  const auto progress = [&] { settings.progress(done.load(), total); };
  // Each thread evaluates on a run of its own, a copy of the chain's.
  share_out(
      thread_count(settings.threads), static_cast<long>(jobs.size()), 1,
      [&]() -> ChunkWork {
        auto run = std::make_shared<Run>(*chain);
        return [&, run](long first_job, long last_job) {
          for (long j = first_job; j < last_job; ++j) {
            const auto [k, first] = jobs[static_cast<std::size_t>(j)];
            const long last = std::min(first + kChunk, spaces[k].count());
            run->NDEG = static_cast<int>(k) + 1;
            for (long i = first; i < last; ++i) {
              spaces[k].fill(i, run->DOIGTE[k]);
              evaluate_row(*run);
              found[k][static_cast<std::size_t>(i)] = judged(*run);
            }
            done += last - first;
          }
        };
      },
      settings.progress ? std::function<void()>(progress) : std::function<void()>());
  if (settings.progress) settings.progress(total, total);

  // The ranking of each degree.
  std::vector<std::vector<long>> order(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) {
    order[k].resize(found[k].size());
    for (std::size_t i = 0; i < order[k].size(); ++i) order[k][i] = static_cast<long>(i);
    const std::vector<Evaluated>& f = found[k];
    std::stable_sort(order[k].begin(), order[k].end(), [&](long a, long b) {
      return ranks_before(f[static_cast<std::size_t>(a)], f[static_cast<std::size_t>(b)]);
    });
  }

  FingeringSearch result;
  result.tried_per_degree = spaces.empty() ? (settings.changes < 0 ? 1L << free.size() : 0) : spaces[0].count();
  result.every_fingering = settings.changes < 0 || settings.changes >= static_cast<int>(free.size());
  result.chart = d;
  std::vector<std::size_t> picks(found.size(), 0);
  if (settings.max_open_changes >= 0) {
    // Most charts are sure among the first fingerings of each degree; where
    // they are not (a degree whose every fingering lies far off or finds no
    // mode), and with few rows, every row at once.
    ChartPath path(order, found, spaces, free, settings.max_open_changes);
    if (settings.changes >= 0) {
      picks = *path.choose();
    } else if (free.size() <= kFewFreeHoles) {
      picks = chart_over_every_row(order, found, spaces, free, settings.max_open_changes);
    } else if (std::optional<std::vector<std::size_t>> sure = path.choose(kMostTakenFirst)) {
      picks = std::move(*sure);
    } else {
      picks = chart_over_every_row(order, found, spaces, free, settings.max_open_changes);
    }
  }

  const auto note_at = [&](std::size_t k, std::size_t position) {
    const long i = order[k][position];
    const Evaluated& e = found[k][static_cast<std::size_t>(i)];
    return FingeringNote{spaces[k].row(i), e.OTUBE, e.cents, static_cast<long>(position) + 1};
  };
  for (std::size_t k = 0; k < found.size(); ++k) {
    DegreeFingerings g;
    g.degree = static_cast<int>(k) + 1;
    g.name = trim_blanks(chain->NOMNOT[k]);
    g.target_hz = settings.targets.empty() ? static_cast<float>(static_cast<double>(chain->OGAM[k]) /
                                                                static_cast<double>(kTwoPi))
                                           : settings.targets[k].hz;
    const std::size_t listed = std::min(static_cast<std::size_t>(settings.best), order[k].size());
    for (std::size_t p = 0; p < listed; ++p) g.best.push_back(note_at(k, p));
    const std::vector<int> row(d.DOIGTE[k].begin(), d.DOIGTE[k].begin() + holes);
    g.current = {row, current[k].OTUBE, current[k].cents, 0};
    const long at = spaces[k].find(row);
    g.current_tried = at >= 0;
    if (g.current_tried) {
      g.current.rank = static_cast<long>(std::find(order[k].begin(), order[k].end(), at) - order[k].begin()) + 1;
    } else {
      long ahead = 0;
      for (const Evaluated& e : found[k]) ahead += ranks_before(current[k], e) ? 0 : 1;
      g.current.rank = ahead + 1;
    }
    g.chosen = note_at(k, picks[k]);
    if (k > 0) g.open_changes = hamming(result.degrees.back().chosen.row, g.chosen.row);
    std::copy(g.chosen.row.begin(), g.chosen.row.end(), result.chart.DOIGTE[k].begin());
    result.degrees.push_back(std::move(g));
  }
  result.chart_notes = settings.targets.empty() ? evaluate(result.chart) : evaluate(result.chart, settings.targets);
  return result;
}

}  // namespace vrl
