// Fixed-layout records: the fields of every report and console line that is
// not an echo. A Record is built item by item, left to right, and written as
// one line:
//
//   Record().text(" TROU N0").integer(6, i).text(" OUVERT?=").fix(10, 5, cp)
//       .write(con);
//
// Each field function is also available alone, returning its characters.
// A field of width w has max(w, 0) characters, except a text field narrower
// than its value (see text_field).
#ifndef VRL_TEXTIO_FIELDS_H_
#define VRL_TEXTIO_FIELDS_H_

#include <cstddef>
#include <cstring>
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
// REQUIRES: d >= 0.
std::string fix_field(int w, int d, float value);

// exp(w,d): 0.<d digits>E+nn, the digits rounded half up; the leading "0"
// only when there is room.
// REQUIRES: d >= 0.
std::string exp_field(int w, int d, float value);

// text(w): a longer value gives its first w characters, a shorter one is
// right-aligned.
std::string text_field(int w, std::string_view value);

// The record's characters are kept in the object itself up to a length no
// line of the program reaches, so that building one allocates nothing;
// a longer record moves to a string.
class Record {
 public:
  Record() = default;

  Record& text(std::string_view literal) {
    std::memcpy(extend(literal.size()), literal.data(), literal.size());
    return *this;
  }
  Record& integer(int w, int value);
  Record& fix(int w, int d, float value);
  Record& exp(int w, int d, float value);
  Record& text(int w, std::string_view value);
  Record& skip(int n);

  std::string str() const;

  // Writes the record and its line end (LF).
  void write(std::ostream& out) const;

 private:
  static constexpr std::size_t kInline = 160;

  // Room for n more characters at the end of the record, to be filled by
  // the caller.
  char* extend(std::size_t n) {
    if (!in_string_ && n <= kInline - size_) {
      char* p = line_ + size_;
      size_ += n;
      line_[size_] = '\n';
      return p;
    }
    return extend_string(n);
  }
  // The same once the record outgrows the object: it moves to string_.
  char* extend_string(std::size_t n);

  std::size_t size_ = 0;
  bool in_string_ = false;           // the line is in string_, not in line_
  char line_[kInline + 1] = {'\n'};  // the line, followed by its LF
  std::string string_;
};

// One line written as a literal record.
void write_line(std::ostream& out, std::string_view text);

}  // namespace vrl

#endif  // VRL_TEXTIO_FIELDS_H_
