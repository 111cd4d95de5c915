// The shortest decimal text of a float: the digits, the text in place of a
// value that is not finite, the read-back to the same bits over every
// binade, and the search used where std::to_chars is missing, which must
// write what std::to_chars writes.
#include "base/shortest.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "testing/float_bits.h"

namespace vrl {
namespace {

TEST(ShortestDecimal, DigitsAndTheTextOfValuesThatAreNotFinite) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    const char* text;     // shortest_decimal(value)
    const char* as_json;  // shortest_decimal(value, "null")
  };
  const Case cases[] = {
      {440.0f, "440", "440"},
      {2765.0312f, "2765.0312", "2765.0312"},
      {1.4344e10f, "1.4344e+10", "1.4344e+10"},
      {-5.39493f, "-5.39493", "-5.39493"},
      {3.5e-5f, "3.5e-05", "3.5e-05"},
      {0.1f, "0.1", "0.1"},
      {0.0f, "0", "0"},
      {-0.0f, "-0", "-0"},
      {16777217.0f, "16777216", "16777216"},
      {std::numeric_limits<float>::denorm_min(), "1e-45", "1e-45"},
      {-std::numeric_limits<float>::min(), "-1.1754944e-38", "-1.1754944e-38"},
      {std::numeric_limits<float>::max(), "3.4028235e+38", "3.4028235e+38"},
      {kInf, "inf", "null"},
      {-kInf, "-inf", "null"},
      {kNaN, "nan", "null"},
      {-kNaN, "-nan", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex_bits(c.value));
    EXPECT_EQ(shortest_decimal(c.value), c.text);
    EXPECT_EQ(shortest_decimal(c.value, "null"), c.as_json);
    EXPECT_EQ(shortest_decimal(c.value, ""), std::string(c.as_json) == "null" ? "" : c.text);
  }
}

// A float of every binade, with a mantissa that changes from one to the
// next, reads back from its text as the same bits.
TEST(ShortestDecimal, ReadsBackToTheSameBits) {
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (std::uint32_t mantissa : {0x000001u, 0x400000u, 0x7FFFFFu, (exponent * 0x9E3779u) & 0x7FFFFFu}) {
      for (std::uint32_t sign : {0u, 0x80000000u}) {
        const float value = from_bits(sign | (exponent << 23) | mantissa);
        const std::string text = shortest_decimal(value);
        float back = 0.0f;
        const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(hex_bits(back), hex_bits(value)) << text;
      }
    }
  }
}

std::string by_library(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

TEST(ShortestDecimal, SearchWritesWhatToCharsWrites) {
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
  for (float v :
       {0.0f, -0.0f, 440.0f, 0.0025f, 3.5e-5f, 4.32e8f, 123456784.0f, 1e10f, 6.28318f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    check(v);
  }
  EXPECT_GT(checked, 250000);
}

}  // namespace
}  // namespace vrl
