// The tuned description's text: shortest decimals that the reader turns
// back into the same floats, and a rewrite that changes the lines of the
// changed records only (one line each, with the line end they had) and
// leaves every other byte as it was.
#include "vrl/rewrite.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "testing/tune_designs.h"
#include "textio/free_form.h"
#include "vrl/error.h"

namespace vrl {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

Description read(const std::string& text) {
  std::istringstream in(text);
  return load_description(in, "test.dat");
}

// Reads text as one free-form value of a record, as the reader does.
float read_back(const std::string& text) {
  std::istringstream in(text + "\n");
  LineReader lines(in, "value");
  float value = 0.0f;
  const Target target = &value;
  read_values(lines, std::span<const Target>(&target, 1));
  return value;
}

TEST(ShortestDecimal, ReadsBackToTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.007f, "0.007"},
      {3.5e-5f, "3.5e-05"},
      {0.0020394456f, "0.0020394456"},
      {5.4370987e-05f, "5.4370987e-05"},
      {440.0f, "440"},
      {101325.0f, "101325"},
      {43200000.0f, "43200000"},
      {432000000.0f, "4.32e+08"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {0.1f, "0.1"},
      {16777217.0f, "16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << bits(c.value));
    EXPECT_EQ(shortest_decimal(c.value), c.text);
    EXPECT_EQ(bits(read_back(shortest_decimal(c.value))), bits(c.value));
  }
}

// A description with CRLF line ends, a volume over two lines (with a blank
// line between), diameters followed by a word the reader ignores, notes
// after the last record and no final line end.
std::string awkward_text() {
  std::string text = design_text("0.0016 0.0017 0.0018 0.0019 0.0021 0.0022   diameters", "5.9E-5");
  text.replace(text.find(" VINT\n5.9E-5\n"), 13, " VINT\n\n  5.9E-5\n");
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf + "Notes after the records\r\nthe last line has no line end";
}

TEST(Rewrite, ChangesOnlyTheChangedRecords) {
  const std::string text = awkward_text();
  const Description original = read(text);
  ASSERT_EQ(original.span(ValueRecord::kVolume).first, 5);
  ASSERT_EQ(original.span(ValueRecord::kVolume).last, 6);

  struct Case {
    const char* what;
    float volume;
    float D3;
    float SEMB;
    std::string expected;
  };
  auto with = [&](const std::string& from, const std::string& to) {
    std::string e = text;
    e.replace(e.find(from), from.size(), to);
    return e;
  };
  const Case cases[] = {
      {"nothing", original.VINT, original.DTROU[2], original.SEMB, text},
      {"the volume, two lines become one", 6.25e-5f, original.DTROU[2], original.SEMB,
       with(" VINT\r\n\r\n  5.9E-5\r\n", " VINT\r\n6.25e-05\r\n")},
      {"a diameter, the trailing word goes with the old line", original.VINT, 0.0018000001f, original.SEMB,
       with("0.0016 0.0017 0.0018 0.0019 0.0021 0.0022   diameters\r\n",
            "0.0016 0.0017 0.0018000001 0.0019 0.0021 0.0022\r\n")},
      {"the window: the other values of its record keep their bits", original.VINT, original.DTROU[2], 3.25e-5f,
       with("0.007 0.003 0. 3.5E-5\r\n", "0.007 0.003 0 3.25e-05\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Description tuned = original;
    tuned.VINT = c.volume;
    tuned.DTROU[2] = c.D3;
    tuned.SEMB = c.SEMB;
    const std::string out = rewrite_description(text, original, tuned);
    EXPECT_EQ(out, c.expected);
    // Read back, it is the tuned description: every value to the bit.
    const Description back = read(out);
    EXPECT_EQ(bits(back.VINT), bits(tuned.VINT));
    EXPECT_EQ(bits(back.SEMB), bits(tuned.SEMB));
    EXPECT_EQ(bits(back.DLEMB0), bits(tuned.DLEMB0));
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(bits(back.DTROU[static_cast<std::size_t>(i)]), bits(tuned.DTROU[static_cast<std::size_t>(i)]));
  }
}

// The calibration's records: the air (with its reserved values), the hole
// lengths and references, the excitation (IANCHE kept as an integer). Each
// changed one is written on one line and reads back to the bit; the others
// keep their bytes.
TEST(Rewrite, EveryRecordOfReals) {
  const std::string text = design_text();
  const Description original = read(text);
  struct Case {
    const char* what;
    void (*change)(Description&);
    ValueRecord record;
    std::string line;
  };
  const Case cases[] = {
      {"PATM", [](Description& d) { d.PATM = 98000.5f; }, ValueRecord::kAir, "1.2 1.4 98000.5 0 0 0 0"},
      {"LBRUTE(2)", [](Description& d) { d.LBRUTE[1] = 0.0031f; }, ValueRecord::kLengths, ""},
      {"RREF(6)", [](Description& d) { d.RREF[5] = 0.0025f; }, ValueRecord::kReferences, ""},
      {"GAIN and PHASE",
       [](Description& d) {
         d.GAIN = 0.75f;
         d.PHASE = -0.125f;
       },
       ValueRecord::kExcitation, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Description tuned = original;
    c.change(tuned);
    const std::string out = rewrite_description(text, original, tuned);
    const Description back = read(out);
    EXPECT_EQ(record_line(back, c.record), record_line(tuned, c.record));
    EXPECT_NE(record_line(back, c.record), record_line(original, c.record));
    if (!c.line.empty()) {
      EXPECT_NE(out.find("\n" + c.line + "\n"), std::string::npos) << out;
    }
    EXPECT_EQ(back.IANCHE, original.IANCHE);
    // Only that record's lines changed.
    const LineSpan span = original.span(c.record);
    std::istringstream a(text), b(out);
    std::string la, lb;
    for (int line = 1; std::getline(a, la) && std::getline(b, lb); ++line) {
      if (line < span.first || line > span.last) {
        EXPECT_EQ(la, lb) << "line " << line;
      }
    }
  }
}

// The last record is the diameters' when the file ends right after them:
// the rewritten line keeps the missing line end missing.
TEST(Rewrite, LastLineWithoutLineEnd) {
  const std::string text = "0.5 0.25\n0.125";
  Description original{};
  original.NTROU = 1;
  original.DTROU[0] = 0.125f;
  original.spans[static_cast<std::size_t>(ValueRecord::kDiameters)] = {2, 2};
  Description tuned = original;
  tuned.DTROU[0] = 0.0625f;
  EXPECT_EQ(rewrite_description(text, original, tuned), "0.5 0.25\n0.0625");
}

// The designer's records: the pitch, and the fingering rows, which are
// written again one row at a time (keeping a note name after plain codes)
// unless a row ran over more than one line.
TEST(Rewrite, PitchAndFingeringRows) {
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string plain =
      with(with(design_text(), "1 1 1 1 1 1\n0 1", "1 1 1 1 1 1   LA4\n0 1"), "0 0 1 1 1 1\n", "0,0,1,1,1,1\n");
  const std::string split = with(plain, "0 1 1 1 1 1\n", "0 1 1\n 1 1 1\n");
  struct Case {
    const char* what;
    const std::string& text;
    float DIAPAS;
    int row, hole, code;  // one code changed; row -1: none
    std::string expected;
  };
  const Case cases[] = {
      {"the pitch", plain, 442.5f, -1, 0, 0, with(plain, "DIAPAS\n440.\n", "DIAPAS\n442.5\n")},
      {"a row of plain codes keeps its note name", plain, 440.0f, 0, 2, 0,
       with(plain, "1 1 1 1 1 1   LA4\n", "1 1 0 1 1 1   LA4\n")},
      {"a row in another form is written as codes", plain, 440.0f, 2, 5, 0,
       with(plain, "0,0,1,1,1,1\n", "0 0 1 1 1 0\n")},
      {"a row over two lines: every row a line", split, 440.0f, 6, 0, 1,
       with(design_text(), "0 0 0 0 0 0\n", "1 0 0 0 0 0\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Description original = read(c.text);
    Description edited = original;
    edited.DIAPAS = c.DIAPAS;
    if (c.row >= 0) edited.DOIGTE[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.hole)] = c.code;
    const std::string out = rewrite_description(c.text, original, edited);
    EXPECT_EQ(out, c.expected);
    const Description back = read(out);
    EXPECT_EQ(bits(back.DIAPAS), bits(edited.DIAPAS));
    for (int k = 0; k < 7; ++k) {
      for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.DOIGTE[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)],
                  edited.DOIGTE[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST(Rewrite, RecordWithoutItsLinesIsRefused) {
  Description original{};
  original.NTROU = 1;
  original.DTROU[0] = 0.125f;
  Description tuned = original;
  tuned.DTROU[0] = 0.0625f;
  try {
    rewrite_description("0.125\n", original, tuned);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "the record DTROU was not read from the file");
  }
  original.spans[static_cast<std::size_t>(ValueRecord::kDiameters)] = {3, 3};
  try {
    rewrite_description("0.125\n", original, tuned);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "the description's text ends before the record it was read from");
  }
}

// A tuned description whose hole or degree count is not the original's, or
// one beyond the capacity, is refused before a list is read: the diameters
// or fingering rows would otherwise be written for holes or degrees the
// file does not declare (and the reader would drop them), or read past the
// end of the lists.
TEST(Rewrite, CountsItCannotWriteAreRefused) {
  const std::string text = design_text();
  const Description original = read(text);
  struct Case {
    int original_holes;
    int tuned_holes;
    int original_degrees;  // 0: the design's own
    int tuned_degrees;
    const char* message;
  };
  const Case cases[] = {
      {6, 7, 0, 0, "the tuned description has 7 holes and the original 6 (NTROU cannot be changed by a rewrite)"},
      {6, 5, 0, 0, "the tuned description has 5 holes and the original 6 (NTROU cannot be changed by a rewrite)"},
      {6, 300, 0, 0, "the tuned description has 300 holes and the original 6 (NTROU cannot be changed by a rewrite)"},
      {300, 300, 0, 0, "too many holes: NTROU = 300 (at most 200)"},
      {6, 6, 7, 8, "the tuned description has 8 degrees and the original 7 (NTESS cannot be changed by a rewrite)"},
      {6, 6, 70, 70, "too many degrees: NTESS = 70 (at most 60)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Description from = original;
    from.NTROU = c.original_holes;
    if (c.original_degrees > 0) from.NTESS = c.original_degrees;
    Description tuned = from;
    tuned.NTROU = c.tuned_holes;
    if (c.tuned_degrees > 0) tuned.NTESS = c.tuned_degrees;
    tuned.DTROU[0] = 0.0625f;
    tuned.DOIGTE[0][0] = 1 - tuned.DOIGTE[0][0];
    try {
      rewrite_description(text, from, tuned);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Fault::kInvalid);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
