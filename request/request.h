// One request path: what every program, the Python module and the designer
// page ask of a description, and the one way it is taken. A Request holds
// the description's text and name, the targets plan, the unit its lengths
// are written in, strict and force, and what is to be computed; prepare()
// loads it, resolves its targets, checks it, evaluates its notes, gives its
// plausibility warnings and refuses it when they may make the result wrong.
// The fields are named in messages as the caller names them (FieldNames):
// the programs name their options, the Python module its arguments. The
// read-back checks of what a computation writes are in request/read_back.h.
//
//   vrl::Request r{text, "vrl.dat"};
//   r.compute = vrl::Compute::kFit;
//   r.fields = {"--strict", "--force"};
//   const vrl::Prepared p = vrl::prepare(r);  // p.d, p.targets, p.notes
#ifndef VRL_REQUEST_REQUEST_H_
#define VRL_REQUEST_REQUEST_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acoustics/air.h"
#include "description/units.h"
#include "vrl/description.h"
#include "vrl/evaluation.h"
#include "vrl/targets.h"

namespace vrl {

// What is computed from the description: its notes (vrl), a fit of its
// values (vrl-tune --vary, --measured), a tolerance study, a search of its
// fingerings (vrl-finger). It says how a refusal is worded and of which
// kind its fault is.
enum class Compute { kNotes, kFit, kStudy, kSearch };

// How the caller names the request's fields in its messages.
struct FieldNames {
  std::string strict = "strict";
  std::string force = "force";
};

struct Request {
  std::string text;  // the description's whole text (its lines for the checks)
  std::string name;  // the description's name in messages
  // When not null, the description taken instead of one read from text
  // (a Python vrl.Description); text then serves the checks' lines only.
  const Description* description = nullptr;
  TargetPlan plan;
  LengthUnit unit = LengthUnit::kM;
  bool strict = false;  // a warning refuses the request
  bool force = false;   // a warning does not refuse it (strict wins)
  Compute compute = Compute::kNotes;
  bool keep_sweep = false;  // the notes keep their sweeps (for a page)
  // When set, the description's RHO, GAMMA and PATM are replaced by those
  // of this air in unit (request/air.h: play_in_air sets the text too).
  std::optional<Air> air;
  FieldNames fields;
  // Told each warning line, in order, before a refusal is thrown.
  std::function<void(const std::string& line)> on_warning;
};

struct Prepared {
  Description d;
  std::vector<DegreeTarget> targets;  // empty: the scale's, without a plan
  std::vector<NoteResult> notes;      // every degree, against targets
  std::vector<std::string> warnings;  // "FILE, line N: message"
  bool with_targets() const { return !targets.empty(); }
};

// The request taken as far as its computation: load (an Error of the text
// naming r.name), targets (resolved when the plan has a file or a
// temperament), check_description, for kSearch a description with no
// degree refused, the notes, the warnings and the refusal
// (refuse_implausible).
Prepared prepare(const Request& r);

// The plausibility warnings of d read from text, as "NAME, line N: ..."
// lines in file order, for the unit the lengths are written in.
std::vector<std::string> warning_lines(const Description& d, const std::string& text,
                                       const std::vector<NoteResult>& notes, LengthUnit unit, const std::string& name);

// Throws when count warnings refuse r: with strict, or without force for
// a computation other than kNotes (whose outputs carry the warnings). The
// Error names r.name: "vrl.dat: 2 implausible values (STRICT: nothing
// written)" or "..., not fitted (FORCE fits it anyway)", of kind kTune for
// a fit or a study, kInvalid otherwise.
void refuse_implausible(const Request& r, std::size_t count);

// "1 implausible value", "3 implausible values".
std::string implausible_values(std::size_t count);

}  // namespace vrl

#endif  // VRL_REQUEST_REQUEST_H_
