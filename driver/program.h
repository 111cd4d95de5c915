// The run driver: start-up, the reading of the description, the scale, the
// report header, the degree dialogue, the note loop and the end.
#ifndef VRL_DRIVER_PROGRAM_H_
#define VRL_DRIVER_PROGRAM_H_

#include <istream>
#include <ostream>

#include "driver/run.h"

namespace vrl {

// Rounding to nearest, every floating-point exception masked (a division by
// zero yields an infinity and the run goes on).
void setup_arithmetic();

// The first degree and the number of notes for the degree typed at the
// console. Zero or negative: degrees 1 to NTESS. Positive and at most NTESS:
// that degree alone, and NTESS takes its value. Above NTESS: RunError
// (stream "console", the given line).
struct NoteSelection {
  int first;
  int count;
};
NoteSelection select_degrees(int IDEG, int& NTESS, int console_line);

// One whole run over open streams, with the data zeroed in run. dat is the
// description, report receives "vrl.out", console_in and con are the
// console. When wait_for_enter is set, one line is read from console_in at
// the end. Faults throw RunError; what was written stays written.
void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, std::ostream& con,
             bool wait_for_enter);

}  // namespace vrl

#endif  // VRL_DRIVER_PROGRAM_H_
