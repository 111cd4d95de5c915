// The drilling plan's sizes on a small description: the drills of a list
// of sizes, an undersize beyond the sizes there are, a final diameter that
// is no drill size, the order of the holes, and the faults.
#include "tuner/plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "vrl/error.h"

namespace vrl {
namespace {

struct Step {
  int hole;
  float drill;
  PlanAction action;
  int degree;
  bool operator==(const Step&) const = default;
};

std::vector<Step> steps_of(const DrillPlan& plan) {
  std::vector<Step> steps;
  for (const PlanStep& s : plan.steps) steps.push_back({s.hole, s.drill, s.action, s.degree});
  return steps;
}

TEST(PlanSizes, ListedSizesUndersizeAndOrder) {
  // pendant4 opens hole 1 on degree 2, hole 2 on 3, hole 3 on 5, hole 4 on 9.
  const Description start = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/pendant4");
  Description tuned = start;
  tuned.DTROU = {};
  tuned.DTROU[0] = 0.002f;
  tuned.DTROU[1] = 0.003f;
  tuned.DTROU[2] = 0.0047f;  // no drill size
  tuned.DTROU[3] = 0.001f;   // the smallest size: nothing under it
  PlanSettings s;
  s.drills.sizes = {0.003f, 0.001f, 0.002f, 0.0025f, 0.004f, 0.0045f, 0.002f};  // unsorted, one twice
  s.undersize = 3;
  const DrillPlan plan = drilling_plan(start, tuned, s);
  EXPECT_EQ(plan.order, (std::vector<int>{1, 2, 3, 4}));
  const PlanAction D = PlanAction::kDrill, R = PlanAction::kReam;
  EXPECT_EQ(steps_of(plan), (std::vector<Step>{{1, 0.001f, D, 2},
                                               {1, 0.002f, R, 2},
                                               {2, 0.001f, D, 3},
                                               {2, 0.002f, R, 3},
                                               {2, 0.0025f, R, 3},
                                               {2, 0.003f, R, 3},
                                               {3, 0.003f, D, 5},
                                               {3, 0.004f, R, 5},
                                               {3, 0.0045f, R, 5},
                                               {3, 0.0047f, R, 5},
                                               {4, 0.001f, D, 9}}));
  EXPECT_TRUE(std::isfinite(plan.steps[0].cents));

  s.undersize = 0;  // straight to the final size
  EXPECT_EQ(drilling_plan(start, tuned, s).steps.size(), 4u);

  s.enlarge_only = true;
  try {
    drilling_plan(start, tuned, s);
    ADD_FAILURE() << "a hole made smaller";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "hole 1 would be made smaller than it is today");
  }
  s.enlarge_only = false;
  s.drills = {};
  try {
    drilling_plan(start, tuned, s);
    ADD_FAILURE() << "a plan without drills";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "a drilling plan needs the drill sizes");
  }
}

TEST(PlanSizes, StepSizesFromTodayWithEnlargeOnly) {
  const Description start = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples/pendant4");
  Description tuned = start;
  for (int h = 0; h < 4; ++h) tuned.DTROU[static_cast<std::size_t>(h)] = start.DTROU[static_cast<std::size_t>(h)];
  tuned.DTROU[0] = 0.003f;  // 2.039 mm today
  PlanSettings s;
  s.drills.step = 0.0005;
  s.enlarge_only = true;
  const DrillPlan plan = drilling_plan(start, tuned, s);
  const PlanAction A = PlanAction::kAsIs, R = PlanAction::kReam;
  const std::vector<Step> steps = steps_of(plan);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0], (Step{1, start.DTROU[0], A, 2}));
  EXPECT_EQ(steps[1], (Step{1, 0.0025f, R, 2}));
  EXPECT_EQ(steps[2], (Step{1, 0.003f, R, 2}));
  for (std::size_t i = 3; i < steps.size(); ++i) EXPECT_EQ(steps[i].action, A);  // nothing to ream
  // Before its turn a hole keeps today's size and stays open as its rows say.
  const Description first = step_description(start, tuned, plan, 0, true);
  EXPECT_EQ(first.DTROU, start.DTROU);
  EXPECT_EQ(first.DOIGTE, start.DOIGTE);
}

}  // namespace
}  // namespace vrl
