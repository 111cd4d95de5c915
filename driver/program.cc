// The main line of a run.
#include "driver/program.h"

#include <cfenv>
#include <string>

#include "driver/description.h"
#include "driver/note.h"
#include "driver/razo.h"
#include "driver/report.h"
#include "scale/gamme.h"
#include "textio/errors.h"
#include "textio/fields.h"
#include "textio/free_form.h"

namespace vrl {

// Carries one run from the description to the last result block, with all stages sharing a single
// Run. The arithmetic mode is set before run_vrl, which clears the lists, reads the description,
// computes the scale and only then asks for a degree. Each selected note is evaluated and written
// to the report before the next replaces its values.
void setup_arithmetic() {
  std::fesetround(FE_TONEAREST);
  std::fenv_t saved;
  std::feholdexcept(&saved);  // clears the flags and masks every exception
}

NoteSelection select_degrees(int IDEG, int& NTESS, int console_line) {
  if (IDEG <= 0) return {1, NTESS};
  if (IDEG > NTESS) {
    std::string range = NTESS > 0 ? "the scale has degrees 1 to " + std::to_string(NTESS) : "the scale has no degree";
    throw RunError(Fault::kBadDegree, "console", console_line,
                   "degree " + std::to_string(IDEG) + " out of range (" + range + "; 0 evaluates every degree)");
  }
  // Degree 3 of 12 gives {3, 1} and NTESS 3, which the console line of that note then shows as its
  // ntess.
  NTESS = IDEG;
  return {IDEG, 1};
}

namespace {

// Must run before the description is read, as it zeroes DTROU, DOIGTE and other lists filled
// there. Scalars are left alone.
void clear_lists(Run& run) {
  razo(kMaxHoles, run.DTROU);
  razo(kMaxHoles, run.LCORRIGE);
  razo(kMaxHoles, run.CP);
  razo(kMaxHoles, run.LBRUTE);
  razo(kMaxHoles, run.RREF);
  razoi(kMaxHoles, run.KTROU);
  razo(kSweepCapacity, run.AB);
  razo(kSweepSamples, run.ORD);
  razo(kMaxZeros, run.ZPOS);
  razo(kMaxDegrees, run.OGAM);
  for (FingeringRow& row : run.DOIGTE) razoi(kMaxHoles, row);
}

}  // namespace

void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, std::ostream& con,
             bool wait_for_enter) {
  clear_lists(run);
  LineReader description(dat, "vrl.dat");
  read_description(description, report, run);
  gamme(run.DIAPAS, run.NTESS, run.IDECAL, run.OGAM, run.NOMNOT);
  write_header(report);

  LineReader console(console_in, "console");
  write_line(con, " donner le degre de la gamme");
  // Flushed so that the prompt is visible before the read waits for an answer.
  con.flush();
  std::vector<Target> answer{&run.IDEG};
  read_values(console, answer);
  NoteSelection notes = select_degrees(run.IDEG, run.NTESS, console.line_number());

  const double inv_scol = prepare_sweep(run);
  run.NDEG = notes.first;
  // A count of zero or less, from a scale without degrees, evaluates nothing and goes straight to
  // the closing lines.
  for (int n = 0; n < notes.count; ++n, ++run.NDEG) {
    Record().text(" degre ndeg = ").integer(6, run.NDEG).text("ntess = ").integer(6, run.NTESS).write(con);
    evaluate_note(run, inv_scol, con);
    write_result_block(run, report);
  }

  write_line(con, "");
  write_line(con, "Press Enter to Continue.");
  con.flush();
  if (wait_for_enter) {
    std::string line;
    // The line's content is ignored, and end of input ends the wait as well.
    std::getline(console_in, line);
  }
}

}  // namespace vrl
