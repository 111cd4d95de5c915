#include "modes/zero.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vrl/model.h"

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Result {
  int NZ = -1;
  int ISIGNE = 0;
  std::array<float, kMaxZeros> ZPOS;
  std::string console;
};

Result run(const std::vector<float>& AB, const std::vector<float>& ORD, int isigne) {
  Result r;
  r.ISIGNE = isigne;
  r.ZPOS.fill(99.0f);
  std::ostringstream con;
  zero(static_cast<int>(ORD.size()), AB, ORD, r.ISIGNE, r.NZ, r.ZPOS, &con);
  r.console = con.str();
  return r;
}

std::vector<float> iota(int n, float first = 1.0f) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(first + static_cast<float>(i));
  return v;
}

struct Case {
  const char* what;
  std::vector<float> AB, ORD;
  int isigne_in;
  std::vector<std::uint32_t> zpos;  // bits of the crossings returned
  int isigne_out;
  const char* console;  // nullptr: one line per crossing, text not checked
};

const std::uint32_t k1_5 = 0x3fc00000, k2 = 0x40000000, k3_5 = 0x40600000, k5 = 0x40a00000;

// clang-format off
const std::vector<Case> kCases = {
    {"one sign throughout", iota(5), {1, 2, 3, 2, 1}, 0, {}, 1, ""},
    {"one sign, negative", iota(3), {-1, -2, -3}, 1, {}, -1, ""},
    {"a single change passes even from a pole", iota(2), {1e3f, -1e3f}, 0,
     {k1_5}, -1, nullptr},
    {"pole rejected before a zero", iota(4), {10, -10, -0.001f, 0.001f}, 0,
     {k3_5}, 1,
     " I=     3AB(I)   3.00000AB(I+1)   4.00000ORS  -0.00100   0.00100\n"},
    {"zero kept before a pole", iota(4), {0.001f, -0.001f, -10, 10}, 0, {k1_5},
     1, nullptr},
    {"equal products are both rejected", iota(3), {1, -1, 1}, 0, {}, 1, ""},
    {"odd last product left out of the mean", iota(4),
     {1, -1, 200, -0.0025f}, 0, {k1_5, 0x407fffcc}, -1, nullptr},
    {"zero sample carries the sign before it", iota(3), {2, 0, -3}, 0, {k2},
     -1, nullptr},
    {"touching zero is no crossing", iota(3), {1, 0, 1}, 0, {}, 1, ""},
    {"zero sample at the end keeps the sign", iota(3), {1, -1, 0}, 0, {k1_5},
     -1, nullptr},
    {"interpolation", {10, 11}, {-1, 3}, 0, {0x41240000}, 1,
     " I=     1AB(I)  10.00000AB(I+1)  11.00000ORS  -1.00000   3.00000\n"},
    {"abscissae too wide for the console", {10000, 10001}, {-1, 1}, 0,
     {0x461c4200}, 1,
     " I=     1AB(I)**********AB(I+1)**********ORS  -1.00000   1.00000\n"},
    {"first sample zero, same sign as the previous sweep", {5, 6}, {0, -2}, -1,
     {}, -1, ""},
    {"first sample zero, other sign than the previous sweep", {5, 6}, {0, -2},
     1, {k5}, -1, nullptr},
    {"first sample zero, no sign seen yet", {5, 6}, {0, -2}, 0, {k5}, -1,
     nullptr},
    {"a positive first sample sets the sign", {5, 6}, {1, 2}, -1, {}, 1, ""},
    // Mean -100: the float 0.01 puts the threshold at -0.99999998, just
    // above the first product.
    {"threshold from the float 0.01", iota(3), {1, -1, 199}, 0, {}, 1, ""},
    {"zero products pass among several changes", iota(5), {1, 0, -1, 0, 1}, 0,
     {k2, 0x40800000}, 1, nullptr},
    {"NaN sample counts as zero", iota(3), {1, kNaN, 1}, 0, {}, 1, ""},
    {"NaN sample then a change", iota(4), {-1, kNaN, -1, 2}, 0, {0x40555555},
     1, nullptr},
    {"a NaN product spoils the mean", iota(4), {1, kNaN, -1, 1}, 0, {}, 1, ""},
};
// clang-format on

TEST(Zero, SampledCurves) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.AB, c.ORD, c.isigne_in);
    ASSERT_EQ(r.NZ, static_cast<int>(c.zpos.size()));
    for (int k = 0; k < r.NZ; ++k) {
      EXPECT_EQ(bits(r.ZPOS[k]), c.zpos[k]) << "crossing " << k + 1 << ": got " << r.ZPOS[k] << std::hex << " (0x"
                                            << bits(r.ZPOS[k]) << ") want 0x" << c.zpos[k];
    }
    for (int k = r.NZ; k < kMaxZeros; ++k) {
      EXPECT_EQ(bits(r.ZPOS[k]), 0u) << "ZPOS entry " << k + 1 << " not cleared";
    }
    EXPECT_EQ(r.ISIGNE, c.isigne_out);
    if (c.console != nullptr) {
      EXPECT_EQ(r.console, c.console);
    } else {
      int lines = 0;
      for (char ch : r.console) lines += ch == '\n';
      EXPECT_EQ(lines, r.NZ);
      EXPECT_EQ(r.console.size(), 65u * static_cast<std::size_t>(r.NZ));
    }
  }
}

TEST(Zero, TwoZeroSamplesBeforeAnySignGiveNaN) {
  const Result r = run({1, 2}, {0, 0}, 0);
  ASSERT_EQ(r.NZ, 1);
  EXPECT_TRUE(std::isnan(r.ZPOS[0]));
  EXPECT_EQ(r.ISIGNE, 0);
}

TEST(Zero, RunningSignCarriesAcrossCalls) {
  int isigne = 0;
  int nz = -1;
  std::array<float, kMaxZeros> zpos{};
  std::ostringstream con;
  const std::vector<float> ab = {5, 6, 7};
  const std::vector<float> ends_low = {1, -1, 0};
  const std::vector<float> starts_zero = {0, -2, -3};
  zero(3, ab, ends_low, isigne, nz, zpos, &con);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(isigne, -1);
  zero(3, ab, starts_zero, isigne, nz, zpos, &con);
  EXPECT_EQ(nz, 0);  // still below zero: no crossing at the start
  const std::vector<float> ends_high = {-1, 1, 0};
  zero(3, ab, ends_high, isigne, nz, zpos, &con);
  EXPECT_EQ(isigne, 1);
  zero(3, ab, starts_zero, isigne, nz, zpos, &con);
  ASSERT_EQ(nz, 1);  // from above: a crossing placed exactly at AB(1)
  EXPECT_EQ(zpos[0], 5.0f);
  EXPECT_EQ(isigne, -1);
}

// 29 sign changes: 19 small ones, then one of product -1, then one more of
// product -1 and 8 small ones. Only the first 20 take part: the mean is
// about -0.05, the 20th fails, the 19 first pass. Counting all of them
// would pass 27.
TEST(Zero, OnlyTheFirstTwentyChangesCount) {
  std::vector<float> ord;
  for (int i = 1; i <= 30; ++i) {
    const float mag = i == 21 ? 1000.0f : 0.001f;
    ord.push_back(i % 2 == 1 ? mag : -mag);
  }
  const Result r = run(iota(30), ord, 0);
  ASSERT_EQ(r.NZ, 19);
  for (int k = 0; k < 19; ++k) {
    EXPECT_EQ(r.ZPOS[k], static_cast<float>(k) + 1.5f) << "crossing " << k + 1;
  }
  EXPECT_EQ(r.ZPOS[19], 0.0f);
  EXPECT_EQ(r.ISIGNE, -1);  // the sign of sample 30, past the last recorded
}

// The finder as zero.h states it, one sample at a time: the running sign,
// the changes and their products, the pole test, the interpolation. The
// finder passes over runs of samples that keep the running sign, and must
// give the same to the bit.
Result walk_each_sample(const std::vector<float>& ORD, int isigne) {
  std::vector<int> at;  // 0-based index of the sample before each change
  std::vector<float> product;
  int running = ORD.empty() ? isigne : sample_sign(ORD[0], isigne);
  for (std::size_t i = 1; i < ORD.size(); ++i) {
    const int sign = sample_sign(ORD[i], running);
    if (running * sign <= 0 && at.size() < static_cast<std::size_t>(kMaxZeros)) {
      at.push_back(static_cast<int>(i) - 1);
      product.push_back(static_cast<float>(static_cast<double>(ORD[i]) * static_cast<double>(ORD[i - 1])));
    }
    running = sign;
  }
  Result r;
  r.ISIGNE = running;
  r.ZPOS.fill(0.0f);
  std::vector<int> passed;
  if (at.size() == 1) {
    passed = at;
  } else {
    const std::size_t even = at.size() / 2 * 2;
    double mean = 0.0;
    for (std::size_t j = 0; j < even; ++j) mean += static_cast<double>(product[j]) * (1.0 / static_cast<double>(even));
    for (std::size_t j = 0; j < at.size(); ++j) {
      if (static_cast<double>(product[j]) >= mean * static_cast<double>(0.01f)) passed.push_back(at[j]);
    }
  }
  r.NZ = static_cast<int>(passed.size());
  for (std::size_t k = 0; k < passed.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(passed[k]);
    const double x0 = static_cast<double>(i + 1), x1 = static_cast<double>(i + 2);
    const double y0 = static_cast<double>(ORD[i]), y1 = static_cast<double>(ORD[i + 1]);
    r.ZPOS[k] = static_cast<float>((x0 * y1 - x1 * y0) / (y1 - y0));
  }
  return r;
}

// Runs of positive, negative, zero and NaN samples of random lengths (some
// past the twentieth change), from every starting sign.
TEST(Zero, RunsOfOneSignAreWalkedAsEverySampleWould) {
  std::mt19937 rng(7);
  const float kinds[] = {2.0f, -3.0f, 0.5f, -0.25f, 0.0f, kNaN};
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<float> ord;
    const std::size_t length = rng() % 60;
    while (ord.size() < length) {
      const float value = kinds[rng() % 6];
      const std::size_t run_length = 1 + rng() % 5;
      for (std::size_t k = 0; k < run_length && ord.size() < length; ++k) ord.push_back(value);
    }
    const int isigne = static_cast<int>(rng() % 3) - 1;
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Result want = walk_each_sample(ord, isigne);
    const Result got = run(iota(static_cast<int>(length)), ord, isigne);
    EXPECT_EQ(got.ISIGNE, want.ISIGNE);
    ASSERT_EQ(got.NZ, want.NZ);
    for (int k = 0; k < kMaxZeros; ++k) EXPECT_EQ(bits(got.ZPOS[k]), bits(want.ZPOS[k])) << "crossing " << k + 1;
  }
}

TEST(Zero, NoSampleLeavesTheSignAlone) {
  for (int isigne : {-1, 0, 1}) {
    const Result r = run({}, {}, isigne);
    EXPECT_EQ(r.NZ, 0);
    EXPECT_EQ(r.ISIGNE, isigne);
    EXPECT_EQ(r.console, "");
  }
}

}  // namespace
}  // namespace vrl
