// The run driver: start-up, the reading of the description, the scale, the
// report header, the degree dialogue, the note loop and the end.
#ifndef VRL_PROGRAMS_CONSOLE_RUN_H_
#define VRL_PROGRAMS_CONSOLE_RUN_H_

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/note_loop.h"
#include "engine/run.h"

namespace vrl {

// Rounding to nearest, every floating-point exception masked (a division by
// zero yields an infinity and the run goes on).
void setup_arithmetic();

// How a run meets its console. The plain program: the description is
// "vrl.dat", the trace, the prompt and the closing lines all go to the
// console output, the degree is read from the console input.
struct RunSettings {
  std::string input_name = "vrl.dat";  // the description's name in messages
  std::ostream* trace = nullptr;       // the diagnostic lines; null: none
  std::ostream* prompt = nullptr;      // the degree prompt; null: none
  std::ostream* closing = nullptr;     // the empty line and "Press Enter to Continue."; null: none
  bool wait_for_enter = false;         // then read one line from the console input
  // Given: the console input is not read, and the degree is evaluated as
  // the all-degrees run evaluates it (NTESS kept, the degrees before it run
  // unseen for the zero finder's running sign).
  std::optional<int> degree;
  bool keep_sweep = false;                     // results keep each note's sweep
  std::vector<NoteResult>* results = nullptr;  // when not null, receives one result per note
  // The results are each note as it sounds (vrl/evaluation.h), aiming at
  // aim_hz (see EvaluationOptions); the report and the trace stay the
  // described run's.
  bool sound = false;
  std::vector<float> aim_hz;
  bool name_records = false;  // a reading fault below a record's first line names the record (options mode)
  // When set, called once the description is read and before its scale is
  // built, with the description as read (NTESS before a typed degree
  // changes it): what the caller keeps of it, and the frequencies the
  // notes then aim at (returned; they take the place of aim_hz), so that
  // the description is read once for the run and for its other outputs.
  std::function<std::vector<float>(const Description&)> on_read;
};

// One whole run over open streams. REQUIRES: run is zeroed (as a Run made
// by value-initialisation is); it is not zeroed again here. dat is the
// description, report receives the report, console_in gives the degree
// (unless settings.degree does). Faults throw Error; what was written
// stays written.
void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, const RunSettings& settings);

// The plain run: every console line to con, the degree read from
// console_in, and when wait_for_enter is set one more line read at the end.
void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, std::ostream& con,
             bool wait_for_enter);

}  // namespace vrl

#endif  // VRL_PROGRAMS_CONSOLE_RUN_H_
