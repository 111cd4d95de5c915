// Tokens, nulls, repeats and slashes of free-form records; the conversion of
// integer and real tokens.
#include "textio/free_form.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "base/input_limit.h"

namespace vrl {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_token(char c) { return is_blank(c) || c == ',' || c == '/'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
}

[[noreturn]] void fail(Fault kind, const LineReader& where, std::string_view token, std::string_view expected) {
  std::string detail(fault_name(kind));
  if (!token.empty()) detail += " " + quote_token(token);
  if (!expected.empty()) {
    detail += " (";
    detail += expected;
    detail += ")";
  }
  throw Error(kind, where.name(), where.line_number(), detail);
}

constexpr std::string_view kExpectInteger = "expected an integer";
constexpr std::string_view kExpectNumber = "expected a number";

// Quotes and parentheses are text, not numbers.
void reject_text(std::string_view token, const LineReader& where, std::string_view expected) {
  char c = token.front();
  if (c == '\'' || c == '"' || c == '(') fail(Fault::kTextForNumber, where, token, expected);
}

// Significant digits kept for the conversion of a real. A decimal string
// that lies exactly halfway between two floats has fewer than 120
// significant digits, so 200 digits and a sticky 1 for any non-zero digit
// dropped after them round exactly like the whole string.
constexpr std::size_t kKeptDigits = 200;

}  // namespace

bool LineReader::next(std::string* line) {
  // The line is taken in chunks so that its length can be bounded: a stream
  // without line ends (a device, a binary file) must not fill the memory.
  line->clear();
  const int number = line_number_ < INT_MAX ? line_number_ + 1 : INT_MAX;
  char chunk[1 << 14];
  bool any = false;
  bool ended = false;
  while (!ended) {
    errno = 0;
    in_.getline(chunk, sizeof chunk);
    const int error = errno;
    auto got = static_cast<std::size_t>(in_.gcount());
    if (in_.bad()) {
      throw Error(Fault::kFile, name_, number,
                  std::string("cannot be read (") + (error != 0 ? std::strerror(error) : "read error") + ")");
    }
    if (in_.eof()) {  // the last line has no line end, or there is no line at all
      if (!any && got == 0) return false;
      ended = true;
    } else if (in_.fail()) {  // the chunk is full and the line goes on
      in_.clear();
    } else {  // the line end was taken, and counted in got
      --got;
      ended = true;
    }
    any = true;
    taken_ += static_cast<std::size_t>(in_.gcount());
    if (taken_ > kMaxInputBytes) throw input_too_long(name_);
    line->append(chunk, got);
    if (line->size() > kMaxLineLength) {
      throw Error(Fault::kBadLine, name_, number,
                  "bad line (longer than " + std::to_string(kMaxLineLength) + " characters)");
    }
  }
  line_number_ = number;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->find('\r') != std::string::npos) {
    throw Error(Fault::kBadLine, name_, number,
                "bad line (carriage return inside the line; lines must end with LF or CRLF)");
  }
  return true;
}

void add_targets(std::vector<Target>& targets, std::span<int> list) {
  for (int& v : list) targets.emplace_back(&v);
}

void add_targets(std::vector<Target>& targets, std::span<float> list) {
  for (float& v : list) targets.emplace_back(&v);
}

int parse_integer(std::string_view token, const LineReader& where) {
  reject_text(token, where, kExpectInteger);
  std::size_t i = 0;
  bool negative = false;
  bool any_digit = false;
  while (i < token.size() && (token[i] == '+' || token[i] == '-' || token[i] == '0')) {
    if (token[i] == '-') negative = true;
    if (token[i] == '0') any_digit = true;
    ++i;
  }
  std::int64_t magnitude = 0;
  const std::int64_t limit = negative ? std::int64_t{INT_MAX} + 1 : std::int64_t{INT_MAX};
  bool too_large = false;
  for (; i < token.size(); ++i) {
    if (!is_digit(token[i])) fail(Fault::kBadInteger, where, token, kExpectInteger);
    any_digit = true;
    if (!too_large) {
      magnitude = magnitude * 10 + (token[i] - '0');
      if (magnitude > limit) too_large = true;
    }
  }
  if (!any_digit) fail(Fault::kBadInteger, where, token, kExpectInteger);
  if (too_large) fail(Fault::kOutOfRange, where, token, "outside the 32-bit integer range");
  return static_cast<int>(negative ? -magnitude : magnitude);
}

float parse_real(std::string_view token, const LineReader& where) {
  reject_text(token, where, kExpectNumber);
  std::size_t i = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    ++i;
  }
  std::string_view rest = token.substr(i);
  if (equals_folded(rest, "inf")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_folded(rest, "nan")) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    return negative ? -std::fabs(nan) : std::fabs(nan);
  }

  // Mantissa: digits with at most one point. Significant digits go to
  // `digits`; `point_exp` counts how the point shifts them.
  std::string digits;
  bool any_digit = false;
  bool seen_point = false;
  bool dropped_nonzero = false;
  std::int64_t point_exp = 0;  // value = 0.digits x 10^(point_exp + exponent)
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c == '.') {
      if (seen_point) fail(Fault::kBadReal, where, token, kExpectNumber);
      seen_point = true;
    } else if (is_digit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (seen_point) --point_exp;  // a leading zero after the point
      } else {
        if (!seen_point) ++point_exp;
        if (digits.size() < kKeptDigits) {
          digits += c;
        } else if (c != '0') {
          dropped_nonzero = true;
        }
      }
    } else {
      break;
    }
  }
  if (!any_digit) fail(Fault::kBadReal, where, token, kExpectNumber);

  // Exponent: a letter E, D or Q (either case) then an optional sign, or a
  // sign alone; then at least one digit.
  std::int64_t exponent = 0;
  if (i < token.size()) {
    char c = lower(token[i]);
    if (c == 'e' || c == 'd' || c == 'q') {
      ++i;
    } else if (c != '+' && c != '-') {
      fail(Fault::kBadReal, where, token, kExpectNumber);
    }
    bool exp_negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
      exp_negative = token[i] == '-';
      ++i;
    }
    if (i >= token.size()) fail(Fault::kBadReal, where, token, kExpectNumber);
    for (; i < token.size(); ++i) {
      if (!is_digit(token[i])) fail(Fault::kBadReal, where, token, kExpectNumber);
      if (exponent < 1000000000) exponent = exponent * 10 + (token[i] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }

  float zero = negative ? -0.0f : 0.0f;
  if (digits.empty()) return zero;
  std::int64_t exp10 = point_exp + exponent;  // |value| = 0.digits x 10^exp10
  if (exp10 > 39) fail(Fault::kOutOfRange, where, token, "beyond the single-precision range");
  if (exp10 < -46) return zero;  // below half the smallest subnormal
  // Trailing zeros say nothing, unless a non-zero digit was dropped after
  // them: the sticky 1 must stand where that digit stood, past all 200.
  if (!dropped_nonzero) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  }
  std::string text = negative ? "-0." : "0.";
  text += digits;
  if (dropped_nonzero) text += '1';
  text += 'e';
  text += std::to_string(exp10);
  // strtof rounds the decimal text straight to the nearest float.
  errno = 0;
  float value = std::strtof(text.c_str(), nullptr);
  if (std::isinf(value)) fail(Fault::kOutOfRange, where, token, "beyond the single-precision range");
  return value;
}

void read_values(LineReader& in, std::span<const Target> targets) {
  std::size_t read = 0;
  read_values(in, targets, read);
}

void read_values(LineReader& in, std::span<const Target> targets, std::size_t& read) {
  read = 0;
  std::string line;
  auto next_line = [&](std::string_view expected) {
    if (!in.next(&line)) {
      // The fault is on the line that would have come next.
      throw Error(Fault::kEndOfFile, in.name(), in.line_number() + 1,
                  std::string(fault_name(Fault::kEndOfFile)) + " (" + std::string(expected) + ")");
    }
  };
  auto expected_here = [&](std::size_t index) -> std::string_view {
    if (index < targets.size() && std::holds_alternative<int*>(targets[index])) return kExpectInteger;
    return kExpectNumber;
  };

  next_line(expected_here(0));
  if (targets.empty()) return;
  std::size_t& index = read;
  std::size_t pos = 0;
  bool comma_is_null = true;  // at the start, or right after a comma
  auto store = [&](std::string_view token) {
    const Target& t = targets[index];
    if (int* const* ip = std::get_if<int*>(&t)) {
      **ip = parse_integer(token, in);
    } else {
      *std::get<float*>(t) = parse_real(token, in);
    }
    ++index;
  };

  while (index < targets.size()) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos >= line.size()) {
      next_line(expected_here(index));
      pos = 0;
      continue;
    }
    char c = line[pos];
    if (c == ',') {
      if (comma_is_null) ++index;
      comma_is_null = true;
      ++pos;
      continue;
    }
    if (c == '/') return;
    std::size_t start = pos;
    while (pos < line.size() && !ends_token(line[pos])) ++pos;
    std::string_view token(line.data() + start, pos - start);
    comma_is_null = false;

    std::size_t star = token.find('*');
    if (star == std::string_view::npos) {
      store(token);
      continue;
    }
    std::string_view count_text = token.substr(0, star);
    std::string_view value_text = token.substr(star + 1);
    std::int64_t count = 0;
    bool good = !count_text.empty();
    for (char d : count_text) {
      if (!is_digit(d)) {
        good = false;
        break;
      }
      if (count <= INT_MAX) count = count * 10 + (d - '0');
    }
    if (!good || count < 1 || count > INT_MAX) {
      fail(Fault::kBadRepeat, in, token, "expected a positive repeat count before \"*\"");
    }
    std::size_t remaining = targets.size() - index;
    std::size_t copies = static_cast<std::uint64_t>(count) < remaining ? static_cast<std::size_t>(count) : remaining;
    if (value_text.empty()) {
      index += copies;  // r nulls
    } else {
      for (std::size_t k = 0; k < copies; ++k) store(value_text);
    }
  }
}

std::string read_text80(LineReader& in) {
  std::string line;
  if (!in.next(&line)) {
    throw Error(Fault::kEndOfFile, in.name(), in.line_number() + 1,
                std::string(fault_name(Fault::kEndOfFile)) + " (expected a text line)");
  }
  if (line.size() > 80) line.resize(80);
  line.append(80 - line.size(), ' ');
  return line;
}

}  // namespace vrl
