// The reader of a description's records 0 to 26, which can write each
// record's echo into the report as soon as the record is read.
#ifndef VRL_DESCRIPTION_READER_H_
#define VRL_DESCRIPTION_READER_H_

#include <ostream>
#include <string_view>

#include "textio/free_form.h"
#include "vrl/description.h"

namespace vrl {

// The line of a blank, 54 dots, a blank and 16 dots that frames the title
// and separates the blocks of the report.
constexpr std::string_view kDottedLine =
    " ...................................................... ................";

// Reads the whole description into d and, when echo is not null, writes the
// echo of each record to it as soon as the record is read. A count beyond
// the capacities (more than kMaxHoles holes or kMaxDegrees degrees) throws
// an Error right after the echo of its record; so does any reading fault.
// Nothing else is validated.
void read_description(LineReader& dat, std::ostream* echo, Description& d);

}  // namespace vrl

#endif  // VRL_DESCRIPTION_READER_H_
