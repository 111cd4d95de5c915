#include "scale/doigt.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace vrl {
namespace {

TEST(Doigt, CopiesTheRowOfTheDegreeAsReals) {
  auto table = std::make_unique<FingeringTable>();
  const int codes[] = {0, 1, 1, 0, 2, -1, 16777216, -5};
  for (int j = 0; j < 8; ++j) (*table)[2][j] = codes[j];
  (*table)[3][0] = 9;  // a neighbouring row stays out of it

  std::array<float, 200> CP;
  CP.fill(-9.5f);
  doigt(3, *table, 8, CP);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(CP[j], static_cast<float>(codes[j])) << "hole " << j + 1;
  }
  EXPECT_EQ(CP[8], -9.5f);
}

TEST(Doigt, NonPositiveHoleCountWritesNothing) {
  auto table = std::make_unique<FingeringTable>();
  (*table)[0].fill(1);
  for (int ntrou : {0, -3}) {
    std::array<float, 200> CP;
    CP.fill(0.25f);
    doigt(1, *table, ntrou, CP);
    for (float v : CP) ASSERT_EQ(v, 0.25f) << "NTROU=" << ntrou;
  }
}

TEST(Doigt, SecondCallOverwritesTheFirst) {
  auto table = std::make_unique<FingeringTable>();
  (*table)[0].fill(1);  // degree 1: all closed; degree 2 left unfilled
  std::array<float, 200> CP{};
  doigt(1, *table, 6, CP);
  for (int j = 0; j < 6; ++j) ASSERT_EQ(CP[j], 1.0f);
  doigt(2, *table, 6, CP);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(CP[j], 0.0f) << "hole " << j + 1;
  EXPECT_EQ(CP[6], 0.0f);
}

TEST(Doigt, LastRowAndColumnOfTheTable) {
  auto table = std::make_unique<FingeringTable>();
  (*table)[kMaxDegrees - 1][kMaxHoles - 1] = 1;
  std::array<float, kMaxHoles> CP{};
  doigt(kMaxDegrees, *table, kMaxHoles, CP);
  EXPECT_EQ(CP[kMaxHoles - 1], 1.0f);
  EXPECT_EQ(CP[0], 0.0f);
}

}  // namespace
}  // namespace vrl
