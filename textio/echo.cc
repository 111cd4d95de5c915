// Echo lines of value records, built in one string.
#include "textio/echo.h"

#include <charconv>
#include <cmath>

#include "textio/real_digits.h"

namespace vrl {

namespace {

// Appends the echo form of one real.
void append_real(std::string& out, float value) {
  // NaN compares false with everything, so its sign is read from the sign bit.
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-NaN" : "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0.0f ? "-Inf" : "Inf";
    return;
  }
  // Negative zero also compares equal here and prints without a sign.
  if (value == 0.0f) {
    out += "0.00000000E+00";
    return;
  }
  NineDigits nd = nine_digits(value);
  if (value < 0.0f) out += '-';
  double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude >= 0.1 && magnitude < 1000000000.0) {
    // exp10 counts the digits before the point: 440 has 3, giving "440" and "000000". At 9 no
    // decimals remain and the text ends with the point, as in "999999936."
    if (nd.exp10 <= 0) {
      out += "0.";
      out.append(nd.d, 9);
    } else {
      out.append(nd.d, static_cast<std::size_t>(nd.exp10));
      out += '.';
      out.append(nd.d + nd.exp10, static_cast<std::size_t>(9 - nd.exp10));
    }
  } else {
    // The digits stand for 0.ddddddddd x 10^exp10; moving the point past the first digit lowers
    // the exponent by one, so 0.05 with exp10 -1 prints E-02.
    int exponent = nd.exp10 - 1;
    int magnitude_exp = exponent < 0 ? -exponent : exponent;
    // Twelve characters are set and two remain for the exponent, enough since float exponents run
    // from -45 to 38.
    char text[14] = {nd.d[0], '.',     nd.d[1], nd.d[2], nd.d[3], nd.d[4],
                     nd.d[5], nd.d[6], nd.d[7], nd.d[8], 'E',     exponent < 0 ? '-' : '+'};
    std::size_t n = 12;
    if (magnitude_exp < 10) text[n++] = '0';
    n = static_cast<std::size_t>(std::to_chars(text + n, text + sizeof text, magnitude_exp).ptr - text);
    out.append(text, n);
  }
}

void append_int(std::string& out, int value) {
  // INT_MIN needs 11 characters, so the conversion cannot run out of room.
  char text[16];
  out.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

void append_line(std::string& line, std::span<const EchoValue> values) {
  line += ' ';
  bool first = true;
  for (const EchoValue& v : values) {
    if (!first) line += ' ';
    first = false;
    if (const int* i = std::get_if<int>(&v)) {
      append_int(line, *i);
    } else {
      append_real(line, std::get<float>(v));
    }
  }
}

}  // namespace

std::string echo_real(float value) {
  std::string out;
  append_real(out, value);
  return out;
}

std::string echo_text(std::span<const EchoValue> values) {
  std::string line;
  append_line(line, values);
  return line;
}

void echo_write(std::ostream& out, std::span<const EchoValue> values) {
  std::string line;
  // Each value takes up to 15 characters and its blank.
  line.reserve(16 * values.size() + 2);  // an echoed real has at most 15 characters
  append_line(line, values);
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace vrl
