// The fingerings of one degree: their numbering, the rows they stand for,
// and their ranking once evaluated.
#include "fingering/space.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "fingering/search.h"

namespace vrl {

namespace {

constexpr std::uint8_t kNoHole = 0xFF;

// Up to this many places, rank_order keeps the best in a heap rather than
// ordering every key.
constexpr std::size_t kFewPlaces = 256;

static_assert(kMaxFingeringsPerDegree <= 1L << kRankNumberBits, "a fingering's number fits below its rank");

}  // namespace

FingeringSpace::FingeringSpace(std::vector<int> base, std::vector<int> free, int changes)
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

void FingeringSpace::fill(long i, FingeringRow& row) const {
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

std::vector<int> FingeringSpace::row(long i) const {
  FingeringRow r{};
  fill(i, r);
  return std::vector<int>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(base_.size()));
}

long FingeringSpace::find(const std::vector<int>& row) const {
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

long FingeringSpace::combinations(long n, int k) {
  long c = 1;
  for (int j = 1; j <= k; ++j) {
    c = c * (n - k + j) / j;
    if (c > kMaxFingeringsPerDegree) return kMaxFingeringsPerDegree + 1;
  }
  return c;
}

void FingeringSpace::add_sets(std::vector<std::uint8_t>& chosen, std::size_t from, int limit) {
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
bool FingeringSpace::row_less(long a, long b) const {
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

std::vector<long> rank_order(const std::vector<Evaluated>& found, std::size_t first) {
  // One key a fingering, its ranking above its number: keys are unique,
  // so any sort gives the one order.
  const auto key = [&](std::size_t i) { return rank_key(found[i]) << kRankNumberBits | i; };
  std::vector<std::uint64_t> keys;
  if (first <= kFewPlaces) {
    // The best few through a heap of them, its largest on top: most
    // fingerings are turned away by one comparison.
    keys.reserve(first + 1);
    for (std::size_t i = 0; i < found.size() && first > 0; ++i) {
      const std::uint64_t k = key(i);
      if (keys.size() < first) {
        keys.push_back(k);
        std::push_heap(keys.begin(), keys.end());
      } else if (k < keys.front()) {
        std::pop_heap(keys.begin(), keys.end());
        keys.back() = k;
        std::push_heap(keys.begin(), keys.end());
      }
    }
    std::sort_heap(keys.begin(), keys.end());
  } else {
    keys.resize(found.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = key(i);
    if (first < keys.size()) {
      std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
      keys.resize(first);
    }
    std::sort(keys.begin(), keys.end());
  }
  constexpr std::uint64_t kNumber = (std::uint64_t{1} << kRankNumberBits) - 1;
  std::vector<long> order(keys.size());
  for (std::size_t p = 0; p < keys.size(); ++p) order[p] = static_cast<long>(keys[p] & kNumber);
  return order;
}

long rank_of(const std::vector<Evaluated>& found, long i) {
  const std::uint64_t key =
      rank_key(found[static_cast<std::size_t>(i)]) << kRankNumberBits | static_cast<std::uint64_t>(i);
  long ahead = 0;
  for (std::size_t j = 0; j < found.size(); ++j) {
    ahead += (rank_key(found[j]) << kRankNumberBits | j) < key ? 1 : 0;
  }
  return ahead + 1;
}

}  // namespace vrl
