// The summary figures: a note without a mode counted at 1200 cents in
// every figure, the first of equal largest magnitudes, the 5-cent bound
// included, the sums in double rounded once, and no note at all.
#include "vrl/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/float_bits.h"

namespace vrl {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<NoteResult> notes_of(const std::vector<float>& cents, int first_degree = 1) {
  std::vector<NoteResult> notes;
  for (float c : cents) {
    NoteResult n{};
    n.degree = first_degree + static_cast<int>(notes.size());
    n.CENTS = c;
    notes.push_back(n);
  }
  return notes;
}

// The figures as a person would work them out: each cent figure as a
// double (1200 for no mode), the sums in double, one rounding at the end.
struct Expected {
  std::vector<double> cents;  // as counted
  int without_mode, within_5_cents, max_degree;
};

TEST(Summary, FiguresOfTheNotes) {
  struct Case {
    const char* what;
    std::vector<float> cents;  // degrees 1, 2, ...
    Expected expected;
  };
  const double c5 = static_cast<double>(-5.0001f);
  const auto d = [](float x) { return static_cast<double>(x); };
  const Case cases[] = {
      {"a note without a mode is 1200 cents off, the largest",
       {3.0f, -4.0f, kNaN, 5.0f, 4.0f, -5.0001f},
       {{3.0, -4.0, 1200.0, 5.0, 4.0, c5}, 1, 4, 3}},
      {"every note without a mode, however it is not finite",
       {kNaN, -kNaN, kInf, -kInf},
       {{1200.0, 1200.0, 1200.0, 1200.0}, 4, 0, 1}},
      {"a finite deviation beyond 1200 cents is larger still", {kNaN, -1500.0f}, {{1200.0, -1500.0}, 1, 0, 2}},
      {"the first of equal magnitudes, and +-5 within", {-5.0f, 5.0f, 0.0f}, {{-5.0, 5.0, 0.0}, 0, 3, 1}},
      {"the sum of squares in double (summed in float it ends a unit off)",
       {1.1f, 2.3f, 3.7f, 0.9f, 4.1f, 2.2f, 1.3f},
       {{d(1.1f), d(2.3f), d(3.7f), d(0.9f), d(4.1f), d(2.2f), d(1.3f)}, 0, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Summary s = summarize(notes_of(c.cents));
    double squares = 0.0, largest = 0.0;
    for (double x : c.expected.cents) {
      squares += x * x;
      largest = std::max(largest, std::fabs(x));
    }
    const double n = static_cast<double>(c.expected.cents.size());
    EXPECT_EQ(s.notes, static_cast<int>(c.cents.size()));
    EXPECT_EQ(s.without_mode, c.expected.without_mode);
    EXPECT_EQ(s.within_5_cents, c.expected.within_5_cents);
    EXPECT_EQ(s.max_degree, c.expected.max_degree);
    EXPECT_EQ(hex_bits(s.max_abs_cents), hex_bits(static_cast<float>(largest)));
    EXPECT_EQ(hex_bits(s.sum_squares), hex_bits(static_cast<float>(squares)));
    EXPECT_EQ(hex_bits(s.rms_cents), hex_bits(static_cast<float>(std::sqrt(squares / n))));
  }

  // The degree is the note's own, whatever its place in the list.
  EXPECT_EQ(summarize(notes_of({1.0f, -7.0f}, 5)).max_degree, 6);
}

TEST(Summary, NoNoteHasNoFigure) {
  const Summary s = summarize({});
  EXPECT_EQ(s.notes, 0);
  EXPECT_EQ(s.without_mode, 0);
  EXPECT_EQ(s.within_5_cents, 0);
  EXPECT_EQ(s.max_degree, 0);
  EXPECT_TRUE(std::isnan(s.rms_cents));
  EXPECT_TRUE(std::isnan(s.max_abs_cents));
  EXPECT_EQ(s.sum_squares, 0.0f);
}

}  // namespace
}  // namespace vrl
