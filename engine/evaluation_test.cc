// The public evaluation: its trace is, line for line, the console of the
// plain program and changes no bit of the results; the line sink behind it
// (a last line without line end, a sink that throws); and whatever reals
// and counts a caller sets by hand, every note is evaluated inside the
// lists and returned (run under the sanitizers, an overrun shows here).
#include "vrl/evaluation.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/line_sink.h"
#include "testing/examples.h"
#include "testing/float_bits.h"
#include "testing/test_files.h"
#include "vrl/error.h"

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void expect_same_floats(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(bits(a[i]), bits(b[i])) << what << "[" << i << "]";
}

// Every field, the reals to the bit.
void expect_same_note(const NoteResult& a, const NoteResult& b) {
  SCOPED_TRACE(testing::Message() << "degree " << a.degree);
  EXPECT_EQ(a.degree, b.degree);
  EXPECT_EQ(a.name, b.name);
  for (auto [x, y, name] : {std::tuple{a.OREF, b.OREF, "OREF"}, std::tuple{a.OTUBE, b.OTUBE, "OTUBE"},
                            std::tuple{a.CENTS, b.CENTS, "CENTS"}, std::tuple{a.SJUS, b.SJUS, "SJUS"},
                            std::tuple{a.DLEMB, b.DLEMB, "DLEMB"}, std::tuple{a.LEMB, b.LEMB, "LEMB"}}) {
    EXPECT_EQ(bits(x), bits(y)) << name << ": " << hex_bits(x) << " against " << hex_bits(y);
  }
  expect_same_floats(a.zeros, b.zeros, "zeros");
  EXPECT_EQ(a.warning, b.warning);
  EXPECT_EQ(a.open, b.open);
  expect_same_floats(a.LCORRIGE, b.LCORRIGE, "LCORRIGE");
  ASSERT_EQ(a.sweep.size(), b.sweep.size());
  for (std::size_t k = 0; k < a.sweep.size(); ++k) {
    EXPECT_EQ(bits(a.sweep[k].omega), bits(b.sweep[k].omega)) << "sweep " << k;
    EXPECT_EQ(bits(a.sweep[k].react), bits(b.sweep[k].react)) << "sweep " << k;
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

// The trace lines of the plain program's console: from the first degree
// line to the empty line before "Press Enter to Continue." (the prompt
// stands before them).
std::string console_trace(const std::string& console) {
  const std::size_t first = console.find(" degre ndeg =");
  const std::size_t closing = console.rfind("\n\nPress Enter to Continue.\n");
  if (first == std::string::npos || closing == std::string::npos || closing < first) return "(no trace in the console)";
  return console.substr(first, closing - first);
}

TEST(EvaluationTrace, IsTheConsoleOfThePlainProgramAndChangesNoBit) {
  const auto folders = example_folders();
  ASSERT_FALSE(folders.empty());
  for (const auto& dir : folders) {
    SCOPED_TRACE(dir.filename().string());
    ASSERT_EQ(slurp(dir / "answer.txt"), "0\n") << "the plain run of the example evaluates every degree";
    const Description d = example_description(dir);
    std::vector<std::string> lines;
    const std::vector<NoteResult> traced =
        evaluate(d, 0, {[&](std::string_view line) { lines.emplace_back(line); }, true});
    EXPECT_EQ(joined(lines), console_trace(slurp(dir / "console.txt")));

    const std::vector<NoteResult> quiet = evaluate(d, 0, {nullptr, true});
    ASSERT_EQ(traced.size(), quiet.size());
    ASSERT_EQ(traced.size(), static_cast<std::size_t>(d.NTESS));
    for (std::size_t i = 0; i < traced.size(); ++i) expect_same_note(traced[i], quiet[i]);
  }
}

// A single degree traces that note alone: its lines are the block of that
// degree in the all-degrees trace.
TEST(EvaluationTrace, OneDegreeTracesItsOwnBlock) {
  const Description d = example_description(example_folders().front());
  std::vector<std::string> all;
  evaluate(d, 0, {[&](std::string_view line) { all.emplace_back(line); }});
  for (int degree : {1, 2, d.NTESS}) {
    SCOPED_TRACE(degree);
    std::vector<std::string> one;
    evaluate(d, degree, {[&](std::string_view line) { one.emplace_back(line); }});
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.front().rfind(" degre ndeg =", 0), 0u);
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : all) {
      if (line.rfind(" degre ndeg =", 0) == 0) in = line == one.front();
      if (in) block.push_back(line);
    }
    EXPECT_EQ(one, block);
  }
}

// Writes in pieces, as a stream hands them to its buffer.
struct SinkCase {
  const char* name;
  std::vector<std::string> writes;    // a piece of one character goes through put(), the rest through write()
  std::vector<std::string> lines;     // what the sink has once every piece is written
  std::vector<std::string> finished;  // and after finish()
};

TEST(LineSinkBuffer, HandsOverEachLineWithoutItsLineEnd) {
  const SinkCase cases[] = {
      {"lines with their ends", {"a\nbc\n"}, {"a", "bc"}, {"a", "bc"}},
      {"a last line without line end", {"a\nbc"}, {"a"}, {"a", "bc"}},
      {"empty lines", {"\n\n", "\n"}, {"", "", ""}, {"", "", ""}},
      {"nothing written", {}, {}, {}},
      {"a line over several writes", {"ab", "c", "d\ne", "\n", "f"}, {"abcd", "e"}, {"abcd", "e", "f"}},
      {"line ends alone", {"x", "\n", "\n", "y"}, {"x", ""}, {"x", "", "y"}},
  };
  for (const SinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    const TraceSink sink = [&](std::string_view line) { got.emplace_back(line); };
    LineSinkStream out(sink);
    for (const std::string& piece : c.writes) {
      if (piece.size() == 1) {
        out.stream.put(piece[0]);
      } else {
        out.stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
    }
    EXPECT_EQ(got, c.lines);
    out.buffer.finish();
    EXPECT_EQ(got, c.finished);
    out.buffer.finish();
    EXPECT_EQ(got, c.finished) << "a second finish adds nothing";
    EXPECT_TRUE(out.stream.good());
  }
}

struct SinkStop {
  int line;
};

// What a sink throws reaches the caller of evaluate as it was thrown, at
// the line it was thrown on: the stream between them neither swallows it
// nor turns it into a failure of its own, and no later line is traced.
TEST(LineSinkBuffer, WhatTheSinkThrowsReachesTheCaller) {
  const Description d = example_description(example_folders().front());
  for (int stop : {1, 2, 37}) {
    SCOPED_TRACE(stop);
    int calls = 0;
    const TraceSink sink = [&](std::string_view) {
      if (++calls == stop) throw SinkStop{stop};
    };
    try {
      evaluate(d, 0, {sink});
      ADD_FAILURE() << "evaluate returned";
    } catch (const SinkStop& e) {
      EXPECT_EQ(e.line, stop);
    }
    EXPECT_EQ(calls, stop);
  }

  // A vrl::Error of the sink's own passes unchanged.
  const TraceSink refuse = [](std::string_view) { throw Error(Fault::kFile, "trace.txt", 0, "disk full"); };
  try {
    evaluate(d, 0, {refuse});
    ADD_FAILURE() << "evaluate returned";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Fault::kFile);
    EXPECT_EQ(std::string(e.what()), "trace.txt: disk full");
  }

  // The last line handed over by finish() throws there.
  std::vector<std::string> got;
  const TraceSink second = [&](std::string_view line) {
    if (!got.empty()) throw std::runtime_error("second line");
    got.emplace_back(line);
  };
  LineSinkStream out(second);
  out.stream << "one\ntwo";
  EXPECT_THROW(out.buffer.finish(), std::runtime_error);
  EXPECT_EQ(got, std::vector<std::string>{"one"});
}

// Reals and counts a caller may set by hand, each set on one of the
// examples. evaluate validates only the counts beyond the capacities; any
// other value is evaluated as it stands, and must never take a list past
// its end (the sanitizer build checks every access).
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float huge = std::numeric_limits<float>::max();

struct HandSet {
  const char* name;
  std::function<void(Description&)> set;
};

TEST(Evaluate, AnyValuesSetByHandStayInsideTheLists) {
  const HandSet cases[] = {
      {"DTROU NaN", [](Description& d) { d.DTROU.fill(nan); }},
      {"DTROU inf", [](Description& d) { d.DTROU.fill(inf); }},
      {"DTROU -inf", [](Description& d) { d.DTROU.fill(-inf); }},
      {"DTROU huge", [](Description& d) { d.DTROU.fill(huge); }},
      {"DTROU negative", [](Description& d) { d.DTROU.fill(-0.003f); }},
      {"DTROU zero", [](Description& d) { d.DTROU.fill(0.0f); }},
      {"VINT NaN", [](Description& d) { d.VINT = nan; }},
      {"VINT inf", [](Description& d) { d.VINT = inf; }},
      {"VINT huge", [](Description& d) { d.VINT = huge; }},
      {"VINT negative", [](Description& d) { d.VINT = -5e-5f; }},
      {"VINT zero", [](Description& d) { d.VINT = 0.0f; }},
      {"SEMB NaN", [](Description& d) { d.SEMB = nan; }},
      {"SEMB inf", [](Description& d) { d.SEMB = inf; }},
      {"SEMB huge", [](Description& d) { d.SEMB = huge; }},
      {"SEMB negative", [](Description& d) { d.SEMB = -3e-5f; }},
      {"DIAPAS NaN", [](Description& d) { d.DIAPAS = nan; }},
      {"DIAPAS inf", [](Description& d) { d.DIAPAS = inf; }},
      {"DIAPAS huge", [](Description& d) { d.DIAPAS = huge; }},
      {"DIAPAS negative", [](Description& d) { d.DIAPAS = -440.0f; }},
      {"DIAPAS zero", [](Description& d) { d.DIAPAS = 0.0f; }},
      {"LBRUTE NaN", [](Description& d) { d.LBRUTE.fill(nan); }},
      {"LBRUTE inf", [](Description& d) { d.LBRUTE.fill(inf); }},
      {"LBRUTE huge", [](Description& d) { d.LBRUTE.fill(huge); }},
      {"LBRUTE negative", [](Description& d) { d.LBRUTE.fill(-1.0f); }},
      {"RREF zero", [](Description& d) { d.RREF.fill(0.0f); }},
      {"DCOL zero", [](Description& d) { d.DCOL = 0.0f; }},
      {"LJET VJET KJET zero", [](Description& d) { d.LJET = d.VJET = d.KJET = 0.0f; }},
      {"GAIN NaN, PHASE inf",
       [](Description& d) {
         d.GAIN = nan;
         d.PHASE = inf;
       }},
      {"LEVRES huge", [](Description& d) { d.LEVRES = huge; }},
      {"IDECAL INT_MAX", [](Description& d) { d.IDECAL = INT_MAX; }},
      {"IDECAL INT_MIN", [](Description& d) { d.IDECAL = INT_MIN; }},
      {"IDECAL -100000", [](Description& d) { d.IDECAL = -100000; }},
      {"KTROU INT_MAX", [](Description& d) { d.KTROU.fill(INT_MAX); }},
      {"KTROU INT_MIN", [](Description& d) { d.KTROU.fill(INT_MIN); }},
      {"KTROU -1", [](Description& d) { d.KTROU.fill(-1); }},
      {"IANCHE INT_MIN", [](Description& d) { d.IANCHE = INT_MIN; }},
      {"DOIGTE codes INT_MAX",
       [](Description& d) {
         for (auto& row : d.DOIGTE) row.fill(INT_MAX);
       }},
      {"DOIGTE codes INT_MIN",
       [](Description& d) {
         for (auto& row : d.DOIGTE) row.fill(INT_MIN);
       }},
      {"DOIGTE codes 2 and -1",
       [](Description& d) {
         for (auto& row : d.DOIGTE) {
           row.fill(2);
           row[0] = -1;
         }
       }},
      {"NTROU negative", [](Description& d) { d.NTROU = -5; }},
      {"NTROU INT_MIN", [](Description& d) { d.NTROU = INT_MIN; }},
      {"NTROU zero", [](Description& d) { d.NTROU = 0; }},
      {"NTROU at the capacity",
       [](Description& d) {
         for (int i = d.NTROU; i < kMaxHoles; ++i) {
           d.DTROU[i] = d.DTROU[0];
           d.LBRUTE[i] = d.LBRUTE[0];
           d.KTROU[i] = d.KTROU[0];
           d.RREF[i] = d.RREF[0];
         }
         d.NTROU = kMaxHoles;
         for (auto& row : d.DOIGTE) row.fill(1);
       }},
      {"NTESS negative", [](Description& d) { d.NTESS = -3; }},
      {"NTESS INT_MIN", [](Description& d) { d.NTESS = INT_MIN; }},
      {"NTESS zero", [](Description& d) { d.NTESS = 0; }},
      {"NTESS at the capacity", [](Description& d) { d.NTESS = kMaxDegrees; }},
      {"every real NaN",
       [](Description& d) {
         d.RHO = d.GAMMA = d.PATM = d.VINT = d.DIAPAS = d.DCOL = d.LCOL = d.DLEMB0 = d.SEMB = nan;
         d.GAIN = d.PHASE = d.BJET = d.LJET = d.KJET = d.HJET = d.VJET = d.DVJET = d.LEVRES = d.PAREMB = nan;
         d.DTROU.fill(nan);
         d.LBRUTE.fill(nan);
         d.RREF.fill(nan);
       }},
  };
  const Description example = example_description(example_folders().front());
  for (const HandSet& c : cases) {
    SCOPED_TRACE(c.name);
    Description d = example;
    c.set(d);
    const std::size_t notes = d.NTESS > 0 ? static_cast<std::size_t>(d.NTESS) : 0;
    const std::size_t holes = d.NTROU > 0 ? static_cast<std::size_t>(d.NTROU) : 0;
    std::size_t lines = 0;
    const std::vector<NoteResult> traced = evaluate(d, 0, {[&](std::string_view) { ++lines; }, true});
    ASSERT_EQ(traced.size(), notes);
    for (const NoteResult& note : traced) {
      EXPECT_EQ(note.open.size(), holes);
      EXPECT_EQ(note.LCORRIGE.size(), holes);
      EXPECT_EQ(note.sweep.size(), static_cast<std::size_t>(kSweepSamples));
      EXPECT_LE(note.zeros.size(), static_cast<std::size_t>(kMaxZeros));
      EXPECT_EQ(note.name.empty(), false);
    }
    EXPECT_EQ(lines == 0, notes == 0);
    const std::vector<NoteResult> quiet = evaluate(d, 0, {nullptr, true});
    ASSERT_EQ(quiet.size(), traced.size());
    for (std::size_t i = 0; i < quiet.size(); ++i) expect_same_note(traced[i], quiet[i]);
    if (notes > 0) {
      const std::vector<NoteResult> last = evaluate(d, d.NTESS, {});
      ASSERT_EQ(last.size(), 1u);
      EXPECT_EQ(last[0].degree, d.NTESS);
    }
  }
}

}  // namespace
}  // namespace vrl
