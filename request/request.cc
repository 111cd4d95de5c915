// The one request path: load, targets, checks, notes, warnings, refusal.
#include "request/request.h"

#include <string_view>

#include "description/air_values.h"
#include "description/plausibility.h"
#include "vrl/error.h"

namespace vrl {

std::string implausible_values(std::size_t count) {
  return std::to_string(count) + " implausible value" + (count == 1 ? "" : "s");
}

std::vector<std::string> warning_lines(const Description& d, const std::string& text,
                                       const std::vector<NoteResult>& notes, LengthUnit unit, const std::string& name) {
  std::vector<std::string> lines;
  const PlausibilityUnit read_in{mm_per_unit(unit) / 1000.0, unit_name(unit)};
  for (const PlausibilityWarning& w : plausibility_warnings(d, text, notes, read_in)) {
    lines.push_back(warning_line(name, w));
  }
  return lines;
}

namespace {

// What a refused computation is not, and what force does: "fitted",
// "fits".
struct Verb {
  const char* done;
  const char* does;
};

Verb verb_of(Compute c) {
  switch (c) {
    case Compute::kFit:
      return {"fitted", "fits"};
    case Compute::kStudy:
      return {"studied", "studies"};
    case Compute::kSearch:
      return {"searched", "searches"};
    case Compute::kNotes:
      break;
  }
  return {"computed", "computes"};
}

}  // namespace

void refuse_implausible(const Request& r, std::size_t count) {
  if (count == 0) return;
  if (!r.strict && (r.force || r.compute == Compute::kNotes)) return;
  const Verb verb = verb_of(r.compute);
  const std::string why =
      r.strict ? " (" + r.fields.strict + ": nothing written)"
               : std::string(", not ") + verb.done + " (" + r.fields.force + " " + verb.does + " it anyway)";
  const bool tuner = r.compute == Compute::kFit || r.compute == Compute::kStudy;
  throw Error(tuner ? Fault::kTune : Fault::kInvalid, r.name, 0, implausible_values(count) + why);
}

Prepared prepare(const Request& r) {
  Prepared p;
  p.d = r.description != nullptr ? *r.description : load_description(std::string_view(r.text), r.name);
  if (r.air) set_air(p.d, *r.air, r.unit);
  if (r.plan.file || r.plan.temperament != nullptr) p.targets = resolve_targets(r.plan, p.d);
  check_description(p.d);
  if (r.compute == Compute::kSearch && p.d.NTESS <= 0) {
    throw Error(Fault::kInvalid, r.name + " has no degree to search");
  }
  const EvaluationOptions keep{nullptr, r.keep_sweep};
  p.notes = p.targets.empty() ? evaluate(p.d, 0, keep) : evaluate(p.d, p.targets, 0, keep);
  p.warnings = warning_lines(p.d, r.text, p.notes, r.unit, r.name);
  if (r.on_warning) {
    for (const std::string& w : p.warnings) r.on_warning(w);
  }
  refuse_implausible(r, p.warnings.size());
  return p;
}

}  // namespace vrl
