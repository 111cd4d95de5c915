// The fingerings one degree is tried with (its space) and how the search
// ranks them once evaluated. Internal to the fingering search.
#ifndef VRL_FINGERING_SPACE_H_
#define VRL_FINGERING_SPACE_H_

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vrl/model.h"

namespace vrl {

// The fingerings tried for one degree, numbered so that a smaller number
// is a smaller row read as a binary number. Every fingering: the number's
// bits are the free holes' codes, the first free hole the highest bit.
// Limited to `changes`: each number is a set of at most `changes` free
// holes whose state is turned over from the base row, the sets sorted in
// the rows' order.
class FingeringSpace {
 public:
  // base: the degree's row as 0 (open) and 1 (closed), the holes kept
  // closed closed; free: the 0-based holes that may change, ascending;
  // changes: negative for every fingering of the free holes. A space of
  // more than kMaxFingeringsPerDegree fingerings only knows its count():
  // the caller refuses it before any other use.
  FingeringSpace(std::vector<int> base, std::vector<int> free, int changes);

  long count() const { return count_; }

  // Writes fingering i into row (holes 0 to NTROU-1).
  void fill(long i, FingeringRow& row) const;

  // With every fingering of the free holes (changes negative), one step
  // on: row holds fingering i - 1 (i >= 1) and becomes fingering i, and
  // changed(h) is called for each 0-based hole h whose code changes (the
  // free holes of the lowest bits, on average two).
  bool every_row() const { return changes_ < 0; }
  template <typename Changed>
  void step(long i, FingeringRow& row, const Changed& changed) const {
    const std::size_t n = free_.size();
    const unsigned long turned = static_cast<unsigned long>(i) ^ static_cast<unsigned long>(i - 1);
    for (std::size_t j = 0; j < n && (turned >> j) != 0; ++j) {
      const std::size_t h = static_cast<std::size_t>(free_[n - 1 - j]);
      row[h] = static_cast<int>((static_cast<unsigned long>(i) >> j) & 1UL);
      changed(h);
    }
  }

  // Fingering i as one code per hole.
  std::vector<int> row(long i) const;

  // The number of a row, or -1 when it is not among the fingerings tried.
  long find(const std::vector<int>& row) const;

 private:
  static long combinations(long n, int k);
  int width() const { return changes_ > 1 ? changes_ : 1; }
  const std::uint8_t* set(long i) const {
    return flips_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width());
  }
  void add_sets(std::vector<std::uint8_t>& chosen, std::size_t from, int limit);
  bool row_less(long a, long b) const;

  std::vector<int> base_;
  std::vector<int> free_;
  int changes_;
  long count_ = 0;
  long unchanged_ = 0;  // the number of the base row itself
  std::vector<std::uint8_t> flips_;
};

// One fingering as it sounds: its angular frequency and its cents against
// the degree's target, both NaN when it finds no mode. One made without
// values holds none (its floats are not set): a list of them is sized
// without writing its memory, which the threads that evaluate the
// fingerings then write each its own part of.
struct Evaluated {
  Evaluated() {}  // NOLINT: not set on purpose
  Evaluated(float otube, float c) : OTUBE(otube), cents(c) {}

  float OTUBE;
  float cents;
};

inline bool no_mode(const Evaluated& e) { return !std::isfinite(e.cents); }

// The ranking: with a mode before without, then |cents|; false on a tie.
inline bool ranks_before(const Evaluated& a, const Evaluated& b) {
  if (no_mode(a) != no_mode(b)) return !no_mode(a);
  if (no_mode(a)) return false;
  return std::fabs(a.cents) < std::fabs(b.cents);
}

// The bits of a fingering's number in a rank order's key (a degree has at
// most 2^20 fingerings).
constexpr int kRankNumberBits = 21;

// The ranking as one number, the smaller ranking first, equal exactly
// when ranks_before says neither goes first: the bits of |cents| as a
// float (which rise with a non-negative value), every fingering without a
// mode above them all. Below 2^(64 - kRankNumberBits), so that the
// fingering's number fits beneath it in a key of rank order; a cost added
// to the ranking goes into this number.
inline std::uint64_t rank_key(const Evaluated& e) {
  if (no_mode(e)) return std::uint64_t{1} << 31;
  return std::bit_cast<std::uint32_t>(std::fabs(e.cents));
}

// The numbers of found's fingerings in rank order, a tie to the smaller
// number (the smaller row): the first `first` places of it (all of them
// when first is larger).
std::vector<long> rank_order(const std::vector<Evaluated>& found, std::size_t first = SIZE_MAX);

// The 1-based place of fingering i in the rank order of found (the same as
// in rank_order's full order), without ordering them.
long rank_of(const std::vector<Evaluated>& found, long i);

}  // namespace vrl

#endif  // VRL_FINGERING_SPACE_H_
