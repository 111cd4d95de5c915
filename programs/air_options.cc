// The air options of the programs.
#include "programs/air_options.h"

#include "description/air_values.h"
#include "programs/option_error.h"

namespace vrl {

void add_air_options(CLI::App& app, AirOptions& o, bool tuned_at, const NamedOptions& named) {
  if (named("--air")) {
    app.add_option("--air", o.air,
                   "the air it is played in, replacing RHO, GAMMA and PATM: T=30,RH=90,CO2=4,P=101.325 (C, %, % by "
                   "volume, kPa; any of them, the others 20 C, 0 %, 0.04 %, 101.325 kPa)")
        ->type_name("T=C,RH=%,CO2=%,P=KPA");
  }
  if (tuned_at && named("--tuned-at")) {
    app.add_option("--tuned-at", o.tuned_at,
                   "with --measured: the air the notes were measured in, when it is not the playing air (as --air)")
        ->type_name("T=C,RH=%,CO2=%,P=KPA");
  }
}

std::optional<Air> air_option(const char* option, const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string problem;
  std::optional<Air> air = parse_air(*text, &problem);
  if (!air) throw OptionError(std::string(option) + ": " + problem);
  return air;
}

std::string air_range_warning(const char* option, const Air& air) {
  const std::string outside = outside_formula_range(air);
  if (outside.empty()) return "";
  return std::string(option) + ": " + outside +
         ": the speed of sound is extrapolated and may be off by more than "
         "its stated 0.03 %";
}

}  // namespace vrl
