#include "scale/gamme.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct Scale {
  std::array<float, 60> OGAM;
  std::array<std::string, 60> NOMNOT;
  Scale() {
    OGAM.fill(-7.0f);
    NOMNOT.fill("?");
  }
};

struct ScaleCase {
  int IDECAL;
  std::array<const char*, 13> names;
  std::array<std::uint32_t, 13> ogam;
};

// DIAPAS = 440 Hz, NTESS = 13.
const ScaleCase kScales[] = {
    {0,
     {"LA   ", "LA#  ", "SI   ", "DO   ", "DO#  ", "RE   ", "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# ",
      "LA   "},
     {0x452cc997, 0x45370fdb, 0x4541f286, 0x454d7ae6, 0x4559b2d5, 0x4566a4c1, 0x45745bbd, 0x458171c0, 0x45892439,
      0x45914bde, 0x4599efa6, 0x45a316f3, 0x45acc997}},
    {9,
     {"DO   ", "DO#  ", "RE   ", "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# ", "LA   ", "LA#  ", "SI   ",
      "DO   "},
     {0x44cd7ae6, 0x44d9b2d5, 0x44e6a4c1, 0x44f45bbd, 0x450171c0, 0x45092439, 0x45114bde, 0x4519efa6, 0x452316f3,
      0x452cc997, 0x45370fdb, 0x4541f286, 0x454d7ae6}},
    // Degree 12 (s = 14) is not twice degree 3 (s = 2): the exponent 14/12
    // is rounded to float before the power is taken.
    {-3,
     {"DO   ", "DO#  ", "RE   ", "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# ", "LA   ", "LA#  ", "SI   ",
      "DO   "},
     {0x454d7ae6, 0x4559b2d5, 0x4566a4c1, 0x45745bbd, 0x458171c0, 0x45892439, 0x45914bde, 0x4599efa6, 0x45a316f3,
      0x45acc997, 0x45b70fdb, 0x45c1f288, 0x45cd7ae6}},
    {12,
     {"LA   ", "LA#  ", "SI   ", "DO   ", "DO#  ", "RE   ", "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# ",
      "LA   "},
     {0x44acc997, 0x44b70fda, 0x44c1f286, 0x44cd7ae6, 0x44d9b2d5, 0x44e6a4c1, 0x44f45bbd, 0x450171c0, 0x45092439,
      0x45114bde, 0x4519efa6, 0x452316f3, 0x452cc997}},
    // Every degree below LA: s runs from -20 to -8.
    {20,
     {"DO#  ", "RE   ", "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# ", "LA   ", "LA#  ", "SI   ", "DO   ",
      "DO#  "},
     {0x4459b2d3, 0x4466a4c1, 0x44745bbd, 0x448171bf, 0x44892439, 0x44914bde, 0x4499efa5, 0x44a316f3, 0x44acc997,
      0x44b70fda, 0x44c1f286, 0x44cd7ae6, 0x44d9b2d5}},
    // Far below: the exponents -36/12 and -28/12 rounded to float give other
    // ratios than the unrounded ones would.
    {40,
     {"FA   ", "FA#  ", "SOL  ", "SOL# ", "LA   ", "LA#  ", "SI   ", "DO   ", "DO#  ", "RE   ", "RE#  ", "MI   ",
      "FA   "},
     {0x43892438, 0x43914bde, 0x4399efa5, 0x43a316f1, 0x43acc997, 0x43b70fda, 0x43c1f285, 0x43cd7ae6, 0x43d9b2d3,
      0x43e6a4c0, 0x43f45bbd, 0x440171bf, 0x44092438}},
};

TEST(Gamme, NamesAndFrequenciesOfEachDegree) {
  for (const ScaleCase& c : kScales) {
    Scale s;
    gamme(440.0f, 13, c.IDECAL, s.OGAM, s.NOMNOT);
    for (int i = 0; i < 13; ++i) {
      SCOPED_TRACE(testing::Message() << "IDECAL=" << c.IDECAL << " degree " << i + 1);
      EXPECT_EQ(s.NOMNOT[i], c.names[i]);
      EXPECT_EQ(s.NOMNOT[i].size(), 5u);
      EXPECT_EQ(bits(s.OGAM[i]), c.ogam[i]) << std::hex << "got 0x" << bits(s.OGAM[i]) << " (" << s.OGAM[i] << ")";
    }
    EXPECT_EQ(s.OGAM[13], -7.0f) << "IDECAL=" << c.IDECAL;
    EXPECT_EQ(s.NOMNOT[13], "?") << "IDECAL=" << c.IDECAL;
  }
}

TEST(Gamme, ReferenceIsDiapasTimesTwoPi) {
  Scale s;
  gamme(440.0f, 1, 0, s.OGAM, s.NOMNOT);
  EXPECT_EQ(s.OGAM[0], 2764.599365234375f);
  EXPECT_EQ(s.NOMNOT[0], "LA   ");
}

// Octaves of the reference are exact: 2 to a whole-number exponent.
TEST(Gamme, OctavesOfTheReferenceAreExact) {
  const float diapas[] = {440.0f, 415.3f, 1.0f, 0.001f};
  for (float d : diapas) {
    for (int idecal : {-3, 0, 5, 12, 20}) {
      Scale s;
      gamme(d, 45, idecal, s.OGAM, s.NOMNOT);
      const int ref = idecal;  // element of degree IDECAL + 1
      for (int oct : {-2, -1, 1, 2}) {
        const int at = ref + 12 * oct;
        if (at < 0 || at >= 45 || ref < 0 || ref >= 45) continue;
        const float want = static_cast<float>(static_cast<double>(s.OGAM[ref]) * std::exp2(oct));
        EXPECT_EQ(bits(s.OGAM[at]), bits(want)) << "DIAPAS=" << d << " IDECAL=" << idecal << " octave " << oct;
        EXPECT_EQ(s.NOMNOT[at], "LA   ");
      }
    }
  }
}

TEST(Gamme, DegreeOneOfIdecalNineIsThreeQuartersOfAnOctaveDown) {
  Scale s;
  gamme(440.0f, 13, 9, s.OGAM, s.NOMNOT);
  const double want = 440.0 * std::exp2(-0.75) * 6.28318;
  EXPECT_NEAR(s.OGAM[0], want, want * 1e-6);
  EXPECT_EQ(s.OGAM[9], 2764.599365234375f);
}

TEST(Gamme, NoDegreeWritesNothing) {
  for (int ntess : {0, -1, -60}) {
    Scale s;
    gamme(440.0f, ntess, 0, s.OGAM, s.NOMNOT);
    for (int i = 0; i < 60; ++i) {
      ASSERT_EQ(s.OGAM[i], -7.0f) << "NTESS=" << ntess;
      ASSERT_EQ(s.NOMNOT[i], "?") << "NTESS=" << ntess;
    }
  }
}

TEST(Gamme, NamesCycleInBothDirections) {
  const char* const kNoms[] = {"LA   ", "LA#  ", "SI   ", "DO   ", "DO#  ", "RE   ",
                               "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# "};
  // Degree 1 with step counts s = -IDECAL over a wide range, including the
  // far reaches where the biased octave product alone would go wrong.
  for (int s = -40000; s <= 40000; ++s) {
    if (std::abs(s) > 100 && std::abs(s) < 33000 && s % 97 != 0) continue;
    std::array<float, 1> ogam{};
    std::array<std::string, 1> nom{};
    gamme(440.0f, 1, -s, ogam, nom);
    const int m = ((s % 12) + 12) % 12;
    ASSERT_EQ(nom[0], kNoms[m]) << "s=" << s;
  }
}

TEST(Gamme, NonPositiveDiapasIsComputedAsGiven) {
  Scale s;
  gamme(-440.0f, 2, 0, s.OGAM, s.NOMNOT);
  EXPECT_EQ(s.OGAM[0], -2764.599365234375f);
  gamme(0.0f, 2, 0, s.OGAM, s.NOMNOT);
  EXPECT_EQ(s.OGAM[0], 0.0f);
  EXPECT_EQ(s.OGAM[1], 0.0f);
}

}  // namespace
}  // namespace vrl
