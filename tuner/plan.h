// The drilling plan: the holes in the order a maker tunes them (by the
// lowest degree whose row opens each, description/opening.h), each first
// drilled a few drill sizes under its final diameter, then reamed one size
// at a time up to it, because a hole cannot be made smaller. For every
// step, the note of the degree the hole is checked on as it sounds at that
// moment: the holes done at their final size, the hole of the step at its
// drill, the holes not yet drilled closed in every fingering. With
// enlarge_only (a re-tune of an instrument already made) every hole is
// already there at its size today, the ones not reamed yet stay open as
// their rows have them, and each hole starts from today's size.
//
//   vrl::PlanSettings s;
//   s.drills = settings.drills;  // as the fit had them
//   vrl::DrillPlan plan = vrl::drilling_plan(original, tuned, s);
//   for (const vrl::PlanStep& step : plan.steps) ...  // step.hole, step.drill, step.cents
//
// Each step's note is evaluate(step_description(...), targets) (vrl/targets.h)
// of its degree: the very figures vrl gives for that description.
#ifndef VRL_TUNER_PLAN_H_
#define VRL_TUNER_PLAN_H_

#include <cstddef>
#include <limits>
#include <vector>

#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace vrl {

enum class PlanAction {
  kDrill,  // the hole's first drill
  kReam,   // the next size up, or the final diameter when it is no drill size
  kAsIs,   // enlarge_only: the hole as it is today, checked before it is reamed
};

struct PlanStep {
  int hole = 0;        // 1-based
  float drill = 0.0f;  // the hole's diameter after the step, in the description's unit
  PlanAction action = PlanAction::kDrill;
  int degree = 0;                                         // 1-based; 0 when no row opens the hole (nothing is checked)
  float hz = std::numeric_limits<float>::quiet_NaN();     // the note predicted, sounding_hz (NaN: no mode or no degree)
  float cents = std::numeric_limits<float>::quiet_NaN();  // against its target, cents_used
};

struct PlanSettings {
  DrillSizes drills;  // the sizes the fit ended on (not empty)
  int undersize = 2;  // the first drill: this many sizes under the final one (fewer when the sizes run out)
  bool enlarge_only = false;
  std::vector<DegreeTarget> targets;  // empty, or one per degree: as the fit had them
};

struct DrillPlan {
  std::vector<int> order;  // the 1-based holes in the order they are tuned
  std::vector<PlanStep> steps;
};

// The plan from start (the description as given: its diameters are today's
// sizes with enlarge_only) to tuned (the same holes and rows with the
// fitted values). Throws TuneError when the drill sizes are empty, when
// undersize is negative, or with enlarge_only when a tuned diameter is
// smaller than today's.
DrillPlan drilling_plan(const Description& start, const Description& tuned, const PlanSettings& settings);

// The description step i of plan is predicted on: tuned, with the holes
// tuned before the step's hole at their tuned diameters, the step's hole
// at its drill, and the holes after it closed in every row (at today's
// size and as their rows have them, with enlarge_only). The last step's is
// tuned itself. REQUIRES: i < plan.steps.size().
Description step_description(const Description& start, const Description& tuned, const DrillPlan& plan, std::size_t i,
                             bool enlarge_only);

// "drill", "ream", "as it is".
const char* action_text(PlanAction action);

}  // namespace vrl

#endif  // VRL_TUNER_PLAN_H_
