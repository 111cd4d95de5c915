// How hard a fingering is to play, from the hand that plays it (which
// finger covers which hole: fingering/layout.h), and the chart that keeps,
// for every degree, the most playable fingering within a number of cents
// of the degree's best. Internal to the fingering search.
//
// The cost of fingering f at degree k of a chart, a whole number:
//   kForkCost when f is forked: a hole closed while one after it in the
//     opening order is open, where a plain fingering opens the first holes
//     of that order and closes the rest. The opening order is the
//     description's hole order: a description lists its holes in the
//     order they open (not the order its rows first open them, which a
//     cross fingering of a low sharp would upset);
// + every finger that moves from the fingering of degree k-1 (where there
//   is one) to f (a finger moves when any hole it covers changes):
//   kMoveCost, and kWeakFingerCost more for a thumb or a little finger
//   (where another finger would do).
// A chart's cost is the sum of its fingerings' costs. A forked fingering
// costs as much as moving six fingers, or three thumbs and little fingers.
#ifndef VRL_FINGERING_PLAYABILITY_H_
#define VRL_FINGERING_PLAYABILITY_H_

#include <cstddef>
#include <vector>

#include "fingering/chart.h"
#include "fingering/layout.h"
#include "fingering/space.h"
#include "vrl/description.h"

namespace vrl {

constexpr int kForkCost = 6;
constexpr int kMoveCost = 1;
constexpr int kWeakFingerCost = 1;

// The most fingerings of a degree the playable chart weighs, the best
// ranked first.
constexpr std::size_t kMostPlayableCandidates = 1024;

// The hand of a layout: for every hole (0-based) the finger covering it.
// Holes of one finger name share a finger; a hole with no finger named
// has a finger of its own.
struct Hand {
  std::vector<int> finger_of;    // per hole: an index into kind
  std::vector<FingerKind> kind;  // per finger
  std::vector<int> opening;      // the 0-based holes in opening order: 0, 1, ... NTROU-1
};

// REQUIRES: check_layout(layout, d.NTROU) passed.
Hand hand_of(const HoleLayout& layout, const Description& d);

// A closed hole (any code but 0) with an open one after it in opening
// order (0-based holes, each once).
bool forked(const std::vector<int>& row, const std::vector<int>& opening);

// The cost of the moves between rows a and b (see above, one side).
int move_cost(const Hand& hand, const std::vector<int>& a, const std::vector<int>& b);

// The cost of row after the fingering before it (nullptr: none).
int playability_cost(const Hand& hand, const std::vector<int>& row, const std::vector<int>* before);

// The playable chart: for each degree k, a position in order[k] (as
// choose_chart takes them) whose fingering has a mode and lies within
// `cents` of the degree's best |cents|, among the first
// kMostPlayableCandidates, and, with max_open_changes not negative, at
// most that many holes changing between neighbours; of those charts the
// one of least cost, then least sum of |cents|, then the best ranks from
// the last degree back. A degree whose every fingering tried finds no mode
// stands apart, as in choose_chart: it takes its first-ranked fingering,
// the degrees on either side of it are neither held to it nor to each
// other, and no finger moved to or from it counts; outside lists it.
// Throws Error (kInvalid) when no chart keeps within max_open_changes.
ChartChoice playable_chart(const std::vector<std::vector<long>>& order,
                           const std::vector<std::vector<Evaluated>>& found, const std::vector<FingeringSpace>& spaces,
                           const Hand& hand, float cents, int max_open_changes);

struct FingeringSearch;

// Sets the playability of every fingering of search's degrees (listed,
// chosen and as given) after the chosen fingering of the degree before.
void add_playability(FingeringSearch& search, const Hand& hand);

}  // namespace vrl

#endif  // VRL_FINGERING_PLAYABILITY_H_
