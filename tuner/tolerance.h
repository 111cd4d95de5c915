// The tolerance study: how far the notes of a description stray when its
// values are made with errors. Each value named gets a normal error of a
// given standard deviation; a Monte Carlo run evaluates many instruments
// whose values are drawn around the description's, and gives per note the
// mean, the spread and the percentiles of the cents, the count of drawn
// instruments where the note found no mode, and the share of instruments
// whose every note (of weight above 0) stays within +-10 cents of its
// target, and within +-10 cents of what the description itself sounds
// (the spread of the making alone, whatever the design's own error).
// Beside the Monte Carlo spread stands its linearised estimate, sqrt(sum
// (s_j sigma_j)^2), from the slope s_j of the note's cents per unit of each
// value (a central difference at the description's values); |s_j sigma_j|
// is the spread value j alone gives the note, and the values are ranked by
// the largest of it over the notes: the most critical first.
//
// The same seed gives the same figures to the bit whatever the number of
// threads: every drawn number comes from a counter-based generator keyed by
// (seed, sample, value), every sample's cents go to their own slot, and
// the figures are reduced in sample order after the threads have joined.
//
//   vrl::ToleranceSettings s;
//   s.values = vrl::tolerance_values(vrl::parse_tolerance("DTROU=0.05,VINT=1%"), d, vrl::LengthUnit::kM);
//   vrl::ToleranceResult r = vrl::tolerance_study(d, s);
//   // r.notes[k].sd: the spread of degree k + 1 in cents
#ifndef VRL_TUNER_TOLERANCE_H_
#define VRL_TUNER_TOLERANCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace vrl {

// One value studied, in the description's unit.
struct ToleranceValue {
  VariedValue value;
  float nominal = 0.0f;  // the description's value
  float sigma = 0.0f;    // the standard deviation of its error
};

// The draws are cut at this many standard deviations.
constexpr double kToleranceCut = 4.0;

// A note outside this many cents (its bound included in) puts its instrument
// out of the share within.
constexpr double kToleranceCents = 10.0;

struct ToleranceSettings {
  std::vector<ToleranceValue> values;
  long samples = 10000;  // 2 (a spread needs two) to kMaxToleranceSamples
  std::uint64_t seed = 1;
  int threads = 0;  // 0: every core
  // Empty: the described cents; else one per degree (resolve_targets):
  // the cents against those targets, a degree of weight 0 left out of the
  // share within +-10 cents (its figures still given).
  std::vector<DegreeTarget> targets;
  // Called now and then from the calling thread while the study runs
  // (never in the figures), total being the number of samples and done
  // the work done so far in samples' worth. The draws count for the most
  // of it and the reduction to the figures after them for the rest: a
  // call once every sample is drawn gives less than total, and done
  // reaches total in the last call, once the figures are made.
  std::function<void(long done, long total)> progress;
};

constexpr long kMaxToleranceSamples = 10'000'000;

// The study keeps every sample's cents until the figures are made: at most
// this many bytes of them.
constexpr std::size_t kToleranceMemory = std::size_t{2} << 30;

// The largest number of samples whose cents, for a description of notes
// degrees, stay within kToleranceMemory (at most kMaxToleranceSamples);
// and the TuneError of tolerance_study for more, which says how many the
// description allows.
long tolerance_samples_allowed(int notes);
void check_tolerance_memory(long samples, int notes);

// The figures of one degree, in cents (a note without a mode counting as
// kNoModeCents). Percentiles by linear interpolation between the sorted
// samples: the p-th lies at rank (N - 1) p / 100, counted from 0.
// Each figure is worked out in double and rounded to float once, where it
// is stored.
struct NoteSpread {
  int degree = 0;
  float nominal = 0.0f;  // the cents at the description's values (NaN: no mode)
  float weight = 1.0f;
  float mean = 0.0f, sd = 0.0f;  // sd: sample standard deviation (N - 1)
  float p5 = 0.0f, p25 = 0.0f, median = 0.0f, p75 = 0.0f, p95 = 0.0f;
  long without_mode = 0;  // samples where the note found no mode
  long within = 0;        // samples where |cents| <= kToleranceCents
  // Samples where the note found a mode and lies within kToleranceCents of
  // nominal (its bound included); none when nominal is NaN.
  long within_design = 0;
  // The linearised standard deviation (from the slopes before their
  // rounding); NaN when a slope is not finite.
  float linear_sd = 0.0f;
  std::vector<float> slope;  // cents per unit (the description's) of each value; NaN without a mode
  // |slope * sigma| of each value, in cents (from the slope before its
  // rounding): the standard deviation that value's error alone gives the
  // note, linearised; NaN where the slope is.
  std::vector<float> alone;
};

// One value's place among the values studied: the largest spread its
// error alone gives a note of weight above 0 (NoteSpread::alone), and
// which note.
struct ValueRank {
  std::size_t value = 0;  // index into ToleranceResult::values
  float cents = 0.0f;     // NaN when no such note has a finite slope for it
  int degree = 0;         // the note of that spread; 0 with cents NaN
  int without_slope = 0;  // notes of weight above 0 whose slope for it is not finite (left out)
};

struct ToleranceResult {
  std::vector<ToleranceValue> values;
  std::vector<NoteSpread> notes;  // one per degree
  long samples = 0;
  std::uint64_t seed = 0;
  long within_all = 0;  // instruments whose every note of weight > 0 lies within +-kToleranceCents
  // Instruments whose every note of weight > 0 lies within +-kToleranceCents
  // of its nominal cents (NoteSpread::within_design).
  long within_all_design = 0;
  // Every value once, the largest cents first (ties, and NaN last, in the
  // order of values).
  std::vector<ValueRank> ranking;
  int threads = 0;  // used (not part of the figures)
};

// The study. Throws TuneError when d has no degree, when there is no value
// to study, when the sample count lies outside 2 to kMaxToleranceSamples
// or beyond tolerance_samples_allowed (checked before anything is
// allocated; an allocation that fails all the same is a TuneError too),
// when the thread count is negative, or when targets are not one per
// degree; the Error of check_description for counts beyond the capacities.
ToleranceResult tolerance_study(const Description& d, const ToleranceSettings& settings);

// The standard normal draw of sample `sample`, value `value`, for seed:
// SplitMix64 of the combined key twice, then Box-Muller, cut at
// +-kToleranceCut.
double tolerance_draw(std::uint64_t seed, std::uint64_t sample, std::uint64_t value);

}  // namespace vrl

#endif  // VRL_TUNER_TOLERANCE_H_
