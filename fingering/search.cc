// The fingering search's driver: the settings checked, the fingerings of
// each degree (fingering/space.h) evaluated on every core and ranked, the
// chart chosen (fingering/chart.h), and the result assembled.
#include "fingering/search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "acoustics/lcor.h"
#include "base/parallel.h"
#include "base/trim.h"
#include "engine/note.h"
#include "engine/note_loop.h"
#include "engine/run.h"
#include "fingering/chart.h"
#include "fingering/playability.h"
#include "fingering/space.h"
#include "vrl/error.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

// The 0-based holes that open and close: every hole but the ones kept
// closed. kept gets one flag per hole. Throws Error (kUsage) for settings
// the search refuses.
std::vector<int> free_holes(const Description& d, const FingeringSettings& settings, std::vector<bool>& kept) {
  const int holes = std::max(d.NTROU, 0);
  const int degrees = std::max(d.NTESS, 0);
  if (settings.best < 1) throw Error(Fault::kUsage, "the fingerings listed per degree must be at least 1");
  if (!settings.targets.empty() && settings.targets.size() != static_cast<std::size_t>(degrees)) {
    throw Error(Fault::kUsage, "the targets are not one per degree");
  }
  kept.assign(static_cast<std::size_t>(holes), false);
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
  return free;
}

// The fingerings of each degree: every fingering of the free holes, or
// those within `changes` of the degree's row (the same count for every
// row); kMaxFingeringsPerDegree + 1 for more.
long per_degree(std::size_t free, int changes) {
  if (changes < 0 && free <= static_cast<std::size_t>(kMaxFullSearchHoles)) return 1L << free;
  return rows_within(static_cast<int>(free), changes < 0 ? static_cast<int>(free) : changes);
}

long chart_steps(std::size_t free, long fingerings, int degrees, int max_open_changes) {
  if (max_open_changes < 0 || free <= static_cast<std::size_t>(kMaxFullSearchHoles)) return 0;
  return static_cast<long>(degrees) * fingerings *
         std::min(fingerings, rows_within(static_cast<int>(free), max_open_changes));
}

SearchBounds bounds_of(const Description& d, const FingeringSettings& settings, std::size_t free) {
  const int degrees = std::max(d.NTESS, 0);
  const long holes = std::max(d.NTROU, 1);
  SearchBounds b;
  const long n = per_degree(free, settings.changes);
  b.tried = degrees * n;
  b.listed = degrees * std::min<long>(settings.best, n) * holes;
  b.chart_steps = chart_steps(free, n, degrees, settings.max_open_changes);
  b.most_best = kMaxListedCodes / (std::max(degrees, 1) * holes);
  b.most_changes = kMaxHoles;
  for (int k = 0; k <= static_cast<int>(free); ++k) {
    const long m = per_degree(free, k);
    if (m > kMaxFingeringsPerDegree || degrees * m > kMaxFingeringsTried) {
      b.most_changes = k - 1;
      break;
    }
  }
  b.most_open_changes = kMaxHoles;
  for (int k = 0; k <= static_cast<int>(free); ++k) {
    if (chart_steps(free, n, degrees, k) > kMaxChartSteps) {
      b.most_open_changes = k - 1;
      break;
    }
  }
  return b;
}

// Throws Error (kUsage) for settings beyond bounds_of.
void check_bounds(const Description& d, const FingeringSettings& settings, std::size_t free) {
  const SearchBounds b = bounds_of(d, settings, free);
  const std::string of = " for this description (" + std::to_string(std::max(d.NTESS, 0)) + " degrees of " +
                         std::to_string(std::max(d.NTROU, 0)) + " holes)";
  if (b.tried > kMaxFingeringsTried) {
    throw Error(Fault::kUsage, std::to_string(b.tried) + " fingerings to try, more than " +
                                   std::to_string(kMaxFingeringsTried) + ": at most " + std::to_string(b.most_changes) +
                                   " changes from each row" + of);
  }
  if (b.listed > kMaxListedCodes) {
    throw Error(Fault::kUsage, "the fingerings listed would hold " + std::to_string(b.listed) + " codes, more than " +
                                   std::to_string(kMaxListedCodes) + ": at most " + std::to_string(b.most_best) +
                                   " listed per degree" + of);
  }
  if (b.chart_steps > kMaxChartSteps) {
    throw Error(Fault::kUsage, "the chart would take " + std::to_string(b.chart_steps) + " steps, more than " +
                                   std::to_string(kMaxChartSteps) + ": at most " + std::to_string(b.most_open_changes) +
                                   " changed holes between neighbouring degrees" + " within " +
                                   std::to_string(settings.changes) + " changes from each row" + of);
  }
}

// The space of every degree, around its row. Throws Error (kUsage) for a
// degree with more than kMaxFingeringsPerDegree fingerings.
std::vector<FingeringSpace> spaces_of(const Description& d, const std::vector<bool>& kept, const std::vector<int>& free,
                                      int changes) {
  const std::size_t holes = kept.size();
  std::vector<FingeringSpace> spaces;
  spaces.reserve(static_cast<std::size_t>(std::max(d.NTESS, 0)));
  for (std::size_t k = 0; k < static_cast<std::size_t>(std::max(d.NTESS, 0)); ++k) {
    std::vector<int> base(holes);
    for (std::size_t h = 0; h < holes; ++h) base[h] = kept[h] || d.DOIGTE[k][h] != 0 ? 1 : 0;
    spaces.emplace_back(std::move(base), free, changes);
    if (spaces.back().count() > kMaxFingeringsPerDegree) {
      throw Error(Fault::kUsage, "more than " + std::to_string(kMaxFingeringsPerDegree) +
                                     " fingerings a degree within " + std::to_string(changes) + " changes of " +
                                     std::to_string(free.size()) + " holes");
    }
  }
  return spaces;
}

// How a fingering is evaluated and judged: as it sounds, the true zero
// nearest the degree's target with its sweep centred there, its cents
// against that target.
class Judge {
 public:
  // inv_scol: what prepare_sweep returned for the chain.
  Judge(double inv_scol, const std::vector<DegreeTarget>& targets)
      : targets_(targets), aims_(target_aims(targets)), inv_scol_(inv_scol) {}
  // REQUIRES: r the chain prepare_sweep prepared (or a copy of it), r.NDEG
  // the degree, its row the fingering.
  Evaluated operator()(Run& r) const {
    evaluate_sound_note(r, inv_scol_, aim_of(r, aims_));
    return judged(r);
  }

  // The same for every fingering of degree r.NDEG at once: prepare_degree
  // once, with any row of the degree in r, then for each fingering its
  // holes (set_holes) and sounded.
  float prepare_degree(Run& r) const {
    prepare_note(r, inv_scol_, nullptr);
    return aim_of(r, aims_);
  }
  Evaluated sounded(Run& r, float aim) const {
    sound_search(r, aim, false);
    return judged(r);
  }

 private:
  Evaluated judged(const Run& r) const {
    const std::size_t k = static_cast<std::size_t>(r.NDEG - 1);
    const bool scale = targets_.empty() || targets_[k].source == TargetSource::kScale;
    return Evaluated{r.sound.OTUBE, scale ? r.sound.CENTS : cents_against(r.sound.OTUBE, targets_[k].hz)};
  }

  const std::vector<DegreeTarget>& targets_;
  std::vector<float> aims_;
  double inv_scol_;
};

// The corrected length of every hole open (code 0) and closed (code 1), as
// lcor_with_powers forms it. A hole's correction depends on its own state
// only, so that a fingering of 0s and 1s takes its lengths from here, each
// the float the note's own correction would give.
struct HoleLengths {
  std::array<float, kMaxHoles> open{};
  std::array<float, kMaxHoles> closed{};

  // REQUIRES: r prepared by prepare_sweep (its powers PCOR).
  explicit HoleLengths(const Run& r) {
    std::array<float, kMaxHoles> state{};
    lcor_with_powers(r.LBRUTE, state, r.DTROU, r.NTROU, r.KTROU, r.PCOR, open, nullptr);
    state.fill(1.0f);
    lcor_with_powers(r.LBRUTE, state, r.DTROU, r.NTROU, r.KTROU, r.PCOR, closed, nullptr);
  }

  // The hole states and corrected lengths of row (codes 0 and 1 only) into
  // r, as prepare_note sets them for that row.
  void set_holes(Run& r, const FingeringRow& row) const {
    for (std::size_t h = 0; h < static_cast<std::size_t>(r.NTROU); ++h) set_hole(r, row, h);
  }
  void set_hole(Run& r, const FingeringRow& row, std::size_t h) const {
    r.CP[h] = static_cast<float>(row[h]);
    r.LCORRIGE[h] = row[h] != 0 ? closed[h] : open[h];
  }
};

// One degree ranked: its fingerings in rank order (the first places asked
// for), and the place of its row as given.
struct Ranked {
  std::vector<long> order;
  bool current_tried = false;  // the row as given is among the fingerings tried
  long current_rank = 0;       // its 1-based place, or where it would stand
};

// Degree k ranked from its notes found: only the first `first` places in
// order. row: its row as given; current: that row's note.
Ranked rank_degree(const std::vector<Evaluated>& found, const FingeringSpace& space, const std::vector<int>& row,
                   const Evaluated& current, std::size_t first) {
  Ranked r;
  r.order = rank_order(found, first);
  const long at = space.find(row);
  r.current_tried = at >= 0;
  if (r.current_tried) {
    r.current_rank = rank_of(found, at);
  } else {
    long ahead = 0;
    for (const Evaluated& e : found) ahead += ranks_before(current, e) ? 0 : 1;
    r.current_rank = ahead + 1;
  }
  return r;
}

struct Evaluation {
  std::vector<std::vector<Evaluated>> found;  // per degree, per fingering number
  std::vector<Ranked> ranked;                 // per degree
};

// Every fingering of every degree, in chunks shared among the threads, each
// evaluated on a run of its own, a copy of the chain's: the degree's
// embouchure and target once a chunk, each fingering's hole lengths from
// lengths (with every row of the free holes, only the holes that change
// from the fingering before), then its sweep. The thread that evaluates
// the last chunk of a degree ranks that degree (rank_degree with its row
// and current note, the first first_places places), while the others go
// on with the next degrees.
Evaluation evaluate_spaces(const Run& chain, const Judge& judge, const HoleLengths& lengths,
                           const std::vector<FingeringSpace>& spaces, const std::vector<std::vector<int>>& rows,
                           const std::vector<Evaluated>& current, std::size_t first_places,
                           const FingeringSettings& settings) {
  constexpr long kChunk = 512;
  long total = 0;
  for (const FingeringSpace& s : spaces) total += s.count();
  Evaluation e;
  e.found.resize(spaces.size());
  e.ranked.resize(spaces.size());
  std::vector<std::pair<std::size_t, long>> jobs;
  // The chunks of each degree not yet evaluated.
  std::unique_ptr<std::atomic<long>[]> left(new std::atomic<long>[spaces.size()]);
  for (std::size_t k = 0; k < spaces.size(); ++k) {
    e.found[k].resize(static_cast<std::size_t>(spaces[k].count()));
    long chunks = 0;
    for (long first = 0; first < spaces[k].count(); first += kChunk, ++chunks) jobs.emplace_back(k, first);
    left[k].store(chunks);
  }
  std::atomic<long> done{0};
  const auto progress = [&] { settings.progress(done.load(), total); };
  share_out(
      thread_count(settings.threads), static_cast<long>(jobs.size()), 1,
      [&]() -> ChunkWork {
        auto run = std::make_shared<Run>(chain);
        return [&, run](long first_job, long last_job) {
          for (long j = first_job; j < last_job; ++j) {
            const auto [k, first] = jobs[static_cast<std::size_t>(j)];
            const long last = std::min(first + kChunk, spaces[k].count());
            std::vector<Evaluated>& found = e.found[k];
            FingeringRow& row = run->DOIGTE[k];
            const FingeringSpace& space = spaces[k];
            run->NDEG = static_cast<int>(k) + 1;
            space.fill(first, row);
            const float aim = judge.prepare_degree(*run);
            lengths.set_holes(*run, row);
            for (long i = first; i < last; ++i) {
              if (i > first && space.every_row()) {
                space.step(i, row, [&](std::size_t h) { lengths.set_hole(*run, row, h); });
              } else if (i > first) {
                space.fill(i, row);
                lengths.set_holes(*run, row);
              }
              found[static_cast<std::size_t>(i)] = judge.sounded(*run, aim);
            }
            done += last - first;
            // The last chunk of the degree sees every other's notes.
            if (left[k].fetch_sub(1, std::memory_order_acq_rel) == 1) {
              e.ranked[k] = rank_degree(found, spaces[k], rows[k], current[k], first_places);
            }
          }
        };
      },
      settings.progress ? std::function<void()>(progress) : std::function<void()>());
  if (settings.progress) settings.progress(total, total);
  return e;
}

}  // namespace

std::string row_text(const std::vector<int>& row) {
  std::string s;
  for (int code : row)
    s += code >= 0 && code <= 9 ? std::string(1, static_cast<char>('0' + code)) : "[" + std::to_string(code) + "]";
  return s;
}

SearchBounds search_bounds(const Description& d, const FingeringSettings& settings) {
  const int holes = std::max(d.NTROU, 0);
  std::vector<bool> kept(static_cast<std::size_t>(holes), false);
  for (int h : settings.keep_closed) {
    if (h >= 1 && h <= holes) kept[static_cast<std::size_t>(h - 1)] = true;
  }
  return bounds_of(d, settings, static_cast<std::size_t>(std::count(kept.begin(), kept.end(), false)));
}

FingeringSearch search_fingerings(const Description& d, const FingeringSettings& settings) {
  check_description(d);
  const int holes = std::max(d.NTROU, 0);
  std::vector<bool> kept;
  const std::vector<int> free = free_holes(d, settings, kept);
  check_bounds(d, settings, free.size());

  // The description as given, degree after degree: each row's note.
  const std::unique_ptr<Run> chain = run_of(d);
  const Judge judge(prepare_sweep(*chain), settings.targets);
  std::vector<Evaluated> current(static_cast<std::size_t>(std::max(d.NTESS, 0)));
  for (chain->NDEG = 1; chain->NDEG <= d.NTESS; ++chain->NDEG) {
    current[static_cast<std::size_t>(chain->NDEG - 1)] = judge(*chain);
  }

  const std::vector<FingeringSpace> spaces = spaces_of(d, kept, free, settings.changes);
  std::vector<std::vector<int>> rows;
  for (std::size_t k = 0; k < spaces.size(); ++k) rows.emplace_back(d.DOIGTE[k].begin(), d.DOIGTE[k].begin() + holes);
  // Only the places a caller looks at are put in order: the fingerings
  // listed, the candidates of the most playable, or every one for a chart.
  std::size_t ordered = SIZE_MAX;
  if (settings.max_open_changes < 0) {
    ordered = static_cast<std::size_t>(settings.best);
    if (settings.prefer_playable >= 0.0f) ordered = std::max(ordered, kMostPlayableCandidates);
  }
  Evaluation evaluation = evaluate_spaces(*chain, judge, HoleLengths(*chain), spaces, rows, current, ordered, settings);
  const std::vector<std::vector<Evaluated>>& found = evaluation.found;
  std::vector<Ranked>& ranked = evaluation.ranked;
  std::vector<std::vector<long>> order(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) order[k] = std::move(ranked[k].order);
  if (settings.prefer_playable >= 0.0f && !settings.hand) {
    throw Error(Fault::kUsage, "the most playable fingerings need the hand that plays them (a layout)");
  }
  const ChartChoice choice =
      settings.prefer_playable >= 0.0f
          ? playable_chart(order, found, spaces, *settings.hand, settings.prefer_playable, settings.max_open_changes)
          : choose_chart(order, found, spaces, free, settings.max_open_changes);
  const std::vector<std::size_t>& picks = choice.picks;

  FingeringSearch result;
  result.tried_per_degree = per_degree(free.size(), settings.changes);
  result.outside_chart = choice.outside;
  result.every_fingering = settings.changes < 0 || settings.changes >= static_cast<int>(free.size());
  result.chart = d;
  const auto note_at = [&](std::size_t k, std::size_t position) {
    const long i = order[k][position];
    const Evaluated& e = found[k][static_cast<std::size_t>(i)];
    return FingeringNote{spaces[k].row(i), e.OTUBE, e.cents, static_cast<long>(position) + 1};
  };
  for (std::size_t k = 0; k < found.size(); ++k) {
    DegreeFingerings g;
    g.degree = static_cast<int>(k) + 1;
    g.name = trim_blanks(chain->NOMNOT[k]);
    g.target_hz = settings.targets.empty()
                      ? static_cast<float>(static_cast<double>(chain->OGAM[k]) / static_cast<double>(kTwoPi))
                      : settings.targets[k].hz;
    const std::size_t listed = std::min(static_cast<std::size_t>(settings.best), order[k].size());
    for (std::size_t p = 0; p < listed; ++p) g.best.push_back(note_at(k, p));
    g.current = {rows[k], current[k].OTUBE, current[k].cents, ranked[k].current_rank};
    g.current_tried = ranked[k].current_tried;
    g.chosen = note_at(k, picks[k]);
    if (k > 0) g.open_changes = hamming(result.degrees.back().chosen.row, g.chosen.row);
    std::copy(g.chosen.row.begin(), g.chosen.row.end(), result.chart.DOIGTE[k].begin());
    result.degrees.push_back(std::move(g));
  }
  if (settings.hand) add_playability(result, *settings.hand);
  result.chart_notes = settings.targets.empty() ? evaluate(result.chart) : evaluate(result.chart, settings.targets);
  return result;
}

}  // namespace vrl
