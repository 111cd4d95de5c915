// Machine-readable results of a run: JSON (every stored real as the shortest
// decimal that reads back to the same float, a non-finite one as null) and
// CSV (one row per note).
#ifndef VRL_RENDER_RESULTS_H_
#define VRL_RENDER_RESULTS_H_

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/note_loop.h"
#include "vrl/description.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

// A JSON value whose reals are single precision, so that a float is kept
// as that float (json_text writes its digits) and parsed back with strtof.
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// A float as JSON: the number, or null when it is not finite.
Json json_real(float value);

// What a results file says about the run besides its notes.
struct ResultsHeader {
  std::string version;  // "1.1.0"
  std::string input;    // the description's path as given
  std::string title;    // the title line
  float DIAPAS;
  bool with_targets = false;               // targets were given: each note carries the one it is judged against
  std::vector<std::string> warnings = {};  // the plausibility warnings, each "FILE, line N: ..."
};

// {"program", "version", "input", "title", "diapas", "notes": [...],
// "summary": {...}, "warnings": [...]}; each note holds degree, name (the
// note it aims at: target_note_name), with targets scale_name (the scale's
// name of the degree, that of target_hz and oref), oref, otube, target_hz,
// sounding_hz, cents, sjus, dlemb, lemb, zeros, warning, open, lcorrige,
// sweep when with_sweep is set, and with targets "target": {"hz", "source"
// ("scale", "file", "temperament"), "cents" (OTUBE against it), "weight"}
// beside the described figures, which stay as the model stored them. The
// summary is then that of the cents against the targets, weight 0 left out
// (and says "against": "targets"). The summary holds the figures of
// summarize (vrl/summary.h) over the notes: rms_cents, max_abs_cents,
// max_degree, within_5_cents, without_mode, notes, no_mode_cents (a note
// without a mode counts at that many cents). The title is trimmed of
// blanks at both ends.
Json results_json(const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep);

// The "summary" object of results_json: the figures of s, and "against":
// "targets" when with_targets.
Json summary_json(const Summary& s, bool with_targets);

// The text of a JSON document, indented by two spaces, a list of numbers,
// booleans or texts on one line, with a final line end: every real as the shortest decimal
// that reads back to the same float (std::to_chars on the float: 440,
// 2765.0312, 1.4344e+10), a non-finite one as null, and bytes of a text
// that are not UTF-8 replaced.
std::string json_text(const Json& doc);

// json_text(results_json(header, notes, with_sweep)), the same bytes,
// written in one pass straight from the notes (no document is built): what
// vrl --json and the designer's page write.
std::string results_json_text(const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep);

// results_json_text to out.
void write_json(std::ostream& out, const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep);

// degree,name,target_hz,sounding_hz,cents,sjus,warning and one row per
// note, name the note aimed at (target_note_name); a non-finite value and
// no warning are empty fields. With targets, four columns more:
// target_used_hz,target_source,target_cents,weight,scale_name (target_hz
// and cents stay the scale's degree's; scale_name is its name, as the
// JSON's).
void write_csv(std::ostream& out, const std::vector<NoteResult>& notes, bool with_targets = false);

// The notes as the pages show them against the targets used (NoteResult's
// target fields): name the note aimed at (target_note_name), OREF the
// target (its hertz times kTwoPi), CENTS the cents against it, SJUS
// |OTUBE - OREF| / OREF of that target; every other figure as it was. Only
// the copy is changed.
std::vector<NoteResult> judged_against_targets(std::vector<NoteResult> notes);

// What the notes are judged against under plan, in words for a page: "the
// targets of FILE" when the file names a target for every degree of d (else
// with ", the other degrees X" after it), X "the just temperament on RE"
// (the tonic given, or the note of degree 1), "the equal temperament" or
// "the equal-tempered scale" (X alone when the file only sets weights);
// empty without a file or a temperament.
std::string targets_text(const TargetPlan& plan, const Description& d);

}  // namespace vrl

#endif  // VRL_RENDER_RESULTS_H_
