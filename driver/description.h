// The reader of the instrument description "vrl.dat": records 0 to 26, each
// echoed into the report as soon as it is read.
#ifndef VRL_DRIVER_DESCRIPTION_H_
#define VRL_DRIVER_DESCRIPTION_H_

#include <ostream>
#include <string_view>

#include "driver/run.h"
#include "textio/free_form.h"

namespace vrl {

// The line of a blank, 54 dots, a blank and 16 dots that frames the title
// and separates the blocks of the report.
constexpr std::string_view kDottedLine =
    " ...................................................... ................";

// Reads the whole description into run and writes its echo to report.
// A count beyond the program's capacities (more than kMaxHoles holes or
// kMaxDegrees degrees) throws a RunError right after the echo of its record;
// so does any reading fault. Nothing else is validated.
void read_description(LineReader& dat, std::ostream& report, Run& run);

}  // namespace vrl

#endif  // VRL_DRIVER_DESCRIPTION_H_
