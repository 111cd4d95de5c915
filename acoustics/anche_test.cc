#include "acoustics/anche.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Jet of width 2, length 0.5, KJET 0.5, thickness 0.1, speed 2500, detuning
// slope 800, in air of density 0.0012: natural angular frequency
// OMEGA0 = KJET VJET / LJET = 2500.
struct Jet {
  float BJET = 2.0f, LJET = 0.5f, KJET = 0.5f, HJET = 0.1f, VJET = 2500.0f, DVJET = 800.0f, RHO = 0.0012f;
  int IANCHE = 0;
  float MA = -1.0f, KA = -1.0f;
  Jet& at(float omega) {
    anche(omega, BJET, LJET, KJET, HJET, VJET, DVJET, IANCHE, RHO, MA, KA);
    return *this;
  }
};

double speed(const Jet& j, double omega) { return j.VJET + j.DVJET * (omega / (j.KJET * j.VJET / j.LJET) - 1.0); }

struct BitsCase {
  int IANCHE;
  float OMEGA;
  std::uint32_t MA, KA;
};

const BitsCase kBits[] = {
    {0, 1800.0f, 0x38fba883, 0x441b67c1}, {0, 2500.0f, 0x38fba883, 0x443b8000}, {0, 3100.7f, 0x38fba883, 0x4459712e},
    {1, 1800.0f, 0x41c80000, 0x4191a9fc}, {1, 2500.0f, 0x41c80000, 0x41a00000}, {1, 3100.7f, 0x41c80000, 0x41ac4d66},
};

TEST(Anche, MassAndStiffnessBits) {
  for (const BitsCase& c : kBits) {
    Jet j;
    j.IANCHE = c.IANCHE;
    j.at(c.OMEGA);
    EXPECT_EQ(bits(j.MA), c.MA) << "IANCHE=" << c.IANCHE << " OMEGA=" << c.OMEGA << std::hex << " MA got 0x"
                                << bits(j.MA);
    EXPECT_EQ(bits(j.KA), c.KA) << "IANCHE=" << c.IANCHE << " OMEGA=" << c.OMEGA << std::hex << " KA got 0x"
                                << bits(j.KA);
  }
}

TEST(Anche, JetNaturalFrequencyFollowsTheSpeed) {
  for (float omega : {900.0f, 1800.0f, 2500.0f, 3100.7f, 4000.0f}) {
    Jet j;
    j.at(omega);
    const double w = j.KJET * speed(j, omega) / j.LJET;
    EXPECT_NEAR(j.KA / static_cast<double>(j.MA), w * w, w * w * 2e-7) << "OMEGA=" << omega;
    EXPECT_NEAR(j.MA, 0.1 * 0.0012 * 2.0 * 0.5, 1.2e-4 * 1e-7);
  }
  // Driven at its natural frequency the jet keeps its own speed.
  Jet j;
  j.at(2500.0f);
  EXPECT_EQ(j.KA, 750.0f);
}

TEST(Anche, NoDetuningSlopeMakesTheOscillatorFixed) {
  for (int ianche : {0, 1}) {
    Jet ref;
    ref.DVJET = 0.0f;
    ref.IANCHE = ianche;
    ref.at(2500.0f);
    for (float omega : {10.0f, 1800.0f, 3100.7f, 1e6f}) {
      Jet j = ref;
      j.at(omega);
      EXPECT_EQ(bits(j.MA), bits(ref.MA)) << "IANCHE=" << ianche << " OMEGA=" << omega;
      EXPECT_EQ(bits(j.KA), bits(ref.KA)) << "IANCHE=" << ianche << " OMEGA=" << omega;
    }
  }
}

TEST(Anche, OnlyOneSelectsTheReed) {
  for (float omega : {1800.0f, 3100.7f}) {
    Jet zero;
    zero.at(omega);
    for (int ianche : {2, -1, 7}) {
      Jet j;
      j.IANCHE = ianche;
      j.at(omega);
      EXPECT_EQ(bits(j.MA), bits(zero.MA)) << "IANCHE=" << ianche;
      EXPECT_EQ(bits(j.KA), bits(zero.KA)) << "IANCHE=" << ianche;
    }
  }
}

TEST(Anche, JetMassScalesWithDensityNotItsFrequency) {
  Jet j1, j2;
  j2.RHO = 2.0f * j1.RHO;
  j1.at(3100.7f);
  j2.at(3100.7f);
  EXPECT_EQ(j2.MA, 2.0f * j1.MA);
  EXPECT_EQ(j2.KA, 2.0f * j1.KA);
}

TEST(Anche, ReedIgnoresDensityAndScalesWithThickness) {
  Jet thin, thick, dense;
  thin.IANCHE = thick.IANCHE = dense.IANCHE = 1;
  thick.HJET = 2.0f * thin.HJET;
  dense.RHO = 1000.0f;
  thin.at(1800.0f);
  thick.at(1800.0f);
  dense.at(1800.0f);
  EXPECT_NEAR(thin.MA, 250.0 * 2.0 * 0.5 * 0.1, 1e-5);
  EXPECT_EQ(bits(dense.MA), bits(thin.MA));
  EXPECT_EQ(bits(dense.KA), bits(thin.KA));
  EXPECT_EQ(thick.MA, 2.0f * thin.MA);
  EXPECT_EQ(thick.KA, 8.0f * thin.KA);
  // KA = 2 KJET^2 U BJET HJET^3 / LJET^3.
  const double u = speed(thin, 1800.0);
  EXPECT_NEAR(thin.KA, 2 * 0.25 * u * 2.0 * 0.001 / 0.125, 1e-5);
}

TEST(Anche, SlowerDrivingLowersTheStiffness) {
  for (int ianche : {0, 1}) {
    Jet lo, mid, hi;
    lo.IANCHE = mid.IANCHE = hi.IANCHE = ianche;
    lo.at(1800.0f);
    mid.at(2500.0f);
    hi.at(3100.7f);
    EXPECT_LT(lo.KA, mid.KA) << "IANCHE=" << ianche;
    EXPECT_LT(mid.KA, hi.KA) << "IANCHE=" << ianche;
  }
  // The jet's stiffness goes as U^2, the reed's as U.
  Jet jet, reed;
  reed.IANCHE = 1;
  const double u_ratio = speed(jet, 1800.0) / speed(jet, 2500.0);
  const float jet_hi = jet.at(2500.0f).KA, reed_hi = reed.at(2500.0f).KA;
  EXPECT_NEAR(jet.at(1800.0f).KA / jet_hi, u_ratio * u_ratio, 1e-6);
  EXPECT_NEAR(reed.at(1800.0f).KA / reed_hi, u_ratio, 1e-6);
}

TEST(Anche, ZeroSpeedIsNotFinite) {
  Jet j;
  j.VJET = 0.0f;
  j.at(1800.0f);
  EXPECT_FALSE(std::isfinite(j.KA));
}

}  // namespace
}  // namespace vrl
