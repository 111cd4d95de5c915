// The playability cost of a fingering and the chart of least cost within
// a tolerance of cents: a shortest path through the degrees, each step the
// cost of the moves between two fingerings (counted at both ends) and of
// the fingering reached.
#include "fingering/playability.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "base/shortest.h"
#include "fingering/chart.h"
#include "fingering/search.h"
#include "vrl/error.h"

namespace vrl {

Hand hand_of(const HoleLayout& layout, const Description& d) {
  const int holes = d.NTROU;
  Hand hand;
  for (int h = 0; h < holes; ++h) hand.opening.push_back(h);
  std::map<std::string, int> named;
  hand.finger_of.assign(static_cast<std::size_t>(std::max(holes, 0)), 0);
  for (const LayoutHole& h : layout.holes) {
    if (h.hole < 1 || h.hole > holes) continue;
    int finger = static_cast<int>(hand.kind.size());
    if (!h.finger.empty()) {
      const auto [it, added] = named.emplace(h.finger, finger);
      finger = it->second;
      if (!added) {
        hand.finger_of[static_cast<std::size_t>(h.hole - 1)] = finger;
        continue;
      }
    }
    hand.kind.push_back(finger_kind(h.finger));
    hand.finger_of[static_cast<std::size_t>(h.hole - 1)] = finger;
  }
  return hand;
}

bool forked(const std::vector<int>& row, const std::vector<int>& opening) {
  bool closed = false;
  for (int h : opening) {
    const int code = row[static_cast<std::size_t>(h)];
    if (code != 0) {
      closed = true;
    } else if (closed) {
      return true;
    }
  }
  return false;
}

int move_cost(const Hand& hand, const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<bool> moved(hand.kind.size(), false);
  for (std::size_t h = 0; h < a.size() && h < b.size(); ++h) {
    if ((a[h] == 0) != (b[h] == 0)) moved[static_cast<std::size_t>(hand.finger_of[h])] = true;
  }
  int cost = 0;
  for (std::size_t f = 0; f < moved.size(); ++f) {
    if (moved[f]) cost += kMoveCost + (hand.kind[f] == FingerKind::kFinger ? 0 : kWeakFingerCost);
  }
  return cost;
}

int playability_cost(const Hand& hand, const std::vector<int>& row, const std::vector<int>* before) {
  int cost = forked(row, hand.opening) ? kForkCost : 0;
  if (before != nullptr) cost += move_cost(hand, *before, row);
  return cost;
}

ChartChoice playable_chart(const std::vector<std::vector<long>>& order,
                           const std::vector<std::vector<Evaluated>>& found, const std::vector<FingeringSpace>& spaces,
                           const Hand& hand, float cents, int max_open_changes) {
  const std::size_t degrees = order.size();
  ChartChoice choice;
  choice.picks.assign(degrees, 0);
  // The candidates of each degree, as positions in rank order, and their
  // rows. A degree whose best fingering has no mode has none with one: it
  // stands apart.
  std::vector<std::vector<std::size_t>> candidates(degrees);
  std::vector<std::vector<std::vector<int>>> rows(degrees);
  std::vector<bool> apart(degrees, false);
  for (std::size_t k = 0; k < degrees; ++k) {
    if (order[k].empty()) continue;
    const Evaluated& best = found[k][static_cast<std::size_t>(order[k][0])];
    if (no_mode(best)) {
      apart[k] = true;
      choice.outside.push_back(static_cast<int>(k) + 1);
      continue;
    }
    const double limit = std::fabs(static_cast<double>(best.cents)) + cents;
    for (std::size_t p = 0; p < order[k].size() && p < kMostPlayableCandidates; ++p) {
      const Evaluated& e = found[k][static_cast<std::size_t>(order[k][p])];
      if (p > 0 && (no_mode(e) || std::fabs(static_cast<double>(e.cents)) > limit)) continue;
      candidates[k].push_back(p);
      rows[k].push_back(spaces[k].row(order[k][p]));
    }
  }
  // Least (cost, sum of |cents|) of a path to each candidate; ties to the
  // smaller position of the degree before. A path runs over the degrees
  // between two that stand apart, each run on its own.
  struct Reach {
    long cost;
    double cents;
    std::size_t from;
  };
  constexpr long kNone = std::numeric_limits<long>::max();
  const auto abs_cents = [&](std::size_t k, std::size_t c) {
    return std::fabs(static_cast<double>(found[k][static_cast<std::size_t>(order[k][candidates[k][c]])].cents));
  };
  std::vector<std::vector<Reach>> reach(degrees);
  for (std::size_t first = 0; first < degrees;) {
    if (apart[first] || candidates[first].empty()) {
      ++first;
      continue;
    }
    std::size_t end = first;
    while (end < degrees && !apart[end] && !candidates[end].empty()) ++end;
    for (std::size_t k = first; k < end; ++k) {
      reach[k].assign(candidates[k].size(), Reach{kNone, 0.0, 0});
      for (std::size_t c = 0; c < candidates[k].size(); ++c) {
        const long own = forked(rows[k][c], hand.opening) ? kForkCost : 0;
        if (k == first) {
          reach[k][c] = {own, abs_cents(k, c), 0};
          continue;
        }
        for (std::size_t a = 0; a < candidates[k - 1].size(); ++a) {
          const Reach& r = reach[k - 1][a];
          if (r.cost == kNone) continue;
          if (max_open_changes >= 0 && hamming(rows[k - 1][a], rows[k][c]) > max_open_changes) continue;
          const Reach next{r.cost + own + move_cost(hand, rows[k - 1][a], rows[k][c]), r.cents + abs_cents(k, c), a};
          Reach& best = reach[k][c];
          if (next.cost < best.cost || (next.cost == best.cost && next.cents < best.cents)) best = next;
        }
      }
    }
    std::size_t last = 0;
    bool any = false;
    for (std::size_t c = 0; c < reach[end - 1].size(); ++c) {
      const Reach& r = reach[end - 1][c];
      if (r.cost == kNone) continue;
      const Reach& b = reach[end - 1][last];
      if (!any || r.cost < b.cost || (r.cost == b.cost && r.cents < b.cents)) last = c;
      any = true;
    }
    if (!any) {
      throw Error(Fault::kInvalid, "no chart of the fingerings within " + shortest_decimal(cents) +
                                       " cents of each degree's best keeps within " + std::to_string(max_open_changes) +
                                       (max_open_changes == 1 ? " changed hole" : " changed holes") +
                                       " between neighbouring degrees");
    }
    std::size_t c = last;
    for (std::size_t k = end; k-- > first;) {
      choice.picks[k] = candidates[k][c];
      c = reach[k][c].from;
    }
    first = end;
  }
  return choice;
}

void add_playability(FingeringSearch& search, const Hand& hand) {
  std::vector<DegreeFingerings>& g = search.degrees;
  for (std::size_t k = 0; k < g.size(); ++k) {
    const std::vector<int>* before = k > 0 ? &g[k - 1].chosen.row : nullptr;
    for (FingeringNote& f : g[k].best) f.playability = playability_cost(hand, f.row, before);
    g[k].chosen.playability = playability_cost(hand, g[k].chosen.row, before);
    g[k].current.playability = playability_cost(hand, g[k].current.row, before);
  }
}

}  // namespace vrl
