// The air option every program takes (--air T=30,RH=90,CO2=4,P=101.325),
// vrl-tune's --tuned-at (the air the measured notes were played in), and
// their checks as a command line's problem.
#ifndef VRL_PROGRAMS_AIR_OPTIONS_H_
#define VRL_PROGRAMS_AIR_OPTIONS_H_

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "acoustics/air.h"
#include "programs/named_options.h"

namespace vrl {

struct AirOptions {
  std::optional<std::string> air;       // the air the instrument is played in
  std::optional<std::string> tuned_at;  // vrl-tune: the air the measured notes were read in

  bool operator==(const AirOptions&) const = default;
};

// Adds --air to app; with tuned_at, --tuned-at too (those of them named).
void add_air_options(CLI::App& app, AirOptions& o, bool tuned_at, const NamedOptions& named = {});

// The conditions of the option named option (text unset: nothing). Throws
// OptionError ("--air: \"X=3\": ...") when they cannot be taken.
std::optional<Air> air_option(const char* option, const std::optional<std::string>& text);

// The warning line of an air outside the formulas' fitted ranges, or "".
std::string air_range_warning(const char* option, const Air& air);

}  // namespace vrl

#endif  // VRL_PROGRAMS_AIR_OPTIONS_H_
