// Tests of the notes as they sound: the pole of the reactance is never
// taken for a note, and the search follows the note's target.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "testing/float_bits.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"

namespace vrl {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(VRL_SOURCE_DIR) / "examples";

// Every fingering of the pendant's four holes given to every degree, the
// window's coupling to the jet switched off: the reactance is then the
// vessel's alone, whose one zero is the Helmholtz resonance
//   OMEGA^2 = GPR (G + SEMB / LEMB) / VINT
// and whose pole lies at OMEGA^2 = GPR G / VINT. The notes found must be the
// first, never the second, and a described choice at the second is flagged.
TEST(SoundingNote, GeneratedFingeringsSoundTheHelmholtzResonanceNeverThePole) {
  Description d = example_description(kExamples / "pendant4");
  d.GAIN = 0.0f;
  int poles_taken = 0, notes = 0, without_mode = 0;
  for (int code = 0; code < 16; ++code) {
    for (int row = 0; row < d.NTESS; ++row) {
      for (int h = 0; h < 4; ++h)
        d.DOIGTE[static_cast<std::size_t>(row)][static_cast<std::size_t>(h)] = (code >> h) & 1;
    }
    for (const NoteResult& n : evaluate(d, 0, {nullptr, true})) {
      SCOPED_TRACE(testing::Message() << "fingering " << code << ", degree " << n.degree);
      const double gpr = static_cast<double>(d.GAMMA) * static_cast<double>(d.PATM) / static_cast<double>(d.RHO);
      double G = 0.0;
      for (std::size_t h = 0; h < 4; ++h) {
        const double area = static_cast<double>(d.DTROU[h]) * static_cast<double>(d.DTROU[h]) * (std::acos(-1.0) / 4.0);
        if (n.open[h]) G += area / static_cast<double>(n.LCORRIGE[h]);
      }
      const double vint = static_cast<double>(d.VINT);
      const double helmholtz = std::sqrt(gpr * (G + static_cast<double>(d.SEMB) / static_cast<double>(n.LEMB)) / vint);
      const double pole = std::sqrt(gpr * G / vint);
      const double low = static_cast<double>(n.sweep.front().omega), high = static_cast<double>(n.sweep.back().omega);
      ++notes;
      if (helmholtz > low && helmholtz < high) {
        ASSERT_TRUE(std::isfinite(n.OTUBE));
        EXPECT_NEAR(n.OTUBE, helmholtz, 2e-3 * helmholtz);  // a linear interpolation over one step
      } else {
        EXPECT_TRUE(std::isnan(n.OTUBE)) << n.OTUBE;
        EXPECT_EQ(n.warning, ModeWarning::kNoMode);
        ++without_mode;
      }
      const bool at_pole = std::isfinite(n.described.OTUBE) && std::fabs(n.described.OTUBE - pole) < 0.006 * n.OREF;
      EXPECT_EQ(n.described.pole, at_pole) << "described " << n.described.OTUBE << ", pole " << pole;
      poles_taken += n.described.pole ? 1 : 0;
    }
  }
  // The table holds the fault it guards against: the described search
  // takes the pole for a note in many of these cases.
  EXPECT_GT(poles_taken, 10);
  EXPECT_GT(notes - without_mode, 100);
}

// The two cases found by hand: LA#4 of the transverse ocarina with
// 001110111111 (its reactance jumps from +9.1e7 to -4.4e8 between two
// samples) and the pendant's DO5 with 0001 (579.6 Hz, the only crossing its
// sweep sees). Both are a pole; both fingerings have no mode near the note.
TEST(SoundingNote, TheTwoPolesFoundByHandAreFlaggedAndNotSounded) {
  struct Case {
    const char* example;
    int degree;
    std::vector<int> row;
    float described_hz;  // what the plain run reports, to 0.1 Hz
  };
  const Case cases[] = {
      {"transverse12", 2, {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, 466.6f},
      {"pendant4", 1, {0, 0, 0, 1}, 579.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    Description d = example_description(kExamples / c.example);
    for (std::size_t h = 0; h < c.row.size(); ++h) d.DOIGTE[static_cast<std::size_t>(c.degree - 1)][h] = c.row[h];
    const NoteResult sound = evaluate(d, c.degree).at(0);
    EvaluationOptions described;
    described.described_choice = true;
    const NoteResult plain = evaluate(d, c.degree, described).at(0);
    // The described figures are the plain run's, to the bit.
    EXPECT_EQ(hex_bits(sound.described.OTUBE), hex_bits(plain.OTUBE));
    EXPECT_EQ(hex_bits(sound.described.CENTS), hex_bits(plain.CENTS));
    EXPECT_NEAR(plain.sounding_hz(), c.described_hz, 0.05f);
    EXPECT_TRUE(sound.described.pole);
    EXPECT_FALSE(plain.described.pole);  // the plain choice does not look
    EXPECT_TRUE(std::isnan(sound.OTUBE));
    EXPECT_EQ(sound.warning, ModeWarning::kNoMode);
    const std::vector<std::string> lines = pole_warnings({sound});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("is the pole of the reactance, not a mode; the note has no mode in its sweep"),
              std::string::npos)
        << lines[0];
  }
}

// A diatonic row aims at its target, not at its chromatic degree: each row
// of a diatonic file given the targets of its notes sounds what the same
// fingering sounds in a chromatic file whose degree is that note.
TEST(SoundingNote, ADiatonicRowSoundsWhatTheSameFingeringSoundsOnItsChromaticDegree) {
  // The pendant's chromatic octave DO5 to DO6, and the major scale on DO5
  // with the same rows: its degrees 2 to 8 lie up to 5 semitones above the
  // chromatic degrees of the same number, where a sweep around the
  // chromatic degree does not reach.
  const Description chromatic = example_description(kExamples / "pendant4");
  const int degrees[] = {1, 3, 5, 6, 8, 10, 12, 13};
  Description diatonic = chromatic;
  diatonic.NTESS = 8;
  for (std::size_t k = 0; k < 8; ++k) diatonic.DOIGTE[k] = chromatic.DOIGTE[static_cast<std::size_t>(degrees[k] - 1)];
  const std::vector<NoteResult> want = evaluate(chromatic);
  std::string rows = "degree,target\n";
  const char* names[] = {"DO5", "RE5", "MI5", "FA5", "SOL5", "LA5", "SI5", "DO6"};
  for (int k = 0; k < 8; ++k) rows += std::to_string(k + 1) + "," + names[k] + "\n";
  TargetPlan plan;
  plan.file = load_targets(std::string_view(rows), "d-major.csv");
  const std::vector<NoteResult> got = evaluate(diatonic, resolve_targets(plan, diatonic));
  ASSERT_EQ(got.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(names[k]);
    const NoteResult& c = want[static_cast<std::size_t>(degrees[k] - 1)];
    // The same pitch within a float or two (the target from its name, the
    // chromatic degree from the scale), so the same sweep within as much.
    EXPECT_NEAR(got[k].OTUBE, c.OTUBE, 1e-6f * c.OTUBE);
    EXPECT_NEAR(got[k].target_cents, c.CENTS, 0.01f);
    EXPECT_EQ(got[k].warning, c.warning);
  }
  // SI5's row, searched around FA#5 as the plain run searches degree 7,
  // meets only the pole there: the warning names the note aimed at.
  EXPECT_TRUE(got[6].described.pole);
  const std::vector<std::string> lines = pole_warnings(got);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("degree 7 (SI): the plain run's ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace vrl
