// Echo lines of value records.
#include "textio/echo.h"

#include <cmath>

#include "textio/real_digits.h"

namespace vrl {

std::string echo_real(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-NaN" : "NaN";
  if (std::isinf(value)) return value < 0.0f ? "-Inf" : "Inf";
  if (value == 0.0f) return "0.00000000E+00";
  NineDigits nd = nine_digits(value);
  std::string out = value < 0.0f ? "-" : "";
  double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude >= 0.1 && magnitude < 1000000000.0) {
    if (nd.exp10 <= 0) {
      out += "0.";
      out.append(nd.d, 9);
    } else {
      out.append(nd.d, static_cast<std::size_t>(nd.exp10));
      out += '.';
      out.append(nd.d + nd.exp10, static_cast<std::size_t>(9 - nd.exp10));
    }
  } else {
    int exponent = nd.exp10 - 1;
    int magnitude_exp = exponent < 0 ? -exponent : exponent;
    out += nd.d[0];
    out += '.';
    out.append(nd.d + 1, 8);
    out += exponent < 0 ? "E-" : "E+";
    if (magnitude_exp < 10) out += '0';
    out += std::to_string(magnitude_exp);
  }
  return out;
}

std::string echo_text(std::span<const EchoValue> values) {
  std::string line = " ";
  bool first = true;
  for (const EchoValue& v : values) {
    if (!first) line += ' ';
    first = false;
    if (const int* i = std::get_if<int>(&v)) {
      line += std::to_string(*i);
    } else {
      line += echo_real(std::get<float>(v));
    }
  }
  return line;
}

void echo_write(std::ostream& out, std::span<const EchoValue> values) {
  std::string line = echo_text(values);
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace vrl
