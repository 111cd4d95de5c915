// Tests of the echo line: the fixed-point and exponent forms of a real, the
// boundaries between them, signs, non-numbers, and whole lines.
#include "textio/echo.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "testing/float_bits.h"

namespace vrl {
namespace {

TEST(EchoTest, RealForms) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    const char* expected;
  };
  const Case cases[] = {
      {0.1f, "0.100000001"},
      {2.5f, "2.50000000"},
      {440.0f, "440.000000"},
      {0.7f, "0.699999988"},
      {123.456f, "123.456001"},
      {0.05f, "5.00000007E-02"},
      {0.0f, "0.00000000E+00"},
      {-0.0f, "0.00000000E+00"},
      {-3.25f, "-3.25000000"},
      {1.5f, "1.50000000"},
      {0.25f, "0.250000000"},
      {1.0f, "1.00000000"},
      {from_bits(0x3F7FFFFF), "0.999999940"},  // the float below 1
      {-0.1f, "-0.100000001"},
      // Exact halves at the tenth digit go up in magnitude.
      {123456.0625f, "123456.063"},
      {-123456.0625f, "-123456.063"},
      {1048576.125f, "1048576.13"},
      // The edges of the fixed-point range: [0.1, 1000000000).
      {from_bits(0x3DCCCCCC), "9.99999940E-02"},  // the float below 0.1
      {0.0999999f, "9.99998972E-02"},
      {999999936.0f, "999999936."},  // the largest float below 1e9
      {1e9f, "1.00000000E+09"},
      {-1e9f, "-1.00000000E+09"},
      {16777216.0f, "16777216.0"},
      {1e-10f, "1.00000001E-10"},
      {from_bits(0x7F7FFFFF), "3.40282347E+38"},
      {from_bits(0xFF7FFFFF), "-3.40282347E+38"},
      {from_bits(0x00000001), "1.40129846E-45"},
      {inf, "Inf"},
      {-inf, "-Inf"},
      {nan, "NaN"},
      {-nan, "-NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(echo_real(c.value), c.expected) << "value " << c.value << " bits " << hex_bits(c.value);
  }
}

TEST(EchoTest, Lines) {
  struct Case {
    std::vector<EchoValue> values;
    const char* expected;
  };
  const Case cases[] = {
      {{12, -3}, " 12 -3"},
      {{0.1f, 2.5f, 440.0f, 0.7f, 123.456f, 0.05f, 0.0f, -3.25f},
       " 0.100000001 2.50000000 440.000000 0.699999988 123.456001 5.00000007E-02 0.00000000E+00 "
       "-3.25000000"},
      {{3, 1.5f, 0.25f}, " 3 1.50000000 0.250000000"},
      {{0}, " 0"},
      {{INT_MIN, INT_MAX}, " -2147483648 2147483647"},
      {{}, " "},  // a read with no targets echoes one blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(echo_text(c.values), c.expected);
  }
}

TEST(EchoTest, WritesOneLineWhateverItsLength) {
  std::vector<EchoValue> values(200, EchoValue(1.5f));
  std::ostringstream out;
  echo_write(out, values);
  std::string expected = " 1.50000000";
  for (int i = 1; i < 200; ++i) expected += " 1.50000000";
  EXPECT_EQ(out.str(), expected + "\n");
}

}  // namespace
}  // namespace vrl
