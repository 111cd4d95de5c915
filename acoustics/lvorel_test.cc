#include "acoustics/lvorel.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A small vessel in SI units: 100 cm3 of air, a 1 cm2 window with a 1 cm
// plug, two open holes and one closed one; a light jet (natural angular
// frequency 2500 rad/s).
struct Vessel {
  int NTROU = 3;
  float PATM = 101325.0f, GAMMA = 1.4f, RHO = 1.2f, VINT = 1e-4f;
  std::vector<float> DTROU = {0.008f, 0.006f, 0.01f};
  std::vector<float> LCORRIGE = {0.01f, 0.012f, 0.015f};
  std::vector<float> CP = {0.0f, 0.0f, 1.0f};
  float LEMB = 0.01f, SEMB = 1e-4f, MA = 1.2e-7f, KA = 0.75f;
  float GAIN = 0.0f, PHASE = 0.0f;

  float react(float omega) const {
    float r = -12345.0f;
    lvorel(NTROU, PATM, GAMMA, RHO, VINT, DTROU, LCORRIGE, omega, CP, LEMB, SEMB, MA, KA, GAIN, PHASE, r);
    return r;
  }
  double gpr() const { return double{GAMMA} * PATM / RHO; }
  double conductance() const {
    double g = 0;
    for (int k = 0; k < NTROU; ++k) {
      g += (1 - CP[k]) * std::numbers::pi * DTROU[k] * DTROU[k] / 4 / LCORRIGE[k];
    }
    return g;
  }
  // Where Im(ZA) vanishes and where it has its pole.
  double helmholtz() const { return std::sqrt(gpr() * (conductance() + SEMB / LEMB) / VINT); }
  double pole() const { return std::sqrt(gpr() * conductance() / VINT); }
  double resonator(double w) const {  // Im(ZA) in closed form
    const double x = gpr() * conductance() / VINT - w * w;
    const double y = gpr() * SEMB / (VINT * LEMB);
    return w * (RHO * LEMB / SEMB) * (x + y) / x;
  }
  double oscillator(double w) const { return (w * MA - KA / w) / (SEMB * SEMB); }
};

struct BitsCase {
  float OMEGA, GAIN, PHASE;
  std::uint32_t want;
};

const BitsCase kBits[] = {
    {3000.0f, 0.0f, 0.0f, 0xcb68a6d2},
    {4000.0f, 0.0f, 0.0f, 0xc8929604},
    {6000.0f, 0.0f, 0.0f, 0x48c72dce},
    {4000.0f, 1.0f, 0.0f, 0xc8844dc4},
    {4000.0f, -1.0f, 0.0f, 0x48a0de44},
    {4000.0f, 0.7f, 0.3f, 0xc8b9c5ff},
    {6000.0f, 2.5f, -1.2f, 0x47e7b07a},
    {4000.0f, 0.00001f, 0.0f, 0xd0dfac1a},
    // Points where the float hole areas show, and where holding G or GPR
    // in float would.
    {3025.13623046875f, 1.0f, -1.2f, 0xca570b9a},
    {1925.68603515625f, 0.0f, 0.0f, 0x493d4b02},
    {4828.93603515625f, 0.7f, 0.3f, 0x483c09ef},
    // Near the oscillator's own resonance, where rounding Im(ZT) to float
    // shows.
    {4412.2314453125f, 2.5f, 0.3f, 0x4673930e},
    {4359.91943359375f, 1.0f, -1.2f, 0x45d235f4},
};

TEST(Lvorel, ReactanceBits) {
  for (const BitsCase& c : kBits) {
    Vessel v;
    v.GAIN = c.GAIN;
    v.PHASE = c.PHASE;
    const float got = v.react(c.OMEGA);
    EXPECT_EQ(bits(got), c.want) << "OMEGA=" << c.OMEGA << " GAIN=" << c.GAIN << " PHASE=" << c.PHASE << std::hex
                                 << " got 0x" << bits(got) << " (" << got << ") want 0x" << c.want;
  }
}

TEST(Lvorel, UncoupledResponseIsTheHelmholtzResonator) {
  Vessel v;
  for (double w : {1000.0, 2900.0, 3100.0, 4400.0, 8000.0}) {
    const float got = v.react(static_cast<float>(w));
    const double want = v.resonator(static_cast<float>(w));
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-5) << "OMEGA=" << w;
  }
  // The zero: negative just below the resonance, positive just above,
  // and small there.
  const double z = v.helmholtz();
  const float below = v.react(static_cast<float>(z * (1 - 1e-5)));
  const float above = v.react(static_cast<float>(z * (1 + 1e-5)));
  EXPECT_LT(below, 0.0f);
  EXPECT_GT(above, 0.0f);
  EXPECT_LT(std::fabs(below), 100.0f);
  EXPECT_LT(std::fabs(above), 100.0f);
  // The pole: the response runs off to +infinity below and comes back from
  // -infinity above.
  const double p = v.pole();
  const float under = v.react(static_cast<float>(p * (1 - 1e-5)));
  const float over = v.react(static_cast<float>(p * (1 + 1e-5)));
  EXPECT_GT(under, 1e9f);
  EXPECT_LT(over, -1e9f);
}

TEST(Lvorel, ClosedHolesAndNoHolesVentThroughTheWindowAlone) {
  Vessel none;
  none.NTROU = 0;
  Vessel closed;
  closed.CP = {1.0f, 1.0f, 1.0f};
  const double w0 = std::sqrt(none.gpr() * none.SEMB / (none.LEMB * none.VINT));
  for (float w : {500.0f, 3000.0f, static_cast<float>(w0 * 0.999), static_cast<float>(w0 * 1.001)}) {
    EXPECT_EQ(bits(closed.react(w)), bits(none.react(w))) << "OMEGA=" << w;
  }
  EXPECT_LT(none.react(static_cast<float>(w0 * 0.999)), 0.0f);
  EXPECT_GT(none.react(static_cast<float>(w0 * 1.001)), 0.0f);
}

TEST(Lvorel, HalfClosedHoleCountsHalfItsConductance) {
  Vessel half;
  half.CP = {0.5f, 0.0f, 1.0f};
  Vessel longer;  // the first hole open but twice as long
  longer.LCORRIGE[0] = 2.0f * longer.LCORRIGE[0];
  for (float w : {1000.0f, 2500.0f, 4000.0f, 6000.0f}) {
    EXPECT_EQ(bits(half.react(w)), bits(longer.react(w))) << "OMEGA=" << w;
  }
}

TEST(Lvorel, SignOfTheDiametersDoesNotCount) {
  Vessel v, neg;
  neg.DTROU = {-0.008f, 0.006f, -0.01f};
  for (float gain : {0.0f, 0.7f}) {
    v.GAIN = neg.GAIN = gain;
    for (float w : {1000.0f, 4000.0f, 6000.0f}) {
      EXPECT_EQ(bits(v.react(w)), bits(neg.react(w))) << "OMEGA=" << w << " GAIN=" << gain;
    }
  }
}

// Below the float 0.00001 the oscillator is left out and MA, KA, PHASE do
// not count; from it on (either sign) the coupled formula applies.
TEST(Lvorel, CouplingThreshold) {
  const float t = 0.00001f;
  const float below = std::nextafter(t, 0.0f);
  Vessel off;
  const float resonator = off.react(4000.0f);
  for (float gain : {0.0f, -0.0f, below, -below}) {
    for (float phase : {0.0f, 1.0f}) {
      Vessel v;
      v.GAIN = gain;
      v.PHASE = phase;
      v.MA = 5.0f;
      v.KA = -3.0f;
      EXPECT_EQ(bits(v.react(4000.0f)), bits(resonator))
          << std::hex << "GAIN bits 0x" << bits(gain) << " PHASE=" << phase;
    }
  }
  for (float gain : {t, -t}) {
    Vessel v;
    v.GAIN = gain;
    const double want = resonator / static_cast<double>(gain) + v.oscillator(4000.0);
    EXPECT_NEAR(v.react(4000.0f), want, std::fabs(want) * 1e-6) << std::hex << "GAIN bits 0x" << bits(gain);
  }
}

TEST(Lvorel, CoupledResponseAddsTheOscillator) {
  Vessel off;
  for (float w : {3000.0f, 4000.0f, 6000.0f}) {
    const double za = off.react(w);
    Vessel v;
    const double zt = v.oscillator(w);
    v.GAIN = 1.0f;
    EXPECT_NEAR(v.react(w), za + zt, 1e-6 * (std::fabs(za) + std::fabs(zt))) << "OMEGA=" << w;
    v.GAIN = -1.0f;
    EXPECT_NEAR(v.react(w), -za + zt, 1e-6 * (std::fabs(za) + std::fabs(zt))) << "OMEGA=" << w;
    // Doubling the gain halves the resonator's share only.
    v.GAIN = 2.0f;
    EXPECT_NEAR(v.react(w), za / 2 + zt, 1e-6 * (std::fabs(za) + std::fabs(zt))) << "OMEGA=" << w;
    // A quarter turn of phase leaves essentially the oscillator.
    v.GAIN = 1.0f;
    v.PHASE = static_cast<float>(std::numbers::pi / 2);
    EXPECT_NEAR(v.react(w), zt, 1e-6 * (std::fabs(za) + std::fabs(zt))) << "OMEGA=" << w;
  }
}

// A vessel whose pole falls exactly on OMEGA = 1: GPR = 1, VINT = 1 and one
// hole whose length equals its area.
TEST(Lvorel, ExactlyAtThePoleIsNotFinite) {
  Vessel v;
  v.PATM = v.GAMMA = v.RHO = v.VINT = 1.0f;
  v.NTROU = 1;
  v.DTROU = {1.0f};
  v.LCORRIGE = {static_cast<float>(std::numbers::pi / 4)};
  v.CP = {0.0f};
  EXPECT_TRUE(std::isinf(v.react(1.0f)));
  v.GAIN = 1.0f;
  EXPECT_TRUE(std::isnan(v.react(1.0f)));
  EXPECT_TRUE(std::isfinite(v.react(1.5f)));
}

}  // namespace
}  // namespace vrl
