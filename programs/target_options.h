// The options every program takes for targets and plausibility: --targets,
// --temperament, --tonic and --strict, their checks as a command-line
// problem, and the target plan they give.
#ifndef VRL_PROGRAMS_TARGET_OPTIONS_H_
#define VRL_PROGRAMS_TARGET_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "programs/named_options.h"
#include "vrl/targets.h"

namespace vrl {

struct TargetOptions {
  std::optional<std::string> targets;      // a targets CSV
  std::optional<std::string> temperament;  // with tonic
  std::optional<std::string> tonic;
  bool strict = false;  // plausibility warnings are errors

  bool operator==(const TargetOptions&) const = default;
};

// Adds the four options to app (those of them named), each filling o;
// targets_note ends the help of --targets (what the program does with a
// weight of 0).
void add_target_options(CLI::App& app, TargetOptions& o, const std::string& targets_note,
                        const NamedOptions& named = {});

// What is wrong with the temperament and the tonic given, as a command
// line's problem ("--temperament: unknown temperament ..."); nothing when
// they can be used.
std::optional<std::string> check_target_options(const TargetOptions& o);

// The targets the options state: the targets file read whole and parsed
// (an Error naming it on a fault), the temperament and its tonic. When
// text is not null it receives the file's bytes.
TargetPlan target_plan(const TargetOptions& o, std::string* text = nullptr);

}  // namespace vrl

#endif  // VRL_PROGRAMS_TARGET_OPTIONS_H_
