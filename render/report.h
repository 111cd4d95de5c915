// The report's header block and the four-line result block of a note.
#ifndef VRL_RENDER_REPORT_H_
#define VRL_RENDER_REPORT_H_

#include <ostream>

#include "engine/run.h"

namespace vrl {

// The 13 records naming the columns of the results.
void write_header(std::ostream& report);

// The result block of note run.NDEG: name, SJUS, DLEMB; OREF, OTUBE; CENTS;
// the dotted line. The fields of quantities the program does not compute
// hold zero.
void write_result_block(const Run& run, std::ostream& report);

}  // namespace vrl

#endif  // VRL_RENDER_REPORT_H_
