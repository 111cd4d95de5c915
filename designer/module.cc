// The designer page's WebAssembly module: the library's evaluation, its
// JSON results and its description rewrite behind a few C functions that
// the page's script calls. Built by emcc only (designer/CMakeLists.txt),
// from the same sources and with the same floating-point flags as the
// native program, so that the page's numbers are the program's to the bit.
//
// Texts cross the boundary as UTF-8 or raw bytes in the module's memory.
// A function that returns a text returns a pointer to a buffer owned here,
// valid until the next call; the length is given by designer_text_size().
// A value typed in the page reaches the description through the reader's
// own free-form reading of one record, so "2.5e-3" is the float that a
// description holding "2.5e-3" gives.
//
// The notes are judged as `vrl --targets FILE --temperament NAME --tonic
// NOTE` judges them: a targets file given once (its rows take precedence)
// and a temperament that may change at any time, both resolved against the
// description as it now stands at every evaluation.
//
// The charts are the static page's (render/html/charts.h), drawn from the
// last evaluation at the width the page asks for, so that the designer
// shows what `vrl --html` shows for the same description and targets.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/trim.h"
#include "description/air_values.h"
#include "description/units.h"
#include "render/html/charts.h"
#include "render/results.h"
#include "render/utf8.h"
#include "request/request.h"
#include "scale/gamme.h"
#include "textio/free_form.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"

namespace {

struct Session {
  std::string text;   // the description's bytes as embedded in the page
  std::string input;  // its path as given to vrl, the results' "input"
  vrl::Description original{};
  vrl::Description current{};
  std::vector<vrl::NoteResult> notes;          // the last evaluation, with its sweeps
  bool with_targets = false;                   // the last evaluation judged the notes against a file or a temperament
  vrl::TargetPlan plan;                        // no file and no temperament: the scale's own targets
  vrl::LengthUnit unit = vrl::LengthUnit::kM;  // the description's lengths, for the plausibility checks
  bool loaded = false;
};

Session& session() {
  static Session s;
  return s;
}

std::string& out_text() {
  static std::string t;
  return t;
}

const char* give(std::string text) {
  out_text() = std::move(text);
  return out_text().c_str();
}

// The message of the last failure, one line.
std::string& message() {
  static std::string m;
  return m;
}

// A message on one line: line ends become blanks.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

int fail(const std::string& what) {
  message() = what;
  return 1;
}

// One value read as the reader reads a one-value record.
float read_real(std::string_view text) {
  std::istringstream in{std::string(text) + "\n"};
  vrl::LineReader lines(in, "value");
  float value = 0.0f;
  const vrl::Target target = &value;
  vrl::read_values(lines, std::span<const vrl::Target>(&target, 1));
  return value;
}

vrl::Json real_text(float v) { return vrl::Json(vrl::shortest_decimal(v)); }

// The editable values of d, every real as its shortest decimal text.
std::string state_json(const vrl::Description& d) {
  vrl::Json doc = vrl::Json::object();
  doc["title"] = vrl::valid_utf8(vrl::trim_blanks(d.title));  // as the results' JSON shows it
  doc["NTROU"] = d.NTROU;
  doc["NTESS"] = d.NTESS;
  vrl::Json holes = vrl::Json::array();
  for (int i = 0; i < d.NTROU; ++i) holes.push_back(real_text(d.DTROU[static_cast<std::size_t>(i)]));
  doc["DTROU"] = std::move(holes);
  doc["VINT"] = real_text(d.VINT);
  doc["SEMB"] = real_text(d.SEMB);
  doc["DIAPAS"] = real_text(d.DIAPAS);
  vrl::Json rows = vrl::Json::array();
  for (int k = 0; k < d.NTESS; ++k) {
    vrl::Json row = vrl::Json::array();
    for (int i = 0; i < d.NTROU; ++i) {
      row.push_back(d.DOIGTE[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]);
    }
    rows.push_back(std::move(row));
  }
  doc["DOIGTE"] = std::move(rows);
  return doc.dump();
}

// The pitch class of degree 1 as the scale names it (C = 0), the tonic of
// a temperament given none; 0 for a scale without a degree.
int degree1_pitch_class(const vrl::Description& d) {
  if (d.NTESS < 1) return 0;
  float OGAM[1];
  std::string NOMNOT[1];
  vrl::gamme(d.DIAPAS, 1, d.IDECAL, OGAM, NOMNOT);
  return vrl::parse_pitch_class(vrl::trim_blanks(NOMNOT[0]));
}

// What the notes are judged against: {"file": name or null, "temperament":
// name or null, "tonic": pitch class or null (that of degree 1),
// "degree1_tonic": that pitch class}.
std::string plan_json(const Session& s) {
  vrl::Json doc = vrl::Json::object();
  doc["file"] = s.plan.file ? vrl::Json(vrl::valid_utf8(s.plan.file->name)) : vrl::Json(nullptr);
  doc["temperament"] = s.plan.temperament ? vrl::Json(std::string(s.plan.temperament->name)) : vrl::Json(nullptr);
  doc["tonic"] = s.plan.tonic ? vrl::Json(*s.plan.tonic) : vrl::Json(nullptr);
  doc["degree1_tonic"] = degree1_pitch_class(s.current);
  return doc.dump();
}

// The notes as the pages show them: against the targets used when there
// are any (judged_against_targets), as `vrl --html` shows them.
std::vector<vrl::NoteResult> shown_notes(const Session& s) {
  return s.with_targets ? vrl::judged_against_targets(s.notes) : s.notes;
}

}  // namespace

extern "C" {

// Reads the description: 0, or 1 with designer_message() telling why.
EMSCRIPTEN_KEEPALIVE int designer_load(const char* bytes, int size, const char* input, int input_size) {
  Session& s = session();
  try {
    s.text.assign(bytes, static_cast<std::size_t>(size));
    s.input.assign(input, static_cast<std::size_t>(input_size));
    s.original = vrl::load_description(std::string_view(s.text), s.input);
    vrl::check_description(s.original);
    s.current = s.original;
    s.loaded = true;
    return 0;
  } catch (const std::exception& e) {
    s.loaded = false;
    return fail(one_line(e.what()));
  }
}

// Takes a targets file (its bytes and its name in messages) for every
// evaluation after: 0, or 1 with the message (the file is then not taken).
// Its degrees are checked against the scale at each evaluation, as vrl
// checks them.
EMSCRIPTEN_KEEPALIVE int designer_load_targets(const char* bytes, int size, const char* name, int name_size) {
  try {
    session().plan.file = vrl::load_targets(std::string_view(bytes, static_cast<std::size_t>(size)),
                                            std::string(name, static_cast<std::size_t>(name_size)));
    return 0;
  } catch (const std::exception& e) {
    return fail(one_line(e.what()));
  }
}

// Judges the notes against a temperament on a tonic from the next
// evaluation on: an empty name for none (the scale's targets, or the
// file's alone), an empty tonic for the note of degree 1. 0, or 1 with
// the message, the plan then unchanged (a tonic needs a temperament, as
// on vrl's command line).
EMSCRIPTEN_KEEPALIVE int designer_set_temperament(const char* name, const char* tonic) {
  try {
    const std::string_view n(name), t(tonic);
    if (n.empty() && !t.empty()) return fail("a tonic needs a temperament");
    const vrl::Temperament* temperament = n.empty() ? nullptr : &vrl::find_temperament(n);
    std::optional<int> pitch_class;
    if (!t.empty()) pitch_class = vrl::parse_pitch_class(t);
    session().plan.temperament = temperament;
    session().plan.tonic = pitch_class;
    return 0;
  } catch (const std::exception& e) {
    return fail(one_line(e.what()));
  }
}

// The targets now, as JSON (see plan_json); empty with the message when
// it cannot be made.
EMSCRIPTEN_KEEPALIVE const char* designer_plan() {
  try {
    return give(plan_json(session()));
  } catch (const std::exception& e) {
    fail(one_line(e.what()));
    return give("");
  }
}

EMSCRIPTEN_KEEPALIVE const char* designer_message() { return message().c_str(); }

EMSCRIPTEN_KEEPALIVE int designer_text_size() { return static_cast<int>(out_text().size()); }

// The editable values now, as JSON (see state_json); empty with the
// message when it cannot be made.
EMSCRIPTEN_KEEPALIVE const char* designer_state() {
  try {
    return give(state_json(session().current));
  } catch (const std::exception& e) {
    fail(one_line(e.what()));
    return give("");
  }
}

// The shortest decimal text of DTROU[index], VINT, SEMB or DIAPAS now;
// empty for any other name.
EMSCRIPTEN_KEEPALIVE const char* designer_value_text(const char* name, int index) {
  const vrl::Description& d = session().current;
  const std::string_view n(name);
  if (n == "DTROU" && index >= 0 && index < d.NTROU)
    return give(vrl::shortest_decimal(d.DTROU[static_cast<std::size_t>(index)]));
  if (n == "VINT") return give(vrl::shortest_decimal(d.VINT));
  if (n == "SEMB") return give(vrl::shortest_decimal(d.SEMB));
  if (n == "DIAPAS") return give(vrl::shortest_decimal(d.DIAPAS));
  return give("");
}

// Sets DTROU[index], VINT, SEMB or DIAPAS (index ignored) from the text
// of one value in the description's own units (those it is written in,
// whatever designer_set_unit says): 0, or 1 with the message.
EMSCRIPTEN_KEEPALIVE int designer_set_real(const char* name, int index, const char* text) {
  vrl::Description& d = session().current;
  try {
    const std::string_view n(name);
    float* target = nullptr;
    if (n == "DTROU") {
      if (index < 0 || index >= d.NTROU) return fail("DTROU: no hole " + std::to_string(index + 1));
      target = &d.DTROU[static_cast<std::size_t>(index)];
    } else if (n == "VINT") {
      target = &d.VINT;
    } else if (n == "SEMB") {
      target = &d.SEMB;
    } else if (n == "DIAPAS") {
      target = &d.DIAPAS;
    } else {
      return fail(std::string(n) + ": not a value the designer changes");
    }
    *target = read_real(text);
    return 0;
  } catch (const std::exception& e) {
    return fail(one_line(e.what()));
  }
}

// Reads the description's lengths in unit ("m", "cm", "mm" or "in") from
// the next evaluation on, as `vrl --unit` does: the plausibility warnings
// of the results are those of that unit. The values are not changed (the
// model converts nothing). 0, or 1 with the message.
EMSCRIPTEN_KEEPALIVE int designer_set_unit(const char* name) {
  const std::optional<vrl::LengthUnit> unit = vrl::find_unit(name);
  if (!unit) return fail(std::string("\"") + name + "\" is not a length unit (expected m, cm, mm or in)");
  session().unit = *unit;
  return 0;
}

// Plays the description in the air of text ("T=30,RH=90,CO2=4", as vrl
// --air takes it): its RHO, GAMMA and PATM those of that air in the unit
// of designer_set_unit; an empty text gives back the description's own.
// 0, or 1 with the message.
EMSCRIPTEN_KEEPALIVE int designer_set_air(const char* text) {
  Session& s = session();
  if (std::string_view(text).empty()) {
    s.current.RHO = s.original.RHO;
    s.current.GAMMA = s.original.GAMMA;
    s.current.PATM = s.original.PATM;
    return 0;
  }
  std::string problem;
  const std::optional<vrl::Air> air = vrl::parse_air(text, &problem);
  if (!air) return fail("air: " + problem);
  vrl::set_air(s.current, *air, s.unit);
  return 0;
}

// Sets the fingering code of a hole (0-based) in a degree's row (0-based)
// to value (0 open, 1 closed).
EMSCRIPTEN_KEEPALIVE int designer_set_fingering(int row, int hole, int value) {
  vrl::Description& d = session().current;
  if (row < 0 || row >= d.NTESS || hole < 0 || hole >= d.NTROU) return fail("DOIGTE: no such row or hole");
  d.DOIGTE[static_cast<std::size_t>(row)][static_cast<std::size_t>(hole)] = value;
  return 0;
}

// Every degree evaluated; returns the text `vrl --json` writes for the
// description as it now stands, with the targets as set (without the
// sweeps, which are kept here).
EMSCRIPTEN_KEEPALIVE const char* designer_evaluate() {
  Session& s = session();
  try {
    vrl::EvaluationOptions options;
    options.keep_sweep = true;
    const bool with_targets = s.plan.file || s.plan.temperament != nullptr;
    const std::vector<vrl::DegreeTarget> targets =
        with_targets ? vrl::resolve_targets(s.plan, s.current) : std::vector<vrl::DegreeTarget>{};
    s.notes = vrl::evaluate(s.current, targets, 0, options);
    s.with_targets = with_targets;
    // The plausibility warnings vrl gives for the description as it now
    // stands, in the text it would be downloaded as.
    const std::string text = vrl::rewrite_description(s.text, s.original, s.current);
    std::vector<std::string> warnings = vrl::warning_lines(s.current, text, s.notes, s.unit, s.input);
    return give(vrl::results_json_text(
        {VRL_VERSION, s.input, s.current.title, s.current.DIAPAS, with_targets, std::move(warnings)}, s.notes, false));
  } catch (const std::exception& e) {
    fail(one_line(e.what()));
    s.notes.clear();
    return give("");
  }
}

// The sweep of the last evaluation's note of that index (0-based):
// {"omega": [...], "react": [...]}, non-finite values as null.
EMSCRIPTEN_KEEPALIVE const char* designer_sweep(int note) {
  const Session& s = session();
  vrl::Json doc = vrl::Json::object();
  vrl::Json omega = vrl::Json::array(), react = vrl::Json::array();
  if (note >= 0 && static_cast<std::size_t>(note) < s.notes.size()) {
    for (const vrl::SweepPoint& p : s.notes[static_cast<std::size_t>(note)].sweep) {
      omega.push_back(vrl::json_real(p.omega));
      react.push_back(vrl::json_real(p.react));
    }
  }
  doc["omega"] = std::move(omega);
  doc["react"] = std::move(react);
  return give(vrl::json_text(doc));
}

// The tuning chart of the last evaluation, width units wide (960: the
// static page's), as `vrl --html` draws it for the description as it now
// stands with the same targets; empty before a first evaluation.
EMSCRIPTEN_KEEPALIVE const char* designer_tuning_chart(int width) {
  const Session& s = session();
  if (!s.loaded) return give("");
  vrl::HtmlPage page{s.current.title, s.current.DIAPAS, s.current.NTROU, shown_notes(s), {}, ""};
  return give(vrl::html::tuning_chart(page, static_cast<double>(width)));
}

// The reactance chart of the last evaluation's note of that index
// (0-based), width units wide (440: the static page's); empty for an index
// without a note.
EMSCRIPTEN_KEEPALIVE const char* designer_sweep_chart(int note, int width) {
  const Session& s = session();
  if (note < 0 || static_cast<std::size_t>(note) >= s.notes.size()) return give("");
  const std::vector<vrl::NoteResult> shown = shown_notes(s);
  return give(vrl::html::sweep_chart(shown[static_cast<std::size_t>(note)], static_cast<double>(width)));
}

// The temperaments the library knows, in its order, as JSON: [{"name":
// "werckmeister3", "offsets": [12 cents from equal temperament, by the
// semitones above the tonic, rounded to float]}, ...].
EMSCRIPTEN_KEEPALIVE const char* designer_temperaments() {
  vrl::Json doc = vrl::Json::array();
  for (const vrl::Temperament& t : vrl::temperaments()) {
    vrl::Json offsets = vrl::Json::array();
    for (double cents : t.offsets) offsets.push_back(vrl::json_real(static_cast<float>(cents)));
    vrl::Json entry = vrl::Json::object();
    entry["name"] = std::string(t.name);
    entry["offsets"] = std::move(offsets);
    doc.push_back(std::move(entry));
  }
  return give(vrl::json_text(doc));
}

// The description's text with the changed records rewritten; empty with
// the message when it cannot be rewritten.
EMSCRIPTEN_KEEPALIVE const char* designer_description_text() {
  const Session& s = session();
  try {
    return give(vrl::rewrite_description(s.text, s.original, s.current));
  } catch (const std::exception& e) {
    fail(one_line(e.what()));
    return give("");
  }
}

// Puts every value back as the description gave it.
EMSCRIPTEN_KEEPALIVE void designer_reset() { session().current = session().original; }

}  // extern "C"
