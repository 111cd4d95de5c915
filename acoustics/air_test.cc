#include "acoustics/air.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vrl {
namespace {

// The speed of sound of an ideal mixture of ideal gases, sqrt(gamma R T /
// M), gamma from the molar heat capacities of the constituents at 300 K
// (cp: N2 29.12, O2 29.38, Ar 20.79, CO2 37.12, H2O 33.58 J/(mol K)). It
// leaves out the virial terms of the real gas, which raise the speed by a
// few parts in 10^4 at these pressures: Cramer's values lie within 0.1 % of
// it, and a coefficient written in the wrong place or a humidity taken as
// a fraction instead of a percent moves them further than that.
double ideal_speed(const AirState& s, double celsius) {
  const double R = 8.314462;
  const double xw = s.water_fraction, xc = s.co2_fraction;
  const double dry = 1.0 - xw;
  // Dry air's N2, O2, Ar with the CO2 taken from the N2.
  const double xn = dry * 0.78084 - xc, xo = dry * 0.20946, xa = dry * 0.00934;
  const double cp = xn * 29.12 + xo * 29.38 + xa * 20.79 + xc * 37.12 + xw * 33.58;
  const double M = (xn * 28.0134 + xo * 31.9988 + xa * 39.948 + xc * 44.0095 + xw * 18.01528) * 1e-3;
  const double gamma = cp / (cp - R);
  return std::sqrt(gamma * R * (celsius + 273.15) / M);
}

TEST(Air, SpeedAgainstTheIdealGasMixtureAtTenPoints) {
  const Air points[] = {
      {0.0f, 0.0f, 0.0314f, 101.325f}, {10.0f, 0.0f, 0.04f, 101.325f},  {20.0f, 0.0f, 0.04f, 101.325f},
      {30.0f, 0.0f, 0.04f, 101.325f},  {20.0f, 50.0f, 0.04f, 101.325f}, {20.0f, 100.0f, 0.04f, 101.325f},
      {30.0f, 90.0f, 0.04f, 101.325f}, {25.0f, 60.0f, 1.0f, 101.325f},  {15.0f, 40.0f, 0.04f, 80.0f},
      {5.0f, 80.0f, 0.5f, 95.0f},
  };
  for (const Air& a : points) {
    const AirState s = air_state(a);
    const double ideal = ideal_speed(s, a.celsius);
    EXPECT_NEAR(s.speed / ideal - 1.0, 0.0, 1e-3) << a.celsius << " C, " << a.humidity << " %, " << a.co2 << " % CO2, "
                                                  << a.kpa << " kPa: " << s.speed << " m/s against " << ideal;
  }
}

// Dry air, 101.325 kPa: 331.46 m/s at 0 C (0.0314 % CO2, Cramer's
// standard air: the dry-air figure quoted from his paper) and 343.36 m/s
// at 20 C (0.04 %), both worked by hand from the published coefficients;
// the CIPM-2007 densities 1.2930 and 1.2046 kg/m3 (the ideal gas's 1.2922
// and 1.2041 divided by the compressibility 0.99942 and 0.99964).
TEST(Air, DryAirAtZeroAndTwentyDegrees) {
  const AirState zero = air_state({0.0f, 0.0f, 0.0314f, 101.325f});
  EXPECT_NEAR(zero.speed, 331.46, 0.01);
  EXPECT_NEAR(zero.density, 1.2930, 0.0001);
  EXPECT_EQ(zero.water_fraction, 0.0);
  const AirState twenty = air_state(Air{});
  EXPECT_NEAR(twenty.speed, 343.36, 0.01);
  EXPECT_NEAR(twenty.density, 1.2046, 0.0001);
  EXPECT_NEAR(twenty.pascals, 101325.0, 0.01);
}

// Warm breath: every condition moves the speed the way the physics does,
// by about what the makers' rules of thumb say (cents of the pitch).
TEST(Air, EachConditionMovesThePitchByItsKnownAmount) {
  const auto cents = [](const Air& a) { return 1200.0 * std::log2(air_state(a).speed / air_state(Air{}).speed); };
  EXPECT_NEAR(cents({21.0f, 0.0f, 0.04f, 101.325f}), 2.95, 0.05);  // +1 K: sqrt(T)
  EXPECT_NEAR(cents({20.0f, 100.0f, 0.04f, 101.325f}), 6.2, 0.3);  // saturated at 20 C
  EXPECT_NEAR(cents({20.0f, 0.0f, 1.0f, 101.325f}), -4.3, 0.1);    // 1 % CO2
  EXPECT_NEAR(cents({20.0f, 0.0f, 0.04f, 80.0f}), -0.1, 0.1);      // the pressure hardly matters
}

TEST(Air, OutsideTheFittedRangeIsSaid) {
  EXPECT_EQ(outside_formula_range(Air{}), "");
  EXPECT_EQ(outside_formula_range({30.0f, 100.0f, 1.0f, 102.0f}), "");
  EXPECT_EQ(outside_formula_range({35.0f, 100.0f, 4.0f, 101.325f}),
            "35 C is above the 30 C the speed of sound was fitted to; 4 % CO2 is above the 1 % the speed of sound "
            "was fitted to");
  EXPECT_EQ(outside_formula_range({-5.0f, 0.0f, 0.04f, 60.0f}),
            "-5 C is below the 0 C the speed of sound was fitted from; 60 kPa is outside the 75 to 102 kPa the speed "
            "of sound was fitted over");
}

}  // namespace
}  // namespace vrl
