// libFuzzer target: the free-form reader, the text-line reader, and the
// printed forms of what they read.
//
// Input: byte 0 gives the number of targets (1 to 8, low 3 bits) and whether
// the first read is a text line (bit 7); byte 1 says which targets are
// integers (bit i for target i); the rest is the stream. Records are read
// until the stream ends or a fault ends the run, as the description reader
// does.
//
// Besides the sanitizers, it checks:
// - every real read is given back by its echo (nine digits identify a float);
// - fix and exp fields always have their width;
// - a token in the plain C syntax reads as strtof/strtoll read it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "textio/echo.h"
#include "textio/fields.h"
#include "textio/free_form.h"

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FINDING: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool same_bits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

std::string bits_of(float v) {
  std::uint32_t x;
  std::memcpy(&x, &v, sizeof x);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", x);
  return buf;
}

void check_printed_forms(float v) {
  std::istringstream empty;
  const vrl::LineReader nowhere(empty, "echo");
  if (std::isfinite(v)) {
    std::string echo = vrl::echo_real(v);
    float back = vrl::parse_real(echo, nowhere);
    // Zero echoes without its sign.
    if (!(v == 0.0f ? back == 0.0f : same_bits(back, v))) {
      finding("echo does not read back", bits_of(v) + " -> " + echo);
    }
  }
  const int widths[][2] = {{10, 1}, {10, 5}, {12, 5}, {15, 5}, {6, 0}, {3, 1}};
  for (const auto& wd : widths) {
    if (vrl::fix_field(wd[0], wd[1], v).size() != static_cast<std::size_t>(wd[0])) {
      finding("fix field width", bits_of(v));
    }
  }
  const int exp_widths[][2] = {{10, 2}, {9, 2}, {7, 1}, {15, 8}};
  for (const auto& wd : exp_widths) {
    if (vrl::exp_field(wd[0], wd[1], v).size() != static_cast<std::size_t>(wd[0])) {
      finding("exp field width", bits_of(v));
    }
  }
}

bool plain_c_real(const std::string& t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exp_digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, exp_digits = true;
    if (!exp_digits) return false;
  }
  return i == t.size();
}

bool plain_c_integer(const std::string& t) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  if (i >= t.size() || t.size() > 30) return false;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

// The first line of the stream, as one token, against the C library.
void check_against_the_library(const std::string& token) {
  std::istringstream empty;
  const vrl::LineReader where(empty, "token");
  if (plain_c_real(token)) {
    errno = 0;
    float expected = std::strtof(token.c_str(), nullptr);
    bool overflow = std::isinf(expected);
    try {
      float got = vrl::parse_real(token, where);
      if (overflow) finding("real beyond range accepted", token);
      if (!same_bits(got, expected)) finding("real differs from strtof", token + " -> " + bits_of(got));
    } catch (const vrl::Error& e) {
      if (!overflow || e.kind() != vrl::Fault::kOutOfRange) finding("real refused", token + ": " + e.what());
    }
  }
  if (plain_c_integer(token)) {
    long long expected = std::strtoll(token.c_str(), nullptr, 10);
    bool in_range = expected >= std::numeric_limits<int>::min() && expected <= std::numeric_limits<int>::max();
    try {
      int got = vrl::parse_integer(token, where);
      if (!in_range || got != expected) finding("integer differs from strtoll", token);
    } catch (const vrl::Error& e) {
      if (in_range || e.kind() != vrl::Fault::kOutOfRange) finding("integer refused", token + ": " + e.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int count = (data[0] & 7) + 1;
  const bool text_first = (data[0] & 0x80) != 0;
  const unsigned integers = data[1];
  std::string stream(reinterpret_cast<const char*>(data + 2), size - 2);

  check_against_the_library(stream.substr(0, stream.find('\n')));

  std::vector<int> ints(static_cast<std::size_t>(count), 0);
  std::vector<float> reals(static_cast<std::size_t>(count), 0.0f);
  std::vector<vrl::Target> targets;
  for (int i = 0; i < count; ++i) {
    if (integers & (1u << i)) {
      targets.emplace_back(&ints[static_cast<std::size_t>(i)]);
    } else {
      targets.emplace_back(&reals[static_cast<std::size_t>(i)]);
    }
  }

  std::istringstream in(stream);
  vrl::LineReader reader(in, "vrl.dat");
  try {
    if (text_first && vrl::read_text80(reader).size() != 80) finding("text line not 80 characters", "");
    for (int record = 0; record < 64; ++record) {
      vrl::read_values(reader, targets);
      std::vector<vrl::EchoValue> echo;
      for (int i = 0; i < count; ++i) {
        if (integers & (1u << i)) {
          echo.emplace_back(ints[static_cast<std::size_t>(i)]);
        } else {
          float v = reals[static_cast<std::size_t>(i)];
          echo.emplace_back(v);
          check_printed_forms(v);
        }
      }
      std::string line = vrl::echo_text(echo);
      if (line.empty() || line[0] != ' ') finding("echo line does not start with a blank", line);
    }
  } catch (const vrl::Error&) {
    // The end of every run over this stream: a fault with its message.
  }
  return 0;
}
