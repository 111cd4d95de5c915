// Free-form reading of value records and 80-character text lines, from a
// named line stream ("vrl.dat" or the console).
//
// A value record fills an ordered list of integer and single-precision
// targets. Values are separated by blanks, tabs, commas and line ends, so a
// record may run over several lines; blank lines supply nothing. A comma at
// the start of the read or right after another comma is a null value (the
// target keeps its value), a slash ends the read, r*v stands for r copies of
// v and r* for r nulls. Once the last target has its value, the rest of that
// line is discarded. Any fault throws Error naming the stream and line.
#ifndef VRL_TEXTIO_FREE_FORM_H_
#define VRL_TEXTIO_FREE_FORM_H_

#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrl {

// Lines of an input stream, counted from 1. LF ends a line; a CR just
// before it is not part of the line.
class LineReader {
 public:
  // The longest line taken; a longer one is a fault.
  static constexpr std::size_t kMaxLineLength = std::size_t{1} << 24;

  LineReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

  // Reads the next line into *line; false at the end of the stream. A read
  // error of the stream, a line longer than kMaxLineLength, a CR left
  // inside the line (a file whose lines end with CR alone) and a stream
  // of more than kMaxInputBytes (base/input_limit.h) taken so far throw
  // Error.
  bool next(std::string* line);

  // The number of the line last read (0 before the first).
  int line_number() const { return line_number_; }
  const std::string& name() const { return name_; }

 private:
  std::istream& in_;
  std::string name_;
  int line_number_ = 0;
  std::size_t taken_ = 0;  // the bytes read, line ends included
};

// A target of a read: an integer or a single-precision real, filled in place.
using Target = std::variant<int*, float*>;

// Appends one target per entry of a list, in index order.
void add_targets(std::vector<Target>& targets, std::span<int> list);
void add_targets(std::vector<Target>& targets, std::span<float> list);

// Reads one free-form value record. With no targets it still consumes one
// line.
void read_values(LineReader& in, std::span<const Target> targets);

// The same, with read set to the number of targets the record has filled
// or passed over (nulls) so far, when it ends and when a fault ends it.
void read_values(LineReader& in, std::span<const Target> targets, std::size_t& read);

// Reads one line as a text of exactly 80 characters: cut after column 80,
// filled with blanks when shorter.
std::string read_text80(LineReader& in);

// Token conversions, exposed for tests. They throw Error with the
// reader's stream and line.
int parse_integer(std::string_view token, const LineReader& where);
float parse_real(std::string_view token, const LineReader& where);

}  // namespace vrl

#endif  // VRL_TEXTIO_FREE_FORM_H_
