// The 9 significant decimal digits of a single-precision value, from which
// every printed real of the system is built (the echo, fix and exp fields).
//
// The digits are rounded from the exact binary value of the float, to
// nearest with an exact half going up in magnitude: 123456.0625 is a float
// and its digits are 123456063. printf would round that half to even and
// cannot be used for it.
#ifndef VRL_TEXTIO_REAL_DIGITS_H_
#define VRL_TEXTIO_REAL_DIGITS_H_

#include <cstdint>
#include <string>

namespace vrl {

// |x| = 0.d[0]d[1]...d[8] x 10^exp10. For a zero value the digits are all
// '0' and exp10 is 0; otherwise d[0] is not '0'.
struct NineDigits {
  char d[9];
  int exp10;
};

// REQUIRES: x is finite. The sign of x is ignored.
NineDigits nine_digits(float x);

// The same digits as one number: |x| = 0.DIGITS x 10^exp10 with digits in
// [10^8, 10^9), or digits and exp10 both 0 for a zero value.
struct NineDigitNumber {
  std::uint32_t digits;
  int exp10;
};

// REQUIRES: x is finite. The sign of x is ignored.
NineDigitNumber nine_digit_number(float x);

// The exact decimal digits of |x| (finite, non-zero), without leading zeros,
// and the exponent: |x| = 0.DIGITS x 10^exp10. Exposed for tests.
std::string exact_digits(float x, int& exp10);

}  // namespace vrl

#endif  // VRL_TEXTIO_REAL_DIGITS_H_
