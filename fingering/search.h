// The search for the fingerings of a scale: for every degree, the
// fingerings (each hole open or closed) whose note lies nearest the
// degree's target, ranked by |cents|, and the chart of the best one of each
// degree, optionally kept playable (holes always closed, a limit on the
// holes that change between neighbouring degrees).
//
//   vrl::FingeringSettings s;
//   s.keep_closed = {1};  // the thumb hole
//   vrl::FingeringSearch found = vrl::search_fingerings(d, s);
//   found.degrees[0].best[0].row  // the best fingering of degree 1
//   found.chart                   // d with the chosen fingering in each row
//
// Every fingering is evaluated as evaluate (vrl/evaluation.h) gives a note:
// its sweep centred on the degree's target, the pole of the reactance set
// apart, the true zero nearest the target; so no fingering is ranked by a
// pole taken for a note. The ranking: the cents against the target, by magnitude; a fingering
// without a mode after every one with a mode; a tie goes to the fingering
// whose row, read as a binary number (hole 1 first), is smaller. The work
// is shared among threads; the results are the same whatever their number.
#ifndef VRL_FINGERING_SEARCH_H_
#define VRL_FINGERING_SEARCH_H_

#include <functional>
#include <optional>
#include <vector>

#include "fingering/playability.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"

namespace vrl {

// Up to this many holes every fingering can be tried (65,536 a degree).
constexpr int kMaxFullSearchHoles = 16;
// The most fingerings tried for one degree.
constexpr long kMaxFingeringsPerDegree = 1L << 20;
// The most fingerings tried over every degree together (60 degrees of 16
// holes try 3,932,160): about 4 s of work on one core, and about 100 bytes
// each at most while the search runs.
constexpr long kMaxFingeringsTried = 1L << 22;
// The most codes the fingerings listed hold over every degree together
// (the degrees, times the fingerings listed of each, times the holes):
// about 0.6 GB at most while the JSON and the page are made of them.
constexpr long kMaxListedCodes = 1L << 21;
// Above kMaxFullSearchHoles holes that open and close, the most steps of
// the chart's path under max_open_changes: the degrees, times the
// fingerings of a degree, times the rows within max_open_changes of one
// row or the fingerings of a degree, whichever is fewer (a few seconds).
constexpr long kMaxChartSteps = 1L << 27;

struct FingeringSettings {
  int best = 3;                  // fingerings listed per degree, at least 1
  std::vector<int> keep_closed;  // 1-based holes closed in every fingering tried
  // Negative: every fingering (at most kMaxFullSearchHoles holes). Else only
  // the fingerings whose open/closed pattern differs from that of the
  // degree's row (code 0 open, any other closed; the holes kept closed
  // closed) in at most `changes` holes.
  int changes = -1;
  // Negative: each degree takes its best fingering. Else the chart is
  // chosen so that from one degree to the next at most this many holes
  // change (see search_fingerings).
  int max_open_changes = -1;
  std::vector<DegreeTarget> targets;  // one per degree; empty: the scale's targets
  // With a hand, every fingering listed and chosen carries its playability
  // cost in the chart (fingering/playability.h). Not negative (needs a
  // hand): the chart is playable_chart's within that many cents of each
  // degree's best, under max_open_changes when it is given.
  std::optional<Hand> hand;
  float prefer_playable = -1.0f;
  int threads = 0;  // 0: every core
  // Called from the calling thread while the work goes on, with the
  // fingerings evaluated and their total; last with done == total.
  std::function<void(long done, long total)> progress;
};

// One fingering of a degree as the search evaluated it.
struct FingeringNote {
  std::vector<int> row;  // one code per hole, as a fingering row holds them
  float OTUBE = 0.0f;    // the sounding angular frequency (NaN: no mode)
  float cents = 0.0f;    // against the degree's target (NaN: no mode)
  long rank = 0;         // 1-based among the fingerings tried (for one not tried: where it would stand)
  int playability = -1;  // its cost after the chart's fingering of the degree before; -1 without a hand
};

struct DegreeFingerings {
  int degree = 0;
  std::string name;                 // the note name of the degree
  float target_hz = 0.0f;           // the target the fingerings are judged against
  std::vector<FingeringNote> best;  // the best, in rank order
  FingeringNote current;            // the degree's row as the description has it
  bool current_tried = false;       // it is one of the fingerings tried
  FingeringNote chosen;             // the chart's fingering (best[0] without max_open_changes)
  int open_changes = 0;             // holes that change from the chart's previous degree (0 for the first)
};

struct FingeringSearch {
  long tried_per_degree = 0;     // the same for every degree
  bool every_fingering = false;  // all 2^(holes not kept closed) fingerings were tried
  // With max_open_changes or prefer_playable: the 1-based degrees none of
  // whose fingerings tried finds a mode, which take no part in the chart's
  // path (see search_fingerings and playable_chart), ascending.
  std::vector<int> outside_chart;
  std::vector<DegreeFingerings> degrees;
  Description chart;                    // the description with the chosen rows
  std::vector<NoteResult> chart_notes;  // evaluate(chart) against the targets, as vrl gives them
};

// The largest settings a description takes, the others as given: so
// that the search's work and memory are bounded before it starts.
struct SearchBounds {
  long tried = 0;             // the fingerings the settings try, over every degree
  long listed = 0;            // the codes of the fingerings the settings list, over every degree
  long chart_steps = 0;       // the chart's steps the settings bound (0 when not bounded by them)
  long most_best = 0;         // the largest `best` that lists at most kMaxListedCodes codes
  int most_changes = 0;       // the largest `changes` that tries at most kMaxFingeringsTried (every one: kMaxHoles)
  int most_open_changes = 0;  // the largest max_open_changes within kMaxChartSteps, with these changes
};

// REQUIRES: settings.changes >= 0 or at most kMaxFullSearchHoles holes
// open and close (otherwise the figures are those of the full search).
SearchBounds search_bounds(const Description& d, const FingeringSettings& settings);

// The search. Throws Error of kind kUsage for settings the description
// cannot take (more than kMaxFullSearchHoles holes without `changes`, a
// hole kept closed beyond NTROU, more than kMaxFingeringsPerDegree
// fingerings a degree, settings beyond search_bounds, best below 1,
// targets not one per degree, prefer_playable without a hand), and of kind
// kInvalid when no chart keeps within max_open_changes (possible only with
// `changes`).
//
// With max_open_changes, the chart is the path through the degrees, one
// fingering tried at each and at most max_open_changes holes changing
// between neighbours, that makes the largest |cents| of its notes the
// smallest (a note without a mode counting more than any note with one);
// among those, the fewest notes without a mode, then the smallest sum of
// |cents| of the others; among those, the one whose fingerings rank best
// from the last degree back. A degree none of whose fingerings tried finds
// a mode takes no part in that path: it takes its first-ranked fingering,
// its note counts in none of those figures, and the degrees on either
// side of it are not held within max_open_changes of it (nor of each
// other); outside_chart lists it.
FingeringSearch search_fingerings(const Description& d, const FingeringSettings& settings);

// "011111": the row's codes one after the other (a code beyond 0 to 9 in
// brackets, "[12]").
std::string row_text(const std::vector<int>& row);

}  // namespace vrl

#endif  // VRL_FINGERING_SEARCH_H_
