// Tests of the fixed-layout fields: int, text, fix and exp, with their
// rounding from the 9 significant digits, signs, leading zeros, overflow
// asterisks and non-numbers; and of whole records.
#include "textio/fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "testing/float_bits.h"

namespace vrl {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct RealCase {
  int w;
  int d;
  float value;
  const char* expected;
};

TEST(FixFieldTest, Table) {
  const RealCase cases[] = {
      {10, 1, 1234.5f, "    1234.5"},
      {10, 5, 1234.5f, "1234.50000"},  // exactly w columns
      {15, 5, 1234.5f, "     1234.50000"},
      {10, 1, -0.5f, "      -0.5"},
      {10, 5, -0.5f, "  -0.50000"},
      {15, 5, -0.5f, "       -0.50000"},
      {10, 1, -0.04f, "       0.0"},  // rounds to zero: no sign
      {10, 5, -0.04f, "  -0.04000"},
      {15, 5, -0.04f, "       -0.04000"},
      {10, 1, 10000.0f, "   10000.0"},
      {10, 5, 10000.0f, "**********"},
      {15, 5, 10000.0f, "    10000.00000"},
      {10, 1, 12566.3701f, "   12566.4"},
      {10, 5, 12566.3701f, "**********"},
      {15, 5, 12566.3701f, "    12566.37010"},  // 12566.3701171875: 0 past the ninth digit
      {10, 5, 12345.5f, "**********"},          // one column too many
      {10, 5, -1234.5f, "**********"},
      // Halves at d decimals go up in magnitude.
      {10, 1, 0.25f, "       0.3"},
      {10, 2, 0.125f, "      0.13"},
      {10, 1, -0.25f, "      -0.3"},
      {10, 1, 0.05f, "       0.1"},  // 0.0500000007
      {10, 1, -0.05f, "      -0.1"},
      {10, 1, 0.04999999f, "       0.0"},
      // The rounding at d decimals works on the 9 digits, not on the exact
      // value: 455.3310546875 has the digits 455331055.
      {15, 5, 455.3310546875f, "      455.33106"},
      // Positions past the ninth significant digit print 0: 123456.0625 has
      // the digits 123456063, 1234567936 the digits 123456794.
      {15, 5, 123456.0625f, "   123456.06300"},
      {15, 1, 1234567936.0f, "   1234567940.0"},
      {50, 1, from_bits(0x7F7FFFFF), "         340282347000000000000000000000000000000.0"},
      {15, 5, from_bits(0x7F7FFFFF), "***************"},
      // A carry can add an integer digit; the leading 0 is judged on the
      // rounded value.
      {10, 1, 0.96f, "       1.0"},
      {10, 1, -0.96f, "      -1.0"},
      {10, 1, 9.96f, "      10.0"},
      {5, 1, 99.96f, "100.0"},
      {5, 1, 999.96f, "*****"},
      // The "0" before the point only when there is a column for it.
      {3, 1, 0.5f, "0.5"},
      {2, 1, 0.5f, ".5"},
      {4, 1, -0.5f, "-0.5"},
      {3, 1, -0.5f, "-.5"},
      {2, 1, -0.5f, "**"},
      {3, 2, 0.96f, ".96"},
      {2, 1, 0.96f, "**"},
      // Zero, whatever its sign bit, and values that round to zero.
      {10, 1, 0.0f, "       0.0"},
      {10, 1, -0.0f, "       0.0"},
      {10, 5, 0.0f, "   0.00000"},
      {12, 5, -0.0f, "     0.00000"},
      {10, 5, -0.000004f, "   0.00000"},
      {10, 5, -0.000006f, "  -0.00001"},  // 5.99999985E-06
      {10, 5, from_bits(0x80000001), "   0.00000"},
      // Non-numbers at the left of the field.
      {15, 5, kInf, "Inf            "},
      {10, 1, -kInf, "-Inf      "},
      {10, 5, kNaN, "NaN       "},
      {12, 5, -kNaN, "-NaN        "},
      {3, 1, kInf, "Inf"},
      {3, 1, -kInf, "***"},
      {2, 1, kNaN, "**"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(fix_field(c.w, c.d, c.value), c.expected)
        << "fix(" << c.w << "," << c.d << ") of " << c.value << " bits " << hex_bits(c.value);
  }
}

TEST(ExpFieldTest, Table) {
  const RealCase cases[] = {
      {10, 2, 123.0f, "  0.12E+03"},
      {10, 2, -0.000456f, " -0.46E-03"},
      {10, 2, 1.0f, "  0.10E+01"},
      {10, 2, -1.0f, " -0.10E+01"},
      {10, 2, 0.1f, "  0.10E+00"},
      {10, 2, 99999.0f, "  0.10E+06"},  // the carry adds a digit
      {10, 2, -99999.0f, " -0.10E+06"},
      {10, 2, 0.995f, "  0.10E+01"},  // 0.995000005
      {10, 2, 0.125f, "  0.13E+00"},  // an exact half goes up
      {10, 2, 0.0f, "  0.00E+00"},
      {10, 2, -0.0f, "  0.00E+00"},
      {10, 2, from_bits(0x7F7FFFFF), "  0.34E+39"},
      {10, 2, from_bits(0x00000001), "  0.14E-44"},
      {10, 2, from_bits(0x80000001), " -0.14E-44"},
      // Width: the "0" goes first when room is short, then the field is
      // asterisks.
      {9, 2, 123.0f, " 0.12E+03"},
      {7, 2, 123.0f, ".12E+03"},
      {6, 2, 123.0f, "******"},
      {9, 2, -123.0f, "-0.12E+03"},
      {8, 2, -123.0f, "-.12E+03"},
      {7, 2, -123.0f, "*******"},
      // Mantissas of 9 digits and more: zeros past the ninth.
      {16, 9, 0.1f, " 0.100000001E+00"},
      {17, 10, 0.1f, " 0.1000000010E+00"},
      {10, 2, kInf, "Inf       "},
      {10, 2, -kNaN, "-NaN      "},
      {10, 2, kNaN, "NaN       "},
      {3, 2, -kInf, "***"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(exp_field(c.w, c.d, c.value), c.expected)
        << "exp(" << c.w << "," << c.d << ") of " << c.value << " bits " << hex_bits(c.value);
  }
}

TEST(TextRecordTest, IntegerField) {
  struct Case {
    int w;
    int value;
    const char* expected;
  };
  const Case cases[] = {
      {6, 42, "    42"},
      {6, -7, "    -7"},
      {6, 1234567, "******"},
      {6, 0, "     0"},
      {6, 999999, "999999"},
      {6, -99999, "-99999"},
      {6, -100000, "******"},
      {2, 1, " 1"},
      {2, -5, "-5"},
      {2, 100, "**"},
      {2, -10, "**"},
      {2, 99, "99"},
      {2, 0, " 0"},
      {11, INT_MIN, "-2147483648"},
      {10, INT_MIN, "**********"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int_field(c.w, c.value), c.expected) << "int(" << c.w << ") of " << c.value;
  }
}

// Every width from none to past the short padding: the field is the value
// right-aligned, or asterisks when it does not fit.
TEST(TextRecordTest, PaddingOfEveryWidth) {
  for (int w = 0; w <= 24; ++w) {
    for (int value : {0, 7, 42, 99999, 100000, -1, -12345}) {
      const std::string chars = std::to_string(value);
      const std::string expected = static_cast<int>(chars.size()) > w
                                       ? std::string(static_cast<std::size_t>(w), '*')
                                       : std::string(static_cast<std::size_t>(w) - chars.size(), ' ') + chars;
      EXPECT_EQ(int_field(w, value), expected) << "int(" << w << ") of " << value;
    }
    const std::string fixed = static_cast<int>(sizeof "-1.50000") - 1 > w
                                  ? std::string(static_cast<std::size_t>(w), '*')
                                  : std::string(static_cast<std::size_t>(w) - 8, ' ') + "-1.50000";
    EXPECT_EQ(fix_field(w, 5, -1.5f), fixed) << "fix(" << w << ".5) of -1.5";
    EXPECT_EQ(text_field(w, "ab"), w <= 2 ? std::string("ab").substr(0, static_cast<std::size_t>(w))
                                          : std::string(static_cast<std::size_t>(w) - 2, ' ') + "ab")
        << "text(" << w << ")";
  }
}

TEST(TextRecordTest, TextField) {
  const std::string title = "FLUTE EN SOL" + std::string(68, ' ');
  struct Case {
    int w;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {10, "DO#  ", "     DO#  "},
      {10, "ABCDEFGHIJKL", "ABCDEFGHIJ"},
      {10, "ABCDEFGHIJ", "ABCDEFGHIJ"},
      {10, "", std::string(10, ' ')},
      {3, "  x ", "  x"},
      {80, title, title},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_field(c.w, c.value), c.expected) << "text(" << c.w << ") of \"" << c.value << "\"";
  }
}

TEST(TextRecordTest, AppendsItemsInOrderAndEndsWithALineFeed) {
  std::ostringstream out;
  Record().text(" TROU N0").integer(6, 3).text(" OUVERT?=").fix(10, 5, 1.0f).write(out);
  Record().skip(9).exp(10, 2, 123.0f).text(10, "DO#  ").write(out);
  Record().text(80, "TITRE" + std::string(75, ' ')).write(out);
  Record().write(out);
  write_line(out, " ab  ");
  EXPECT_EQ(out.str(),
            " TROU N0     3 OUVERT?=   1.00000\n"
            "           0.12E+03     DO#  \n"
            "TITRE" +
                std::string(75, ' ') +
                "\n"
                "\n"
                " ab  \n");
}

}  // namespace
}  // namespace vrl
