// The reader of a description's records 0 to 26, which can write each
// record's echo into the report as soon as the record is read.
#ifndef VRL_DESCRIPTION_READER_H_
#define VRL_DESCRIPTION_READER_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "textio/free_form.h"
#include "vrl/description.h"

namespace vrl {

// The line of a blank, 54 dots, a blank and 16 dots that frames the title
// and separates the blocks of the report.
constexpr std::string_view kDottedLine = " ...................................................... ................";

// Reads the whole description into d and, when echo is not null, writes the
// echo of each record to it as soon as the record is read. A count beyond
// the capacities (more than kMaxHoles holes or kMaxDegrees degrees) throws
// an Error right after the echo of its record; so does any reading fault.
// Nothing else is validated.
//
// With name_records, a reading fault inside a value record, on a line below
// the one the record begins on, names the record and what it expected, on
// the same line: "bad integer "DCOL" in the fingering record DOIGTE, row of
// degree 13 (begun on line 33; 12 codes expected, 11 read)". A fault in a
// fingering row is named so on the row's own line too, and when none of
// its codes was read, the first row above that took more lines than the
// shortest is named as one that may be a code short. The plain program
// keeps the bare message. rows, when not null,
// receives the lines of each fingering row read, degree by degree.
struct ReadOptions {
  bool name_records = false;
  std::vector<LineSpan>* rows = nullptr;
};
void read_description(LineReader& dat, std::ostream* echo, Description& d, const ReadOptions& options = {});

// The lines of each fingering row of a description's text, degree by
// degree, as read_description finds them (a text it cannot read: the rows
// read before the fault).
std::vector<LineSpan> fingering_row_lines(std::string_view text, const std::string& name);

}  // namespace vrl

#endif  // VRL_DESCRIPTION_READER_H_
