// The shortest decimal text of a float.
#include "base/shortest.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vrl {

namespace {

// digits (no leading zero, no trailing zero) times 10^(exp10 - digits + 1),
// the shortest decimal of magnitude: the notation of std::to_chars, fixed
// unless scientific is shorter. Fixed notation that would fill the units
// with zeros writes the exact integer value instead, of the same length
// (33584488, not 33584490), as std::to_chars does.
std::string notation(bool negative, const std::string& digits, int exp10, float magnitude) {
  const int n = static_cast<int>(digits.size());
  std::string sci = digits.substr(0, 1);
  if (n > 1) sci += "." + digits.substr(1);
  const int e = exp10 < 0 ? -exp10 : exp10;
  sci += exp10 < 0 ? "e-" : "e+";
  if (e < 10) sci += '0';
  sci += std::to_string(e);
  std::string fixed;
  if (exp10 > n - 1) {
    // Past 10^18 the fixed text is far longer than the scientific one and
    // is never chosen.
    fixed = magnitude < 1e18f ? std::to_string(static_cast<std::uint64_t>(magnitude))
                              : digits + std::string(static_cast<std::size_t>(exp10 - n + 1), '0');
  } else if (exp10 == n - 1) {
    fixed = digits;
  } else if (exp10 >= 0) {
    fixed = digits.substr(0, static_cast<std::size_t>(exp10 + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exp10 + 1));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
  }
  return (negative ? "-" : "") + (sci.size() < fixed.size() ? sci : fixed);
}

// 10^k as a double, exact for 0 <= k <= 22.
double power_of_ten(int k) {
  double p = 1.0;
  for (int i = 0; i < (k < 0 ? -k : k); ++i) p *= 10.0;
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
  int E = static_cast<int>(std::floor(std::log10(a)));
  if (power_of_ten(E) > a) --E;
  if (power_of_ten(E + 1) <= a) ++E;
  for (int p = 1; p <= 9; ++p) {
    // The p-digit decimals c x 10^-k nearest to v: the rounded guess and
    // its two neighbours (the interval of v is lopsided at a power of two,
    // and the guess is computed in double). The nearest of those that read
    // back to v is the text.
    const int k = p - 1 - E;
    const double scaled = k >= -300 && k <= 300 ? a * power_of_ten(k) : 0.0;
    const double guess = std::nearbyint(scaled);
    std::uint64_t found = 0;
    double best = 0.0;
    for (double c : {guess - 1.0, guess, guess + 1.0}) {
      if (c < 1.0) continue;
      const std::uint64_t n = static_cast<std::uint64_t>(c);
      if (read_back(n, k) != magnitude) continue;
      // An exact tie (v halfway between two that read back) goes to the
      // even one, as std::to_chars does.
      const double distance = std::fabs(c - scaled);
      if (found == 0 || distance < best || (distance == best && n % 2 == 0)) {
        found = n;
        best = distance;
      }
    }
    if (found != 0) {
      std::string digits = std::to_string(found);
      const int exp10 = static_cast<int>(digits.size()) - 1 - k;
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
      return notation(negative, digits, exp10, magnitude);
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
