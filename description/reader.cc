// Comment records, value records with their echo and the lines they span,
// and fingering rows echoed 20 values to a line.
#include "description/reader.h"

#include <ios>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "textio/echo.h"
#include "textio/errors.h"
#include "textio/fields.h"

namespace vrl {

namespace {

class Reader {
 public:
  Reader(LineReader& dat, std::ostream* echo, Description& d) : dat_(dat), echo_(echo), d_(d) {}

  void line(std::string_view text) {
    if (echo_ != nullptr) write_line(*echo_, text);
  }

  void comment() {
    d_.LIGNE = read_text80(dat_);
    line(d_.LIGNE);
  }

  // Reads one value record, notes its lines and writes its echo.
  void values(ValueRecord record, std::span<const Target> targets) {
    read_span(record, targets);
    if (echo_ == nullptr) return;
    std::vector<EchoValue> echo;
    echo.reserve(targets.size());
    for (const Target& t : targets) {
      if (int* const* ip = std::get_if<int*>(&t)) {
        echo.emplace_back(**ip);
      } else {
        echo.emplace_back(*std::get<float*>(t));
      }
    }
    echo_write(*echo_, echo);
  }
  void values(ValueRecord record, std::initializer_list<Target> targets) {
    values(record, std::span<const Target>(targets.begin(), targets.size()));
  }

  // Reads one fingering row (part of the fingering record) and echoes it.
  void fingering_row(std::span<const Target> targets, std::span<const int> row) {
    read_span(ValueRecord::kFingering, targets);
    if (echo_ != nullptr) echo_fingering_row(row);
  }

  void check_capacity(const char* what, const char* name, int value, int capacity) const {
    if (value > capacity) {
      throw Error(Fault::kCapacity, dat_.name(), dat_.line_number(),
                     std::string("too many ") + what + ": " + name + " = " + std::to_string(value) +
                         " (at most " + std::to_string(capacity) + ")");
    }
  }

 private:
  // Reads values into targets; the record's span grows to every line read.
  void read_span(ValueRecord record, std::span<const Target> targets) {
    LineSpan& span = d_.spans[static_cast<std::size_t>(record)];
    const int first = dat_.line_number() + 1;
    read_values(dat_, targets);
    if (span.first == 0) span.first = first;
    span.last = dat_.line_number();
  }

  // One fingering row: the values right-aligned in 2 columns, 20 to a line.
  void echo_fingering_row(std::span<const int> row) {
    Record line;
    for (std::size_t j = 0; j < row.size(); ++j) {
      line.integer(2, row[j]);
      if ((j + 1) % 20 == 0 && j + 1 < row.size()) {
        line.write(*echo_);
        line = Record();
      }
    }
    line.write(*echo_);
  }

  LineReader& dat_;
  std::ostream* echo_;
  Description& d_;
};

// A count read from the file: the value when positive, otherwise zero.
std::size_t count_of(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

// The line reader learns of a full chunk and of the end of the stream from
// failbit and eofbit, and of a read error from badbit; a caller's stream
// set to throw on them (exceptions()) would throw std::ios_base::failure
// instead. Its mask is lifted while the description is read and set again
// afterwards, without the throw that setting it gives for the state the
// reading left (the mask is in place before that throw).
class ExceptionMaskLifted {
 public:
  explicit ExceptionMaskLifted(std::istream& in) : in_(in), mask_(in.exceptions()) {
    in_.exceptions(std::ios::goodbit);
  }
  ~ExceptionMaskLifted() {
    try {
      in_.exceptions(mask_);
    } catch (const std::ios_base::failure&) {
    }
  }
  ExceptionMaskLifted(const ExceptionMaskLifted&) = delete;
  ExceptionMaskLifted& operator=(const ExceptionMaskLifted&) = delete;

 private:
  std::istream& in_;
  std::ios::iostate mask_;
};

}  // namespace

void read_description(LineReader& dat, std::ostream* echo, Description& d) {
  Reader r(dat, echo, d);
  r.line(kDottedLine);
  r.comment();  // 1: title
  d.title = d.LIGNE;
  r.line(kDottedLine);

  r.comment();  // 2
  r.values(ValueRecord::kAir,
           {&d.RHO, &d.GAMMA, &d.PATM, &d.RESERVE[0], &d.RESERVE[1], &d.RESERVE[2], &d.RESERVE[3]});
  r.comment();  // 4
  r.values(ValueRecord::kVolume, {&d.VINT});
  r.comment();  // 6
  r.values(ValueRecord::kHoleCount, {&d.NTROU});
  r.check_capacity("holes", "NTROU", d.NTROU, kMaxHoles);
  const std::size_t holes = count_of(d.NTROU);

  std::vector<Target> targets;
  auto hole_record = [&](ValueRecord record, auto& list) {
    r.comment();
    targets.clear();
    add_targets(targets, std::span(list).first(holes));
    r.values(record, targets);
  };
  hole_record(ValueRecord::kDiameters, d.DTROU);   // 8, 9
  hole_record(ValueRecord::kLengths, d.LBRUTE);    // 10, 11
  hole_record(ValueRecord::kClasses, d.KTROU);     // 12, 13
  hole_record(ValueRecord::kReferences, d.RREF);   // 14, 15

  r.comment();  // 16
  r.values(ValueRecord::kPitch, {&d.DIAPAS});
  r.comment();  // 18
  r.values(ValueRecord::kDegrees, {&d.NTESS, &d.IDECAL});
  r.check_capacity("degrees", "NTESS", d.NTESS, kMaxDegrees);
  const std::size_t degrees = count_of(d.NTESS);

  r.comment();  // 20
  for (std::size_t i = 0; i < degrees; ++i) {  // 21
    std::span<int> row = std::span(d.DOIGTE[i]).first(holes);
    targets.clear();
    add_targets(targets, row);
    r.fingering_row(targets, row);
  }

  r.comment();  // 22
  r.values(ValueRecord::kEmbouchure, {&d.DCOL, &d.LCOL, &d.DLEMB0, &d.SEMB});
  r.comment();  // 24
  r.comment();  // 25
  r.values(ValueRecord::kExcitation, {&d.IANCHE, &d.GAIN, &d.PHASE, &d.BJET, &d.LJET, &d.KJET, &d.HJET, &d.VJET,
                                      &d.DVJET, &d.LEVRES, &d.PAREMB});
}

Description load_description(std::istream& in, const std::string& name) {
  const ExceptionMaskLifted lifted(in);
  LineReader reader(in, name);
  Description d{};
  read_description(reader, nullptr, d);
  return d;
}

Description load_description(std::string_view text, const std::string& name) {
  std::istringstream in{std::string(text)};
  return load_description(in, name);
}

}  // namespace vrl
