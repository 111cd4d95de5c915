// Comment records, value records with their echo and the lines they span,
// and fingering rows echoed 20 values to a line.
#include "description/reader.h"

#include <ios>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/input_limit.h"
#include "textio/echo.h"
#include "textio/fields.h"

namespace vrl {

namespace {

class Reader {
 public:
  Reader(LineReader& dat, std::ostream* echo, Description& d, const ReadOptions& options)
      : dat_(dat), echo_(echo), d_(d), options_(options) {}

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
  void fingering_row(int degree, std::span<const Target> targets, std::span<const int> row) {
    degree_ = degree;
    const int first = dat_.line_number() + 1;
    read_span(ValueRecord::kFingering, targets);
    degree_ = 0;
    rows_.push_back({first, dat_.line_number()});
    if (options_.rows != nullptr) options_.rows->push_back(rows_.back());
    if (echo_ != nullptr) echo_fingering_row(row);
  }

  void check_capacity(const char* what, const char* name, int value, int capacity) const {
    if (value > capacity) {
      throw Error(Fault::kCapacity, dat_.name(), dat_.line_number(),
                  std::string("too many ") + what + ": " + name + " = " + std::to_string(value) + " (at most " +
                      std::to_string(capacity) + ")");
    }
  }

 private:
  // Reads values into targets; the record's span grows to every line read.
  void read_span(ValueRecord record, std::span<const Target> targets) {
    LineSpan& span = d_.spans[static_cast<std::size_t>(record)];
    const int first = dat_.line_number() + 1;
    std::size_t read = 0;
    try {
      read_values(dat_, targets, read);
    } catch (const Error& e) {
      // A fault on the line a value record begins on is plain as it
      // stands; one further down comes of a record short of values, and
      // names it. A fingering row is named wherever its fault lies: a row
      // short of a code reads on into the next row's line, and the row
      // after it then begins on the line that follows the record.
      if (!options_.name_records) throw;
      if (record == ValueRecord::kFingering && e.line() <= first) {
        throw Error(e.kind(), e.stream(), e.line(), in_row(e, targets.size(), read));
      }
      if (e.line() <= first) throw;
      throw Error(e.kind(), e.stream(), e.line(), in_record(e, record, first, targets.size(), read));
    }
    if (span.first == 0) span.first = first;
    span.last = dat_.line_number();
  }

  // The fault's detail without its stream, line and "(expected ...)".
  static std::string bare_detail(const Error& e) {
    std::string detail = e.what();
    const std::string prefix = e.stream() + ", line " + std::to_string(e.line()) + ": ";
    if (detail.compare(0, prefix.size(), prefix) == 0) detail.erase(0, prefix.size());
    const std::size_t open = detail.rfind(" (expected ");
    if (open != std::string::npos && detail.back() == ')') detail.erase(open);
    return detail;
  }

  // The fault's detail, its "(expected ...)" replaced by the record it
  // stood in and what that record expected.
  std::string in_record(const Error& e, ValueRecord record, int first, std::size_t expected, std::size_t read) const {
    const bool row = record == ValueRecord::kFingering;
    const char* unit = row ? " codes" : (expected == 1 ? " value" : " values");
    return bare_detail(e) + " in " + (row ? row_name() : record_name(record)) + " (begun on line " +
           std::to_string(first) + "; " + std::to_string(expected) + unit + " expected, " + std::to_string(read) +
           " read)";
  }

  // The same for a fault on the line the fingering row begins on. With no
  // code of it read, the line is likely not a row at all: the first row
  // above that took more lines than the shortest row is named, as the one
  // that may be a code short.
  std::string in_row(const Error& e, std::size_t expected, std::size_t read) const {
    std::string detail = bare_detail(e) + " in " + row_name() + " (" + std::to_string(expected) + " codes expected, " +
                         (read == 0 ? std::string("none") : std::to_string(read)) + " read";
    if (read == 0 && !rows_.empty()) {
      const auto lines = [](const LineSpan& s) { return s.last - s.first; };
      const LineSpan* shortest = &rows_.front();
      for (const LineSpan& s : rows_) shortest = lines(s) < lines(*shortest) ? &s : shortest;
      for (std::size_t k = 0; k < rows_.size(); ++k) {
        if (lines(rows_[k]) > lines(*shortest)) {
          detail += "; the row of degree " + std::to_string(k + 1) + ", begun on line " +
                    std::to_string(rows_[k].first) + ", read on into line " + std::to_string(rows_[k].last) +
                    ": is it a code short?";
          break;
        }
      }
    }
    return detail + ")";
  }

  std::string row_name() const { return "the fingering record DOIGTE, row of degree " + std::to_string(degree_); }

  static std::string record_name(ValueRecord record) {
    switch (record) {
      case ValueRecord::kAir:
        return "the record RHO GAMMA PATM";
      case ValueRecord::kVolume:
        return "the record VINT";
      case ValueRecord::kHoleCount:
        return "the record NTROU";
      case ValueRecord::kDiameters:
        return "the record DTROU";
      case ValueRecord::kLengths:
        return "the record LBRUTE";
      case ValueRecord::kClasses:
        return "the record KTROU";
      case ValueRecord::kReferences:
        return "the record RREF";
      case ValueRecord::kPitch:
        return "the record DIAPAS";
      case ValueRecord::kDegrees:
        return "the record NTESS IDECAL";
      case ValueRecord::kFingering:
        return "the fingering";
      case ValueRecord::kEmbouchure:
        return "the record DCOL LCOL DLEMB0 SEMB";
      case ValueRecord::kExcitation:
        return "the record IANCHE ... PAREMB";
    }
    return "a record";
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
  const ReadOptions& options_;
  int degree_ = 0;              // the fingering row being read
  std::vector<LineSpan> rows_;  // the lines of each fingering row read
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

void read_description(LineReader& dat, std::ostream* echo, Description& d, const ReadOptions& options) {
  Reader r(dat, echo, d, options);
  r.line(kDottedLine);
  r.comment();  // 1: title
  d.title = d.LIGNE;
  r.line(kDottedLine);

  r.comment();  // 2
  r.values(ValueRecord::kAir, {&d.RHO, &d.GAMMA, &d.PATM, &d.RESERVE[0], &d.RESERVE[1], &d.RESERVE[2], &d.RESERVE[3]});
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
  hole_record(ValueRecord::kDiameters, d.DTROU);  // 8, 9
  hole_record(ValueRecord::kLengths, d.LBRUTE);   // 10, 11
  hole_record(ValueRecord::kClasses, d.KTROU);    // 12, 13
  hole_record(ValueRecord::kReferences, d.RREF);  // 14, 15

  r.comment();  // 16
  r.values(ValueRecord::kPitch, {&d.DIAPAS});
  r.comment();  // 18
  r.values(ValueRecord::kDegrees, {&d.NTESS, &d.IDECAL});
  r.check_capacity("degrees", "NTESS", d.NTESS, kMaxDegrees);
  const std::size_t degrees = count_of(d.NTESS);

  r.comment();                                 // 20
  for (std::size_t i = 0; i < degrees; ++i) {  // 21
    std::span<int> row = std::span(d.DOIGTE[i]).first(holes);
    targets.clear();
    add_targets(targets, row);
    r.fingering_row(static_cast<int>(i) + 1, targets, row);
  }

  r.comment();  // 22
  r.values(ValueRecord::kEmbouchure, {&d.DCOL, &d.LCOL, &d.DLEMB0, &d.SEMB});
  r.comment();  // 24
  r.comment();  // 25
  r.values(ValueRecord::kExcitation,
           {&d.IANCHE, &d.GAIN, &d.PHASE, &d.BJET, &d.LJET, &d.KJET, &d.HJET, &d.VJET, &d.DVJET, &d.LEVRES, &d.PAREMB});
}

Description load_description(std::istream& in, const std::string& name) {
  const ExceptionMaskLifted lifted(in);
  LineReader reader(in, name);
  Description d{};
  read_description(reader, nullptr, d, {.name_records = true});
  return d;
}

std::vector<LineSpan> fingering_row_lines(std::string_view text, const std::string& name) {
  std::istringstream in{std::string(text)};
  LineReader reader(in, name);
  auto d = std::make_unique<Description>();
  std::vector<LineSpan> rows;
  try {
    read_description(reader, nullptr, *d, {.rows = &rows});
  } catch (const Error&) {
  }
  return rows;
}

Description load_description(std::string_view text, const std::string& name) {
  // A text given whole is bounded as a file or stream read whole is.
  if (text.size() > kMaxInputBytes) throw input_too_long(name);
  std::istringstream in{std::string(text)};
  return load_description(in, name);
}

}  // namespace vrl
