// What vrl-tune makes for the maker's bench: the drilling plan's options
// checked before any file is read, the plan cut at a stage of the clay, and
// the drilling template (SVG, or PDF when cairo was found at build time).
#ifndef VRL_PROGRAMS_VRL_TUNE_BENCH_OUTPUTS_H_
#define VRL_PROGRAMS_VRL_TUNE_BENCH_OUTPUTS_H_

#include <string>
#include <vector>

#include "programs/vrl-tune/tune_options.h"
#include "render/plan_report.h"
#include "tuner/plan.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace vrl {

// What the maker's bench asks of a tuning: the drilling plan, its
// template and its page.
struct BenchAsked {
  bool plan = false;  // --plan, --template or --plan-page
  int undersize = 2;
};

// The bench options of o, checked before any file is read: throws
// OptionError for a combination that cannot be taken.
BenchAsked bench_asked(const TuneOptions& o);

// Whether a template named name (*.pdf in any case) is written as PDF.
bool is_pdf(const std::string& name);

// plan as it is cut at the stage of the clay whose sizes are the fired
// ones times factor: each step's description the fired one's grown to
// that stage (engine/stages.h), its drill grown as a length, its note
// evaluated as the plan evaluates the fired ones.
void plan_at_stage(DrillPlan& plan, const Description& start, const Description& tuned,
                   const std::vector<DegreeTarget>& targets, double factor);

// The template of the tuned description: the holes where the layout puts
// them (o.layout, or the arrangement drawn for their count), at their
// tuned diameters, with the plan's drills and notes; the file's bytes, SVG
// or PDF as o.template_svg is named.
std::string drilling_template(const TuneOptions& o, const Description& tuned, const PlanReport& plan);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VRL_TUNE_BENCH_OUTPUTS_H_
