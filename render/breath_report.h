// The breath sweep and the stages of the clay as the programs report them:
// their JSON members ("breath", "stages") and their console tables, and
// what the page draws of them.
#ifndef VRL_RENDER_BREATH_REPORT_H_
#define VRL_RENDER_BREATH_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "description/units.h"
#include "engine/breath.h"
#include "engine/stages.h"
#include "render/html/html_report.h"
#include "render/results.h"

namespace vrl {

// A breath sweep over [low_pa, high_pa] of a description written in unit,
// with the curve a fit asked for (by degree; empty: none).
struct BreathReport {
  const BreathResult* result;
  double low_pa = 0.0, high_pa = 0.0;
  LengthUnit unit = LengthUnit::kM;
  std::vector<float> asked_pa = {};
};

// {"low_pa", "high_pa", "density" (kg/m3), "unit", "vjet_low", "vjet_high"
// (the jet speeds in the description's unit per second), "pressures",
// "notes": [{"degree", "name", "in_tune_pa" (null: none in the range),
// "in_tune_vjet", "low_cents", "high_cents", "bend_cents" (high less low),
// "also_in_tune_pa", "jump_pa", "cents" (at each pressure)}]}, with
// "asked_pa" in each note when a curve was asked for.
Json breath_json(const BreathReport& r);

// The table of the console: one row a note, its in-tune pressure, its
// cents at both ends and its bend, under a line saying the range, the air
// and the jet speeds.
void write_breath_table(std::ostream& out, const BreathReport& r);

// What the page draws of it.
PageBreath page_breath(const BreathReport& r);

// One stage of the clay with what a maker checks at it.
struct StageReport {
  ClayStage stage;
  Description d;                // the stage's description
  float water_g = 0.0f;         // water_grams of its VINT, rounded to float
  std::vector<float> notes_hz;  // the pitch each degree sounds (NaN: no mode)
};

// [{"name", "shrink" (a fraction: 0.06), "factor", "DTROU" (the
// description's unit), "VINT", "SEMB", "water_g", "notes_hz"}], wettest
// first.
Json stages_json(const std::vector<StageReport>& stages);

// The console table: a row a stage with its hole diameters (mm), VINT
// (cm3), SEMB (mm2) and water (g); then a row a note with its pitch at
// each stage.
void write_stages_table(std::ostream& out, const std::vector<StageReport>& stages,
                        const std::vector<std::string>& note_names, LengthUnit unit);

// What the page tables of them.
std::vector<PageStage> page_stages(const std::vector<StageReport>& stages, LengthUnit unit);

}  // namespace vrl

#endif  // VRL_RENDER_BREATH_REPORT_H_
