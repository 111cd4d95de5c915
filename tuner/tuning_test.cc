// The fit: its objective is the plain all-degrees evaluation to the bit, its
// values stay inside their bounds, it lowers the sum of squares of a
// cross-fingered design, finds an exactly determined design again, and
// gives the same values every time.
#include "tuner/tuning.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/note_loop.h"
#include "testing/tune_designs.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

Description from_text(const std::string& text) {
  std::istringstream in(text);
  return load_description(in, "test.dat");
}

// A bundled example with its hole diameters as they were before tuning.
Description example(const std::string& name) { return from_text(untuned_example(name)); }

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TuneSettings vary(const Description& d, bool volume, float range = 2.0f) {
  TuneSettings s;
  s.values = every_diameter(d);
  if (volume) s.values.push_back({TunedRecord::kVINT});
  s.range = range;
  return s;
}

// The objective must see exactly what vrl prints: the same cents as a fresh
// all-degrees evaluation, for any values and after any earlier evaluation
// (a running sign or a table left over from the call before would show as
// a difference here).
TEST(CentsObjective, IsTheAllDegreesEvaluationToTheBit) {
  for (const char* name : {"pendant4", "transverse12", "reed"}) {
    SCOPED_TRACE(name);
    const Description d = example(name);
    std::vector<VariedValue> varied = every_diameter(d);
    varied.push_back({TunedRecord::kVINT});
    varied.push_back({TunedRecord::kSEMB});
    CentsObjective objective(d, varied);
    ASSERT_EQ(objective.notes(), d.NTESS);

    // The start, then values far apart (the second makes some notes lose
    // their mode), then the start again.
    const double factors[] = {1.0, 0.7, 1.6, 1.13, 1.0};
    std::vector<double> cents(static_cast<std::size_t>(d.NTESS));
    for (double f : factors) {
      SCOPED_TRACE(f);
      Description changed = d;
      std::vector<float> values;
      for (std::size_t j = 0; j < varied.size(); ++j) {
        // Each value by its own factor, so no two move alike.
        const double g = j % 2 == 0 ? f : 1.0 / f;
        values.push_back(static_cast<float>(static_cast<double>(value_of(d, varied[j])) * g));
        set_value(changed, varied[j], values.back());
      }
      objective.evaluate(values, cents);
      const std::vector<NoteResult> notes = evaluate(changed, 0, {});
      ASSERT_EQ(notes.size(), cents.size());
      for (std::size_t k = 0; k < notes.size(); ++k) {
        EXPECT_EQ(bits(objective.last_cents()[k]), bits(notes[k].CENTS)) << "degree " << k + 1;
        EXPECT_EQ(cents[k], objective_cents(notes[k].CENTS)) << "degree " << k + 1;
      }
    }
    EXPECT_EQ(objective.evaluations(), static_cast<long>(std::size(factors)));
  }
}

TEST(CentsObjective, NoModeCountsAs1200Cents) {
  EXPECT_EQ(objective_cents(-3.5f), -3.5);
  EXPECT_EQ(objective_cents(std::numeric_limits<float>::quiet_NaN()), 1200.0);
  EXPECT_EQ(objective_cents(-std::numeric_limits<float>::quiet_NaN()), 1200.0);
  EXPECT_EQ(objective_cents(std::numeric_limits<float>::infinity()), 1200.0);
}

// Rows of {start, x, range}: the float found is within [start/F, start*F]
// even when x is at, or beyond, the bounds and the product rounds outside.
TEST(ScaledValue, StaysWithinTheBoundsAndAboveZero) {
  struct Case {
    float start;
    double x;
    float range;
  };
  const double ln2 = std::log(2.0);
  const Case cases[] = {
      {0.0023f, 0.0, 2.0f},        {0.0023f, ln2, 2.0f},         {0.0023f, -ln2, 2.0f},
      {0.0023f, 5.0, 2.0f},        {0.0023f, -5.0, 2.0f},        {4.32e-5f, std::log(1.05), 1.05f},
      {4.32e-5f, -0.0487, 1.05f},  {1e-40f, -100.0, 1e30f},      {3e38f, 100.0, 1e30f},
      {0.1f, std::log(3.0), 3.0f}, {0.1f, -std::log(3.0), 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.x << " " << c.range);
    const float v = scaled_value(c.start, c.x, c.range);
    EXPECT_GT(v, 0.0f);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(static_cast<double>(v), static_cast<double>(c.start) * static_cast<double>(c.range));
    EXPECT_GE(static_cast<double>(v), static_cast<double>(c.start) / static_cast<double>(c.range));
  }
  EXPECT_EQ(bits(scaled_value(0.0023f, 0.0, 2.0f)), bits(0.0023f)) << "x = 0 is the start itself";
}

// The 12-hole example's sharps are cross fingerings, so no set of diameters
// puts all 21 notes on target. The fit must still lower the sum of squares
// and keep every value inside its bounds, for a wide and a narrow range.
TEST(Tune, CrossFingeredDesignImprovesWithinItsBounds) {
  const Description d = example("transverse12");
  for (const float range : {2.0f, 1.03f}) {
    SCOPED_TRACE(range);
    for (const bool volume : {false, true}) {
      SCOPED_TRACE(volume ? "DTROU,VINT" : "DTROU");
      const TuneResult r = tune(d, vary(d, volume, range));
      EXPECT_LT(r.sum_squares_after, r.sum_squares_before);
      EXPECT_EQ(r.sum_squares_after, summarize(r.after).sum_squares);
      ASSERT_EQ(r.found.size(), r.start.size());
      for (std::size_t j = 0; j < r.found.size(); ++j) {
        SCOPED_TRACE(value_name(r.varied[j]));
        EXPECT_GT(r.found[j], 0.0f);
        EXPECT_LE(static_cast<double>(r.found[j]), static_cast<double>(r.start[j]) * static_cast<double>(range));
        EXPECT_GE(static_cast<double>(r.found[j]), static_cast<double>(r.start[j]) / static_cast<double>(range));
      }
      // The after notes are those of the description with the values found.
      Description tuned = d;
      for (std::size_t j = 0; j < r.found.size(); ++j) set_value(tuned, r.varied[j], r.found[j]);
      const std::vector<NoteResult> again = evaluate(tuned, 0, {});
      ASSERT_EQ(again.size(), r.after.size());
      for (std::size_t k = 0; k < again.size(); ++k) EXPECT_EQ(bits(again[k].CENTS), bits(r.after[k].CENTS));
    }
  }
}

TEST(Tune, SameDescriptionSameValues) {
  const Description d = example("pendant4");
  const TuneSettings s = vary(d, true);
  const TuneResult a = tune(d, s);
  const TuneResult b = tune(d, s);
  ASSERT_EQ(a.found.size(), b.found.size());
  for (std::size_t j = 0; j < a.found.size(); ++j) EXPECT_EQ(bits(a.found[j]), bits(b.found[j])) << j;
  EXPECT_EQ(a.stats.iterations, b.stats.iterations);
  EXPECT_EQ(a.stats.evaluations, b.stats.evaluations);
}

// The restarts keep the best minimum: never worse than the first solve
// alone. The pendant example cannot reach 1 cent on every note, so it
// restarts.
TEST(Tune, RestartsKeepTheBest) {
  const Description d = example("pendant4");
  TuneSettings once = vary(d, true);
  once.restarts = 0;
  const TuneResult first = tune(d, once);
  const TuneResult best = tune(d, vary(d, true));
  EXPECT_GE(best.stats.restarts, 1);
  EXPECT_EQ(first.stats.restarts, 0);
  EXPECT_LE(best.sum_squares_after, first.sum_squares_after);
}

// An exactly determined design (one more hole open per degree, one degree
// more than holes, the diameters and the volume varied) comes back onto
// every target from spoilt values; it needs no restart.
TEST(Tune, ExactlyDeterminedDesignComesBack) {
  const Description exact = from_text(design_text());
  struct Spoil {
    double diameters[2];  // factors of the odd and the even holes
    double volume;
  };
  const Spoil spoils[] = {{{1.15, 0.85}, 1.05}, {{0.85, 1.15}, 0.95}, {{1.15, 1.15}, 0.95}, {{0.85, 0.85}, 1.05}};
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(testing::Message() << s.diameters[0] << " " << s.diameters[1] << " " << s.volume);
    Description spoilt = exact;
    for (int i = 0; i < spoilt.NTROU; ++i) {
      float& D = spoilt.DTROU[static_cast<std::size_t>(i)];
      D = static_cast<float>(static_cast<double>(D) * s.diameters[i % 2]);
    }
    spoilt.VINT = static_cast<float>(static_cast<double>(spoilt.VINT) * s.volume);
    const TuneResult r = tune(spoilt, vary(spoilt, true));
    for (const NoteResult& note : r.before) EXPECT_GT(std::fabs(note.CENTS), 1.0f) << "spoilt degree " << note.degree;
    for (const NoteResult& note : r.after) EXPECT_LE(std::fabs(note.CENTS), 0.1f) << "degree " << note.degree;
    EXPECT_EQ(r.stats.restarts, 0);
  }
}

// The sensitivity is the central difference of a 1 % change: a note whose
// holes are all closed does not hear the diameters at all, and every note
// goes flat as the vessel grows.
TEST(Tune, SensitivityPerPercent) {
  const Description d = from_text(design_text());
  const TuneResult r = tune(d, vary(d, true));
  ASSERT_EQ(r.sensitivity.size(), static_cast<std::size_t>(d.NTESS));
  const std::size_t volume = r.varied.size() - 1;
  for (std::size_t k = 0; k < r.sensitivity.size(); ++k) {
    SCOPED_TRACE(k + 1);
    for (std::size_t j = 0; j < volume; ++j) {
      // Hole j + 1 is open from degree j + 2 on.
      if (j + 1 > k) {
        EXPECT_EQ(r.sensitivity[k][j], 0.0f) << "closed hole " << j + 1;
      } else {
        EXPECT_GT(r.sensitivity[k][j], 0.5f) << "open hole " << j + 1;
      }
    }
    EXPECT_LT(r.sensitivity[k][volume], -5.0f);
  }
}

TEST(Tune, RefusesWhatItCannotTune) {
  struct Case {
    std::string text;
    std::vector<VariedValue> values;
    std::string message;
  };
  const std::string no_degree = design_text(kExactDiameters, kExactVolume, 0);
  const std::string zero_hole = design_text("0 0.0017 0.0018 0.0019 0.0021 0.0022");
  const std::string negative_volume = design_text(kExactDiameters, "-5.9349888e-05");
  const std::string exact = design_text();
  const std::string nan_hole = design_text("0.0016 nan 0.0018 0.0019 0.0021 0.0022");
  const std::string inf_volume = design_text(kExactDiameters, "inf");
  std::string negative_inf_window = exact;
  negative_inf_window.replace(negative_inf_window.find("0. 3.5E-5"), 9, "0. -inf");
  const Case cases[] = {
      {no_degree, {{TunedRecord::kVINT}}, "the description has no degree to tune (NTESS = 0)"},
      {exact, {}, "nothing to vary (the description has no hole)"},
      {exact, {{TunedRecord::kDTROU, 6}}, "there is no hole 7 (the description has 6 holes)"},
      {zero_hole,
       {{TunedRecord::kDTROU, 0}},
       "DTROU(1) = 0 cannot be varied (a varied value must be a positive number)"},
      {negative_volume,
       {{TunedRecord::kVINT}},
       "VINT = -5.9349888e-05 cannot be varied (a varied value must be a positive number)"},
      {nan_hole,
       {{TunedRecord::kDTROU, 1}},
       "DTROU(2) = nan cannot be varied (a varied value must be a positive number)"},
      {inf_volume, {{TunedRecord::kVINT}}, "VINT = inf cannot be varied (a varied value must be a positive number)"},
      {negative_inf_window,
       {{TunedRecord::kSEMB}},
       "SEMB = -inf cannot be varied (a varied value must be a positive number)"},
      {exact, {{TunedRecord::kDTROU, 2147483647}}, "there is no hole 2147483648 (the description has 6 holes)"},
      {exact, {{TunedRecord::kVINT}, {TunedRecord::kDTROU, 1}, {TunedRecord::kVINT}}, "VINT is to be varied twice"},
      {exact,
       {{TunedRecord::kDTROU, 1}, {TunedRecord::kDTROU, 2}, {TunedRecord::kDTROU, 1}},
       "DTROU(2) is to be varied twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Description d = from_text(c.text);
    TuneSettings s;
    s.values = c.values;
    try {
      tune(d, s);
      ADD_FAILURE() << "no error";
    } catch (const TuneError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vrl

namespace vrl {
namespace {

double largest_cents(const std::vector<NoteResult>& notes) {
  double m = 0.0;
  for (const NoteResult& n : notes) m = std::max(m, std::fabs(objective_cents(n.CENTS)));
  return m;
}

// The minimax fit starts from the least-squares one and keeps the better by
// the largest |cents|: never above it on any bundled example, with or
// without the volume. On the pendant, whose all-closed DO5 is 37.94 cents
// flat whatever the diameters, it comes to that note with the diameters
// alone (least squares: 46.1) and below 37.9 with the volume.
TEST(Minimax, LargestCentsAtOrBelowTheLeastSquaresFit) {
  for (const bool volume : {false, true}) {
    for (const char* name : {"pendant4", "transverse12", "reed"}) {
      SCOPED_TRACE(testing::Message() << name << (volume ? " with VINT" : ""));
      const Description d = example(name);
      TuneSettings s = vary(d, volume);
      const TuneResult rms = tune(d, s);
      s.objective = Objective::kMax;
      const TuneResult max = tune(d, s);
      EXPECT_LE(largest_cents(max.after), largest_cents(rms.after));
      EXPECT_EQ(max.objective_continuous, largest_cents(max.after));
      EXPECT_GT(max.stats.reweightings, 0);
      EXPECT_GE(max.stats.active_notes, 1);
      if (std::string(name) == "pendant4") {
        EXPECT_LE(largest_cents(max.after), volume ? 37.9 : largest_cents({max.before.front()}));
      }
      const TuneResult again = tune(d, s);
      for (std::size_t j = 0; j < max.found.size(); ++j) EXPECT_EQ(bits(again.found[j]), bits(max.found[j]));
    }
  }
}

bool on_step(float v, double step) {
  const double k = std::round(static_cast<double>(v) / step);
  return static_cast<float>(k * step) == v;
}

// Every varied diameter ends on a drill size within its bounds, the volume
// is fitted again, and the search is never worse than rounding each
// diameter to its nearest size and refitting the volume.
TEST(Drills, EveryDiameterADrillSizeNeverWorseThanRounding) {
  struct Case {
    const char* name;
    Objective objective;
    double step;  // metres
  };
  const Case cases[] = {
      {"pendant4", Objective::kRms, 0.0005},     {"pendant4", Objective::kMax, 0.0005},
      {"transverse12", Objective::kRms, 0.0001}, {"transverse12", Objective::kMax, 0.0005},
      {"reed", Objective::kRms, 0.0005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << static_cast<int>(c.objective) << " " << c.step);
    const Description d = example(c.name);
    TuneSettings s = vary(d, true);
    s.objective = c.objective;
    s.drills.step = c.step;
    const TuneResult r = tune(d, s);
    ASSERT_TRUE(r.drilled);
    for (std::size_t j = 0; j < r.varied.size(); ++j) {
      EXPECT_GE(r.found[j], r.low[j]);
      EXPECT_LE(r.found[j], r.high[j]);
      if (r.varied[j].record == TunedRecord::kDTROU) {
        EXPECT_TRUE(on_step(r.found[j], c.step)) << r.found[j];
      }
    }
    EXPECT_LE(r.objective_drilled, r.objective_rounded);
    EXPECT_GT(r.stats.drill_candidates, 1);
    // The figure is that of the notes the drilled values give.
    const Summary after = summarize(r.after);
    const double figure = c.objective == Objective::kMax ? largest_cents(r.after) : after.sum_squares;
    EXPECT_NEAR(r.objective_drilled, figure, 1e-3 * std::max(1.0, figure));
    EXPECT_EQ(r.after_continuous.size(), r.after.size());
  }
}

// Listed sizes: only those are used, and a hole whose bounds hold none is
// refused with its name.
TEST(Drills, ListedSizesOnlyAndNoneWithinTheBounds) {
  const Description d = example("pendant4");
  TuneSettings s = vary(d, false);
  s.drills.sizes = {0.002f, 0.0025f, 0.003f, 0.0035f, 0.004f, 0.005f, 0.006f, 0.008f, 0.009f, 0.01f, 0.012f};
  const TuneResult r = tune(d, s);
  for (float v : r.found) {
    EXPECT_NE(std::find(s.drills.sizes.begin(), s.drills.sizes.end(), v), s.drills.sizes.end()) << v;
  }
  s.drills.sizes = {0.05f};
  try {
    tune(d, s);
    FAIL() << "no size within the bounds was accepted";
  } catch (const TuneError& e) {
    EXPECT_NE(std::string(e.what()).find("DTROU(1)"), std::string::npos) << e.what();
  }
}

// The maker's limits: a start outside is moved to the nearer limit, every
// value stays within its bounds, and one held by a bound is flagged so.
TEST(Bounds, StartMovedInsideValuesKeptAndFlagged) {
  const Description d = example("pendant4");
  TuneSettings s = vary(d, true);
  const float big = d.DTROU[3];
  s.limits.assign(s.values.size(), ValueLimits{});
  for (std::size_t j = 0; j + 1 < s.values.size(); ++j) s.limits[j] = {0.0025f, 0.008f, false};
  s.limits.back() = {3.0e-5f, 4.4e-5f, true};  // VINT, instead of the range
  const TuneResult r = tune(d, s);
  EXPECT_EQ(r.inside[0], 0.0025f) << "hole 1 starts below the smallest diameter";
  EXPECT_EQ(r.inside[3], 0.008f) << "hole 4 starts above the largest";
  EXPECT_EQ(r.start[3], big);
  EXPECT_EQ(r.low.back(), 3.0e-5f);
  EXPECT_EQ(r.high.back(), 4.4e-5f);
  int flagged = 0;
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    EXPECT_GE(r.found[j], r.low[j]);
    EXPECT_LE(r.found[j], r.high[j]);
    const bool low = r.found[j] <= r.low[j] * (1.0f + 1e-6f), high = r.found[j] >= r.high[j] * (1.0f - 1e-6f);
    EXPECT_EQ(r.found_at[j], low ? AtBound::kLow : high ? AtBound::kHigh : AtBound::kNone) << j;
    flagged += r.found_at[j] != AtBound::kNone;
  }
  EXPECT_GT(flagged, 0) << "these bounds hold the pendant's fit";

  const ValueLimits refused[] = {{0.005f, 0.004f, false},
                                 {-1.0f, 0.004f, false},
                                 {0.0f, 0.004f, true},
                                 {0.001f, std::numeric_limits<float>::infinity(), true}};
  for (const ValueLimits& l : refused) {
    TuneSettings bad = vary(d, false);
    bad.limits.assign(bad.values.size(), l);
    EXPECT_THROW(tune(d, bad), TuneError) << l.low << " " << l.high;
  }
}

}  // namespace
}  // namespace vrl
