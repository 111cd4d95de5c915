// The fingering search's driver: the settings checked, the fingerings of
// each degree (fingering/space.h) evaluated on every core and ranked, the
// chart chosen (fingering/chart.h), and the result assembled.
#include "fingering/search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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
    const std::size_t k = static_cast<std::size_t>(r.NDEG - 1);
    const bool scale = targets_.empty() || targets_[k].source == TargetSource::kScale;
    return Evaluated{r.sound.OTUBE, scale ? r.sound.CENTS : cents_against(r.sound.OTUBE, targets_[k].hz)};
  }

 private:
  const std::vector<DegreeTarget>& targets_;
  std::vector<float> aims_;
  double inv_scol_;
};

// Every fingering of every degree, in chunks shared among the threads, each
// evaluated on a run of its own, a copy of the chain's.
std::vector<std::vector<Evaluated>> evaluate_spaces(const Run& chain, const Judge& judge,
                                                    const std::vector<FingeringSpace>& spaces,
                                                    const FingeringSettings& settings) {
  constexpr long kChunk = 512;
  long total = 0;
  for (const FingeringSpace& s : spaces) total += s.count();
  std::vector<std::vector<Evaluated>> found(spaces.size());
  std::vector<std::pair<std::size_t, long>> jobs;
  for (std::size_t k = 0; k < found.size(); ++k) {
    found[k].resize(static_cast<std::size_t>(spaces[k].count()));
    for (long first = 0; first < spaces[k].count(); first += kChunk) jobs.emplace_back(k, first);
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
            run->NDEG = static_cast<int>(k) + 1;
            for (long i = first; i < last; ++i) {
              spaces[k].fill(i, run->DOIGTE[k]);
              found[k][static_cast<std::size_t>(i)] = judge(*run);
            }
            done += last - first;
          }
        };
      },
      settings.progress ? std::function<void()>(progress) : std::function<void()>());
  if (settings.progress) settings.progress(total, total);
  return found;
}

}  // namespace

std::string row_text(const std::vector<int>& row) {
  std::string s;
  for (int code : row)
    s += code >= 0 && code <= 9 ? std::string(1, static_cast<char>('0' + code)) : "[" + std::to_string(code) + "]";
  return s;
}

FingeringSearch search_fingerings(const Description& d, const FingeringSettings& settings) {
  check_description(d);
  const int holes = std::max(d.NTROU, 0);
  std::vector<bool> kept;
  const std::vector<int> free = free_holes(d, settings, kept);

  // The description as given, degree after degree: each row's note.
  const std::unique_ptr<Run> chain = run_of(d);
  const Judge judge(prepare_sweep(*chain), settings.targets);
  std::vector<Evaluated> current(static_cast<std::size_t>(std::max(d.NTESS, 0)));
  for (chain->NDEG = 1; chain->NDEG <= d.NTESS; ++chain->NDEG) {
    current[static_cast<std::size_t>(chain->NDEG - 1)] = judge(*chain);
  }

  const std::vector<FingeringSpace> spaces = spaces_of(d, kept, free, settings.changes);
  const std::vector<std::vector<Evaluated>> found = evaluate_spaces(*chain, judge, spaces, settings);
  std::vector<std::vector<long>> order(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) order[k] = rank_order(found[k]);
  if (settings.prefer_playable >= 0.0f && !settings.hand) {
    throw Error(Fault::kUsage, "the most playable fingerings need the hand that plays them (a layout)");
  }
  const std::vector<std::size_t> picks =
      settings.prefer_playable >= 0.0f
          ? playable_chart(order, found, spaces, *settings.hand, settings.prefer_playable, settings.max_open_changes)
          : choose_chart(order, found, spaces, free, settings.changes, settings.max_open_changes);

  FingeringSearch result;
  result.tried_per_degree = spaces.empty() ? (settings.changes < 0 ? 1L << free.size() : 0) : spaces[0].count();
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
  if (settings.hand) add_playability(result, *settings.hand);
  result.chart_notes = settings.targets.empty() ? evaluate(result.chart) : evaluate(result.chart, settings.targets);
  return result;
}

}  // namespace vrl
