#include "acoustics/lcorem.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

float run(int ndeg, int ntess, int ianche, float semb, float levres, std::string* console = nullptr) {
  float dlemb = -99.0f;
  std::ostringstream con;
  lcorem(ndeg, ntess, ianche, semb, 0.05f, levres, 0.3f, dlemb, &con);
  if (console) *console = con.str();
  return dlemb;
}

struct Case {
  int NDEG, NTESS, IANCHE;
  float SEMB;
  std::uint32_t want;
};

// DLEMB0 0.05, LEVRES 0.02, PAREMB 0.3.
const Case kCases[] = {
    {3, 6, 0, 0.9f, 0x3f8b6d65},   // middle of an even scale: P = PAREMB
    {3, 6, 1, 0.9f, 0x00000000},   // reed: no correction
    {3, 6, 2, 0.9f, 0xbf8b6d65},   // 1 - IANCHE = -1 reverses the sign
    {3, 6, -1, 0.9f, 0x400b6d65},  // and 2 doubles it
    {1, 7, 0, 0.9f, 0x3f897ea3},   // odd scale: offsets -2.5 ...
    {4, 7, 0, 0.9f, 0x3f8bd058},   // ... 0.5 ...
    {7, 7, 0, 0.9f, 0x3f8e220d},   // ... 3.5
    {3, 6, 0, 2.0f, 0x3fccb496},   // sqrt(2) as a float: unrounded, 0x3fccb497
};

TEST(Lcorem, CorrectionOfEachDegreeAndSelector) {
  for (const Case& c : kCases) {
    const float got = run(c.NDEG, c.NTESS, c.IANCHE, c.SEMB, 0.02f);
    EXPECT_EQ(bits(got), c.want) << "NDEG=" << c.NDEG << " NTESS=" << c.NTESS << " IANCHE=" << c.IANCHE
                                 << " SEMB=" << c.SEMB << std::hex << " got 0x" << bits(got) << " (" << got
                                 << ") want 0x" << c.want;
    const double P = (c.NDEG - 0.5 * c.NTESS) * 0.02 + 0.3;
    const double closed = (1 - c.IANCHE) * (0.05 + std::sqrt(double{c.SEMB}) * (1 + P / 3.14159));
    EXPECT_NEAR(got, closed, 1e-6) << "NDEG=" << c.NDEG << " NTESS=" << c.NTESS << " IANCHE=" << c.IANCHE;
  }
}

TEST(Lcorem, NoLipChangeGivesOneCorrectionForEveryDegree) {
  const float first = run(1, 9, 0, 0.9f, 0.0f);
  for (int ndeg = 2; ndeg <= 9; ++ndeg) {
    EXPECT_EQ(bits(run(ndeg, 9, 0, 0.9f, 0.0f)), bits(first)) << "NDEG=" << ndeg;
  }
  // P = PAREMB = 0.3 throughout.
  EXPECT_NEAR(first, 0.05 + std::sqrt(0.9) * (1 + 0.3 / 3.14159), 1e-6);
}

TEST(Lcorem, NoWindowLeavesTheFixedLength) {
  EXPECT_EQ(run(5, 6, 0, 0.0f, 0.02f), 0.05f);
  EXPECT_EQ(run(5, 6, 2, 0.0f, 0.02f), -0.05f);
  EXPECT_EQ(run(5, 6, 1, 0.0f, 0.02f), 0.0f);
}

TEST(Lcorem, NegativeWindowAreaIsNotANumber) { EXPECT_TRUE(std::isnan(run(5, 6, 0, -1.0f, 0.02f))); }

TEST(Lcorem, ConsoleLine) {
  std::string console;
  run(3, 6, 0, 0.9f, 0.02f, &console);
  EXPECT_EQ(console, " LEVRES=   0.02000 PAREMB=   0.30000 DLEMB=   1.08928\n");
  run(3, 6, 1, 0.9f, -0.5f, &console);
  EXPECT_EQ(console, " LEVRES=  -0.50000 PAREMB=   0.30000 DLEMB=   0.00000\n");
}

}  // namespace
}  // namespace vrl
