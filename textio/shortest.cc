// Shortest decimal texts of floats.
#include "textio/shortest.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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
    char exact[48];
    std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(magnitude));
    fixed = exact;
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

// Adds delta (-1 or +1) to the last digit of a decimal digit string,
// carrying; exp10 follows a carry out of the first digit. An empty result:
// the decimal fell to zero.
std::string step_last(std::string digits, int delta, int* exp10) {
  int i = static_cast<int>(digits.size()) - 1;
  if (delta > 0) {
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++*exp10;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  } else {
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '0') digits[static_cast<std::size_t>(i--)] = '9';
    if (i < 0) return "";
    --digits[static_cast<std::size_t>(i)];
    if (digits[0] == '0') {  // 1000 - 1 = 0999: one digit fewer, one place lower
      if (digits.size() == 1) return "";
      digits.erase(0, 1);
      digits += '9';
      --*exp10;
    }
  }
  return digits;
}

float read_back(const std::string& digits, int exp10) {
  const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp10);
  return std::strtof(text.c_str(), nullptr);
}

}  // namespace

std::string shortest_by_search(float v) {
  const bool negative = std::signbit(v);
  if (std::isnan(v)) return negative ? "-nan" : "nan";
  if (std::isinf(v)) return negative ? "-inf" : "inf";
  if (v == 0.0f) return negative ? "-0" : "0";
  const float magnitude = std::fabs(v);
  for (int p = 1; p <= 9; ++p) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", p - 1, static_cast<double>(magnitude));
    std::string digits(1, text[0]);
    const char* c = text + 1;
    if (*c == '.') ++c;
    while (*c >= '0' && *c <= '9') digits += *c++;
    const int exp10 = std::atoi(c + 1);  // after the 'e'
    // The nearest p-digit decimal first; when it does not read back (the
    // interval of v is lopsided at a power of two), a neighbour may.
    std::string found;
    int found_exp = 0;
    double best = 0.0;
    for (int delta : {0, -1, 1}) {
      int e = exp10;
      const std::string candidate = delta == 0 ? digits : step_last(digits, delta, &e);
      if (candidate.empty() || read_back(candidate, e) != magnitude) continue;
      const double distance =
          std::fabs(std::strtod((candidate.substr(0, 1) + "." + candidate.substr(1) + "e" + std::to_string(e)).c_str(),
                                nullptr) -
                    static_cast<double>(magnitude));
      if (found.empty() || distance < best) {
        found = candidate;
        found_exp = e;
        best = distance;
      }
      if (delta == 0) break;
    }
    if (!found.empty()) {
      while (found.size() > 1 && found.back() == '0') found.pop_back();
      return notation(negative, found, found_exp, magnitude);
    }
  }
  return "nan";  // not reached: nine digits always read back
}

std::string shortest_text(float v) {
#if defined(__cpp_lib_to_chars)
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
#else
  return shortest_by_search(v);
#endif
}

}  // namespace vrl
