// Tests of the 9 significant digits of a float: hand-checked values,
// exact halves (which go up, not to even), the ends of the float range, and a
// sweep over the whole range against the C library's exact digits.
#include "textio/real_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "testing/float_bits.h"

namespace vrl {
namespace {

std::string digits_of(const NineDigits& nd) { return std::string(nd.d, 9); }

TEST(NineDigitsTest, RoundsTheExactValueHalfUp) {
  struct Case {
    float value;
    const char* digits;
    int exp10;
  };
  const Case cases[] = {
      {0.0f, "000000000", 0},
      {-0.0f, "000000000", 0},
      {1.0f, "100000000", 1},
      {0.5f, "500000000", 0},
      {-2.5f, "250000000", 1},  // the sign is ignored
      {0.1f, "100000001", 0},   // 0.100000001490116...
      {0.7f, "699999988", 0},
      {0.05f, "500000007", -1},
      {123.456f, "123456001", 3},
      {12566.3701f, "125663701", 5},  // 12566.3701171875: the tenth digit is dropped
      {16777215.0f, "167772150", 8},
      {999999936.0f, "999999936", 9},
      {1e9f, "100000000", 10},
      // Exact halves at the tenth digit go up in magnitude, even after an
      // even ninth digit (printf would give 123456062, 104857612, 204453562).
      {123456.0625f, "123456063", 6},
      {-123456.0625f, "123456063", 6},
      {1048576.125f, "104857613", 7},
      {2044535.625f, "204453563", 7},
      // 455331054|6875: the tail after the ninth digit is above a half.
      {455.3310546875f, "455331055", 3},
      {from_bits(0x3DCCCCCC), "999999940", -1},   // the float just below 0.1
      {from_bits(0x7F7FFFFF), "340282347", 39},   // largest float
      {from_bits(0x00800000), "117549435", -37},  // smallest normal
      {from_bits(0x007FFFFF), "117549421", -37},  // largest subnormal
      {from_bits(0x00000001), "140129846", -44},  // smallest subnormal
  };
  for (const Case& c : cases) {
    NineDigits nd = nine_digits(c.value);
    EXPECT_EQ(digits_of(nd), c.digits) << "value " << c.value << " bits " << hex_bits(c.value);
    EXPECT_EQ(nd.exp10, c.exp10) << "value " << c.value << " bits " << hex_bits(c.value);
  }
}

TEST(ExactDigitsTest, GivesEveryDigitOfTheBinaryValue) {
  struct Case {
    float value;
    const char* digits;  // trailing zeros left out
    int exp10;
  };
  const Case cases[] = {
      {1.0f, "1", 1},
      {-3.0f, "3", 1},
      {0.5f, "5", 0},
      {0.1f, "100000001490116119384765625", 0},
      {123456.0625f, "1234560625", 6},
      {from_bits(0x7F7FFFFF), "34028234663852885981170418348451692544", 39},
      {from_bits(0x00000001),
       "140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125",
       -44},
  };
  for (const Case& c : cases) {
    int exp10 = 0;
    std::string digits = exact_digits(c.value, exp10);
    digits.erase(digits.find_last_not_of('0') + 1);
    EXPECT_EQ(digits, c.digits) << "value " << c.value << " bits " << hex_bits(c.value);
    EXPECT_EQ(exp10, c.exp10) << "value " << c.value << " bits " << hex_bits(c.value);
  }
}

// Most floats take a short cut through 64-bit integers; the rest the exact
// expansion. Densely around the short cut's edges (its smallest and largest
// magnitudes, every power of ten between) both give the exact value's ten
// leading digits rounded half up at the ninth.
TEST(NineDigitsTest, ShortCutAgreesWithTheExactExpansionAtItsEdges) {
  std::vector<float> centres = {0.0009765625f, 0.001f, 9.2233720e18f, 1.8446744e19f, 16777216.0f};
  for (float p = 1e-22f; p < 1e20f; p *= 10.0f) centres.push_back(p);
  for (float c : centres) {
    const std::uint32_t mid = std::bit_cast<std::uint32_t>(c);
    for (std::uint32_t bits = mid - 3000; bits <= mid + 3000; ++bits) {
      const float x = from_bits(bits);
      int exp10 = 0;
      std::string ten = exact_digits(x, exp10);
      ten.resize(10, '0');
      std::uint64_t v = std::stoull(ten);
      std::uint64_t nine = (v + 5) / 10;
      if (nine == 1000000000u) {
        nine /= 10;
        ++exp10;
      }
      const NineDigits nd = nine_digits(x);
      ASSERT_EQ(digits_of(nd), std::to_string(nine)) << "bits " << hex_bits(x);
      ASSERT_EQ(nd.exp10, exp10) << "bits " << hex_bits(x);
      const NineDigitNumber n = nine_digit_number(x);
      ASSERT_EQ(n.digits, nine) << "bits " << hex_bits(x);
      ASSERT_EQ(n.exp10, exp10) << "bits " << hex_bits(x);
    }
  }
}

// Over a sample of the whole positive range (subnormals included):
// exact_digits agrees with the C library's exact expansion; the 9 digits
// give the float back; and they differ from printf's own 9 digits only
// where the exact tail is a half, the one case printf rounds to even.
TEST(NineDigitsTest, SweepAgreesWithTheLibraryExpansion) {
  int halves = 0;
  for (std::uint64_t bits = 1; bits < 0x7F800000u; bits += 40009) {
    float x = from_bits(static_cast<std::uint32_t>(bits));
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.160e", static_cast<double>(x));
    std::string lib(1, buf[0]);
    lib += std::string(buf + 2, 160);
    lib.erase(lib.find_last_not_of('0') + 1);
    int lib_exp10 = std::atoi(std::strchr(buf, 'e') + 1) + 1;

    int exp10 = 0;
    std::string exact = exact_digits(x, exp10);
    exact.erase(exact.find_last_not_of('0') + 1);
    ASSERT_EQ(exact, lib) << "bits " << hex_bits(x);
    ASSERT_EQ(exp10, lib_exp10) << "bits " << hex_bits(x);

    NineDigits nd = nine_digits(x);
    std::string back = "0." + digits_of(nd) + "e" + std::to_string(nd.exp10);
    ASSERT_EQ(std::strtof(back.c_str(), nullptr), x) << "bits " << hex_bits(x) << " digits " << back;

    char nine[32];
    std::snprintf(nine, sizeof nine, "%.8e", static_cast<double>(x));
    std::string printf_digits = std::string(1, nine[0]) + std::string(nine + 2, 8);
    bool half_tail = exact.size() == 10 && exact[9] == '5';
    if (half_tail) ++halves;
    if (!half_tail) {
      ASSERT_EQ(digits_of(nd), printf_digits) << "bits " << hex_bits(x);
    }
  }
  EXPECT_GT(halves, 0) << "the sample should include some exact halves";
}

}  // namespace
}  // namespace vrl
