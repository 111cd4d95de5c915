// Fixed-layout records: the fields of every report and console line that is
// not an echo. A Record is built item by item, left to right, and written as
// one line:
//
//   Record().text(" TROU N0").integer(6, i).text(" OUVERT?=").fix(10, 5, cp)
//       .write(con);
//
// Each field function is also available alone, returning its characters.
#ifndef VRL_TEXTIO_FIELDS_H_
#define VRL_TEXTIO_FIELDS_H_

#include <ostream>
#include <string>
#include <string_view>

namespace vrl {

// int(w): right-aligned decimal, "-" for negatives, w asterisks when it
// does not fit.
std::string int_field(int w, int value);

// fix(w,d): fixed point, d decimals, rounded half up from the value's 9
// significant digits (positions past the ninth print 0). A "0" stands before
// the point of a magnitude below 1 when there is room; a value that rounds to
// zero has no sign. Inf and NaN stand at the left of the field. A value that
// needs more than 63 digits shows asterisks whatever the width (the
// program's fields are at most 15 wide).
std::string fix_field(int w, int d, float value);

// exp(w,d): 0.<d digits>E+nn, the digits rounded half up; the leading "0"
// only when there is room.
std::string exp_field(int w, int d, float value);

// text(w): a longer value gives its first w characters, a shorter one is
// right-aligned.
std::string text_field(int w, std::string_view value);

class Record {
 public:
  Record& text(std::string_view literal) {
    line_ += literal;
    return *this;
  }
  Record& integer(int w, int value) {
    line_ += int_field(w, value);
    return *this;
  }
  Record& fix(int w, int d, float value) {
    line_ += fix_field(w, d, value);
    return *this;
  }
  Record& exp(int w, int d, float value) {
    line_ += exp_field(w, d, value);
    return *this;
  }
  Record& text(int w, std::string_view value) {
    line_ += text_field(w, value);
    return *this;
  }
  Record& skip(int n) {
    line_.append(static_cast<std::size_t>(n), ' ');
    return *this;
  }

  const std::string& str() const { return line_; }

  // Writes the record and its line end (LF).
  void write(std::ostream& out) const {
    out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    out.put('\n');
  }

 private:
  std::string line_;
};

// One line written as a literal record.
void write_line(std::ostream& out, std::string_view text);

}  // namespace vrl

#endif  // VRL_TEXTIO_FIELDS_H_
