// The stages of the clay: a vessel shrinks as it dries and as it is fired,
// so the sizes a maker cuts at an earlier stage are the fired ones grown
// back. Each step of a plan shrinks every length by its fraction s; a
// stage's lengths are the fired ones divided by the product of (1 - s) of
// the steps after it, its areas by that product's square, its volume by
// its cube.
//
//   std::vector<vrl::ClayStep> plan = {{"drying", 0.06}, {"bisque", 0.05}, {"glaze", 0.01}};
//   vrl::Description wet = vrl::stage_description(fired, plan, "wet");
//   float wet_hole_1 = wet.DTROU[0];
//
// What grows: the lengths (DTROU, LBRUTE, RREF, DCOL, LCOL, DLEMB0 and the
// jet's BJET, LJET, HJET, cut in the clay too), the window area SEMB and
// the volume VINT. What stays: the air, DIAPAS, the counts and classes,
// the fingering, the coupling factor, the speeds VJET and DVJET (the
// player's), KJET, LEVRES and PAREMB (ratios), the four reserved values.
#ifndef VRL_ENGINE_STAGES_H_
#define VRL_ENGINE_STAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "description/units.h"
#include "vrl/description.h"

namespace vrl {

// One step of the clay's way from wet to fired: its name and the fraction
// of every length it takes away (0.06 for 6 %).
struct ClayStep {
  std::string name;
  double shrink = 0.0;
};

// The name of the stage before the first step: the wet clay.
constexpr std::string_view kWetStage = "wet";

// One stage: the wet clay, then the piece after each step, the last being
// the fired one.
struct ClayStage {
  std::string name;     // kWetStage, or the step's name
  double shrink = 0.0;  // the step that made it (0 for the wet clay)
  double factor = 1.0;  // the product of (1 - s) of the steps after it: the fired lengths over this stage's
};

// The stages of plan, wettest first: the wet clay, then one a step.
// REQUIRES: every shrink in [0, 1).
std::vector<ClayStage> clay_stages(const std::vector<ClayStep>& plan);

// fired grown back to a stage of the given factor: each length divided
// by factor, each area by factor squared, the volume by its cube, each
// formed in double and rounded to float; the rest as in fired. A factor
// of 1 gives fired to the bit.
Description grown_by(const Description& fired, double factor);

// fired at the stage of plan named name (kWetStage, or a step's name).
// Throws an Error of kind kInvalid (stream "description") when no stage
// has that name.
Description stage_description(const Description& fired, const std::vector<ClayStep>& plan, std::string_view name);

// The text of that stage's description: fired_text (the text fired was
// read from) with every record of sizes written again with the stage's
// values (rewrite_description of vrl/rewrite.h), checked to read back as
// them. Throws as stage_description does, and an Error of kind kInvalid
// when the text cannot be rewritten or does not read back.
std::string stage_text(std::string_view fired_text, const Description& fired, const std::vector<ClayStep>& plan,
                       std::string_view name);

// The mass in grams of the water that fills a volume VINT written in unit
// (at 4 C, 1 g/cm3).
double water_grams(float VINT, LengthUnit unit);

}  // namespace vrl

#endif  // VRL_ENGINE_STAGES_H_
