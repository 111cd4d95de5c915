// The air of a run set into a description: RHO, GAMMA and PATM of the
// conditions given, in the description's length unit, and the conditions
// read from their text ("T=30,RH=90,CO2=4,P=101.325").
//
//   vrl::Air air = *vrl::parse_air("T=30,RH=90", &problem);
//   vrl::set_air(d, air, vrl::LengthUnit::kMm);  // d.RHO, d.GAMMA, d.PATM
//
// The model uses the air through RHO (the inertia of the air plugs and of
// the jet) and through GAMMA PATM / RHO, the speed of sound squared (the
// stiffness of the vessel); PATM and GAMMA appear nowhere else. So RHO is
// the density of the formula, PATM the pressure, and GAMMA the effective
// ratio c^2 RHO / PATM that makes sqrt(GAMMA PATM / RHO) the formula's
// speed of sound c (for moist air near 1.40; it is not the ratio of the
// specific heats itself, which differs from it by the non-ideality of the
// gas, a few parts in 10^4).
#ifndef VRL_DESCRIPTION_AIR_VALUES_H_
#define VRL_DESCRIPTION_AIR_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

#include "acoustics/air.h"
#include "description/units.h"
#include "vrl/description.h"

namespace vrl {

// The three values of the air record, in the unit (RHO in kg per unit
// cubed, PATM in kg per unit per s^2), each rounded to float. GAMMA is
// formed from the rounded RHO and PATM, so that GAMMA PATM / RHO in double
// is c^2 in the unit to float precision.
struct AirValues {
  float RHO;
  float GAMMA;
  float PATM;
};
AirValues air_values(const Air& air, LengthUnit unit);

// d with RHO, GAMMA and PATM of air_values; nothing else changes.
void set_air(Description& d, const Air& air, LengthUnit unit);

// The description text with its air record written again for air (the
// other lines as they were: vrl/rewrite.h); name is the text's name in
// the Error thrown when it cannot be read.
std::string text_with_air(std::string_view text, const std::string& name, const Air& air, LengthUnit unit);

// The conditions of a text of NAME=VALUE pairs separated by commas: T
// (C, -50 to 70), RH (%, 0 to 100), CO2 (%, 0 to 20), P (kPa, 10 to 200);
// any subset, in any order, each at most once, the others standard; an
// air whose water vapour would exceed its pressure is refused. A
// value may end in its unit (30C, 90%, 101.325kPa). Nothing, and *problem
// set to what is wrong ("\"X=3\": X is not T, RH, CO2 or P"), otherwise.
std::optional<Air> parse_air(std::string_view text, std::string* problem);

// "30 C, 90 % RH, 4 % CO2, 101.325 kPa": the conditions in words.
std::string air_words(const Air& air);

// "RHO 1.1481813, GAMMA 1.3979671, PATM 101325": the values set, in unit.
std::string air_record_text(const Air& air, LengthUnit unit);

}  // namespace vrl

#endif  // VRL_DESCRIPTION_AIR_VALUES_H_
