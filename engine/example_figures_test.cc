// The figures the bundled examples state in their notes, checked against
// what the library gives for them: a maker who starts from an example reads
// those notes first, so every number there must be true.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "vrl/evaluation.h"
#include "vrl/summary.h"

namespace vrl {
namespace {

TEST(ExampleFigures, WhatTheNotesStateIsTrue) {
  struct Stated {
    const char* example;
    const char* sentence;  // the claim, as the notes word it
    float rms_cents;       // the RMS the notes give, to their one decimal; NaN: not stated
    float within_cents;    // every note lies within this many cents
    int farthest_degree;   // the note the notes name as the farthest; 0: none named
    float farthest_cents;  // its cents, to one decimal
  };
  const Stated stated[] = {
      {"pendant4", "the RMS deviation is 26.3 cents", 26.3f, 47.0f, 13, -46.1f},
  };
  for (const Stated& s : stated) {
    SCOPED_TRACE(s.example);
    const std::filesystem::path dir = std::filesystem::path(VRL_SOURCE_DIR) / "examples" / s.example;
    std::ifstream file(dir / "vrl.dat", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find(s.sentence), std::string::npos) << "the notes no longer say: " << s.sentence;

    const std::vector<NoteResult> notes = evaluate(example_description(dir));
    const Summary summary = summarize(notes);
    if (!std::isnan(s.rms_cents)) {
      EXPECT_NEAR(summary.rms_cents, s.rms_cents, 0.05f);
    }
    EXPECT_LE(summary.max_abs_cents, s.within_cents);
    if (s.farthest_degree > 0) {
      EXPECT_EQ(summary.max_degree, s.farthest_degree);
      EXPECT_NEAR(notes[static_cast<std::size_t>(s.farthest_degree - 1)].CENTS, s.farthest_cents, 0.05f);
    }
  }
}

}  // namespace
}  // namespace vrl
