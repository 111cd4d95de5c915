// The line reader's own limits: lines taken in pieces whatever their length,
// the longest line it holds, CR line ends, a stream that fails to read.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "textio/free_form.h"

namespace vrl {
namespace {

// Collects lines until next returns false. A fault is not caught here, so an Error ends the
// calling test as a failure.
std::vector<std::string> all_lines(const std::string& text) {
  std::istringstream in(text);
  LineReader reader(in, "vrl.dat");
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(&line)) lines.push_back(line);
  return lines;
}

// Reads to the end only to see whether the reader throws. An empty result means that no Error
// came; exceptions of other types pass through and fail the test.
std::string fault_of(const std::string& text) {
  std::istringstream in(text);
  LineReader reader(in, "vrl.dat");
  std::string line;
  try {
    while (reader.next(&line)) {
    }
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Lengths around the size of the pieces the reader takes a line in.
TEST(LineReaderLimitsTest, LinesOfAnyLengthComeWhole) {
  // Before CRLF, n = 16383 makes the CR character 16384 and the LF character 16385, so nearby
  // lengths move the line end across a multiple of 16384.
  const std::size_t lengths[] = {0, 1, 16382, 16383, 16384, 16385, 32766, 32767, 32768, 1 << 20};
  for (std::size_t n : lengths) {
    const std::string long_line(n, 'x');
    for (const char* end : {"\n", "\r\n", ""}) {
      SCOPED_TRACE(std::to_string(n) + (end[0] == '\r' ? " CRLF" : end[0] == '\n' ? " LF" : " no line end"));
      std::vector<std::string> expected{long_line, "next"};
      std::vector<std::string> got = all_lines(long_line + end + "next\n");
      // With no line end, "next" continues the long line: n = 1 gives the single line "xnext".
      if (*end == '\0') expected = {long_line + "next"};
      ASSERT_EQ(got.size(), expected.size());
      // EXPECT_EQ would print both vectors on failure, up to a million characters a line.
      EXPECT_TRUE(got == expected);
    }
  }
}

TEST(LineReaderLimitsTest, LastLineWithoutLineEndAndEmptyStream) {
  EXPECT_EQ(all_lines(""), std::vector<std::string>{});
  EXPECT_EQ(all_lines("\n"), std::vector<std::string>{""});
  EXPECT_EQ(all_lines("a\nb"), (std::vector<std::string>{"a", "b"}));
  // The explicit lengths keep the NUL; without them the string would stop after "a".
  EXPECT_EQ(all_lines(std::string("a\0b\n", 4)), std::vector<std::string>{std::string("a\0b", 3)});
}

TEST(LineReaderLimitsTest, Faults) {
  const std::size_t max = LineReader::kMaxLineLength;
  struct Case {
    std::string name, text, message;
  };
  const Case cases[] = {
      {"longest line", std::string(max, 'x') + "\n", ""},
      {"one more", "ok\n" + std::string(max + 1, 'x') + "\n",
       "vrl.dat, line 2: bad line (longer than 16777216 characters)"},
      {"no line end at all", std::string(max + 1, '\0'), "vrl.dat, line 1: bad line (longer than 16777216 characters)"},
      {"CR line ends", "title\rcomment\r1 2 3\r",
       "vrl.dat, line 1: bad line (carriage return inside the line; lines must end with LF or CRLF)"},
      {"a CR inside a line", "a\r\nb\r\r\n",
       "vrl.dat, line 2: bad line (carriage return inside the line; lines must end with LF or CRLF)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fault_of(c.text), c.message) << c.name;
  }
}

// A stream buffer whose reads fail after some characters, as a disk or a
// device does.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string head) : head_(std::move(head)) {
    // The read pointers point into head_, not the moved-from parameter, so head_ must not change
    // or move while the buffer is in use.
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  // Called once the characters of head_ are used up.
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string head_;
};

TEST(LineReaderLimitsTest, ReadErrorIsNotTakenForTheEnd) {
  FailingBuffer buffer("first\nsecond");
  std::istream in(&buffer);
  LineReader reader(in, "vrl.dat");
  std::string line;
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "first");
  try {
    reader.next(&line);
    // Reached whether next returned true or false, as either would hide the failure.
    FAIL() << "no fault";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Fault::kFile);
    EXPECT_STREQ(e.what(), "vrl.dat, line 2: cannot be read (read error)");
  }
}

}  // namespace
}  // namespace vrl
