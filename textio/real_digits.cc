// Exact decimal expansion of a float with a small base-10^9 integer, then
// rounding half up at the ninth significant digit.
#include "textio/real_digits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vrl {

namespace {

constexpr std::uint32_t kBase = 1000000000u;

// Little-endian limbs in base 10^9.
void multiply(std::vector<std::uint32_t>& limbs, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : limbs) {
    std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(v % kBase);
    carry = v / kBase;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
    carry /= kBase;
  }
}

// Multiplies by base^count, in chunks that keep each factor below 2^32.
void multiply_power(std::vector<std::uint32_t>& limbs, std::uint32_t base, int count,
                    std::uint32_t chunk, int chunk_count) {
  while (count >= chunk_count) {
    multiply(limbs, chunk);
    count -= chunk_count;
  }
  std::uint32_t rest = 1;
  for (int i = 0; i < count; ++i) rest *= base;
  if (rest != 1) multiply(limbs, rest);
}

}  // namespace

std::string exact_digits(float x, int& exp10) {
  int binary_exp = 0;
  double fraction = std::frexp(std::fabs(static_cast<double>(x)), &binary_exp);
  // |x| = mantissa * 2^e with a whole mantissa below 2^24.
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int e = binary_exp - 24;

  std::vector<std::uint32_t> limbs;
  limbs.reserve(16);
  limbs.push_back(mantissa % kBase);
  if (mantissa >= kBase) limbs.push_back(mantissa / kBase);
  int point = 0;  // decimal places to the right of the point
  if (e >= 0) {
    multiply_power(limbs, 2, e, 1u << 29, 29);
  } else {
    multiply_power(limbs, 5, -e, 1220703125u, 13);  // 5^13
    point = -e;
  }

  std::string digits;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(limbs.back()));
  digits += buf;
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%09u", static_cast<unsigned>(limbs[i]));
    digits += buf;
  }
  exp10 = static_cast<int>(digits.size()) - point;
  return digits;
}

NineDigits nine_digits(float x) {
  NineDigits out;
  if (x == 0.0f) {
    std::memset(out.d, '0', sizeof out.d);
    out.exp10 = 0;
    return out;
  }
  int exp10 = 0;
  std::string digits = exact_digits(x, exp10);
  if (digits.size() < 9) digits.append(9 - digits.size(), '0');
  bool up = digits.size() > 9 && digits[9] >= '5';
  std::memcpy(out.d, digits.data(), 9);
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
