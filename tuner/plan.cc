// The drilling plan: each hole's sizes, and every step evaluated on its
// own description.
#include "tuner/plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "description/opening.h"
#include "vrl/evaluation.h"
#include "vrl/values.h"

namespace vrl {

namespace {

// The drill sizes strictly below `below`, ascending, the last `count` of
// them (fewer when there are fewer), and above `above` when given.
std::vector<float> sizes_under(const DrillSizes& drills, float below, int count, float above) {
  std::vector<float> under;
  if (drills.step > 0.0) {
    const double step = drills.step;
    double k = std::floor(static_cast<double>(below) / step) + 1.0;
    while (k >= 1.0 && static_cast<int>(under.size()) < count) {
      const float s = static_cast<float>(k * step);
      if (s < below && s > above) under.push_back(s);
      if (s <= above) break;
      k -= 1.0;
    }
    std::reverse(under.begin(), under.end());
    return under;
  }
  std::vector<float> sorted = drills.sizes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (float s : sorted) {
    if (s < below && s > above) under.push_back(s);
  }
  if (static_cast<int>(under.size()) > count) under.erase(under.begin(), under.end() - count);
  return under;
}

// Every step's hole, the position of each hole in the order.
std::size_t position_of(const DrillPlan& plan, int hole) {
  return static_cast<std::size_t>(std::find(plan.order.begin(), plan.order.end(), hole) - plan.order.begin());
}

}  // namespace

const char* action_text(PlanAction action) {
  switch (action) {
    case PlanAction::kDrill:
      return "drill";
    case PlanAction::kReam:
      return "ream";
    case PlanAction::kAsIs:
      return "as it is";
  }
  return "";
}

Description step_description(const Description& start, const Description& tuned, const DrillPlan& plan, std::size_t i,
                             bool enlarge_only) {
  Description d = tuned;
  const PlanStep& step = plan.steps[i];
  const std::size_t at = position_of(plan, step.hole);
  for (std::size_t p = 0; p < plan.order.size(); ++p) {
    const std::size_t h = static_cast<std::size_t>(plan.order[p] - 1);
    if (p < at) continue;  // done: at its tuned size
    if (p == at) {
      d.DTROU[h] = step.drill;
    } else if (enlarge_only) {
      d.DTROU[h] = start.DTROU[h];
    } else {
      for (int k = 0; k < std::min(d.NTESS, kMaxDegrees); ++k) d.DOIGTE[static_cast<std::size_t>(k)][h] = 1;
    }
  }
  return d;
}

DrillPlan drilling_plan(const Description& start, const Description& tuned, const PlanSettings& settings) {
  check_description(tuned);
  if (settings.drills.empty()) throw TuneError("a drilling plan needs the drill sizes");
  if (settings.undersize < 0) throw TuneError("the first drill cannot be fewer than 0 sizes under the final one");
  DrillPlan plan;
  for (int h : opening_order(tuned)) plan.order.push_back(h + 1);
  for (int hole : plan.order) {
    const std::size_t h = static_cast<std::size_t>(hole - 1);
    const float final_size = tuned.DTROU[h];
    const int degree = first_opening_degree(tuned, static_cast<int>(h));
    std::vector<PlanStep> steps;
    if (settings.enlarge_only) {
      const float today = start.DTROU[h];
      if (final_size < today) {
        throw TuneError("hole " + std::to_string(hole) + " would be made smaller than it is today");
      }
      steps.push_back({hole, today, PlanAction::kAsIs, degree});
      for (float s : sizes_under(settings.drills, final_size, std::numeric_limits<int>::max(), today)) {
        steps.push_back({hole, s, PlanAction::kReam, degree});
      }
      if (final_size > today) steps.push_back({hole, final_size, PlanAction::kReam, degree});
    } else {
      for (float s : sizes_under(settings.drills, final_size, settings.undersize, 0.0f)) {
        steps.push_back({hole, s, steps.empty() ? PlanAction::kDrill : PlanAction::kReam, degree});
      }
      steps.push_back({hole, final_size, steps.empty() ? PlanAction::kDrill : PlanAction::kReam, degree});
    }
    plan.steps.insert(plan.steps.end(), steps.begin(), steps.end());
  }
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    PlanStep& step = plan.steps[i];
    if (step.degree == 0) continue;
    const Description d = step_description(start, tuned, plan, i, settings.enlarge_only);
    const std::vector<NoteResult> notes = settings.targets.empty() ? evaluate(d) : evaluate(d, settings.targets);
    const NoteResult& n = notes[static_cast<std::size_t>(step.degree - 1)];
    step.hz = n.sounding_hz();
    step.cents = n.cents_used();
  }
  return plan;
}

}  // namespace vrl
