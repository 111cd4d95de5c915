// Integer, text, fixed-point and exponent fields. Each is written in place
// into the columns given to it, so that a record is built without
// intermediate strings.
#include "textio/fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/real_digits.h"

namespace vrl {

namespace {

std::size_t columns(int w) { return w > 0 ? static_cast<std::size_t>(w) : 0; }

void stars(char* out, int w) { std::memset(out, '*', columns(w)); }

// n spaces at p. A field's padding is short: up to 16 columns it is two
// overlapping stores of a fixed size, which cost less than a call.
void pad(char* p, std::size_t n) {
  static constexpr char kSpaces[9] = "        ";
  if (n >= 8) {
    if (n > 16) {
      std::memset(p, ' ', n);
      return;
    }
    std::memcpy(p, kSpaces, 8);
    std::memcpy(p + n - 8, kSpaces, 8);
  } else if (n >= 4) {
    std::memcpy(p, kSpaces, 4);
    std::memcpy(p + n - 4, kSpaces, 4);
  } else if (n >= 2) {
    std::memcpy(p, kSpaces, 2);
    std::memcpy(p + n - 2, kSpaces, 2);
  } else if (n == 1) {
    *p = ' ';
  }
}

// n characters right-aligned in w columns, or asterisks when they do not
// fit.
void right_align(char* out, int w, const char* chars, std::size_t n) {
  if (static_cast<int>(n) > w) return stars(out, w);
  const std::size_t spaces = columns(w) - n;
  pad(out, spaces);
  std::memcpy(out + spaces, chars, n);
}

// "Inf", "-NaN" and the like, at the left end of the field.
void non_finite(char* out, int w, float value) {
  char chars[4];
  std::size_t n = 0;
  if (std::signbit(value)) chars[n++] = '-';
  std::memcpy(chars + n, std::isinf(value) ? "Inf" : "NaN", 3);
  n += 3;
  if (static_cast<int>(n) > w) return stars(out, w);
  std::memcpy(out, chars, n);
  std::memset(out + n, ' ', columns(w) - n);
}

void put_int(char* out, int w, int value) {
  if (value >= 0 && value < 100000 && w >= 5) {
    // The common case (a hole, a degree, a count) written in place, right
    // to left.
    char* p = out + w;
    unsigned v = static_cast<unsigned>(value);
    do {
      *--p = static_cast<char>('0' + v % 10u);
      v /= 10u;
    } while (v != 0);
    pad(out, static_cast<std::size_t>(p - out));
    return;
  }
  char chars[16];
  const std::to_chars_result r = std::to_chars(chars, chars + sizeof chars, value);
  right_align(out, w, chars, static_cast<std::size_t>(r.ptr - chars));
}

// The length of text(w) of a value of `size` characters.
std::size_t text_length(int w, std::size_t size) {
  if (static_cast<int>(size) >= w) return size < static_cast<std::size_t>(w) ? size : static_cast<std::size_t>(w);
  return static_cast<std::size_t>(w);
}

void put_text(char* out, int w, std::string_view value) {
  if (static_cast<int>(value.size()) >= w) {
    std::memcpy(out, value.data(), text_length(w, value.size()));
    return;
  }
  const std::size_t spaces = static_cast<std::size_t>(w) - value.size();
  pad(out, spaces);
  std::memcpy(out + spaces, value.data(), value.size());
}

// "00", "01", ... "99": two digits at a time.
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t kPow10[10] = {1u,      10u,      100u,      1000u,      10000u,
                                      100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

// v / 10^k rounded half up, for k in [1, 9]; each case divides by a
// constant, far cheaper than a division by a value.
std::uint32_t round_off_digits(std::uint32_t v, int k) {
  switch (k) {
    case 1:
      return (v + 5u) / 10u;
    case 2:
      return (v + 50u) / 100u;
    case 3:
      return (v + 500u) / 1000u;
    case 4:
      return (v + 5000u) / 10000u;
    case 5:
      return (v + 50000u) / 100000u;
    case 6:
      return (v + 500000u) / 1000000u;
    case 7:
      return (v + 5000000u) / 10000000u;
    case 8:
      return (v + 50000000u) / 100000000u;
    default:
      return (v + 500000000u) / 1000000000u;
  }
}

void put_fix(char* out, int w, int d, float value) {
  if (!std::isfinite(value)) return non_finite(out, w, value);
  // |value| x 10^d rounded to a whole number from the 9 digits is
  // scaled x 10^zeros: past the ninth significant digit every digit is 0.
  std::uint32_t scaled = 0;
  int zeros = 0;
  int digits = 0;  // of the whole number
  if (value != 0.0f) {
    const NineDigitNumber nd = nine_digit_number(value);
    const int keep = nd.exp10 + d;  // significant digits up to the d-th decimal
    // keep digits and the point need more than w columns
    if (keep >= w || keep >= 64) return stars(out, w);
    if (keep >= 9) {
      scaled = nd.digits;
      zeros = keep - 9;
      digits = keep;
    } else if (keep >= 0) {
      // Half up on the digit after the keep-th; a carry can add a digit.
      scaled = round_off_digits(nd.digits, 9 - keep);
      digits = scaled == kPow10[keep] ? keep + 1 : keep;
    }
  }
  const int int_digits = digits > d ? digits - d : 0;
  const bool negative = std::signbit(value) && scaled != 0;
  // sign, integer digits (or a lone 0 when there is room), point, d decimals
  int width = (negative ? 1 : 0) + int_digits + 1 + d;
  const bool lead_zero = int_digits == 0 && width < w;
  if (lead_zero) ++width;
  if (width > w) return stars(out, w);
  // Right to left: the d decimals, the point, the integer digits. The
  // columns of the whole number take first its trailing zeros, then the
  // digits of scaled two at a time (a pair past its digits is "00").
  char* p = out + w;
  auto columns_of = [&p, &scaled, &zeros](int n) {
    for (; n > 0 && zeros > 0; --n, --zeros) *--p = '0';
    for (; n >= 2; n -= 2) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (scaled % 100u), 2);
      scaled /= 100u;
    }
    if (n == 1) {
      *--p = static_cast<char>('0' + scaled % 10u);
      scaled /= 10u;
    }
  };
  columns_of(d);
  *--p = '.';
  columns_of(int_digits);
  if (lead_zero) *--p = '0';
  if (negative) *--p = '-';
  pad(out, static_cast<std::size_t>(p - out));
}

void put_exp(char* out, int w, int d, float value) {
  if (!std::isfinite(value)) return non_finite(out, w, value);
  // The mantissa is lead[0..sig) followed by d - sig zeros.
  const int sig = d < 9 ? d : 9;
  char lead[9];
  int exponent = 0;
  if (value == 0.0f) {
    std::memset(lead, '0', sizeof lead);
  } else {
    NineDigits nd = nine_digits(value);
    exponent = nd.exp10;
    std::memcpy(lead, nd.d, sizeof lead);
    if (d < 9 && nd.d[d] >= '5') {
      int i = d - 1;
      while (i >= 0 && lead[i] == '9') lead[i--] = '0';
      if (i >= 0) {
        ++lead[i];
      } else {  // all nines: 0.99E+02 becomes 0.10E+03
        if (d > 0) lead[0] = '1';
        ++exponent;
      }
    }
  }
  // E+nn, or +nnn from 100 up
  char exp_text[4];
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const char sign = exponent < 0 ? '-' : '+';
  if (magnitude <= 99) {
    exp_text[0] = 'E';
    exp_text[1] = sign;
    exp_text[2] = static_cast<char>('0' + magnitude / 10);
    exp_text[3] = static_cast<char>('0' + magnitude % 10);
  } else if (magnitude <= 999) {
    exp_text[0] = sign;
    exp_text[1] = static_cast<char>('0' + magnitude / 100);
    exp_text[2] = static_cast<char>('0' + magnitude / 10 % 10);
    exp_text[3] = static_cast<char>('0' + magnitude % 10);
  } else {
    return stars(out, w);
  }
  const bool negative = std::signbit(value) && value != 0.0f;
  // sign, the "0" when there is room, point, d digits, exponent
  int width = (negative ? 1 : 0) + 1 + d + 4;
  const bool lead_zero = width < w;
  if (lead_zero) ++width;
  if (width > w) return stars(out, w);
  const std::size_t spaces = static_cast<std::size_t>(w - width);
  pad(out, spaces);
  char* p = out + spaces;
  if (negative) *p++ = '-';
  if (lead_zero) *p++ = '0';
  *p++ = '.';
  std::memcpy(p, lead, static_cast<std::size_t>(sig));
  p += sig;
  std::memset(p, '0', static_cast<std::size_t>(d - sig));
  p += d - sig;
  std::memcpy(p, exp_text, sizeof exp_text);
}

}  // namespace

std::string int_field(int w, int value) {
  std::string out(columns(w), ' ');
  put_int(out.data(), w, value);
  return out;
}

std::string text_field(int w, std::string_view value) {
  std::string out(text_length(w, value.size()), ' ');
  put_text(out.data(), w, value);
  return out;
}

std::string fix_field(int w, int d, float value) {
  std::string out(columns(w), ' ');
  put_fix(out.data(), w, d, value);
  return out;
}

std::string exp_field(int w, int d, float value) {
  std::string out(columns(w), ' ');
  put_exp(out.data(), w, d, value);
  return out;
}

char* Record::extend_string(std::size_t n) {
  if (!in_string_) {
    string_.assign(line_, size_);
    in_string_ = true;
  }
  const std::size_t old = string_.size();
  string_.append(n, ' ');  // throws length_error for a length no string can have
  return string_.data() + old;
}

Record& Record::integer(int w, int value) {
  put_int(extend(columns(w)), w, value);
  return *this;
}

Record& Record::fix(int w, int d, float value) {
  put_fix(extend(columns(w)), w, d, value);
  return *this;
}

Record& Record::exp(int w, int d, float value) {
  put_exp(extend(columns(w)), w, d, value);
  return *this;
}

Record& Record::text(int w, std::string_view value) {
  put_text(extend(text_length(w, value.size())), w, value);
  return *this;
}

Record& Record::skip(int n) {
  const auto count = static_cast<std::size_t>(n);
  std::memset(extend(count), ' ', count);
  return *this;
}

std::string Record::str() const { return in_string_ ? string_ : std::string(line_, size_); }

void Record::write(std::ostream& out) const {
  if (!in_string_) {
    out.write(line_, static_cast<std::streamsize>(size_ + 1));  // the line and its LF
    return;
  }
  out.write(string_.data(), static_cast<std::streamsize>(string_.size()));
  out.put('\n');
}

void write_line(std::ostream& out, std::string_view text) {
  char line[256];
  if (text.size() < sizeof line) {
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = '\n';
    out.write(line, static_cast<std::streamsize>(text.size() + 1));
    return;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\n');
}

}  // namespace vrl
