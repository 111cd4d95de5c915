// Exact decimal expansion of a float with a small fixed-size base-10^9
// integer, then rounding half up at the ninth significant digit. It runs for
// every real printed on the console, so it allocates nothing.
#include "textio/real_digits.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vrl {

namespace {

constexpr std::uint32_t kBase = 1000000000u;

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

}  // namespace

std::string exact_digits(float x, int& exp10) {
  Expansion ex = expand(x);
  char buf[16 * 9];
  int total = 0;
  int n = write_digits(ex, buf, 16 * 9, &total);
  exp10 = total - ex.point;
  return std::string(buf, static_cast<std::size_t>(n));
}

NineDigits nine_digits(float x) {
  NineDigits out;
  if (x == 0.0f) {
    std::memset(out.d, '0', sizeof out.d);
    out.exp10 = 0;
    return out;
  }
  Expansion ex = expand(x);
  char buf[16 * 9];
  int total = 0;
  int n = write_digits(ex, buf, 10, &total);
  int exp10 = total - ex.point;
  // Only the tenth digit decides: at least 5 is a half or more, and a half
  // goes up in magnitude.
  for (int i = n; i < 10; ++i) buf[i] = '0';
  bool up = buf[9] >= '5';
  std::memcpy(out.d, buf, 9);
  if (up) {
    int i = 8;
    while (i >= 0 && out.d[i] == '9') out.d[i--] = '0';
    if (i >= 0) {
      ++out.d[i];
    } else {
      out.d[0] = '1';  // 999999999 + 1: one more integer digit
      ++exp10;
    }
  }
  out.exp10 = exp10;
  return out;
}

}  // namespace vrl
