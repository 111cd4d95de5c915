// The tolerance study: its figures the same to the bit whatever the
// threads, the linearised spread against the Monte Carlo one, a zero error
// giving no spread, the share within +-10 cents counted again outside the
// study, and the refusals of the spread list.
#include "tuner/tolerance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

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

bool same(const ToleranceResult& a, const ToleranceResult& b) {
  if (a.within_all != b.within_all || a.notes.size() != b.notes.size()) return false;
  for (std::size_t k = 0; k < a.notes.size(); ++k) {
    const NoteSpread &x = a.notes[k], &y = b.notes[k];
    const double xs[] = {x.mean, x.sd, x.p5, x.p25, x.median, x.p75, x.p95};
    const double ys[] = {y.mean, y.sd, y.p5, y.p25, y.median, y.p75, y.p95};
    for (int i = 0; i < 7; ++i) {
      if (std::bit_cast<std::uint64_t>(xs[i]) != std::bit_cast<std::uint64_t>(ys[i])) return false;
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
  EXPECT_GT(one.notes[0].sd, 0.0);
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
    EXPECT_EQ(s.sd, 0.0);
    EXPECT_EQ(s.linear_sd, 0.0);
    EXPECT_EQ(s.mean, objective_cents(notes[k].CENTS));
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
    Description drawn = tuned;
    for (std::size_t j = 0; j < spread.values.size(); ++j) {
      const ToleranceValue& v = spread.values[j];
      set_value(drawn, v.value,
                static_cast<float>(static_cast<double>(v.nominal) +
                                   v.sigma * tolerance_draw(7, static_cast<std::uint64_t>(i), j)));
    }
    bool all = true;
    const std::vector<NoteResult> notes_drawn = evaluate(drawn, 0, {});
    for (std::size_t k = 0; k < notes_drawn.size(); ++k) {
      all = all && (near[k].weight == 0.0f || std::fabs(notes_drawn[k].CENTS) <= kToleranceCents);
    }
    within += all;
  }
  EXPECT_EQ(r.within_all, within);
  EXPECT_GT(within, 0);
  EXPECT_LT(within, 60);
}

TEST(Tolerance, SpreadList) {
  const Description d = example("pendant4");  // 4 holes
  const std::vector<ToleranceValue> v = tolerance_values(parse_tolerance("dtrou=0.05, DTROU(3)=0.1,VINT=1%"), d,
                                                         LengthUnit::kM);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2].value, (VariedValue{TunedRecord::kDTROU, 2}));
  EXPECT_DOUBLE_EQ(v[0].sigma, 0.05e-3);  // mm on the command line, metres in the description
  EXPECT_DOUBLE_EQ(v[2].sigma, 0.1e-3);
  EXPECT_EQ(v[4].value.record, TunedRecord::kVINT);
  EXPECT_DOUBLE_EQ(v[4].sigma, static_cast<double>(d.VINT) * 0.01);
  // cm3 on the command line, m3 in the description
  EXPECT_DOUBLE_EQ(tolerance_values(parse_tolerance("VINT=2"), d, LengthUnit::kM)[0].sigma, 2e-6);

  struct Bad {
    const char* spreads;
    const char* says;
  };
  for (const Bad& b : {Bad{"", "no value"}, Bad{"DTROU=0.1,", "empty entry"}, Bad{"DTROU", "no '='"},
                       Bad{"DTROU=", "number >= 0"}, Bad{"DTROU=-0.1", "number >= 0"}, Bad{"VINT=x%", "number >= 0"},
                       Bad{"VINT=nan", "number >= 0"}, Bad{"FOO=1", "unknown value"},
                       Bad{"VINT(2)=1", "has an index"}, Bad{"DTROU(0)=1", "names no hole"},
                       Bad{"VINT=1%,vint=2%", "second time"}}) {
    try {
      parse_tolerance(b.spreads);
      ADD_FAILURE() << b.spreads << " was taken";
    } catch (const OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.spreads << ": " << e.what();
    }
  }
  // A value of either sign may cross zero, and an absolute spread of a
  // value at 0 is taken; a percentage of 0 is not.
  Description signed_values = d;
  signed_values.PHASE = 0.0f;
  signed_values.PAREMB = 0.01f;
  EXPECT_DOUBLE_EQ(
      tolerance_values(parse_tolerance("PHASE=0.1,PAREMB=0.05"), signed_values, LengthUnit::kM)[1].sigma, 0.05);
  try {
    tolerance_values(parse_tolerance("PHASE=1%"), signed_values, LengthUnit::kM);
    ADD_FAILURE() << "a percentage of 0 was taken";
  } catch (const OptionError& e) {
    EXPECT_NE(std::string(e.what()).find("PHASE is 0 in the description"), std::string::npos) << e.what();
  }
  for (const Bad& b : {Bad{"DTROU(5)=0.1", "beyond the description's 4 holes"},
                       Bad{"VINT=26%", "more than a quarter"}}) {
    try {
      tolerance_values(parse_tolerance(b.spreads), d, LengthUnit::kM);
      ADD_FAILURE() << b.spreads << " was taken";
    } catch (const OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.spreads << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace vrl
