// The stages of the clay: the fired sizes grown back to each stage.
#include "engine/stages.h"

#include "base/errors.h"
#include "vrl/rewrite.h"

namespace vrl {

std::vector<ClayStage> clay_stages(const std::vector<ClayStep>& plan) {
  std::vector<ClayStage> stages(plan.size() + 1);
  stages[0].name = std::string(kWetStage);
  for (std::size_t k = 0; k < plan.size(); ++k) {
    stages[k + 1].name = plan[k].name;
    stages[k + 1].shrink = plan[k].shrink;
  }
  // The fired stage has factor 1; each earlier one takes the step after it.
  double factor = 1.0;
  for (std::size_t k = stages.size(); k-- > 0;) {
    stages[k].factor = factor;
    factor *= 1.0 - stages[k].shrink;
  }
  return stages;
}

Description grown_by(const Description& fired, double factor) {
  Description d = fired;
  if (factor == 1.0) return d;
  const auto grow = [](float& v, double by) { v = static_cast<float>(static_cast<double>(v) / by); };
  const double area = factor * factor;
  const double volume = area * factor;
  for (int i = 0; i < d.NTROU && i < kMaxHoles; ++i) {
    const std::size_t h = static_cast<std::size_t>(i);
    grow(d.DTROU[h], factor);
    grow(d.LBRUTE[h], factor);
    grow(d.RREF[h], factor);
  }
  for (float* length : {&d.DCOL, &d.LCOL, &d.DLEMB0, &d.BJET, &d.LJET, &d.HJET}) grow(*length, factor);
  grow(d.SEMB, area);
  grow(d.VINT, volume);
  return d;
}

Description stage_description(const Description& fired, const std::vector<ClayStep>& plan, std::string_view name) {
  for (const ClayStage& stage : clay_stages(plan)) {
    if (stage.name == name) return grown_by(fired, stage.factor);
  }
  std::string names;
  for (const ClayStage& stage : clay_stages(plan)) names += (names.empty() ? "" : ", ") + stage.name;
  throw Error(Fault::kInvalid, "description", 0,
              "no stage is named \"" + std::string(name) + "\" (the stages: " + names + ")");
}

std::string stage_text(std::string_view fired_text, const Description& fired, const std::vector<ClayStep>& plan,
                       std::string_view name) {
  const Description stage = stage_description(fired, plan, name);
  std::string text = rewrite_description(fired_text, fired, stage);
  const Description reread = load_description(std::string_view(text), std::string(name));
  for (ValueRecord record : {ValueRecord::kVolume, ValueRecord::kDiameters, ValueRecord::kLengths,
                             ValueRecord::kReferences, ValueRecord::kEmbouchure, ValueRecord::kExcitation}) {
    if (record_line(reread, record) != record_line(stage, record)) {
      throw Error(Fault::kInvalid, "description", 0,
                  "the description of the stage " + std::string(name) + " does not read back as its sizes");
    }
  }
  return text;
}

double water_grams(float VINT, LengthUnit unit) {
  const double cm = mm_per_unit(unit) / 10.0;  // centimetres in one unit
  return static_cast<double>(VINT) * cm * cm * cm;
}

}  // namespace vrl
