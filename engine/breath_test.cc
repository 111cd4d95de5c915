// Tests of the breath curve: the jet speed a pressure blows, the in-tune
// pressure of every note and the notes with a jet speed each.
#include "engine/breath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "testing/float_bits.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"

namespace vrl {
namespace {

bool same_bits(float a, float b) { return hex_bits(a) == hex_bits(b); }

const std::filesystem::path kExamples = std::filesystem::path(VRL_SOURCE_DIR) / "examples";

// Bernoulli's jet, p = rho v^2 / 2, in every unit: 240 Pa through air of
// 1.2 kg/m3 blows 20 m/s, written as the unit writes the density.
TEST(Breath, JetSpeedIsBernoulliInTheDescriptionsUnit) {
  struct Case {
    LengthUnit unit;
    float RHO;
    double speed;  // 20 m/s in the unit
  };
  const Case cases[] = {
      {LengthUnit::kM, 1.2f, 20.0},
      {LengthUnit::kCm, 1.2e-6f, 2000.0},
      {LengthUnit::kMm, 1.2e-9f, 20000.0},
      {LengthUnit::kIn, 1.9664477e-5f, 20.0 / 0.0254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(unit_name(c.unit));
    EXPECT_NEAR(density_si(c.RHO, c.unit), 1.2, 1.2e-6);
    const float v = jet_speed(240.0, c.RHO, c.unit);
    EXPECT_NEAR(v, c.speed, c.speed * 1e-6);
    EXPECT_NEAR(jet_pressure(v, c.RHO, c.unit), 240.0, 240.0 * 1e-6);
  }
  EXPECT_TRUE(std::isnan(jet_speed(240.0, 0.0f, LengthUnit::kM)));
}

// With every jet speed the description's own, the notes are evaluate's to
// the bit; each note with its own speed is that note of a description
// with that speed.
TEST(Breath, NotesAtTheirJetSpeedsAreTheEvaluation) {
  const Description d = example_description(kExamples / "transverse12");
  const std::vector<NoteResult> plain = evaluate(d);
  const std::vector<NoteResult> same = evaluate_at_jets(d, std::vector<float>(21, d.VJET));
  ASSERT_EQ(same.size(), plain.size());
  std::vector<float> jets;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    EXPECT_TRUE(same_bits(same[k].OTUBE, plain[k].OTUBE)) << "degree " << k + 1;
    EXPECT_TRUE(same_bits(same[k].described.OTUBE, plain[k].described.OTUBE)) << "degree " << k + 1;
    jets.push_back(d.VJET * (0.5f + 0.05f * static_cast<float>(k)));
  }
  const std::vector<NoteResult> each = evaluate_at_jets(d, jets);
  for (std::size_t k : {0u, 7u, 20u}) {
    Description one = d;
    one.VJET = jets[k];
    EXPECT_TRUE(same_bits(each[k].OTUBE, evaluate(one)[k].OTUBE)) << "degree " << k + 1;
  }
}

// The note's cents with the pressure pa.
float at_pressure(const BreathNote& n, float pa) {
  static const Description d = example_description(kExamples / "transverse12");
  Description at = d;
  at.VJET = jet_speed(pa, d.RHO, LengthUnit::kM);
  return evaluate(at, n.degree).front().CENTS;
}

// Over 50 to 3000 Pa each note of the transverse ocarina rises with the
// pressure and is in tune where it rises through tune; that pressure, as a jet speed in the
// description, gives the note within 0.1 cent. The curve rises from the
// lowest note to the highest.
TEST(Breath, EveryInTunePressureGivesItsNoteInTune) {
  const Description d = example_description(kExamples / "transverse12");
  BreathSettings s;
  s.low_pa = 50.0;
  s.high_pa = 3000.0;
  const BreathResult r = breath_sweep(d, s);
  EXPECT_NEAR(r.density, 1.2, 1e-6);
  ASSERT_EQ(r.pressures.size(), 33u);
  EXPECT_EQ(r.pressures.front(), 50.0f);
  EXPECT_EQ(r.pressures.back(), 3000.0f);
  ASSERT_EQ(r.notes.size(), 21u);
  int in_tune = 0;
  for (const BreathNote& n : r.notes) {
    SCOPED_TRACE("degree " + std::to_string(n.degree) + " " + n.name);
    if (std::isfinite(n.high_cents)) {  // NaN: the mode left the sweep
      EXPECT_LT(n.low_cents, n.high_cents);
    }
    EXPECT_EQ(n.low_cents, n.cents.front());
    if (std::isnan(n.in_tune_pa)) {
      EXPECT_EQ(n.crossings, 0);
      continue;
    }
    ++in_tune;
    // Some notes fall a little before they rise: in tune twice, the
    // pressure given is where the pitch rises through tune.
    EXPECT_EQ(n.crossings, 1 + static_cast<int>(n.also_in_tune_pa.size()));
    EXPECT_GT(at_pressure(n, n.in_tune_pa * 1.02f), 0.0f);
    EXPECT_LT(at_pressure(n, n.in_tune_pa * 0.98f), 0.0f);
    EXPECT_GT(n.in_tune_pa, 50.0f);
    EXPECT_LT(n.in_tune_pa, 3000.0f);
    Description at = d;
    at.VJET = jet_speed(n.in_tune_pa, d.RHO, LengthUnit::kM);
    const NoteResult note = evaluate(at, n.degree).front();
    EXPECT_LE(std::fabs(note.CENTS), 0.1f) << note.CENTS;
    EXPECT_LE(std::fabs(n.in_tune_cents), kBreathInTuneCents);
  }
  EXPECT_GE(in_tune, 15);
}

// The same instrument written in mm has the same curve: the pressures do
// not depend on the unit.
TEST(Breath, TheCurveDoesNotDependOnTheUnit) {
  const Description m = example_description(kExamples / "pendant4");
  Description mm = m;
  mm.RHO = 1.2e-9f;
  mm.PATM = 101.325f;
  const auto scale = [](float& v, double by) { v = static_cast<float>(static_cast<double>(v) * by); };
  for (int i = 0; i < mm.NTROU; ++i) {
    scale(mm.DTROU[static_cast<std::size_t>(i)], 1000.0);
    scale(mm.LBRUTE[static_cast<std::size_t>(i)], 1000.0);
    scale(mm.RREF[static_cast<std::size_t>(i)], 1000.0);
  }
  for (float* v : {&mm.DCOL, &mm.LCOL, &mm.DLEMB0, &mm.BJET, &mm.LJET, &mm.HJET, &mm.VJET, &mm.DVJET})
    scale(*v, 1000.0);
  scale(mm.SEMB, 1e6);
  scale(mm.VINT, 1e9);
  BreathSettings s;
  s.low_pa = 50.0;
  s.high_pa = 3000.0;
  const BreathResult in_m = breath_sweep(m, s);
  s.unit = LengthUnit::kMm;
  const BreathResult in_mm = breath_sweep(mm, s);
  for (std::size_t k = 0; k < in_m.notes.size(); ++k) {
    SCOPED_TRACE("degree " + std::to_string(k + 1));
    ASSERT_EQ(std::isnan(in_m.notes[k].in_tune_pa), std::isnan(in_mm.notes[k].in_tune_pa));
    if (!std::isnan(in_m.notes[k].in_tune_pa)) {
      EXPECT_NEAR(in_mm.notes[k].in_tune_pa, in_m.notes[k].in_tune_pa, 1e-3 * in_m.notes[k].in_tune_pa);
    }
    EXPECT_NEAR(in_mm.notes[k].low_cents, in_m.notes[k].low_cents, 0.01);
  }
}

TEST(Breath, TheReedAndADensityThatIsNotOneAreRefused) {
  BreathSettings s;
  s.low_pa = 100.0;
  s.high_pa = 1000.0;
  const Description reed = example_description(kExamples / "reed");
  Description no_air = example_description(kExamples / "pendant4");
  no_air.RHO = 0.0f;
  struct Case {
    const Description* d;
    const char* message;
  };
  const Case cases[] = {
      {&reed,
       "description: the excitation is the reed (IANCHE = 1), which has no jet: its pitch does not follow a blowing "
       "pressure in this model"},
      {&no_air, "description: RHO = 0 is not a positive density: no jet speed follows from a pressure"},
  };
  for (const Case& c : cases) {
    try {
      breath_sweep(*c.d, s);
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.kind(), Fault::kInvalid);
    }
  }
}

}  // namespace
}  // namespace vrl
