// The drilling plan's options, the plan at a stage of the clay and the
// drilling template.
#include "programs/vrl-tune/bench_outputs.h"

#include <algorithm>
#include <limits>

#include "base/trim.h"
#include "description/opening.h"
#include "engine/stages.h"
#include "fingering/layout.h"
#include "programs/input_file.h"
#include "programs/numbers.h"
#include "programs/option_error.h"
#include "render/template_svg.h"
#ifdef VRL_WITH_CAIRO
#include "render/template_pdf.h"
#endif
#include "vrl/evaluation.h"

namespace vrl {

// Checks the options that concern the drilling plan, recomputes a plan for a stage of the clay,
// and draws the template that marks the holes. The functions keep no state between them: options,
// plan and descriptions come in as arguments. bench_asked throws OptionError on the first
// combination it refuses, while plan_at_stage rewrites the caller's plan in place.
// drilling_template gathers layout, tuned sizes and plan notes into one DrillTemplate, which a
// single writer turns into the file's bytes.
bool is_pdf(const std::string& name) {
  return name.size() >= 4 &&
         (name.compare(name.size() - 4, 4, ".pdf") == 0 || name.compare(name.size() - 4, 4, ".PDF") == 0);
}

BenchAsked bench_asked(const TuneOptions& o) {
  BenchAsked b;
  // A template or a plan page implies the plan, so the checks below test b.plan rather than
  // o.plan.
  b.plan = o.plan || o.template_svg.has_value() || o.plan_page.has_value();
  if (b.plan && !o.drills) {
    throw OptionError(
        "--plan, --template and --plan-page need --drills STEP|FILE: the plan drills each hole "
        "with those sizes");
  }
  if (o.undersize && !b.plan) {
    throw OptionError("--undersize belongs to the drilling plan: it needs --plan (or --template, --plan-page)");
  }
  if (b.plan && o.stage && o.enlarge_only) {
    throw OptionError(
        "--enlarge-only re-tunes an instrument already fired: its plan has no stage of the clay "
        "(--stage)");
  }
  if (o.undersize && o.enlarge_only) {
    throw OptionError("--undersize and --enlarge-only: with --enlarge-only every hole starts from its size today");
  }
  if (o.layout && !o.template_svg) {
    throw OptionError("--layout places the holes on the drilling template: it needs --template FILE.svg");
  }
  // Parsed after the combination checks, so a bad pairing is reported before a bad number; without
  // the option the default of 2 stays.
  if (o.undersize) b.undersize = static_cast<int>(parse_whole("--undersize", *o.undersize, 0, 100));
#ifndef VRL_WITH_CAIRO
  // Refused here because drilling_template, built without cairo, would return SVG bytes for a .pdf
  // name.
  if (o.template_svg && is_pdf(*o.template_svg)) {
    throw OptionError("--template " + *o.template_svg +
                      ": this vrl-tune was built without cairo and writes the template as SVG only (FILE.svg)");
  }
#endif
  return b;
}

void plan_at_stage(DrillPlan& plan, const Description& start, const Description& tuned,
                   const std::vector<DegreeTarget>& targets, double factor) {
  // Every description is built before the second loop starts, since step_description is given the
  // plan whose drills that loop overwrites.
  std::vector<Description> grown;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    grown.push_back(grown_by(step_description(start, tuned, plan, i, false), factor));
  }
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    PlanStep& step = plan.steps[i];
    step.drill = static_cast<float>(static_cast<double>(step.drill) / factor);
    // A step of degree 0 has no note: its hz and cents stay as they were, and the index degree - 1
    // below never goes under zero.
    if (step.degree == 0) continue;
    const std::vector<NoteResult> notes = targets.empty() ? evaluate(grown[i]) : evaluate(grown[i], targets);
    const NoteResult& n = notes[static_cast<std::size_t>(step.degree - 1)];
    step.hz = n.sounding_hz();
    step.cents = n.cents_used();
  }
}

std::string drilling_template(const TuneOptions& o, const Description& tuned, const PlanReport& plan) {
  HoleLayout layout;
  if (o.layout) {
    layout = read_layout(read_input_file(*o.layout), *o.layout);
    // Must come before the loop below, which uses the layout's hole numbers, counted from 1, as
    // indexes into DTROU.
    check_layout(layout, tuned.NTROU);
  } else {
    layout = default_layout(tuned.NTROU);
  }
  const double mm = mm_per_unit(plan.unit);
  DrillTemplate t;
  t.title = trim_blanks(tuned.title);
  t.subtitle = "the holes of " + o.output + " at their tuned diameters (" + plan.generator + ")";
  if (layout.chosen_for_drawing) t.note = std::string(kDrawingOnly);
  double left = std::numeric_limits<double>::infinity(), y_sum = 0.0;
  for (const LayoutHole& h : layout.holes) {
    const std::size_t i = static_cast<std::size_t>(h.hole - 1);
    t.holes.push_back({h.hole, h.finger, h.x_mm, h.y_mm, static_cast<double>(tuned.DTROU[i]) * mm,
                       hole_drills(plan, h.hole), plan_note(plan, first_opening_degree(tuned, static_cast<int>(i)))});
    left = std::min(left, h.x_mm);
    y_sum += h.y_mm;
  }
  // An area takes the factor twice: at 10 mm per unit, a SEMB of 0.27 becomes 27 mm2.
  t.window_area_mm2 = static_cast<double>(tuned.SEMB) * mm * mm;
  if (tuned.IANCHE != 1 && tuned.BJET > 0.0f) t.window_width_mm = static_cast<double>(tuned.BJET) * mm;
  // window_y_mm is read on the strength of window_x_mm alone, so a layout has to give both or
  // neither.
  if (layout.window_x_mm) {
    t.window_x_mm = *layout.window_x_mm;
    t.window_y_mm = *layout.window_y_mm;
  } else if (!layout.holes.empty()) {
    // With no window given, it goes 20 mm left of the leftmost hole at the holes' mean height:
    // holes at (30, 0) and (50, 4) put it at (10, 2). The guard on an empty layout avoids an
    // infinite left and a division by zero.
    t.window_x_mm = left - 20.0;
    t.window_y_mm = y_sum / static_cast<double>(layout.holes.size());
  }
#ifdef VRL_WITH_CAIRO
  if (is_pdf(*o.template_svg)) return template_pdf(t, *o.template_svg);
#endif
  return template_svg(t);
}

}  // namespace vrl
