// libFuzzer target: the tuner's rewrite of a description. The description
// is read, some of its real values (any record of reals: the air, VINT,
// DTROU, LBRUTE, RREF, DIAPAS, the embouchure, the excitation) are given
// new values, the text is rewritten and read back.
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

#include "base/splitmix.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/rewrite.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "rewrite_fuzz: %s\n", what);
  std::abort();
}

// The values drawn from the seed (SplitMix64).
struct Draw {
  vrl::SplitMix64 mix;
  std::uint64_t next() { return mix.next(); }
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

// The real values of the description, record by record in file order,
// the per-hole ones for holes 1 to NTROU.
std::vector<std::pair<vrl::ValueRecord, float*>> tuned_values(vrl::Description& d) {
  using R = vrl::ValueRecord;
  std::vector<std::pair<R, float*>> v{{R::kAir, &d.RHO}, {R::kAir, &d.GAMMA}, {R::kAir, &d.PATM}};
  for (float& f : d.RESERVE) v.push_back({R::kAir, &f});
  v.push_back({R::kVolume, &d.VINT});
  const int holes = std::clamp(d.NTROU, 0, static_cast<int>(d.DTROU.size()));
  for (int i = 0; i < holes; ++i) v.push_back({R::kDiameters, &d.DTROU[i]});
  for (int i = 0; i < holes; ++i) v.push_back({R::kLengths, &d.LBRUTE[i]});
  for (int i = 0; i < holes; ++i) v.push_back({R::kReferences, &d.RREF[i]});
  v.push_back({R::kPitch, &d.DIAPAS});
  for (float* f : {&d.DCOL, &d.LCOL, &d.DLEMB0, &d.SEMB}) v.push_back({R::kEmbouchure, f});
  for (float* f : {&d.GAIN, &d.PHASE, &d.BJET, &d.LJET, &d.KJET, &d.HJET, &d.VJET, &d.DVJET, &d.LEVRES, &d.PAREMB}) {
    v.push_back({R::kExcitation, f});
  }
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
    if (vrl::rewrite_description(text, original, original) != text)
      finding("a rewrite with no change changed the text");
  } catch (const vrl::Error&) {
    finding("a rewrite with no change threw");
  }

  vrl::Description tuned = original;
  // Now and then every record keeps its values, so that the rewrite of a
  // few records is tried as often as that of many.
  const std::uint64_t odds = 2 + draw.next() % 12;
  for (const auto& [record, v] : tuned_values(tuned)) {
    if (draw.next() % odds == 0) *v = draw.value();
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
  const auto expected = tuned_values(tuned);
  const auto got = tuned_values(reread);
  if (got.size() != expected.size()) finding("the hole count changed");
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!same_bits(*got[i].second, *expected[i].second)) finding("a value does not read back bit for bit");
  }
  if (reread.title != original.title || reread.NTESS != original.NTESS || reread.IANCHE != original.IANCHE) {
    finding("a record that was not changed reads back otherwise");
  }

  // The lines outside the changed records' spans, in order, and one line
  // in place of each changed record.
  // A record is written again when any of its values differs bit for bit.
  std::vector<std::pair<vrl::ValueRecord, bool>> records;
  vrl::Description original_copy = original;
  const auto before_values = tuned_values(original_copy);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const bool changed = !same_bits(*before_values[i].second, *expected[i].second);
    if (records.empty() || records.back().first != expected[i].first) {
      records.push_back({expected[i].first, changed});
    } else if (changed) {
      records.back().second = true;
    }
  }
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
