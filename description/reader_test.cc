// load_description: from a text it reads what it reads from a stream,
// every value and every record's lines; its faults name the stream it was
// given; and a caller's stream that throws on its own states (exceptions())
// is read all the same, its faults still vrl::Errors.
#include "vrl/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/input_limit.h"
#include "description/reader.h"
#include "testing/examples.h"
#include "testing/test_files.h"
#include "vrl/error.h"
#include "vrl/targets.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

template <typename List>
void expect_same_list(const List& a, const List& b, const char* name) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if constexpr (std::is_same_v<typename List::value_type, float>) {
      EXPECT_EQ(bits(a[i]), bits(b[i])) << name << "[" << i << "]";
    } else {
      EXPECT_EQ(a[i], b[i]) << name << "[" << i << "]";
    }
  }
}

// Every field of the two, the reals to the bit, the whole of each list
// (the entries the file does not fill as well).
void expect_same_description(const Description& a, const Description& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.LIGNE, b.LIGNE);
  const float scalars_a[] = {a.RHO,   a.GAMMA, a.PATM, a.VINT, a.DIAPAS, a.DCOL, a.LCOL,  a.DLEMB0, a.SEMB,  a.GAIN,
                             a.PHASE, a.BJET,  a.LJET, a.KJET, a.HJET,   a.VJET, a.DVJET, a.LEVRES, a.PAREMB};
  const float scalars_b[] = {b.RHO,   b.GAMMA, b.PATM, b.VINT, b.DIAPAS, b.DCOL, b.LCOL,  b.DLEMB0, b.SEMB,  b.GAIN,
                             b.PHASE, b.BJET,  b.LJET, b.KJET, b.HJET,   b.VJET, b.DVJET, b.LEVRES, b.PAREMB};
  for (std::size_t i = 0; i < std::size(scalars_a); ++i)
    EXPECT_EQ(bits(scalars_a[i]), bits(scalars_b[i])) << "real " << i;
  expect_same_list(a.RESERVE, b.RESERVE, "RESERVE");
  EXPECT_EQ(a.NTROU, b.NTROU);
  expect_same_list(a.DTROU, b.DTROU, "DTROU");
  expect_same_list(a.LBRUTE, b.LBRUTE, "LBRUTE");
  expect_same_list(a.KTROU, b.KTROU, "KTROU");
  expect_same_list(a.RREF, b.RREF, "RREF");
  EXPECT_EQ(a.NTESS, b.NTESS);
  EXPECT_EQ(a.IDECAL, b.IDECAL);
  for (std::size_t row = 0; row < a.DOIGTE.size(); ++row) {
    SCOPED_TRACE(testing::Message() << "DOIGTE row " << row + 1);
    expect_same_list(a.DOIGTE[row], b.DOIGTE[row], "DOIGTE");
  }
  EXPECT_EQ(a.IANCHE, b.IANCHE);
  for (int r = 0; r < kValueRecordCount; ++r) {
    EXPECT_EQ(a.spans[static_cast<std::size_t>(r)].first, b.spans[static_cast<std::size_t>(r)].first) << "record " << r;
    EXPECT_EQ(a.spans[static_cast<std::size_t>(r)].last, b.spans[static_cast<std::size_t>(r)].last) << "record " << r;
  }
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The texts: every example as it is, with CRLF line ends and without its
// final line end, and the end-to-end case of the free-form syntax (repeat
// counts, nulls, records over several lines).
std::vector<std::pair<std::string, std::string>> texts() {
  std::vector<std::pair<std::string, std::string>> all;
  for (const fs::path& dir : example_folders()) {
    const std::string text = slurp(dir / "vrl.dat");
    const std::string name = dir.filename().string();
    all.emplace_back(name, text);
    all.emplace_back(name + " with CRLF", with_crlf(text));
    all.emplace_back(name + " without its final line end", text.substr(0, text.find_last_not_of('\n') + 1));
  }
  all.emplace_back("free_form", slurp(fs::path(VRL_SOURCE_DIR) / "programs/vrl/testdata/free_form/vrl.dat"));
  return all;
}

TEST(LoadDescription, TextAndStreamGiveTheSameDescription) {
  const auto all = texts();
  ASSERT_GE(all.size(), 10u);
  for (const auto& [name, text] : all) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    const Description from_stream = load_description(in, "vrl.dat");
    const Description from_text = load_description(std::string_view(text));
    expect_same_description(from_text, from_stream);
    // The spans are those of the file: the first record at line 3, and a
    // fingering record of one line per degree at least.
    EXPECT_EQ(from_text.span(ValueRecord::kAir).first, 3);
    EXPECT_GE(from_text.span(ValueRecord::kFingering).last - from_text.span(ValueRecord::kFingering).first + 1,
              from_text.NTESS);
  }
}

// A description whose line 9 holds a bad real, and one that ends at line 5.
const std::string kBadReal = "t\nc\n1.2 1.4 101325. 0 0 0 0\nc\n2E-4\nc\n1\nc\n0.0O3\n";
const std::string kShort = "t\nc\n1.2 1.4 101325. 0 0 0 0\nc\n2E-4\n";

TEST(LoadDescription, FaultsNameTheStreamGiven) {
  struct Case {
    const std::string* text;
    const char* name;  // null: the default
    Fault kind;
    const char* stream;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {&kBadReal, "my.dat", Fault::kBadReal, "my.dat", 9, "my.dat, line 9: bad real \"0.0O3\" (expected a number)"},
      {&kBadReal, nullptr, Fault::kBadReal, "vrl.dat", 9, "vrl.dat, line 9: bad real \"0.0O3\" (expected a number)"},
      {&kShort, "flute 2.dat", Fault::kEndOfFile, "flute 2.dat", 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    for (const bool stream : {false, true}) {
      SCOPED_TRACE(stream ? "from a stream" : "from a text");
      try {
        std::istringstream in(*c.text);
        if (stream) {
          load_description(in, c.name != nullptr ? c.name : "vrl.dat");
        } else if (c.name != nullptr) {
          load_description(std::string_view(*c.text), c.name);
        } else {
          load_description(std::string_view(*c.text));
        }
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.stream(), c.stream);
        EXPECT_EQ(e.line(), c.line);
        if (c.message != nullptr) {
          EXPECT_EQ(std::string(e.what()), c.message);
        }
      }
    }
  }
}

// An endless stream of blank lines after a title (a pipe that never ends)
// holds no record: the library's stream readers refuse it once they have
// taken the bound of every input, with the programs' message, rather than
// reading for ever.
class EndlessLines : public std::streambuf {
 public:
  EndlessLines() {
    std::fill(std::begin(block_), std::end(block_), '\n');
    std::copy_n("title", 5, block_);
    setg(block_, block_, std::end(block_));
  }

 protected:
  int_type underflow() override {
    taken_ += sizeof block_;
    if (taken_ > 2 * kMaxInputBytes) return traits_type::eof();  // a reader without the bound: end the test
    std::fill_n(block_, 5, '\n');
    setg(block_, block_, std::end(block_));
    return traits_type::to_int_type(block_[0]);
  }

 private:
  char block_[4096];
  std::size_t taken_ = 0;
};

TEST(LoadDescription, EndlessStreamIsRefusedAtTheInputBound) {
  for (const bool targets : {false, true}) {
    SCOPED_TRACE(targets ? "targets" : "description");
    EndlessLines lines;
    std::istream in(&lines);
    try {
      if (targets) {
        load_targets(in, "endless");
      } else {
        load_description(in, "endless");
      }
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "endless: cannot be read (longer than 67108864 bytes)");
      EXPECT_EQ(e.kind(), Fault::kFile);
      EXPECT_EQ(e.line(), 0);
    }
  }
}

// The reader finds line ends and the end of the file through the stream's
// states; a stream set to throw on them (a line longer than the reader's
// chunk sets failbit, the last line eofbit) is read as any other, keeps its
// exception mask, and a fault in it is still a vrl::Error.
TEST(LoadDescription, StreamThatThrowsOnItsStates) {
  const fs::path dir = example_folders().back();
  // A title far longer than a chunk of the reader: only 80 characters count.
  const std::string text =
      std::string(40000, 'T') + "\n" + slurp(dir / "vrl.dat").substr(slurp(dir / "vrl.dat").find('\n') + 1);
  const auto mask = std::ios::failbit | std::ios::badbit | std::ios::eofbit;
  for (const std::string& body : {text, text.substr(0, text.find_last_not_of('\n') + 1)}) {
    std::istringstream plain(body);
    const Description expected = load_description(plain, "vrl.dat");
    std::istringstream strict(body);
    strict.exceptions(mask);
    Description d;
    ASSERT_NO_THROW(d = load_description(strict, "vrl.dat"));
    expect_same_description(d, expected);
    EXPECT_EQ(d.title, std::string(80, 'T'));
    EXPECT_EQ(strict.exceptions(), mask);
  }

  std::istringstream strict(kShort);
  strict.exceptions(mask);
  try {
    load_description(strict, "short.dat");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Fault::kEndOfFile);
    EXPECT_EQ(e.stream(), "short.dat");
  }
  EXPECT_EQ(strict.exceptions(), mask);
}

}  // namespace
}  // namespace vrl

namespace vrl {
namespace {

// The pendant's text with one line replaced (1-based), or cut after a line.
std::string pendant_with(int line, const std::string& replacement, bool cut_after = false) {
  std::istringstream in(slurp(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat"));
  std::string text, l;
  for (int n = 1; std::getline(in, l); ++n) {
    text += (n == line ? replacement : l) + "\n";
    if (cut_after && n == line) break;
  }
  return text;
}

// The pendant with its fingering rows (lines 21 to 33) written without the
// note names after the codes, and one line replaced.
std::string bare_rows_with(int line, const std::string& replacement) {
  std::istringstream in(pendant_with(line, replacement));
  std::string text, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n >= 21 && n <= 33 && n != line) l = l.substr(0, l.find("   "));
    text += l + "\n";
  }
  return text;
}

// A record short of values runs into the next line; the fault found there
// names the record it stood in, where that began and what it expected. A
// fingering row is named wherever the fault lies: a row one code short
// before the note's name, or one that took the next row's line, so that
// the last row begins on the line after the record. The plain program's
// reading (no name_records) keeps the bare message.
TEST(LoadDescription, FaultsBelowARecordNameIt) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
    const char* bare;
  };
  const Case cases[] = {
      {"the last fingering row one code short", pendant_with(33, "0 0 0"),
       "vrl.dat, line 34: bad integer \"DCOL\" in the fingering record DOIGTE, row of degree 13 (begun on line 33; 4 "
       "codes expected, 3 read)",
       "vrl.dat, line 34: bad integer \"DCOL\" (expected an integer)"},
      {"a fingering row one code short before its name", pendant_with(25, "1 1 0   MI5"),
       "vrl.dat, line 25: bad integer \"MI5\" in the fingering record DOIGTE, row of degree 5 (4 codes expected, 3 "
       "read)",
       "vrl.dat, line 25: bad integer \"MI5\" (expected an integer)"},
      {"a fingering row one code short reading on into the next row's line", bare_rows_with(26, "0 1 0"),
       "vrl.dat, line 34: bad integer \"DCOL\" in the fingering record DOIGTE, row of degree 13 (4 codes expected, "
       "none read; the row of degree 6, begun on line 26, read on into line 27: is it a code short?)",
       "vrl.dat, line 34: bad integer \"DCOL\" (expected an integer)"},
      {"the file ending inside the fingering record", pendant_with(30, "0 1 1 0   LA5", true),
       "vrl.dat, line 31: end of file in the fingering record DOIGTE, row of degree 11 (4 codes expected, none read)",
       "vrl.dat, line 31: end of file (expected an integer)"},
      {"a bad code on its row's line", pendant_with(23, "1 x 1 1   RE5"),
       "vrl.dat, line 23: bad integer \"x\" in the fingering record DOIGTE, row of degree 3 (4 codes expected, 1 read)",
       "vrl.dat, line 23: bad integer \"x\" (expected an integer)"},
      {"a diameter missing", pendant_with(9, "0.002 0.003 0.0049"),
       "vrl.dat, line 10: bad real \"LBRUTE:\" in the record DTROU (begun on line 9; 4 values expected, 3 read)",
       "vrl.dat, line 10: bad real \"LBRUTE:\" (expected a number)"},
      {"the file ending inside the last record", pendant_with(38, "0 1. 0. 0.007 0.005", true),
       "vrl.dat, line 39: end of file in the record IANCHE ... PAREMB (begun on line 38; 11 values expected, 5 read)",
       "vrl.dat, line 39: end of file (expected a number)"},
      {"a bad value on the record's own line stays as it was", pendant_with(9, "0.002 0,003x 0.004 0.009"),
       "vrl.dat, line 9: bad real \"003x\" (expected a number)",
       "vrl.dat, line 9: bad real \"003x\" (expected a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      load_description(std::string_view(c.text));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    std::istringstream in(c.text);
    LineReader reader(in, "vrl.dat");
    auto d = std::make_unique<Description>();
    try {
      read_description(reader, nullptr, *d);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.bare);
    }
  }
  const std::vector<LineSpan> rows = fingering_row_lines(pendant_with(1, "title"), "vrl.dat");
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0].first, 21);
  EXPECT_EQ(rows[12].last, 33);
}

}  // namespace
}  // namespace vrl
