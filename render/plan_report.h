// What vrl-tune shows of a drilling plan (tuner/plan.h): the console
// table, one step a line; the JSON "plan", one entry a step; and a
// printable HTML page with the same table (and the template, when one is
// drawn). Drill sizes in mm whatever the description's unit.
#ifndef VRL_RENDER_PLAN_REPORT_H_
#define VRL_RENDER_PLAN_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "description/units.h"
#include "render/results.h"
#include "tuner/plan.h"
#include "vrl/evaluation.h"

namespace vrl {

struct PlanReport {
  const DrillPlan* plan = nullptr;
  std::vector<NoteResult> notes;  // the tuned description's, naming each degree's note and target
  LengthUnit unit = LengthUnit::kM;
  int undersize = 2;
  bool enlarge_only = false;
  std::string drills;  // "every 0.5 mm"
  std::string title;   // the description's
  std::string output;  // the tuned description's name
  std::string generator;
  // The stage of the clay the plan is of (vrl-tune --stage): its drills
  // and notes are those of that stage; empty: the fired instrument.
  std::string stage = {};
};

// The note a degree (1-based) tunes, with its octave: "LA#4"; empty for 0.
std::string plan_note(const PlanReport& report, int degree);

// A drill in mm, as the table and the template write it: "2.5", "3.175";
// a size of more than three decimals (a hole as it is today) to 0.01 mm.
std::string drill_mm_text(const PlanReport& report, float drill);

// Each hole's drills in order, as the template's key says them: "2, 2.5,
// then 3 mm" or "as it is (3.1 mm), then 3.5 mm". REQUIRES: hole in the plan.
std::string hole_drills(const PlanReport& report, int hole);

void write_plan_console(std::ostream& out, const PlanReport& report);

// [{"step", "hole", "drill_mm", "action", "degree", "note", "hz",
// "cents"}]: one entry a step; hz and cents null for a hole no row opens
// or a note without a mode.
Json plan_json(const PlanReport& report);

// The printable page; template_svg: the template's SVG document or empty.
std::string plan_page(const PlanReport& report, const std::string& template_svg);

}  // namespace vrl

#endif  // VRL_RENDER_PLAN_REPORT_H_
