// The targets options of every program (vrl, vrl-tune, vrl-finger).
#include "programs/target_options.h"

#include "programs/input_file.h"
#include "vrl/error.h"

namespace vrl {

void add_target_options(CLI::App& app, TargetOptions& o, const std::string& targets_note, const NamedOptions& named) {
  if (named("--targets")) {
    app.add_option("--targets", o.targets,
                   "targets CSV degree,target,weight: a note (DO5, F#4), a frequency (523.25Hz) or cents (-13.7c)" +
                       targets_note)
        ->type_name("FILE");
  }
  if (named("--temperament")) {
    std::string names;
    for (const Temperament& t : temperaments()) names += (names.empty() ? "" : ", ") + std::string(t.name);
    app.add_option("--temperament", o.temperament, "targets of a temperament: " + names)->type_name("NAME");
  }
  if (named("--tonic")) {
    app.add_option("--tonic", o.tonic, "the temperament's tonic, e.g. DO or F# (default: the note of degree 1)")
        ->type_name("NOTE");
  }
  if (named("--strict")) app.add_flag("--strict", o.strict, "implausible values are errors: status 1, nothing written");
}

std::optional<std::string> check_target_options(const TargetOptions& o) {
  if (o.tonic && !o.temperament) return "--tonic needs --temperament";
  try {
    if (o.temperament) find_temperament(*o.temperament);
  } catch (const Error& e) {
    return std::string("--temperament: ") + e.what();
  }
  try {
    if (o.tonic) parse_pitch_class(*o.tonic);
  } catch (const Error& e) {
    return std::string("--tonic: ") + e.what();
  }
  return std::nullopt;
}

TargetPlan target_plan(const TargetOptions& o, std::string* text) {
  TargetPlan plan;
  if (o.targets) {
    std::string bytes = read_input_file(*o.targets);
    plan.file = load_targets(bytes, *o.targets);
    if (text != nullptr) *text = std::move(bytes);
  }
  if (o.temperament) plan.temperament = &find_temperament(*o.temperament);
  if (o.tonic) plan.tonic = parse_pitch_class(*o.tonic);
  return plan;
}

}  // namespace vrl
