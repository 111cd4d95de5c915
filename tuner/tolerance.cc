// The tolerance study's Monte Carlo run: the draws, the threads (each with
// its own objective, one run kept for all its samples), the reduction in
// sample order, and the slopes of the linearised estimate.
#include "tuner/tolerance.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <string>

#include "base/errors.h"
#include "base/parallel.h"
#include "base/shortest.h"
#include "base/splitmix.h"
#include "engine/note_loop.h"
#include "tuner/tuning.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

// The relative step of the central differences: large enough to see the
// slope through the float rounding of the sweep, small against any spread
// a maker states.
constexpr double kSlopeStep = 1e-3;

// The cents of every degree for values, unweighted: the objective's targets
// all weigh 1 here, the weights kept apart for the share within.
std::vector<DegreeTarget> unweighted(std::vector<DegreeTarget> targets) {
  for (DegreeTarget& t : targets) t.weight = 1.0f;
  return targets;
}

// Puts at each of the ranks [rank_first, rank_last) (ascending, each
// within [first, last) of the column that starts at base) the value a full
// sort of the column would put there: the order statistics alone, without
// the cost of the sort.
void select_ranks(float* base, float* first, float* last, const std::size_t* rank_first, const std::size_t* rank_last) {
  if (rank_first == rank_last) return;
  const std::size_t* middle = rank_first + (rank_last - rank_first) / 2;
  float* const at = base + *middle;
  std::nth_element(first, at, last);
  select_ranks(base, first, at, rank_first, middle);
  select_ranks(base, at + 1, last, middle + 1, rank_last);
}

// The percentiles of a column of n values (n >= 1), by linear
// interpolation: the p-th at rank (n - 1) p / 100, counted from 0. The
// column's order is lost.
std::array<double, 5> percentiles(float* column, std::size_t n, const std::array<double, 5>& p) {
  std::array<std::size_t, 10> ranks{};
  std::array<double, 5> fraction{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double rank = static_cast<double>(n - 1) * p[i] / 100.0;
    ranks[2 * i] = static_cast<std::size_t>(std::floor(rank));
    ranks[2 * i + 1] = std::min(ranks[2 * i] + 1, n - 1);
    fraction[i] = rank - static_cast<double>(ranks[2 * i]);
  }
  std::array<std::size_t, 10> wanted = ranks;
  std::sort(wanted.begin(), wanted.end());
  const auto end = std::unique(wanted.begin(), wanted.end());
  select_ranks(column, column, column + n, wanted.data(), wanted.data() + (end - wanted.begin()));
  std::array<double, 5> out{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double lo = static_cast<double>(column[ranks[2 * i]]), hi = static_cast<double>(column[ranks[2 * i + 1]]);
    out[i] = lo + (hi - lo) * fraction[i];
  }
  return out;
}

// A sample's cents c of a note (without: it found no mode) within
// kToleranceCents of the note's nominal cents, its bound included; never
// for a note without a mode at the description's values.
bool near_design(float c, bool without, float nominal) {
  return !without && std::isfinite(nominal) &&
         std::fabs(static_cast<double>(c) - static_cast<double>(nominal)) <= kToleranceCents;
}

// The values by the largest spread each alone gives a note of weight
// above 0 (NoteSpread::alone), the largest first; a stable sort keeps
// ties, and the values no such note has a finite slope for (NaN, last),
// in the order of values.
std::vector<ValueRank> rank_values(const std::vector<NoteSpread>& notes, std::size_t values) {
  std::vector<ValueRank> ranking(values);
  for (std::size_t j = 0; j < values; ++j) {
    ValueRank& r = ranking[j];
    r.value = j;
    r.cents = std::numeric_limits<float>::quiet_NaN();
    for (const NoteSpread& s : notes) {
      if (s.weight == 0.0f) continue;
      const float a = s.alone[j];
      if (!std::isfinite(a)) {
        ++r.without_slope;
      } else if (!(a <= r.cents)) {  // the first note of the largest (NaN: none yet)
        r.cents = a;
        r.degree = s.degree;
      }
    }
  }
  std::stable_sort(ranking.begin(), ranking.end(), [](const ValueRank& a, const ValueRank& b) {
    return std::isfinite(a.cents) && (!std::isfinite(b.cents) || a.cents > b.cents);
  });
  return ranking;
}

// What the study keeps of each sample until the figures are made: per
// note its cents (a float) and whether it found a mode, and whether every
// note lay within +-kToleranceCents of its target and of the design's
// cents (two bits of one byte).
std::size_t bytes_per_sample(std::size_t notes) { return notes * (sizeof(float) + 1) + 1; }

std::string gib_text(double bytes) {
  const double gib = bytes / static_cast<double>(std::size_t{1} << 30);
  return shortest_decimal(static_cast<float>(std::ceil(gib * 10.0) / 10.0)) + " GiB";
}

// The reduction's share of the work, in samples' worth per sample: the
// selection of the percentiles and the sums over a note's cents take
// about this part of the time its evaluations took (1.5 to 2 % on the
// examples; the progress alone rests on it).
constexpr double kReductionWorth = 0.02;

}  // namespace

void check_tolerance_memory(long samples, int notes) {
  const long allowed = tolerance_samples_allowed(notes);
  if (samples <= allowed) return;
  const std::size_t per_sample = bytes_per_sample(static_cast<std::size_t>(std::max(notes, 0)));
  throw TuneError("the cents of " + std::to_string(samples) + " samples of " + std::to_string(notes) +
                  " notes would take " + gib_text(static_cast<double>(per_sample) * static_cast<double>(samples)) +
                  " of memory, more than the " + gib_text(static_cast<double>(kToleranceMemory)) +
                  " a study may hold: this description allows at most " + std::to_string(allowed) + " samples");
}

long tolerance_samples_allowed(int notes) {
  const std::size_t per_sample = bytes_per_sample(static_cast<std::size_t>(std::max(notes, 0)));
  return static_cast<long>(
      std::min<std::size_t>(kToleranceMemory / per_sample, static_cast<std::size_t>(kMaxToleranceSamples)));
}

double tolerance_draw(std::uint64_t seed, std::uint64_t sample, std::uint64_t value) {
  const std::uint64_t key = splitmix64(splitmix64(splitmix64(seed) ^ sample) ^ value);
  const std::uint64_t a = splitmix64(key), b = splitmix64(key ^ 0xD1B54A32D192ED03ull);
  // u1 in (0, 1], u2 in [0, 1), 53 bits each.
  const double u1 = static_cast<double>((a >> 11) + 1) * 0x1.0p-53;
  const double u2 = static_cast<double>(b >> 11) * 0x1.0p-53;
  const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return std::clamp(z, -kToleranceCut, kToleranceCut);
}

namespace {

void check_tolerance_settings(const Description& d, const ToleranceSettings& settings) {
  check_description(d);
  if (d.NTESS <= 0) throw TuneError("the description has no degree to study (NTESS = " + std::to_string(d.NTESS) + ")");
  if (settings.values.empty()) throw TuneError("the study has no value to draw");
  if (settings.samples < 2 || settings.samples > kMaxToleranceSamples) {
    throw TuneError("the number of samples must lie from 2 to " + std::to_string(kMaxToleranceSamples));
  }
  if (settings.threads < 0) throw TuneError("the number of threads must be 0 (every core) or more");
  if (!settings.targets.empty() && settings.targets.size() != static_cast<std::size_t>(d.NTESS)) {
    throw TuneError("the targets are not one per degree");
  }
  check_tolerance_memory(settings.samples, d.NTESS);
}

// The study's values and the objective's targets, as the draws use them.
struct StudyValues {
  std::vector<VariedValue> varied;
  std::vector<float> nominal;
  std::vector<DegreeTarget> targets;  // unweighted
};

// The cents at the description's values, the slopes by central
// differences, the linear spread and the ranking of the values, into
// result.notes (sized one per note) and result.ranking.
void linear_study(const Description& d, const StudyValues& v, const ToleranceSettings& settings,
                  ToleranceResult& result) {
  const std::size_t notes = result.notes.size();
  const std::size_t n = v.varied.size();
  CentsObjective objective(d, v.varied, v.targets);
  std::vector<double> centre(notes), up(notes), down(notes);
  objective.evaluate(v.nominal, centre);
  for (std::size_t k = 0; k < notes; ++k) {
    NoteSpread& s = result.notes[k];
    s.degree = static_cast<int>(k) + 1;
    s.weight = settings.targets.empty() ? 1.0f : settings.targets[k].weight;
    const float c = objective.last_cents()[k];
    s.nominal = std::isfinite(c) ? static_cast<float>(centre[k]) : std::numeric_limits<float>::quiet_NaN();
  }
  // slope[k * n + j]: note k's cents per unit of value j.
  std::vector<double> slope(notes * n);
  std::vector<float> values = v.nominal;
  std::vector<bool> up_mode(notes), down_mode(notes);
  for (std::size_t j = 0; j < n; ++j) {
    const double x = static_cast<double>(v.nominal[j]);
    const double h = x != 0.0 ? std::fabs(x) * kSlopeStep : kSlopeStep;
    values[j] = static_cast<float>(x + h);
    const double hi = static_cast<double>(values[j]);
    objective.evaluate(values, up);
    for (std::size_t k = 0; k < notes; ++k) up_mode[k] = std::isfinite(objective.last_cents()[k]);
    values[j] = static_cast<float>(x - h);
    const double lo = static_cast<double>(values[j]);
    objective.evaluate(values, down);
    for (std::size_t k = 0; k < notes; ++k) down_mode[k] = std::isfinite(objective.last_cents()[k]);
    values[j] = v.nominal[j];
    for (std::size_t k = 0; k < notes; ++k) {
      // The step actually taken, after the rounding to float.
      slope[k * n + j] =
          up_mode[k] && down_mode[k] ? (up[k] - down[k]) / (hi - lo) : std::numeric_limits<double>::quiet_NaN();
    }
  }
  for (std::size_t k = 0; k < notes; ++k) {
    NoteSpread& s = result.notes[k];
    double sum = 0.0;
    s.slope.resize(n);
    s.alone.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double sigma = static_cast<double>(settings.values[j].sigma);
      const double term = slope[k * n + j] * sigma;
      sum += sigma == 0.0 ? 0.0 : term * term;
      s.slope[j] = static_cast<float>(slope[k * n + j]);
      s.alone[j] = sigma == 0.0                      ? 0.0f
                   : std::isfinite(slope[k * n + j]) ? static_cast<float>(std::fabs(term))
                                                     : std::numeric_limits<float>::quiet_NaN();
    }
    s.linear_sd = static_cast<float>(std::sqrt(sum));
  }
  result.ranking = rank_values(result.notes, n);
}

// Every sample's cents in its own slot, each note's in a column of its
// own: [k * samples + sample]. Every figure the objective gives here is
// a float (a note's CENTS, or kNoModeCents, the weights set to 1), so
// floats hold them exactly. all_within per sample: bit 0 every weighted
// note within kToleranceCents, bit 1 every one near the design.
struct SampleColumns {
  std::size_t column = 0;
  std::vector<float> cents;
  std::vector<unsigned char> no_mode, all_within;
};

SampleColumns sample_columns(long samples, std::size_t notes) {
  SampleColumns s;
  s.column = static_cast<std::size_t>(samples);
  try {
    s.cents.resize(s.column * notes);
    s.no_mode.resize(s.column * notes);
    s.all_within.resize(s.column);
  } catch (const std::bad_alloc&) {
    throw TuneError("not enough memory for the cents of " + std::to_string(samples) + " samples of " +
                    std::to_string(notes) + " notes (" +
                    gib_text(static_cast<double>(bytes_per_sample(notes)) * static_cast<double>(samples)) +
                    "): fewer samples need less");
  }
  return s;
}

// The progress over the whole study in samples' worth: the draws, then
// the reduction as reduction_worth more, each note's an equal share.
struct StudyProgress {
  std::atomic<long> done{0}, reduced{0};
  std::int64_t reduction_worth = 1;
};

// The samples drawn and evaluated on result.threads threads, each on an
// objective of its own, into columns; result.within_all and
// result.within_all_design counted.
void draw_samples(const Description& d, const StudyValues& v, const ToleranceSettings& settings, SampleColumns& columns,
                  StudyProgress& progress, const std::function<void()>& poll, ToleranceResult& result) {
  const std::size_t notes = result.notes.size();
  const std::size_t n = v.varied.size();
  const std::size_t column = columns.column;
  constexpr long kChunk = 16;
  result.threads =
      static_cast<int>(std::clamp<long>(thread_count(settings.threads), 1, (result.samples + kChunk - 1) / kChunk));
  share_out(
      result.threads, result.samples, kChunk,
      [&]() -> ChunkWork {
        auto objective = std::make_shared<CentsObjective>(d, v.varied, v.targets);
        return [&, objective, values = std::vector<float>(n), row = std::vector<double>(notes)](long first,
                                                                                                long last) mutable {
          for (long i = first; i < last; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
              const double z = tolerance_draw(settings.seed, static_cast<std::uint64_t>(i), j);
              values[j] = static_cast<float>(static_cast<double>(v.nominal[j]) +
                                             static_cast<double>(settings.values[j].sigma) * z);
            }
            const auto at = static_cast<std::size_t>(i);
            objective->evaluate(values, row);
            bool all = true, all_design = true;
            for (std::size_t k = 0; k < notes; ++k) {
              const float c = static_cast<float>(row[k]);
              const bool without = !std::isfinite(objective->last_cents()[k]);
              columns.cents[k * column + at] = c;
              columns.no_mode[k * column + at] = without;
              const NoteSpread& s = result.notes[k];
              all = all && (s.weight == 0.0f || std::fabs(static_cast<double>(c)) <= kToleranceCents);
              all_design = all_design && (s.weight == 0.0f || near_design(c, without, s.nominal));
            }
            columns.all_within[at] = static_cast<unsigned char>((all ? 1 : 0) | (all_design ? 2 : 0));
          }
          progress.done.fetch_add(last - first);
        };
      },
      poll);
  for (const unsigned char all : columns.all_within) {
    result.within_all += all & 1;
    result.within_all_design += (all >> 1) & 1;
  }
}

// Note s's figures from its column c of `count` samples (no_mode beside
// it), its sums in sample order.
void reduce_note(NoteSpread& s, float* c, const unsigned char* no_mode, std::size_t count) {
  // Deviations from the first sample: identical samples give a spread of
  // exactly zero.
  const double first = static_cast<double>(c[0]);
  double sum = 0.0, squares = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(c[i]);
    sum += x - first;
    squares += (x - first) * (x - first);
    s.without_mode += no_mode[i];
    if (std::fabs(x) <= kToleranceCents) ++s.within;
    if (near_design(c[i], no_mode[i] != 0, s.nominal)) ++s.within_design;
  }
  const double n = static_cast<double>(count);
  s.mean = static_cast<float>(first + sum / n);
  s.sd = static_cast<float>(count > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1.0))) : 0.0);
  const std::array<double, 5> p = percentiles(c, count, {5.0, 25.0, 50.0, 75.0, 95.0});
  s.p5 = static_cast<float>(p[0]);
  s.p25 = static_cast<float>(p[1]);
  s.median = static_cast<float>(p[2]);
  s.p75 = static_cast<float>(p[3]);
  s.p95 = static_cast<float>(p[4]);
}

}  // namespace

ToleranceResult tolerance_study(const Description& d, const ToleranceSettings& settings) {
  check_tolerance_settings(d, settings);
  const std::size_t notes = static_cast<std::size_t>(d.NTESS);
  const long samples = settings.samples;
  StudyValues v;
  for (const ToleranceValue& t : settings.values) {
    v.varied.push_back(t.value);
    v.nominal.push_back(t.nominal);
  }
  v.targets = unweighted(settings.targets);

  ToleranceResult result;
  result.values = settings.values;
  result.samples = samples;
  result.seed = settings.seed;
  result.notes.resize(notes);
  linear_study(d, v, settings, result);

  SampleColumns columns = sample_columns(samples, notes);
  StudyProgress progress;
  progress.reduction_worth =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(static_cast<double>(samples) * kReductionWorth)));
  const auto report = [&] {
    const std::int64_t work =
        progress.done.load() + progress.reduction_worth * progress.reduced.load() / static_cast<std::int64_t>(notes);
    settings.progress(static_cast<long>(work * samples / (samples + progress.reduction_worth)), samples);
  };
  const std::function<void()> poll = settings.progress ? std::function<void()>(report) : std::function<void()>();
  draw_samples(d, v, settings, columns, progress, poll, result);
  if (settings.progress) report();  // the draws done, the figures not yet

  // The reduction, each note's sums in sample order; the notes share the
  // threads (the selection of the percentiles is most of the work).
  share_out(
      result.threads, static_cast<long>(notes), 1,
      [&]() -> ChunkWork {
        return [&](long first_note, long last_note) {
          for (auto k = static_cast<std::size_t>(first_note); k < static_cast<std::size_t>(last_note); ++k) {
            reduce_note(result.notes[k], columns.cents.data() + k * columns.column,
                        columns.no_mode.data() + k * columns.column, columns.column);
            progress.reduced.fetch_add(1);
          }
        };
      },
      poll);
  if (settings.progress) settings.progress(samples, samples);
  return result;
}

}  // namespace vrl
