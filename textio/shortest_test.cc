// The search for the shortest text writes what std::to_chars writes, on a
// spread of floats of every magnitude and on the awkward ones: powers of
// two (a lopsided interval), integers past 2^24, the extremes.
#include "textio/shortest.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vrl {
namespace {

std::string by_library(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

TEST(ShortestText, SearchWritesWhatToCharsWrites) {
  int checked = 0;
  auto check = [&](float v) {
    ++checked;
    ASSERT_EQ(shortest_by_search(v), by_library(v)) << std::hex << std::bit_cast<std::uint32_t>(v);
  };
  // Every 16411th bit pattern of both signs: all exponents, NaNs included.
  for (std::uint64_t b = 0; b <= 0xffffffffu; b += 16411) check(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
  for (int e = -149; e <= 127; ++e) {
    const float p = std::ldexp(1.0f, e);
    check(p);
    check(std::nextafter(p, 0.0f));
    check(std::nextafter(p, std::numeric_limits<float>::infinity()));
  }
  for (std::uint32_t i = 16777216; i < 16777216 + 4000; ++i) check(static_cast<float>(i));
  for (float v : {0.0f, -0.0f, 440.0f, 0.0025f, 3.5e-5f, 4.32e8f, 123456784.0f, 1e10f, 6.28318f,
                  std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    check(v);
  }
  EXPECT_GT(checked, 250000);
}

}  // namespace
}  // namespace vrl
