// The main line of a run.
#include "programs/console_run.h"

#include <cfenv>
#include <string>

#include "base/errors.h"
#include "description/reader.h"
#include "render/report.h"
#include "textio/fields.h"
#include "textio/free_form.h"

namespace vrl {

void setup_arithmetic() {
  std::fesetround(FE_TONEAREST);
  std::fenv_t saved;
  std::feholdexcept(&saved);  // clears the flags and masks every exception
}

namespace {

// The degree dialogue: the prompt, then one free-form record of the console
// holding the degree, which becomes NTESS when it is positive. Returns the
// selection.
NoteSelection ask_degree(Run& run, std::istream& console_in, const RunSettings& settings) {
  if (settings.degree) {
    // Given as an option, the degree is evaluated as the all-degrees run
    // evaluates it; only a degree typed at the prompt changes NTESS.
    run.IDEG = *settings.degree;
    return degree_as_in_full_run(run.IDEG, run.NTESS, "--degree", 0);
  }
  LineReader console(console_in, "console");
  if (settings.prompt != nullptr) {
    write_line(*settings.prompt, " donner le degre de la gamme");
    settings.prompt->flush();
  }
  std::vector<Target> answer{&run.IDEG};
  read_values(console, answer);
  return select_degrees(run.IDEG, run.NTESS, "console", console.line_number());
}

}  // namespace

void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, const RunSettings& settings) {
  LineReader description(dat, settings.input_name);
  read_description(description, &report, run, {.name_records = settings.name_records});
  std::vector<float> aims;
  if (settings.on_read) aims = settings.on_read(run);
  build_scale(run);
  write_header(report);

  const NoteSelection notes = ask_degree(run, console_in, settings);
  NoteLoopOptions loop{settings.trace, settings.keep_sweep};
  loop.sound = settings.sound && settings.results != nullptr;
  loop.aim_hz = settings.on_read ? std::span<const float>(aims) : std::span<const float>(settings.aim_hz);
  evaluate_notes(run, notes, loop, [&](const Run& r) {
    write_result_block(r, report);
    if (settings.results != nullptr) settings.results->push_back(note_result(r, settings.keep_sweep, loop.sound));
  });

  if (settings.closing != nullptr) {
    write_line(*settings.closing, "");
    write_line(*settings.closing, "Press Enter to Continue.");
    settings.closing->flush();
  }
  if (settings.wait_for_enter) {
    std::string line;
    std::getline(console_in, line);
  }
}

void run_vrl(Run& run, std::istream& dat, std::ostream& report, std::istream& console_in, std::ostream& con,
             bool wait_for_enter) {
  RunSettings settings;
  settings.trace = settings.prompt = settings.closing = &con;
  settings.wait_for_enter = wait_for_enter;
  run_vrl(run, dat, report, console_in, settings);
}

}  // namespace vrl
