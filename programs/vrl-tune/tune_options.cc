// The options of vrl-tune and their file names.
#include "programs/vrl-tune/tune_options.h"

#include "programs/breath_options.h"

namespace vrl {

void add_tune_options(CLI::App& app, TuneOptions& o) {
  app.add_option("--input", o.input, "description to tune (default vrl.dat)")->type_name("FILE");
  app.add_option("--output", o.output, "tuned description (default vrl.tuned.dat)")->type_name("FILE");
  app.add_option("--vary", o.vary,
                 "values to adjust, by record name: DTROU, VINT, SEMB or any real value of the "
                 "description (LBRUTE(3), GAIN, ...), separated by commas (default DTROU)")
      ->type_name("LIST");
  app.add_option("--holes", o.holes, "holes whose diameters move, e.g. 1,3-5 (default every hole)")->type_name("LIST");
  app.add_option("--range", o.range, "each value stays within a factor F of its start, F > 1 (default 2)")
      ->type_name("F");
  app.add_option("--unit", o.unit, "length unit the description is written in: m, cm, mm or in (default m)")
      ->type_name("UNIT");
  app.add_option("--min-diameter", o.min_diameter, "smallest diameter of every varied hole, in mm")->type_name("MM");
  app.add_option("--max-diameter", o.max_diameter, "largest diameter of every varied hole, in mm")->type_name("MM");
  app.add_option("--bound", o.bounds,
                 "bounds of one value instead of the range: DTROU(3)=4:6.5 (mm), "
                 "VINT=30:45 (cm3), SEMB=20:40 (mm2); may be repeated")
      ->type_name("NAME=LOW:HIGH");
  app.add_option("--drills", o.drills,
                 "every varied diameter ends on a drill size: every multiple of STEP mm, "
                 "or the sizes listed in FILE (mm, one per line)")
      ->type_name("STEP|FILE");
  app.add_flag("--plan", o.plan,
               "the drilling plan (needs --drills): the holes in the order they are tuned, each drilled "
               "--undersize sizes under its final diameter and reamed one size at a time, with the note "
               "predicted after every step (holes not yet drilled closed)");
  app.add_option("--undersize", o.undersize, "the plan's first drill: K drill sizes under the final one (default 2)")
      ->type_name("K");
  app.add_flag("--enlarge-only", o.enlarge_only,
               "no value may end below its size today (a re-tune of an instrument already made); the plan "
               "starts from today's sizes");
  app.add_option("--layout", o.layout,
                 "where each hole is and which finger covers it (CSV hole,x_mm,y_mm,finger), for --template "
                 "(default: an arrangement chosen for drawing)")
      ->type_name("FILE");
  app.add_option(
         "--template", o.template_svg,
         "the 1:1 drilling template as an SVG in millimetres, or a PDF page when FILE ends in .pdf (print at 100 %): "
         "each hole at its final "
         "diameter with its number, finger, drills and note, the window with its area (needs --drills)")
      ->type_name("FILE");
  app.add_option("--plan-page", o.plan_page, "the drilling plan as a printable HTML page (needs --drills)")
      ->type_name("FILE");
  app.add_option("--objective", o.objective,
                 "rms: least squares of the cents; max: the largest |cents| "
                 "(minimax) (default rms)")
      ->type_name("rms|max");
  app.add_option("--json", o.json,
                 "the fit (and the tolerance study) as JSON (- : standard output, instead of "
                 "the table)")
      ->type_name("FILE");
  app.add_option("--html", o.html,
                 "the visual report as one HTML page, before and after, with the tolerance "
                 "study's chart (- : standard output, instead of the table)")
      ->type_name("FILE");
  app.add_flag("--quiet", o.quiet, "print nothing but errors and warnings");
  add_target_options(app, o.target, "; weight 0 leaves a degree out of the fit");
  app.add_flag("--force", o.force,
               "fit a description even when its values look implausible; calibrate to a "
               "measured note more than an octave from the model's or standing out as a likely "
               "typo, and write values the notes do not determine (flagged in the outputs)");
  app.add_option("--measured", o.measured,
                 "calibrate to a built instrument: CSV degree,hz[,weight] (or degree,cents[,weight], against the "
                 "scale's targets) of the notes it sounds (needs --fit)")
      ->type_name("FILE");
  app.add_option("--fit", o.fit,
                 "values fitted to the measured notes, by record name: VINT, SEMB, DLEMB0, LCOL, "
                 "GAIN, PHASE, BJET, KJET, LBRUTE(3), ...")
      ->type_name("LIST");
  add_air_options(app, o.air, true);
  app.add_option("--tolerance", o.tolerance,
                 "study the description (the fitted one, with --vary or --measured) as made with errors, "
                 "each a standard deviation: DTROU=0.05 (mm), DTROU(3)=0.1, VINT=1% (of the value), SEMB=0.5 "
                 "(mm2); alone, it writes no description")
      ->type_name("NAME=SIGMA,...");
  app.add_option("--samples", o.samples, "instruments drawn by --tolerance (default 10000)")->type_name("N");
  app.add_option("--seed", o.seed, "seed of --tolerance's draws (default 1): the same seed, the same figures")
      ->type_name("S");
  app.add_option("--threads", o.threads, "threads of --tolerance, 0 for every core (default 0)")->type_name("N");
  app.add_option("--breath-curve", o.breath_curve,
                 "fit each degree in tune at its blowing pressure: P1:PN in Pa on the geometric curve from the "
                 "lowest degree to the highest (e.g. 250:1500), or FILE, a CSV degree,pa (an air jet only)")
      ->type_name("P1:PN|FILE");
  app.add_option("--shrink", o.shrink,
                 "the clay's shrinkage from wet to fired: 12%, or the steps in order, drying=6%,bisque=5%,glaze=1%: "
                 "every stage's sizes, water and pitches besides the fired (tuned) ones")
      ->type_name("PLAN");
  app.add_option("--stage", o.stage,
                 "write the sizes of that stage of --shrink (wet, or a step's name) into --output instead of the "
                 "fired ones")
      ->type_name("NAME");
  app.set_version_flag("--version", "vrl-tune " VRL_VERSION);
}

std::vector<std::string> fit_options_given(const CLI::App& app) {
  std::vector<std::string> given;
  for (const char* name : {"--output", "--vary", "--holes", "--range", "--min-diameter", "--max-diameter", "--bound",
                           "--drills", "--objective", "--measured", "--fit", "--breath-curve", "--plan", "--undersize",
                           "--enlarge-only", "--layout", "--template", "--plan-page"}) {
    if (app.count(name) > 0) given.push_back(name);
  }
  return given;
}

CommandLineFiles named_files(const TuneOptions& o) {
  CommandLineFiles files{{"--input", o.input}, {{"--output", o.output}}, {"--json", "--html"}};
  if (o.json) files.outputs.push_back({"--json", *o.json});
  if (o.html) files.outputs.push_back({"--html", *o.html});
  if (o.target.targets) files.other_inputs.push_back({"--targets", *o.target.targets});
  if (o.drills) files.other_inputs.push_back({"--drills", *o.drills});
  if (o.breath_curve && !is_pressure_range(*o.breath_curve)) {
    files.other_inputs.push_back({"--breath-curve", *o.breath_curve});
  }
  if (o.template_svg) files.outputs.push_back({"--template", *o.template_svg});
  if (o.plan_page) files.outputs.push_back({"--plan-page", *o.plan_page});
  if (o.layout) files.other_inputs.push_back({"--layout", *o.layout});
  return files;
}

}  // namespace vrl
