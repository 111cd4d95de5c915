// Tests of the true zeros of a sampled reactance: the pole set apart by
// where it lies, whatever the size of the samples around it.
#include "modes/modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "modes/zero.h"
#include "testing/float_bits.h"
#include "vrl/model.h"

namespace vrl {
namespace {

// A reactance-like curve with a zero at z and a pole at p:
// k (x - z) / (p - x), sampled at 100 points from 706 to 1300 (step 6).
struct Curve {
  double z, p, k;
  float operator()(float x) const {
    const double v = static_cast<double>(x);
    return static_cast<float>(k * (v - z) / (p - v));
  }
};

std::vector<float> abscissae() {
  std::vector<float> ab;
  for (int i = 1; i <= kSweepSamples; ++i) ab.push_back(static_cast<float>(700.0 + 6.0 * i));
  return ab;
}

TEST(TrueZeros, ThePoleIsNeverAZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string what;
    Curve curve;
    double pole;                // as the caller knows it
    std::vector<double> zeros;  // expected, within 1e-3 (the interpolation of a curved stretch)
    bool crossing;
  };
  const Case cases[] = {
      {"the pole alone in the sweep (the finder of zero.h passes it: it is the only change)",
       {2000.0, 1000.5, 1.0},
       1000.5,
       {},
       true},
      {"a zero alone, the pole outside the sweep", {900.0, 2000.0, 1.0}, 2000.0, {900.0}, false},
      {"a zero below the pole, the pole inside the sweep", {850.0, 1100.3, 1.0}, 1100.3, {850.0}, true},
      {"a zero and the pole in the same step, no sign change of the samples",
       {1000.2, 1001.1, 1.0},
       1001.1,
       {1000.2},
       true},
      {"a zero above the pole in the pole's own step", {1003.5, 1001.1, -1.0}, 1001.1, {1003.5}, true},
      {"a zero in the last step, the pole inside the sweep (the two sides of the pole take two points more)",
       {1297.0, 1000.5, 1.0},
       1000.5,
       {1297.0},
       true},
      {"no pole given: every sign change is a zero", {900.0, 3000.0, 1.0}, nan, {900.0}, false},
  };
  const std::vector<float> ab = abscissae();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> ord;
    for (float x : ab) ord.push_back(c.curve(x));
    std::vector<float> zpos(ab.size() + 1, 0.0f);
    const TrueZeros found = true_zeros(ab, ord, c.pole, c.curve, zpos);
    ASSERT_EQ(found.count, static_cast<int>(c.zeros.size()));
    for (std::size_t k = 0; k < c.zeros.size(); ++k) EXPECT_NEAR(zpos[k], c.zeros[k], 1e-3 * c.zeros[k]);
    EXPECT_EQ(found.pole_crossing, c.crossing);
    EXPECT_EQ(found.pole_bracket >= 0, std::isfinite(c.pole) && c.pole > ab.front() && c.pole < ab.back());
  }
}

TEST(TrueZeros, AZeroBetweenSamplesIsPlacedAsTheFinderPlacesIt) {
  // Away from the pole the interpolation is the zero finder's, to the bit,
  // so that a note whose search took no pole keeps its figures.
  const Curve curve{1111.1, 5000.0, 3.0};
  const std::vector<float> ab = abscissae();
  std::vector<float> ord;
  for (float x : ab) ord.push_back(curve(x));
  std::vector<float> zpos(ab.size() + 1), described(kMaxZeros);
  const TrueZeros found = true_zeros(ab, ord, 5000.0, curve, zpos);
  int isigne = 0, nz = 0;
  zero(kSweepSamples, ab, ord, isigne, nz, described, nullptr);
  ASSERT_EQ(found.count, 1);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(hex_bits(zpos[0]), hex_bits(described[0]));
}

TEST(TrueZeros, ExactlyZeroSamplesCarryTheSignBeforeThem) {
  // +2, 0, -3: one zero, at the zero sample; +1, 0, +1: none (touching
  // zero is no crossing); a first sample of zero starts no change.
  const auto flat = [](float) { return 1.0f; };
  struct Case {
    std::vector<float> ord;
    std::vector<float> zeros;
  };
  const Case cases[] = {
      {{2.0f, 0.0f, -3.0f}, {2.0f}},
      {{1.0f, 0.0f, 1.0f}, {}},
      {{0.0f, -1.0f, -2.0f}, {}},
  };
  const std::vector<float> ab = {1.0f, 2.0f, 3.0f};
  for (const Case& c : cases) {
    std::vector<float> zpos(4, 0.0f);
    const TrueZeros found = true_zeros(ab, c.ord, std::numeric_limits<double>::quiet_NaN(), flat, zpos);
    ASSERT_EQ(found.count, static_cast<int>(c.zeros.size()));
    for (std::size_t k = 0; k < c.zeros.size(); ++k) EXPECT_EQ(zpos[k], c.zeros[k]);
  }
}

// The true zeros as modes.h states them, the points listed first: the
// samples, the pole's two sides among them, the samples between the sides
// dropped; then every sign change between consecutive points but the
// pole's own. true_zeros walks the samples without the list, passing over
// runs of one sign, and must give the same to the bit.
TrueZeros listed_points(const std::vector<float>& ab, const std::vector<float>& ord, double pole,
                        const ReactanceAt& react, std::vector<float>& zpos) {
  struct Point {
    float x, y;
    bool sample;
  };
  std::vector<Point> points;
  std::size_t upper = 0;  // the pole's upper side; 0: none
  const bool inside = std::isfinite(pole) && pole > ab.front() && pole < ab.back();
  const float lo = static_cast<float>(pole * (1.0 - 0x1p-20)), hi = static_cast<float>(pole * (1.0 + 0x1p-20));
  for (std::size_t k = 0; k < ab.size(); ++k) {
    if (inside && upper == 0 && ab[k] >= lo) {
      points.push_back({lo, react(lo), false});
      upper = points.size();
      points.push_back({hi, react(hi), false});
    }
    if (upper != 0 && ab[k] <= hi) continue;
    points.push_back({ab[k], ord[k], true});
  }
  TrueZeros found;
  int running = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int sign = sample_sign(points[i].y, running);
    if (running != 0 && sign != running) {
      const Point& a = points[i - 1];
      const Point& b = points[i];
      if (i == upper) {
        found.pole_crossing = true;
      } else if (a.sample && b.sample) {
        const double x0 = a.x, x1 = b.x, y0 = a.y, y1 = b.y;
        zpos[static_cast<std::size_t>(found.count++)] = static_cast<float>((x0 * y1 - x1 * y0) / (y1 - y0));
      } else {
        // Beside the pole: only whether it is found, and between which
        // points, is checked (the bisection is the finder's own).
        zpos[static_cast<std::size_t>(found.count++)] = std::numeric_limits<float>::infinity();
      }
    }
    running = sign;
  }
  found.pole_bracket = pole_bracket(ab, pole);
  return found;
}

// Runs of positive, negative, zero and NaN samples; the pole outside the
// sweep, none, between two samples or on one (so that samples fall
// between its two sides).
TEST(TrueZeros, RunsOfOneSignAreWalkedAsTheListedPointsWould) {
  std::mt19937 rng(11);
  const float kinds[] = {2.0f, -3.0f, 0.5f, -0.25f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
  std::vector<float> ab;
  for (int i = 0; i < kSweepSamples; ++i) ab.push_back(static_cast<float>(1000.0 * (1.0 + 1e-7 * i * i + 1e-3 * i)));
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<float> ord;
    while (ord.size() < ab.size()) {
      const float value = kinds[rng() % 6];
      const std::size_t run_length = 1 + rng() % 12;
      for (std::size_t k = 0; k < run_length && ord.size() < ab.size(); ++k) ord.push_back(value);
    }
    const std::size_t j = rng() % ab.size();
    const double poles[] = {std::numeric_limits<double>::quiet_NaN(), 500.0, static_cast<double>(ab[j]),
                            (static_cast<double>(ab[j]) + static_cast<double>(ab[(j + 1) % ab.size()])) * 0.5};
    const double pole = poles[trial % 4];
    const Curve curve{pole * (trial % 3 == 0 ? 0.99 : 1.01), pole, trial % 2 == 0 ? 1.0 : -1.0};
    SCOPED_TRACE("trial " + std::to_string(trial) + ", pole " + std::to_string(pole));
    std::vector<float> want_zpos(ab.size() + 1, 0.0f), got_zpos(ab.size() + 1, 0.0f);
    const TrueZeros want = listed_points(ab, ord, pole, curve, want_zpos);
    const TrueZeros got = true_zeros(ab, ord, pole, curve, got_zpos);
    ASSERT_EQ(got.count, want.count);
    EXPECT_EQ(got.pole_crossing, want.pole_crossing);
    EXPECT_EQ(got.pole_bracket, want.pole_bracket);
    for (int k = 0; k < want.count; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (std::isinf(want_zpos[i])) continue;
      EXPECT_EQ(hex_bits(got_zpos[i]), hex_bits(want_zpos[i])) << "zero " << k + 1;
    }
  }
}

}  // namespace
}  // namespace vrl
