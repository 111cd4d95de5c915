// Exact decimal digits of a float, then rounding half up at the ninth
// significant digit. It runs for every real printed on the console, so it
// allocates nothing.
//
// Only the first ten significant digits of the exact value matter: the
// tenth, at least 5 for a half or more, decides the rounding. Floats between
// about 1e-20 and 2^63 get those ten digits from one product m x 10^k (m
// the 24-bit mantissa, k chosen from the binary exponent) shifted right by
// the binary exponent, or from the integer value itself, and one division
// by a constant. Every other float goes through an exact expansion in a
// small fixed-size base-10^9 integer.
#include "textio/real_digits.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vrl {

namespace {

constexpr std::uint32_t kBase = 1000000000u;

constexpr std::array<std::uint64_t, 20> kPow10 = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// v / 10^k for k in [0, 10], each case a division by a constant (a
// multiplication and a shift), which costs far less than one by a value.
std::uint64_t divide_by_pow10(std::uint64_t v, int k) {
  switch (k) {
    case 0:
      return v;
    case 1:
      return v / 10ull;
    case 2:
      return v / 100ull;
    case 3:
      return v / 1000ull;
    case 4:
      return v / 10000ull;
    case 5:
      return v / 100000ull;
    case 6:
      return v / 1000000ull;
    case 7:
      return v / 10000000ull;
    case 8:
      return v / 100000000ull;
    case 9:
      return v / 1000000000ull;
    default:
      return v / 10000000000ull;
  }
}

// |x| = mantissa x 2^e, held as base-10^9 limbs (little-endian) and a count
// of decimal places. The mantissa is always taken with 24 bits, so the
// largest case, the smallest subnormal as 2^23 x 5^172 / 10^172, has 128
// digits: 15 limbs.
struct Expansion {
  std::array<std::uint32_t, 16> limbs;
  int size = 0;
  int point = 0;  // decimal places to the right of the point

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      std::uint64_t v = static_cast<std::uint64_t>(limbs[static_cast<std::size_t>(i)]) * factor + carry;
      limbs[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v % kBase);
      carry = v / kBase;
    }
    while (carry != 0) {
      limbs[static_cast<std::size_t>(size++)] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // Multiplies by base^count in chunks whose factor stays below 2^32.
  void multiply_power(std::uint32_t base, int count, std::uint32_t chunk, int chunk_count) {
    for (; count >= chunk_count; count -= chunk_count) multiply(chunk);
    std::uint32_t rest = 1;
    for (int i = 0; i < count; ++i) rest *= base;
    if (rest != 1) multiply(rest);
  }
};

// REQUIRES: x finite and non-zero.
Expansion expand(float x) {
  int binary_exp = 0;
  double fraction = std::frexp(std::fabs(static_cast<double>(x)), &binary_exp);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));  // below 2^24
  int e = binary_exp - 24;
  Expansion out;
  out.limbs[0] = mantissa % kBase;
  out.size = 1;
  if (e >= 0) {
    out.multiply_power(2, e, 1u << 29, 29);
  } else {
    out.multiply_power(5, -e, 1220703125u, 13);  // 5^13
    out.point = -e;
  }
  return out;
}

// Writes the leading decimal digits of the expansion, without leading
// zeros, into buf (room for 16 * 9 digits): all of them, or at least `want`
// of them when fewer will do. Returns how many were written; *total receives
// the number of digits of the whole expansion.
int write_digits(const Expansion& ex, char* buf, int want, int* total) {
  int n = 0;
  char top[10];
  int t = 0;
  for (std::uint32_t v = ex.limbs[static_cast<std::size_t>(ex.size - 1)]; v != 0; v /= 10) {
    top[t++] = static_cast<char>('0' + v % 10);
  }
  *total = t + 9 * (ex.size - 1);
  while (t > 0) buf[n++] = top[--t];
  for (int i = ex.size - 2; i >= 0 && n < want; --i) {
    std::uint32_t v = ex.limbs[static_cast<std::size_t>(i)];
    for (int k = 8; k >= 0; --k) {
      buf[n + k] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    n += 9;
  }
  return n;
}

// An unsigned 128-bit integer (a GCC and Clang extension).
__extension__ typedef unsigned __int128 Wide;

// 10^k as Wide for k up to kMaxScale: m 10^k stays below 2^124.
constexpr int kMaxScale = 30;
constexpr std::array<Wide, kMaxScale + 1> kWidePow10 = [] {
  std::array<Wide, kMaxScale + 1> p{};
  Wide v = 1;
  for (Wide& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

// The first ten significant digits of |x|, truncated, as a number in
// [10^9, 10^10), with |x| = 0.DDDDDDDDDD... x 10^*exp10. Returns false,
// leaving both alone, when x is outside the range these integers cover
// exactly (below about 1e-20, subnormal, or from 2^63 up).
// REQUIRES: x finite and non-zero.
bool ten_digits_64(float x, std::uint64_t* ten, int* exp10) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
  const std::uint32_t biased = bits >> 23;
  if (biased == 0) return false;  // subnormal
  const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
  const int e = static_cast<int>(biased) - 150;  // |x| = m x 2^e
  if (e >= 0) {
    // A whole number: its digits, then zeros.
    if (e > 39) return false;  // m x 2^e would reach 2^63
    const std::uint64_t value = m << e;
    // Number of decimal digits, from the bit width.
    const int t = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
    const int digits = t - (value < kPow10[static_cast<std::size_t>(t)] ? 1 : 0) + 1;
    *ten = digits >= 10 ? divide_by_pow10(value, digits - 10)  // digits <= 19
                        : value * kPow10[static_cast<std::size_t>(10 - digits)];
    *exp10 = digits;
    return true;
  }
  // |x| lies in [2^(e+23), 2^(e+24)), so E = floor((e + 23) log10 2) is
  // floor(log10 |x|) or one less (78913 / 2^18 is log10 2 to 1e-6), and with
  // k = 10 - E, floor(|x| 10^k) is a whole number in [10^10, 10^12): eleven
  // or twelve digits, exact from the 128-bit product m 10^k shifted.
  const int E = ((e + 23) * 78913) >> 18;
  const int k = 10 - E;
  if (k > kMaxScale || -e > 120) return false;
  const Wide product = static_cast<Wide>(m) * kWidePow10[static_cast<std::size_t>(k)];
  const auto scaled = static_cast<std::uint64_t>(product >> (-e));
  // Both quotients by constants, one kept: no branch to guess.
  const bool twelve = scaled >= 100000000000ull;
  const std::uint64_t by10 = scaled / 10u;
  const std::uint64_t by100 = scaled / 100u;
  *ten = twelve ? by100 : by10;
  *exp10 = (twelve ? 12 : 11) - k;
  return true;
}

// The same from the exact expansion, for every finite non-zero float.
void ten_digits_exact(float x, std::uint64_t* ten, int* exp10) {
  Expansion ex = expand(x);
  char buf[16 * 9];
  int total = 0;
  int n = write_digits(ex, buf, 10, &total);
  for (int i = n; i < 10; ++i) buf[i] = '0';
  std::uint64_t v = 0;
  for (int i = 0; i < 10; ++i) v = v * 10 + static_cast<std::uint64_t>(buf[i] - '0');
  *ten = v;
  *exp10 = total - ex.point;
}

}  // namespace

std::string exact_digits(float x, int& exp10) {
  Expansion ex = expand(x);
  char buf[16 * 9];
  int total = 0;
  int n = write_digits(ex, buf, 16 * 9, &total);
  exp10 = total - ex.point;
  return std::string(buf, static_cast<std::size_t>(n));
}

NineDigitNumber nine_digit_number(float x) {
  if (x == 0.0f) return {0, 0};
  std::uint64_t ten = 0;
  int exp10 = 0;
  if (!ten_digits_64(x, &ten, &exp10)) ten_digits_exact(x, &ten, &exp10);
  // A tenth digit of at least 5 is a half or more, and a half goes up in
  // magnitude.
  auto nine = static_cast<std::uint32_t>((ten + 5) / 10);
  if (nine == kBase) {  // 999999999 + 1: one more integer digit
    nine = kBase / 10;
    ++exp10;
  }
  return {nine, exp10};
}

NineDigits nine_digits(float x) {
  const NineDigitNumber n = nine_digit_number(x);
  NineDigits out;
  std::uint32_t v = n.digits;
  for (int i = 8; i >= 0; --i) {
    out.d[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out.exp10 = n.exp10;
  return out;
}

}  // namespace vrl
