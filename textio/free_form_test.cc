// Tests of free-form reading: separators, nulls, slashes and repeats; the
// integer and real token syntax; conversion to the nearest float on hard
// cases; text lines; and the whole message of every reading fault, with its
// stream and line.
#include "textio/free_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "testing/float_bits.h"

namespace vrl {
namespace {

// What a target holds before a read; a target left unchanged keeps it.
constexpr float kUnset = -7.0f;
constexpr int kUnsetInt = -77;

// Reads one record of one real from `text`.
float read_one_real(const std::string& text) {
  std::istringstream in(text);
  LineReader reader(in, "vrl.dat");
  float value = kUnset;
  std::vector<Target> targets{&value};
  read_values(reader, targets);
  return value;
}

TEST(FreeFormTest, FourRealTargets) {
  const float u = kUnset;
  struct Case {
    const char* text;  // each ends with a line "NEXT", where the next read must start
    float expected[4];
  };
  const Case cases[] = {
      {"1 2.5, 3 4\nNEXT", {1, 2.5f, 3, 4}},
      {"1 2\n3 4 5\nNEXT", {1, 2, 3, 4}},  // the 5 is discarded
      {"4*0.5\nNEXT", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"1,,3 4\nNEXT", {1, u, 3, 4}},
      {",2 3 4\nNEXT", {u, 2, 3, 4}},
      {"1 2 /\nNEXT", {1, 2, u, u}},
      {"/ 1 2 3 4\nNEXT", {u, u, u, u}},
      {"1/2 3 4\nNEXT", {1, u, u, u}},
      {"1\t2\t\t3 \t4\nNEXT", {1, 2, 3, 4}},
      {"  1 , 2 ,3,  4  \nNEXT", {1, 2, 3, 4}},  // one comma with blanks is one separator
      {"1,2,3,4,5,6\nNEXT", {1, 2, 3, 4}},
      {"1 2 3 4 / 5\nNEXT", {1, 2, 3, 4}},
      {"1 2 3 4,,,,\nNEXT", {1, 2, 3, 4}},
      // Line ends separate like blanks; empty and blank lines give nothing.
      {"\n   \n\t\n1\n\n2 3\n  \n4\nNEXT", {1, 2, 3, 4}},
      {"1,\n,3 4\nNEXT", {1, u, 3, 4}},   // a comma after a comma across a line end
      {"1\n,3 4 5\nNEXT", {1, 3, 4, 5}},  // a comma after a value across a line end
      {"1,2,,\n9\nNEXT", {1, 2, u, 9}},
      // Repeats: r*v, and r* before a blank, a comma, a slash or a line end.
      {"3*1.5 9\nNEXT", {1.5f, 1.5f, 1.5f, 9}},
      {"10*7\nNEXT", {7, 7, 7, 7}},
      {"2*5 2*\nNEXT", {5, 5, u, u}},
      {"2* 3 4\nNEXT", {u, u, 3, 4}},
      {"2*,3 4\nNEXT", {u, u, 3, 4}},
      {"1 2*\n3 4\nNEXT", {1, u, u, 3}},
      {"2*/ 5 6\nNEXT", {u, u, u, u}},
      {"1 2*/\nNEXT", {1, u, u, u}},
      {"1*8 2*-1 1*,\nNEXT", {8, -1, -1, u}},
      // Exponent forms, and a bare signed exponent.
      {"1.5+0 5-1 -2.5d-1 1e3\nNEXT", {1.5f, 0.5f, -0.25f, 1000}},
      // CRLF line ends.
      {"1 2\r\n\r\n3 4\r\nNEXT\r\n", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    LineReader reader(in, "vrl.dat");
    float v[4] = {u, u, u, u};
    std::vector<Target> targets;
    add_targets(targets, std::span<float>(v));
    read_values(reader, targets);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v[i]), std::bit_cast<std::uint32_t>(c.expected[i]))
          << "input \"" << c.text << "\" target " << i + 1 << ": got " << v[i] << " (" << hex_bits(v[i])
          << "), expected " << c.expected[i] << " (" << hex_bits(c.expected[i]) << ")";
    }
    std::string next;
    EXPECT_TRUE(reader.next(&next)) << "input \"" << c.text << "\"";
    EXPECT_EQ(next, "NEXT") << "input \"" << c.text << "\"";
  }
}

TEST(FreeFormTest, IntegerTokens) {
  struct Case {
    const char* line;
    int expected;
  };
  const Case cases[] = {
      {"7", 7},
      {"  7", 7},
      {"7,8", 7},
      {"+12", 12},
      {"-12", -12},
      {"007", 7},
      {"000", 0},
      {"-0", 0},
      {"+-5", -5},  // every leading +, - and 0 counts
      {"--5", -5},
      {"0-5", -5},
      {"-+-3", -3},
      {"0+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000002147483647", 2147483647},
      {"3*-2", -2},
      {",", kUnsetInt},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.line);
    LineReader reader(in, "console");
    int value = kUnsetInt;
    std::vector<Target> targets{&value};
    read_values(reader, targets);
    EXPECT_EQ(value, c.expected) << "input \"" << c.line << "\"";
  }
}

struct RealCase {
  std::string token;
  std::uint32_t bits;
};

void expect_reals(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    float got = read_one_real(c.token);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), c.bits)
        << "input \"" << c.token << "\": got " << got << " (" << hex_bits(got) << "), expected "
        << std::bit_cast<float>(c.bits) << " (" << hex_bits(std::bit_cast<float>(c.bits)) << ")";
  }
}

TEST(FreeFormTest, RealTokenSyntax) {
  const std::uint32_t k1_5 = 0x3FC00000;
  expect_reals({
      {"1.5", k1_5},
      {"1.5E0", k1_5},
      {"1.5e0", k1_5},
      {"1.5D0", k1_5},
      {"1.5d0", k1_5},
      {"1.5Q0", k1_5},
      {"1.5q0", k1_5},
      {"15E-1", k1_5},
      {".15E1", k1_5},
      {"1.5+0", k1_5},
      {"1.5E+00", k1_5},
      {"1.5e-0", k1_5},
      {"+1.5", k1_5},
      {"0000000000000000000000000000001.5", k1_5},
      {"3", 0x40400000},  // no point: a whole number
      {"5.", 0x40A00000},
      {"+.5", 0x3F000000},
      {"1e3", 0x447A0000},
      {"-2.5d-1", 0xBE800000},
      {"5-1", 0x3F000000},
      {"-5+1", 0xC2480000},
      {"0", 0x00000000},
      {"-0", 0x80000000},
      {"-0.0e5", 0x80000000},
      {"0e999999999999", 0x00000000},
      {"0.0001e4", 0x3F800000},
      {"100000e-5", 0x3F800000},
      {"INF", 0x7F800000},
      {"inf", 0x7F800000},
      {"+Inf", 0x7F800000},
      {"-iNf", 0xFF800000},
  });
}

TEST(FreeFormTest, NotANumberTokensCarryTheirSign) {
  struct Case {
    const char* token;
    bool sign_bit;
  };
  const Case cases[] = {{"NAN", false}, {"nan", false}, {"+NaN", false}, {"-NAN", true}, {"-nAn", true}};
  for (const Case& c : cases) {
    float got = read_one_real(c.token);
    EXPECT_TRUE(std::isnan(got)) << "input \"" << c.token << "\" bits " << hex_bits(got);
    EXPECT_EQ(std::signbit(got), c.sign_bit) << "input \"" << c.token << "\" bits " << hex_bits(got);
  }
}

// The decimal text is rounded once, straight to the nearest float (ties to
// even). Several rows would come out one unit off through a double first.
TEST(FreeFormTest, RealConversionToTheNearestFloat) {
  const std::string half_above_one = "1.000000059604644775390625";  // 1 + 2^-24
  const std::string half_above_max = "340282356779733661637539395458142568447";
  expect_reals({
      // Halfway between 1 and the next float, and just beside it.
      {half_above_one, 0x3F800000},
      {half_above_one + "000000000001", 0x3F800001},
      {"1.00000005960464477550", 0x3F800001},
      {"1.000000059604644775390624999999999999", 0x3F800000},
      // Halfway above an odd mantissa: the tie goes up to the even one.
      {"1.000000178813934326171875", 0x3F800002},
      {"1.000000178813934326171874999999999999", 0x3F800001},
      {"16777217", 0x4B800000},
      {"16777219", 0x4B800002},
      {"16777217.00000000000000000000001", 0x4B800001},
      {"16777218.99999999999999999999999", 0x4B800001},
      {"7.038531e-26", 0x15AE43FD},
      // Long mantissas, and a tail past the first 200 digits that decides a tie.
      {"3.14159265358979323846264338327950288419716939937510", 0x40490FDB},
      {"2.718281828459045235360287471352662497757", 0x402DF854},
      {"0.1000000000000000000000000000000000000001", 0x3DCCCCCD},
      {half_above_one + std::string(250, '0') + "1", 0x3F800001},
      {half_above_one + std::string(250, '0'), 0x3F800000},
      // A float itself, then zeros past the 200 digits kept and a non-zero
      // tail: the tail's sticky digit stays past the zeros, far below the
      // float's half step.
      {"9000.5" + std::string(210, '0') + "554", 0x460CA200},
      {"-9000.5" + std::string(210, '0') + "554", 0xC60CA200},
      {"0." + std::string(60, '0') + "15e61", 0x3FC00000},
      {"1" + std::string(400, '0') + "e-400", 0x3F800000},
      // The top of the range.
      {"3.4028235e38", 0x7F7FFFFF},
      {"-3.4028235e38", 0xFF7FFFFF},
      {half_above_max + ".99999", 0x7F7FFFFF},
      // Subnormals, and magnitudes that round to zero without a fault.
      {"1.4e-45", 0x00000001},
      {"1e-45", 0x00000001},
      {"0.00000000000000000000000000000000000000000000140129846", 0x00000001},
      {"2.5e-45", 0x00000002},
      {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910156251e-"
       "46",
       0x00000001},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       0x00000000},  // exactly half the smallest subnormal: to even, zero
      {"7.0e-46", 0x00000000},
      {"1e-50", 0x00000000},
      {"-1e-50", 0x80000000},
      {"1e-9999999999999", 0x00000000},
      // Halfway between the largest subnormal and the smallest normal.
      {"1."
       "175494280757364291727882991035766513322858992758990427682963118425003064965173038558532425668090581893920898437"
       "5e-38",
       0x00800000},
      {"1."
       "175494280757364291727882991035766513322858992758990427682963118425003064965173038558532425668090581893920898437"
       "4e-38",
       0x007FFFFF},
      {"1.17549435e-38", 0x00800000},
  });
}

TEST(FreeFormTest, MixedTargetsAndLists) {
  std::istringstream in("3 1.5 0.25\n2*4 -1\n0.5 ,, 2 5\n");
  LineReader reader(in, "vrl.dat");
  int n = 0;
  float a = 0, b = 0;
  read_values(reader, std::vector<Target>{&n, &a, &b});
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, 0.25f);

  int holes[3] = {9, 9, 9};
  std::vector<Target> targets;
  add_targets(targets, std::span<int>(holes));
  read_values(reader, targets);
  EXPECT_EQ(holes[0], 4);
  EXPECT_EQ(holes[1], 4);
  EXPECT_EQ(holes[2], -1);

  float lengths[3] = {kUnset, kUnset, kUnset};
  int last = kUnsetInt;
  targets.clear();
  add_targets(targets, std::span<float>(lengths));
  targets.emplace_back(&last);
  read_values(reader, targets);
  EXPECT_EQ(lengths[0], 0.5f);
  EXPECT_EQ(lengths[1], kUnset);
  EXPECT_EQ(lengths[2], 2.0f);
  EXPECT_EQ(last, 5);
}

TEST(FreeFormTest, EachReadStartsOnAFreshLine) {
  // At the console an empty answer leaves the read waiting for the next
  // line; the rest of the last line used is discarded; a read with no
  // targets consumes one line.
  std::istringstream in("\n   \n  7\n7,8\n9 10\nskipped 1 2\n11\n");
  LineReader reader(in, "console");
  int v = 0;
  read_values(reader, std::vector<Target>{&v});
  EXPECT_EQ(v, 7);
  EXPECT_EQ(reader.line_number(), 3);
  read_values(reader, std::vector<Target>{&v});
  EXPECT_EQ(v, 7);
  read_values(reader, std::vector<Target>{&v});
  EXPECT_EQ(v, 9);
  read_values(reader, std::vector<Target>{});
  EXPECT_EQ(reader.line_number(), 6);
  read_values(reader, std::vector<Target>{&v});
  EXPECT_EQ(v, 11);
}

TEST(FreeFormTest, ReadingFaults) {
  struct Case {
    const char* kinds;  // one letter per target: i for an integer, r for a real
    std::string text;
    Fault kind;
    int line;
    std::string message;  // after "<stream>, line <n>: "
  };
  const Case cases[] = {
      // End of the stream before every target has a value.
      {"r", "", Fault::kEndOfFile, 1, "end of file (expected a number)"},
      {"i", "", Fault::kEndOfFile, 1, "end of file (expected an integer)"},
      {"", "", Fault::kEndOfFile, 1, "end of file (expected a number)"},
      {"rrrr", "1 2\n\n", Fault::kEndOfFile, 3, "end of file (expected a number)"},
      {"rrri", "1 2 3", Fault::kEndOfFile, 2, "end of file (expected an integer)"},
      {"rrrr", "1 2*\n", Fault::kEndOfFile, 2, "end of file (expected a number)"},
      // Integer tokens.
      {"i", "7.", Fault::kBadInteger, 1, "bad integer \"7.\" (expected an integer)"},
      {"i", "1e2", Fault::kBadInteger, 1, "bad integer \"1e2\" (expected an integer)"},
      {"i", "+", Fault::kBadInteger, 1, "bad integer \"+\" (expected an integer)"},
      {"i", "-", Fault::kBadInteger, 1, "bad integer \"-\" (expected an integer)"},
      {"i", "5-", Fault::kBadInteger, 1, "bad integer \"5-\" (expected an integer)"},
      {"i", "1-5", Fault::kBadInteger, 1, "bad integer \"1-5\" (expected an integer)"},
      {"i", "INF", Fault::kBadInteger, 1, "bad integer \"INF\" (expected an integer)"},
      {"i", "2*1.5", Fault::kBadInteger, 1, "bad integer \"1.5\" (expected an integer)"},
      {"ii", "1\n\n 2x", Fault::kBadInteger, 3, "bad integer \"2x\" (expected an integer)"},
      {"i", "1\x01", Fault::kBadInteger, 1, "bad integer \"1\\x01\" (expected an integer)"},
      // Real tokens.
      {"r", "1.5x", Fault::kBadReal, 1, "bad real \"1.5x\" (expected a number)"},
      {"r", "+", Fault::kBadReal, 1, "bad real \"+\" (expected a number)"},
      {"r", "-", Fault::kBadReal, 1, "bad real \"-\" (expected a number)"},
      {"r", ".", Fault::kBadReal, 1, "bad real \".\" (expected a number)"},
      {"r", "E5", Fault::kBadReal, 1, "bad real \"E5\" (expected a number)"},
      {"r", "1.5e", Fault::kBadReal, 1, "bad real \"1.5e\" (expected a number)"},
      {"r", "1.5e+", Fault::kBadReal, 1, "bad real \"1.5e+\" (expected a number)"},
      {"r", "1.5+", Fault::kBadReal, 1, "bad real \"1.5+\" (expected a number)"},
      {"r", "1..5", Fault::kBadReal, 1, "bad real \"1..5\" (expected a number)"},
      {"r", "1.5.2", Fault::kBadReal, 1, "bad real \"1.5.2\" (expected a number)"},
      {"r", "1e5.", Fault::kBadReal, 1, "bad real \"1e5.\" (expected a number)"},
      {"r", "1e2e3", Fault::kBadReal, 1, "bad real \"1e2e3\" (expected a number)"},
      {"r", "1+2+3", Fault::kBadReal, 1, "bad real \"1+2+3\" (expected a number)"},
      {"r", "1.5f0", Fault::kBadReal, 1, "bad real \"1.5f0\" (expected a number)"},
      {"r", "--1", Fault::kBadReal, 1, "bad real \"--1\" (expected a number)"},
      {"r", "infinity", Fault::kBadReal, 1, "bad real \"infinity\" (expected a number)"},
      {"r", "nanx", Fault::kBadReal, 1, "bad real \"nanx\" (expected a number)"},
      {"r", "2*x", Fault::kBadReal, 1, "bad real \"x\" (expected a number)"},
      {"rr", "\n\n  1 x", Fault::kBadReal, 3, "bad real \"x\" (expected a number)"},
      {"r", "1234567890123456789012345678901234567890x", Fault::kBadReal, 1,
       "bad real \"1234567890123456789012345678901234567890...\" (expected a number)"},
      // Values out of range.
      {"i", "2147483648", Fault::kOutOfRange, 1,
       "value out of range \"2147483648\" (outside the 32-bit integer range)"},
      {"i", "-2147483649", Fault::kOutOfRange, 1,
       "value out of range \"-2147483649\" (outside the 32-bit integer range)"},
      {"ii", "1\n99999999999999999999", Fault::kOutOfRange, 2,
       "value out of range \"99999999999999999999\" (outside the 32-bit integer range)"},
      {"r", "3.4028236e38", Fault::kOutOfRange, 1,
       "value out of range \"3.4028236e38\" (beyond the single-precision range)"},
      {"r", "-3.4028236e38", Fault::kOutOfRange, 1,
       "value out of range \"-3.4028236e38\" (beyond the single-precision range)"},
      {"r", "340282356779733661637539395458142568448", Fault::kOutOfRange, 1,
       "value out of range \"340282356779733661637539395458142568448\" (beyond the single-precision range)"},
      {"r", "1e39", Fault::kOutOfRange, 1, "value out of range \"1e39\" (beyond the single-precision range)"},
      {"r", "1e9999999999999", Fault::kOutOfRange, 1,
       "value out of range \"1e9999999999999\" (beyond the single-precision range)"},
      // Repeat counts.
      {"r", "0*5", Fault::kBadRepeat, 1, "bad repeat count \"0*5\" (expected a positive repeat count before \"*\")"},
      {"r", "*5", Fault::kBadRepeat, 1, "bad repeat count \"*5\" (expected a positive repeat count before \"*\")"},
      {"i", "-1*5", Fault::kBadRepeat, 1, "bad repeat count \"-1*5\" (expected a positive repeat count before \"*\")"},
      {"r", "2.5*3", Fault::kBadRepeat, 1,
       "bad repeat count \"2.5*3\" (expected a positive repeat count before \"*\")"},
      {"r", "99999999999*5", Fault::kBadRepeat, 1,
       "bad repeat count \"99999999999*5\" (expected a positive repeat count before \"*\")"},
      // Text where a number is expected.
      {"r", "'abc'", Fault::kTextForNumber, 1, "text where a number is expected \"'abc'\" (expected a number)"},
      {"r", "\"abc\"", Fault::kTextForNumber, 1,
       "text where a number is expected \"\\x22abc\\x22\" (expected a number)"},
      {"i", "(1", Fault::kTextForNumber, 1, "text where a number is expected \"(1\" (expected an integer)"},
      {"i", "2*'a'", Fault::kTextForNumber, 1, "text where a number is expected \"'a'\" (expected an integer)"},
  };
  for (const char* stream : {"vrl.dat", "console"}) {
    for (const Case& c : cases) {
      std::istringstream in(c.text);
      LineReader reader(in, stream);
      std::vector<int> ints(8, kUnsetInt);
      std::vector<float> reals(8, kUnset);
      std::vector<Target> targets;
      for (std::size_t i = 0; c.kinds[i] != '\0'; ++i) {
        if (c.kinds[i] == 'i') {
          targets.emplace_back(&ints[i]);
        } else {
          targets.emplace_back(&reals[i]);
        }
      }
      std::string expected = std::string(stream) + ", line " + std::to_string(c.line) + ": " + c.message;
      try {
        read_values(reader, targets);
        ADD_FAILURE() << "input \"" << c.text << "\": no fault, expected " << expected;
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), expected) << "input \"" << c.text << "\"";
        EXPECT_EQ(e.kind(), c.kind) << "input \"" << c.text << "\"";
        EXPECT_EQ(e.line(), c.line) << "input \"" << c.text << "\"";
        EXPECT_EQ(e.stream(), stream) << "input \"" << c.text << "\"";
      }
    }
  }
}

TEST(FreeFormTest, FaultDeepInAFileKeepsTheValuesAlreadyRead) {
  std::istringstream in(
      "TITRE\n"
      "3\n"
      "COMMENTAIRE\n"
      "1.0 2.0\n"
      "\n"
      "3.0\n"
      "440\n"
      "0.5 0.25\n"
      "1.5x 2\n");
  LineReader reader(in, "vrl.dat");
  read_text80(reader);
  int n = 0;
  read_values(reader, std::vector<Target>{&n});
  read_text80(reader);
  float a[3] = {};
  std::vector<Target> targets;
  add_targets(targets, std::span<float>(a));
  read_values(reader, targets);
  float f = 0;
  read_values(reader, std::vector<Target>{&f});
  float p = kUnset, q = kUnset, r = kUnset, s = kUnset;
  try {
    read_values(reader, std::vector<Target>{&p, &q, &r, &s});
    FAIL() << "no fault";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "vrl.dat, line 9: bad real \"1.5x\" (expected a number)");
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a[2], 3.0f);
  EXPECT_EQ(f, 440.0f);
  EXPECT_EQ(p, 0.5f);
  EXPECT_EQ(q, 0.25f);
  EXPECT_EQ(r, kUnset);
  EXPECT_EQ(s, kUnset);
}

TEST(TextLineTest, EightyCharacters) {
  const std::string digits = "1234567890";
  std::string ten_tens;
  for (int i = 0; i < 10; ++i) ten_tens += digits;  // 100 characters
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"FLUTE EN SOL", "FLUTE EN SOL" + std::string(68, ' ')},
      {"", std::string(80, ' ')},
      {ten_tens, ten_tens.substr(0, 80)},
      {ten_tens.substr(0, 80), ten_tens.substr(0, 80)},
      {std::string(40000, 'x'), std::string(80, 'x')},
      {"  a\tb, 'c' / 3*  ", "  a\tb, 'c' / 3*  " + std::string(63, ' ')},  // taken as it is
      {"CRLF\r", "CRLF" + std::string(76, ' ')},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.line + "\n7\n");
    LineReader reader(in, "vrl.dat");
    EXPECT_EQ(read_text80(reader), c.expected) << "input \"" << c.line << "\"";
    int next = 0;
    read_values(reader, std::vector<Target>{&next});
    EXPECT_EQ(next, 7) << "input \"" << c.line << "\"";
  }
}

TEST(TextLineTest, EndOfFile) {
  std::istringstream in("only line\n");
  LineReader reader(in, "vrl.dat");
  read_text80(reader);
  try {
    read_text80(reader);
    FAIL() << "no fault";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "vrl.dat, line 2: end of file (expected a text line)");
    EXPECT_EQ(e.kind(), Fault::kEndOfFile);
  }
}

TEST(TextLineTest, ReaderCountsLinesAndDropsTheCarriageReturn) {
  std::istringstream in("a\r\nb\n\r\n\nlast");
  LineReader reader(in, "vrl.dat");
  const char* expected[] = {"a", "b", "", "", "last"};
  std::string line;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(reader.next(&line));
    EXPECT_EQ(line, expected[i]);
    EXPECT_EQ(reader.line_number(), i + 1);
  }
  EXPECT_FALSE(reader.next(&line));
  EXPECT_EQ(reader.name(), "vrl.dat");
}

// Long lines come back whole, whatever their length against the reader's
// internal buffer, with LF or CRLF, and with no line end at the very end.
TEST(TextLineTest, LongLinesComeBackWhole) {
  const std::size_t lengths[] = {16382, 16383, 16384, 16385, 32767, 32768, 40000, 20000};
  std::string text;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    std::string line(lengths[i], static_cast<char>('a' + i));
    line.back() = 'Z';
    lines.push_back(line);
    text += line;
    if (i + 1 < std::size(lengths)) text += (i % 2 == 0) ? "\n" : "\r\n";
  }
  std::istringstream in(text);
  LineReader reader(in, "vrl.dat");
  std::string got;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.next(&got)) << "line of " << lengths[i];
    EXPECT_EQ(got.size(), lines[i].size()) << "line of " << lengths[i];
    EXPECT_TRUE(got == lines[i]) << "line of " << lengths[i];
  }
  EXPECT_FALSE(reader.next(&got));
  EXPECT_EQ(reader.line_number(), static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace vrl
