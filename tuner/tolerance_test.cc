// The tolerance study: its figures the same to the bit whatever the
// threads, the linearised spread against the Monte Carlo one, a zero error
// giving no spread, the share within +-10 cents and the figures counted
// again outside the study, the progress and the bound on the samples. (The
// spread list --tolerance gives is tested in programs/.)
#include "tuner/tolerance.h"
#include "programs/tolerance_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "testing/examples.h"
#include "testing/tune_designs.h"
#include "vrl/evaluation.h"
#include "vrl/summary.h"

namespace vrl {
namespace {

Description example(const char* name) {
  return example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / name);
}

ToleranceSettings settings_for(const Description& d, std::string_view spreads, long samples, int threads = 0) {
  ToleranceSettings s;
  s.values = tolerance_values(parse_tolerance(spreads), d, LengthUnit::kM);
  s.samples = samples;
  s.seed = 7;
  s.threads = threads;
  return s;
}

// Instrument i of a study drawn again outside it: each value at its
// nominal plus its sigma times the study's draw.
Description drawn_instrument(const Description& d, const ToleranceSettings& s, long i) {
  Description drawn = d;
  for (std::size_t j = 0; j < s.values.size(); ++j) {
    const ToleranceValue& v = s.values[j];
    set_value(
        drawn, v.value,
        static_cast<float>(static_cast<double>(v.nominal) +
                           static_cast<double>(v.sigma) * tolerance_draw(s.seed, static_cast<std::uint64_t>(i), j)));
  }
  return drawn;
}

bool same(const ToleranceResult& a, const ToleranceResult& b) {
  if (a.within_all != b.within_all || a.notes.size() != b.notes.size()) return false;
  for (std::size_t k = 0; k < a.notes.size(); ++k) {
    const NoteSpread &x = a.notes[k], &y = b.notes[k];
    const float xs[] = {x.mean, x.sd, x.p5, x.p25, x.median, x.p75, x.p95};
    const float ys[] = {y.mean, y.sd, y.p5, y.p25, y.median, y.p75, y.p95};
    for (int i = 0; i < 7; ++i) {
      if (std::bit_cast<std::uint32_t>(xs[i]) != std::bit_cast<std::uint32_t>(ys[i])) return false;
    }
    if (x.without_mode != y.without_mode || x.within != y.within) return false;
  }
  return true;
}

TEST(Tolerance, SameFiguresWhateverTheThreads) {
  const Description d = example("pendant4");
  const ToleranceResult one = tolerance_study(d, settings_for(d, "DTROU=0.2,VINT=2%,SEMB=3%", 300, 1));
  for (int threads : {2, 7}) {
    EXPECT_TRUE(same(one, tolerance_study(d, settings_for(d, "DTROU=0.2,VINT=2%,SEMB=3%", 300, threads))))
        << threads << " threads";
  }
  ToleranceSettings other = settings_for(d, "DTROU=0.2,VINT=2%,SEMB=3%", 300, 1);
  other.seed = 8;
  EXPECT_FALSE(same(one, tolerance_study(d, other))) << "the seed must change the draws";
  EXPECT_GT(one.notes[0].sd, 0.0f);
}

// For small errors the cents move linearly with the values: the spread of
// the samples agrees with sqrt(sum (slope sigma)^2).
TEST(Tolerance, LinearisedSpreadMatchesTheSamples) {
  const Description d = example("transverse12");
  const ToleranceResult r = tolerance_study(d, settings_for(d, "DTROU=0.01,VINT=0.2%,SEMB=0.3%", 3000));
  for (const NoteSpread& s : r.notes) {
    ASSERT_TRUE(std::isfinite(s.linear_sd)) << s.degree;
    if (s.linear_sd < 0.05) continue;  // a note no hole moves (all closed): both near zero
    EXPECT_NEAR(s.sd, s.linear_sd, 0.1 * s.linear_sd) << "degree " << s.degree;
    EXPECT_LE(s.p5, s.median);
    EXPECT_LE(s.median, s.p95);
  }
}

TEST(Tolerance, ZeroErrorGivesNoSpread) {
  const Description d = example("transverse12");
  const ToleranceResult r = tolerance_study(d, settings_for(d, "DTROU=0,VINT=0%", 40, 3));
  const std::vector<NoteResult> notes = evaluate(d, 0, {});
  for (std::size_t k = 0; k < r.notes.size(); ++k) {
    const NoteSpread& s = r.notes[k];
    EXPECT_EQ(s.sd, 0.0f);
    EXPECT_EQ(s.linear_sd, 0.0f);
    EXPECT_EQ(s.mean, static_cast<float>(objective_cents(notes[k].CENTS)));
    EXPECT_EQ(s.p5, s.p95);
    EXPECT_EQ(s.nominal, notes[k].CENTS);
  }
}

// The share within +-10 cents: with no error every instrument is the
// description, so the share is all or none by its own notes, a note out of
// tune left out when it weighs 0; with an error, each sample drawn again
// and evaluated on its own gives the same count.
TEST(Tolerance, ShareWithinTenCents) {
  Description d = example("pendant4");
  d.VINT = static_cast<float>(static_cast<double>(d.VINT) * 1.08);  // some notes far flat
  const std::vector<NoteResult> notes = evaluate(d, 0, {});
  std::vector<DegreeTarget> heard(notes.size()), off_left_out(notes.size());
  bool any_off = false;
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const bool off = !(std::fabs(notes[k].CENTS) <= kToleranceCents);
    any_off = any_off || off;
    off_left_out[k].weight = off ? 0.0f : 1.0f;
  }
  ASSERT_TRUE(any_off);
  ToleranceSettings s = settings_for(d, "VINT=0%", 20);
  EXPECT_EQ(tolerance_study(d, s).within_all, 0);
  s.targets = heard;
  EXPECT_EQ(tolerance_study(d, s).within_all, 0);
  s.targets = off_left_out;
  EXPECT_EQ(tolerance_study(d, s).within_all, 20);

  // A design whose every note sounds on its target, the first degree
  // weighing 0.
  const Description tuned = load_description(design_text(), "design.dat");
  std::vector<DegreeTarget> near(static_cast<std::size_t>(tuned.NTESS));
  near[0].weight = 0.0f;
  ToleranceSettings spread = settings_for(tuned, "VINT=1%,DTROU=0.05", 60, 4);
  spread.targets = near;
  const ToleranceResult r = tolerance_study(tuned, spread);
  long within = 0;
  for (long i = 0; i < 60; ++i) {
    bool all = true;
    const std::vector<NoteResult> notes_drawn = evaluate(drawn_instrument(tuned, spread, i), 0, {});
    for (std::size_t k = 0; k < notes_drawn.size(); ++k) {
      all = all && (near[k].weight == 0.0f || std::fabs(notes_drawn[k].CENTS) <= kToleranceCents);
    }
    within += all;
  }
  EXPECT_EQ(r.within_all, within);
  EXPECT_GT(within, 0);
  EXPECT_LT(within, 60);
}

// The spread around the design's own pitch: a design 30 cents off made
// with tight holes has no instrument within +-10 cents of its targets and
// every one within +-10 cents of itself; with real errors each note's and
// each instrument's count is that of the samples drawn again and judged
// against the design's cents outside the study, a note of weight 0 left
// out of the instruments' count.
TEST(Tolerance, ShareAroundTheDesignsOwnPitch) {
  Description off = example("pendant4");
  off.VINT = static_cast<float>(static_cast<double>(off.VINT) * 1.08);
  const ToleranceResult tight = tolerance_study(off, settings_for(off, "DTROU=0.001", 50, 2));
  EXPECT_EQ(tight.within_all, 0);
  EXPECT_EQ(tight.within_all_design, 50);
  for (const NoteSpread& s : tight.notes) EXPECT_EQ(s.within_design, 50) << s.degree;

  const Description d = example("transverse12");
  ToleranceSettings s = settings_for(d, "DTROU=0.1,VINT=1.5%", 80, 3);
  s.targets.resize(static_cast<std::size_t>(d.NTESS));
  s.targets[1].weight = 0.0f;
  for (std::size_t k = 0; k < s.targets.size(); ++k) s.targets[k].hz = evaluate(d, 0, {})[k].target_hz();
  const ToleranceResult r = tolerance_study(d, s);
  std::vector<long> near(r.notes.size(), 0);
  long all_near = 0;
  for (long i = 0; i < 80; ++i) {
    std::vector<NoteResult> notes = evaluate(drawn_instrument(d, s, i), 0, {});
    apply_targets(notes, s.targets);
    bool all = true;
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const double c = static_cast<double>(notes[k].target_cents);
      const bool in = std::isfinite(c) && std::fabs(c - static_cast<double>(r.notes[k].nominal)) <= kToleranceCents;
      near[k] += in;
      all = all && (k == 1 || in);
    }
    all_near += all;
  }
  for (std::size_t k = 0; k < r.notes.size(); ++k) EXPECT_EQ(r.notes[k].within_design, near[k]) << "degree " << k + 1;
  EXPECT_EQ(r.within_all_design, all_near);
  EXPECT_GT(all_near, 0);
  EXPECT_LT(all_near, 80);
}

// The spread each value alone gives a note is |slope x sigma|, its squares
// summing to the linearised spread; the values are ranked by the largest
// over the notes of weight above 0 (a note of weight 0 does not make a
// value critical), the largest first, a value of no spread last.
TEST(Tolerance, ValuesRankedByTheSpreadEachAloneCauses) {
  const Description d = example("transverse12");
  ToleranceSettings s = settings_for(d, "DTROU=0.02,DTROU(3)=0.3,VINT=0.5%,SEMB=0%", 20);
  const ToleranceResult r = tolerance_study(d, s);
  ASSERT_EQ(r.ranking.size(), s.values.size());
  for (const NoteSpread& n : r.notes) {
    double squares = 0.0;
    for (std::size_t j = 0; j < s.values.size(); ++j) {
      const double expected = std::fabs(static_cast<double>(n.slope[j]) * static_cast<double>(s.values[j].sigma));
      EXPECT_NEAR(n.alone[j], expected, 1e-5 * expected + 1e-9) << n.degree << " " << j;
      squares += static_cast<double>(n.alone[j]) * static_cast<double>(n.alone[j]);
    }
    EXPECT_NEAR(std::sqrt(squares), n.linear_sd, 1e-4 * n.linear_sd) << n.degree;
  }
  const auto largest = [](const ToleranceResult& of, std::size_t j) {
    std::pair<float, int> best{-1.0f, 0};
    for (const NoteSpread& n : of.notes) {
      if (n.weight != 0.0f && n.alone[j] > best.first) best = {n.alone[j], n.degree};
    }
    return best;
  };
  for (std::size_t i = 0; i < r.ranking.size(); ++i) {
    const ValueRank& rank = r.ranking[i];
    EXPECT_EQ((std::pair<float, int>{rank.cents, rank.degree}), largest(r, rank.value)) << i;
    EXPECT_EQ(rank.without_slope, 0);
    if (i > 0) {
      EXPECT_GE(r.ranking[i - 1].cents, rank.cents);
    }
  }
  EXPECT_EQ(value_name(r.values[r.ranking.front().value].value), "DTROU(3)");
  EXPECT_EQ(value_name(r.values[r.ranking.back().value].value), "SEMB");
  EXPECT_EQ(r.ranking.back().cents, 0.0f);

  // The note DTROU(3) moves most weighs 0: its rank comes of another note.
  const int worst = r.ranking.front().degree;
  s.targets.resize(static_cast<std::size_t>(d.NTESS));
  const std::vector<NoteResult> notes = evaluate(d, 0, {});
  for (std::size_t k = 0; k < notes.size(); ++k) s.targets[k].hz = notes[k].target_hz();
  s.targets[static_cast<std::size_t>(worst - 1)].weight = 0.0f;
  const ToleranceResult weighed = tolerance_study(d, s);
  const std::size_t hole3 = 2;
  const auto at = std::find_if(weighed.ranking.begin(), weighed.ranking.end(),
                               [&](const ValueRank& v) { return v.value == hole3; });
  ASSERT_NE(at, weighed.ranking.end());
  EXPECT_NE(at->degree, worst);
  EXPECT_EQ((std::pair<float, int>{at->cents, at->degree}), largest(weighed, hole3));
}

// The figures of each note are those of its cents drawn and evaluated
// again outside the study: the mean and the spread summed in double in
// sample order, the percentiles interpolated in a full sort, each rounded
// once to float. An even and an odd count put the ranks between samples
// and on them.
TEST(Tolerance, FiguresAreThoseOfTheSamples) {
  const Description d = example("pendant4");
  for (const long samples : {long{101}, long{64}}) {
    SCOPED_TRACE(samples);
    const ToleranceSettings s = settings_for(d, "DTROU=0.1,VINT=1.5%", samples, 3);
    const ToleranceResult r = tolerance_study(d, s);
    std::vector<std::vector<double>> cents(r.notes.size());
    for (long i = 0; i < samples; ++i) {
      const std::vector<NoteResult> notes = evaluate(drawn_instrument(d, s, i), 0, {});
      for (std::size_t k = 0; k < notes.size(); ++k) cents[k].push_back(objective_cents(notes[k].CENTS));
    }
    for (std::size_t k = 0; k < r.notes.size(); ++k) {
      const NoteSpread& n = r.notes[k];
      std::vector<double> c = cents[k];
      double sum = 0.0, squares = 0.0;
      for (double x : c) {
        sum += x - c[0];
        squares += (x - c[0]) * (x - c[0]);
      }
      const double count = static_cast<double>(samples);
      EXPECT_EQ(n.mean, static_cast<float>(c[0] + sum / count)) << k;
      EXPECT_EQ(n.sd, static_cast<float>(std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 1.0))))) << k;
      std::sort(c.begin(), c.end());
      const auto percentile = [&](double p) {
        const double rank = (count - 1.0) * p / 100.0;
        const auto lo = static_cast<std::size_t>(std::floor(rank));
        const std::size_t hi = std::min(lo + 1, c.size() - 1);
        return static_cast<float>(c[lo] + (c[hi] - c[lo]) * (rank - static_cast<double>(lo)));
      };
      EXPECT_EQ(n.p5, percentile(5.0)) << k;
      EXPECT_EQ(n.p25, percentile(25.0)) << k;
      EXPECT_EQ(n.median, percentile(50.0)) << k;
      EXPECT_EQ(n.p75, percentile(75.0)) << k;
      EXPECT_EQ(n.p95, percentile(95.0)) << k;
    }
    EXPECT_GT(r.notes[0].sd, 1.0f);
  }
}

// The progress counts the reduction after the draws: every call has the
// samples as its total, done never goes back, a call once every sample is
// drawn still shows less than the whole, and only the last, once the
// figures are made, reaches it.
TEST(Tolerance, ProgressLastsUntilTheFigures) {
  const Description d = example("pendant4");
  ToleranceSettings s = settings_for(d, "DTROU=0.1", 500, 2);
  std::vector<std::pair<long, long>> calls;
  s.progress = [&](long done, long total) { calls.emplace_back(done, total); };
  tolerance_study(d, s);
  ASSERT_GE(calls.size(), 2u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, 500);
    if (i > 0) {
      EXPECT_GE(calls[i].first, calls[i - 1].first);
    }
    if (i + 1 < calls.size()) {
      EXPECT_LT(calls[i].first, 500) << i;
    }
  }
  EXPECT_EQ(calls.back().first, 500);
  EXPECT_GE(calls[calls.size() - 2].first, 450) << "the draws are the most of the work";
}

// The cents of every sample are kept until the figures are made: a study
// that would need more than kToleranceMemory is refused before anything is
// drawn, with the count the description allows, and one within it runs.
TEST(Tolerance, SamplesBoundedByTheMemory) {
  EXPECT_EQ(tolerance_samples_allowed(21), kMaxToleranceSamples);  // 21 notes: 1.1 GB at the most
  const long allowed = tolerance_samples_allowed(kMaxDegrees);
  EXPECT_LT(allowed, kMaxToleranceSamples);
  const Description d = load_description(design_text(kExactDiameters, kExactVolume, kMaxDegrees), "sixty.dat");
  ToleranceSettings s = settings_for(d, "VINT=1%", allowed + 1);
  try {
    tolerance_study(d, s);
    ADD_FAILURE() << "taken";
  } catch (const TuneError& e) {
    EXPECT_NE(std::string(e.what()).find("allows at most " + std::to_string(allowed) + " samples"), std::string::npos)
        << e.what();
  }
  s.samples = 20;
  EXPECT_EQ(tolerance_study(d, s).notes.size(), static_cast<std::size_t>(kMaxDegrees));
}

}  // namespace
}  // namespace vrl
