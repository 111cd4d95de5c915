// libFuzzer target: the tuner's rewrite of a description. The description
// is read, some of the values the tuner changes (DTROU, VINT, DCOL LCOL
// DLEMB0 SEMB) are given new values, the text is rewritten and read back.
//
// Input: bytes 0 to 3 are a seed for the new values (which values change,
// and to what: any float but a NaN, infinities and subnormals among them);
// the rest is "vrl.dat".
//
// Besides the sanitizers, it checks that the text read back holds every
// value, changed or not, bit for bit; that every line outside a changed
// record's span is there unchanged, in order, with its line end; that a
// rewrite with nothing changed gives the text back byte for byte; and that
// nothing but vrl::Error is thrown.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/rewrite.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "rewrite_fuzz: %s\n", what);
  std::abort();
}

// splitmix64: the values drawn from the seed.
struct Draw {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Half of the time a plain size, else any bit pattern that is not a NaN.
  float value() {
    const std::uint64_t r = next();
    if (r & 1) return static_cast<float>(static_cast<double>(r >> 40) * 1e-7);
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(r >> 32));
    return std::isnan(f) ? 0.0f : f;
  }
};

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The lines of a text, each with its line end; a last line without one is
// kept as it is.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::vector<float*> tuned_values(vrl::Description& d) {
  std::vector<float*> v{&d.VINT, &d.DCOL, &d.LCOL, &d.DLEMB0, &d.SEMB};
  for (int i = 0; i < d.NTROU && i < static_cast<int>(d.DTROU.size()); ++i) v.push_back(&d.DTROU[i]);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Draw draw{static_cast<std::uint64_t>(data[0]) | static_cast<std::uint64_t>(data[1]) << 8 |
            static_cast<std::uint64_t>(data[2]) << 16 | static_cast<std::uint64_t>(data[3]) << 24};
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  vrl::Description original;
  try {
    original = vrl::load_description(text);
  } catch (const vrl::Error&) {
    return 0;
  }
  try {
    if (vrl::rewrite_description(text, original, original) != text) finding("a rewrite with no change changed the text");
  } catch (const vrl::Error&) {
    finding("a rewrite with no change threw");
  }

  vrl::Description tuned = original;
  const std::vector<float*> values = tuned_values(tuned);
  for (float* v : values) {
    if (draw.next() % 3 == 0) *v = draw.value();
  }
  std::string rewritten;
  try {
    rewritten = vrl::rewrite_description(text, original, tuned);
  } catch (const vrl::Error&) {
    return 0;  // a changed record with no span in the text
  }
  vrl::Description reread;
  try {
    reread = vrl::load_description(rewritten);
  } catch (const vrl::Error&) {
    finding("the rewritten text does not read back");
  }
  std::vector<float*> expected = tuned_values(tuned);
  std::vector<float*> got = tuned_values(reread);
  if (got.size() != expected.size()) finding("the hole count changed");
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!same_bits(*got[i], *expected[i])) finding("a value does not read back bit for bit");
  }
  if (reread.title != original.title || reread.NTESS != original.NTESS || !same_bits(reread.DIAPAS, original.DIAPAS)) {
    finding("a record that was not changed reads back otherwise");
  }

  // The lines outside the changed records' spans, in order, and one line
  // in place of each changed record.
  const auto differs = [](std::vector<float> a, std::vector<float> b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_bits(a[i], b[i])) return true;
    }
    return false;
  };
  const auto diameters = [](const vrl::Description& d) {
    return std::vector<float>(d.DTROU.begin(), d.DTROU.begin() + std::clamp(d.NTROU, 0, static_cast<int>(d.DTROU.size())));
  };
  const std::pair<vrl::ValueRecord, bool> records[] = {
      {vrl::ValueRecord::kVolume, differs({original.VINT}, {tuned.VINT})},
      {vrl::ValueRecord::kDiameters, differs(diameters(original), diameters(tuned))},
      {vrl::ValueRecord::kEmbouchure, differs({original.DCOL, original.LCOL, original.DLEMB0, original.SEMB},
                                              {tuned.DCOL, tuned.LCOL, tuned.DLEMB0, tuned.SEMB})},
  };
  std::vector<bool> replaced(lines_of(text).size() + 1, false);
  std::size_t expected_lines = lines_of(text).size();
  for (const auto& [r, changed] : records) {
    if (!changed) continue;
    const vrl::LineSpan s = original.span(r);
    for (int line = s.first; line <= s.last; ++line) replaced[static_cast<std::size_t>(line)] = true;
    expected_lines -= static_cast<std::size_t>(s.last - s.first);
  }
  const std::vector<std::string_view> before = lines_of(text), after = lines_of(rewritten);
  std::size_t j = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (replaced[i + 1]) continue;
    while (j < after.size() && after[j] != before[i]) ++j;
    if (j == after.size()) finding("a line outside the changed records is missing or changed");
    ++j;
  }
  if (after.size() != expected_lines) finding("the rewritten text has lines added or lost");
  return 0;
}
