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

#include "engine/evaluation.h"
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
      {0.0023f, 0.0, 2.0f},        {0.0023f, ln2, 2.0f},          {0.0023f, -ln2, 2.0f},
      {0.0023f, 5.0, 2.0f},        {0.0023f, -5.0, 2.0f},         {4.32e-5f, std::log(1.05), 1.05f},
      {4.32e-5f, -0.0487, 1.05f},  {1e-40f, -100.0, 1e30f},       {3e38f, 100.0, 1e30f},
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
      {zero_hole, {{TunedRecord::kDTROU, 0}}, "DTROU(1) = 0 cannot be varied (a varied value must be a positive number)"},
      {negative_volume,
       {{TunedRecord::kVINT}},
       "VINT = -5.9349888e-05 cannot be varied (a varied value must be a positive number)"},
      {nan_hole, {{TunedRecord::kDTROU, 1}}, "DTROU(2) = nan cannot be varied (a varied value must be a positive number)"},
      {inf_volume, {{TunedRecord::kVINT}}, "VINT = inf cannot be varied (a varied value must be a positive number)"},
      {negative_inf_window,
       {{TunedRecord::kSEMB}},
       "SEMB = -inf cannot be varied (a varied value must be a positive number)"},
      {exact, {{TunedRecord::kDTROU, 2147483647}}, "there is no hole 2147483648 (the description has 6 holes)"},
      {exact, {{TunedRecord::kVINT}, {TunedRecord::kDTROU, 1}, {TunedRecord::kVINT}}, "VINT is to be varied twice"},
      {exact, {{TunedRecord::kDTROU, 1}, {TunedRecord::kDTROU, 2}, {TunedRecord::kDTROU, 1}},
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
