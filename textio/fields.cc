// Integer, text, fixed-point and exponent fields.
#include "textio/fields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "textio/real_digits.h"

namespace vrl {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right_align(int w, const std::string& chars) {
  if (static_cast<int>(chars.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - chars.size(), ' ') + chars;
}

// "Inf", "-NaN" and the like, at the left end of the field.
std::string non_finite(int w, float value) {
  std::string chars = std::signbit(value) ? "-" : "";
  chars += std::isinf(value) ? "Inf" : "NaN";
  if (static_cast<int>(chars.size()) > w) return stars(w);
  return chars + std::string(static_cast<std::size_t>(w) - chars.size(), ' ');
}

// Adds one unit in the last place of a digit string; returns false when the
// carry runs off the front (all nines), leaving all zeros.
bool increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return true;
    }
    digits[i] = '0';
  }
  return false;
}

}  // namespace

std::string int_field(int w, int value) { return right_align(w, std::to_string(value)); }

std::string text_field(int w, std::string_view value) {
  if (static_cast<int>(value.size()) >= w) return std::string(value.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - value.size(), ' ') + std::string(value);
}

std::string fix_field(int w, int d, float value) {
  if (!std::isfinite(value)) return non_finite(w, value);
  // scaled: the digits of |value| x 10^d rounded to a whole number, in
  // scaled[0..n). Past the ninth significant digit every digit is 0.
  char scaled[64];
  int n = 0;
  if (value != 0.0f) {
    NineDigits nd = nine_digits(value);
    int keep = nd.exp10 + d;  // significant digits up to the d-th decimal
    // keep digits and the point need more than w columns
    if (keep >= w || keep >= static_cast<int>(sizeof scaled)) return stars(w);
    if (keep >= 9) {
      std::memcpy(scaled, nd.d, 9);
      std::memset(scaled + 9, '0', static_cast<std::size_t>(keep - 9));
      n = keep;
    } else if (keep >= 0) {
      std::memcpy(scaled, nd.d, static_cast<std::size_t>(keep));
      n = keep;
      if (nd.d[keep] >= '5') {
        int i = n - 1;
        while (i >= 0 && scaled[i] == '9') scaled[i--] = '0';
        if (i >= 0) {
          ++scaled[i];
        } else {
          std::memmove(scaled + 1, scaled, static_cast<std::size_t>(n));
          scaled[0] = '1';
          ++n;
        }
      }
    }
  }
  int first = 0;
  while (first < n && scaled[first] == '0') ++first;
  const bool is_zero = first == n;
  const int digits = n - first;  // significant digits of the scaled value
  const int int_digits = digits > d ? digits - d : 0;
  const bool negative = std::signbit(value) && !is_zero;
  // sign, integer digits (or a lone 0 when there is room), point, d decimals
  int width = (negative ? 1 : 0) + int_digits + 1 + d;
  const bool lead_zero = int_digits == 0 && width < w;
  if (lead_zero) ++width;
  if (width > w) return stars(w);
  std::string out(static_cast<std::size_t>(w), ' ');
  std::size_t pos = static_cast<std::size_t>(w - width);
  if (negative) out[pos++] = '-';
  if (lead_zero) out[pos++] = '0';
  for (int i = 0; i < int_digits; ++i) out[pos++] = scaled[first + i];
  out[pos++] = '.';
  // the d decimals: the last d digits of the scaled value, zero-padded
  for (int i = d; i > 0; --i) {
    int from = n - i;
    out[pos++] = (from >= first) ? scaled[from] : '0';
  }
  return out;
}

std::string exp_field(int w, int d, float value) {
  if (!std::isfinite(value)) return non_finite(w, value);
  std::string mantissa;
  int exponent = 0;
  if (value == 0.0f) {
    mantissa.assign(static_cast<std::size_t>(d), '0');
  } else {
    NineDigits nd = nine_digits(value);
    exponent = nd.exp10;
    if (d >= 9) {
      mantissa.assign(nd.d, 9);
      mantissa.append(static_cast<std::size_t>(d - 9), '0');
    } else {
      mantissa.assign(nd.d, static_cast<std::size_t>(d));
      if (nd.d[d] >= '5' && !increment(mantissa)) {
        mantissa.insert(0, 1, '1');
        mantissa.pop_back();
        ++exponent;
      }
    }
  }
  std::string exp_text;
  int magnitude = std::abs(exponent);
  std::string sign = exponent < 0 ? "-" : "+";
  if (magnitude <= 99) {
    exp_text = "E" + sign + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  } else if (magnitude <= 999) {
    exp_text = sign + std::to_string(magnitude);
  } else {
    return stars(w);
  }
  std::string chars = (std::signbit(value) && value != 0.0f) ? "-" : "";
  std::string body = "." + mantissa + exp_text;
  if (static_cast<int>(chars.size() + body.size()) < w) body.insert(0, 1, '0');
  return right_align(w, chars + body);
}

void write_line(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\n');
}

}  // namespace vrl
