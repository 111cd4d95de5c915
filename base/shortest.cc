// The shortest decimal text of a float.
#include "base/shortest.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace vrl {

namespace {

// digits (no leading zero, no trailing zero) times 10^(exp10 - digits + 1),
// the shortest decimal of magnitude: the notation of std::to_chars, fixed
// unless scientific is shorter. Fixed notation that would fill the units
// with zeros writes the exact integer value instead, of the same length
// (33584488, not 33584490), as std::to_chars does. Both are formed in
// buffers of their own, and only the text chosen becomes a string.
std::string notation(bool negative, std::string_view digits, int exp10, float magnitude) {
  const std::size_t n = digits.size();  // 1 to 9
  char sci[24];
  std::size_t s = 0;
  sci[s++] = digits[0];
  if (n > 1) {
    sci[s++] = '.';
    std::memcpy(sci + s, digits.data() + 1, n - 1);
    s += n - 1;
  }
  const int e = exp10 < 0 ? -exp10 : exp10;
  sci[s++] = 'e';
  sci[s++] = exp10 < 0 ? '-' : '+';
  if (e < 10) sci[s++] = '0';
  s = static_cast<std::size_t>(std::to_chars(sci + s, sci + sizeof sci, e).ptr - sci);
  // A float's decimal exponent lies within -45 and 38: at most 48 zeros
  // and 9 digits in fixed notation.
  char fixed[72];
  std::size_t f = 0;
  const int last = static_cast<int>(n) - 1;
  if (exp10 > last) {
    // Past 10^18 the fixed text is far longer than the scientific one and
    // is never chosen.
    if (magnitude < 1e18f) {
      f = static_cast<std::size_t>(
          std::to_chars(fixed, fixed + sizeof fixed, static_cast<std::uint64_t>(magnitude)).ptr - fixed);
    } else {
      std::memcpy(fixed, digits.data(), n);
      std::memset(fixed + n, '0', static_cast<std::size_t>(exp10 - last));
      f = n + static_cast<std::size_t>(exp10 - last);
    }
  } else if (exp10 == last) {
    std::memcpy(fixed, digits.data(), n);
    f = n;
  } else if (exp10 >= 0) {
    const std::size_t units = static_cast<std::size_t>(exp10 + 1);
    std::memcpy(fixed, digits.data(), units);
    fixed[units] = '.';
    std::memcpy(fixed + units + 1, digits.data() + units, n - units);
    f = n + 1;
  } else {
    const std::size_t zeros = static_cast<std::size_t>(-exp10 - 1);
    fixed[0] = '0';
    fixed[1] = '.';
    std::memset(fixed + 2, '0', zeros);
    std::memcpy(fixed + 2 + zeros, digits.data(), n);
    f = 2 + zeros + n;
  }
  std::string text;
  if (negative) text += '-';
  if (s < f) {
    text.append(sci, s);
  } else {
    text.append(fixed, f);
  }
  return text;
}

// 10^k as a double, exact for 0 <= k <= 22 (those from a table; beyond,
// the product of the table's last by 10, k - 22 times).
double power_of_ten(int k) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int m = k < 0 ? -k : k;
  double p = kExact[m < 22 ? m : 22];
  for (int i = 22; i < m; ++i) p *= 10.0;
  return k < 0 ? 1.0 / p : p;
}

// c x 10^-k read as a float, correctly rounded. Within double's exact
// powers of ten one division or product rounds to double, and rounding that
// to float is right unless it fell exactly on a float midpoint; there, and
// outside those powers, strtof decides.
float read_back(std::uint64_t c, int k) {
  if (k >= -22 && k <= 22 && c < (std::uint64_t{1} << 53)) {
    const double d = k >= 0 ? static_cast<double>(c) / power_of_ten(k) : static_cast<double>(c) * power_of_ten(-k);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    if ((bits & 0x1fffffffu) != 0x10000000u) return static_cast<float>(d);
  }
  const std::string text = std::to_string(c) + "e" + std::to_string(-k);
  return std::strtof(text.c_str(), nullptr);
}

}  // namespace

std::string shortest_by_search(float v) {
  const bool negative = std::signbit(v);
  if (std::isnan(v)) return negative ? "-nan" : "nan";
  if (std::isinf(v)) return negative ? "-inf" : "inf";
  if (v == 0.0f) return negative ? "-0" : "0";
  const float magnitude = std::fabs(v);
  const double a = magnitude;
  // The decimal exponent from the binary one (log10 2 = 0.30103...), off
  // by one at most, then set right against the powers of ten.
  int E = static_cast<int>(std::floor(static_cast<double>(std::ilogb(magnitude)) * 0.30102999566398120));
  while (power_of_ten(E) > a) --E;
  while (power_of_ten(E + 1) <= a) ++E;
  // Half the gap to the next float up, the wider side of v's rounding
  // interval (exact in double): a decimal farther from v than that cannot
  // read back to v, and is not tried (with a margin well past the error of
  // the scaling below, so that no decimal that reads back is passed over).
  const double half_gap = (static_cast<double>(std::nextafter(magnitude, INFINITY)) - a) * 0.5;
  for (int p = 1; p <= 9; ++p) {
    // The p-digit decimals c x 10^-k nearest to v: the rounded guess and
    // its two neighbours (the interval of v is lopsided at a power of two,
    // and the guess is computed in double). The nearest of those that read
    // back to v is the text.
    const int k = p - 1 - E;
    const double scale = k >= -300 && k <= 300 ? power_of_ten(k) : 0.0;
    const double scaled = a * scale;
    const double guess = std::nearbyint(scaled);
    const double reach = (half_gap * scale) * (1.0 + 1e-9) + 1e-5;
    std::uint64_t found = 0;
    double best = 0.0;
    for (double c : {guess - 1.0, guess, guess + 1.0}) {
      if (c < 1.0) continue;
      if (!(std::fabs(c - scaled) <= reach) && scaled != 0.0) continue;
      const std::uint64_t n = static_cast<std::uint64_t>(c);
      if (read_back(n, k) != magnitude) continue;
      if (found != 0 && n == found + 1 && std::fabs(std::fabs(c - scaled) - best) <= std::fabs(scaled) * 1e-12) {
        // Two neighbours read back, nearly as far from v: the scaled value
        // is too rough to tell which is nearer, so v is set against their
        // midpoint, (10 found + 5) x 10^(-k-1), read in long double (v is
        // exact there; a midpoint read equal to v is a tie, which goes to
        // the even one, as std::to_chars does).
        const std::string text = std::to_string(10 * found + 5) + "e" + std::to_string(-k - 1);
        const long double midpoint = std::strtold(text.c_str(), nullptr);
        const long double exact = magnitude;
        if (exact > midpoint || (exact == midpoint && n % 2 == 0)) found = n;
        best = std::fabs(static_cast<double>(found) - scaled);
        continue;
      }
      const double distance = std::fabs(c - scaled);
      if (found == 0 || distance < best || (distance == best && n % 2 == 0)) {
        found = n;
        best = distance;
      }
    }
    if (found != 0) {
      char text[24];
      std::size_t size = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, found).ptr - text);
      const int exp10 = static_cast<int>(size) - 1 - k;
      while (size > 1 && text[size - 1] == '0') --size;
      return notation(negative, std::string_view(text, size), exp10, magnitude);
    }
  }
  return "nan";  // not reached: nine digits always read back
}

std::string shortest_decimal(float v) {
#if defined(__cpp_lib_to_chars)
  // The longest shortest text, "-1.17549435e-38", has 15 characters.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
#else
  return shortest_by_search(v);
#endif
}

std::string shortest_decimal(float v, std::string_view not_finite) {
  if (!std::isfinite(v)) return std::string(not_finite);
  return shortest_decimal(v);
}

}  // namespace vrl
