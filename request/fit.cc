// The fit written into its description and read back.
#include "request/fit.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "engine/breath.h"
#include "vrl/rewrite.h"

namespace vrl {

namespace {

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool holds_values(const Description& d, const std::vector<VariedValue>& varied, const std::vector<float>& found) {
  bool same = varied.size() == found.size();
  for (std::size_t j = 0; same && j < varied.size(); ++j) same = same_bits(value_of(d, varied[j]), found[j]);
  return same;
}

}  // namespace

Rewritten rewrite_fit(const std::string& text, const Description& original, const std::vector<VariedValue>& varied,
                      const std::vector<float>& found) {
  Rewritten out{original, {}};
  for (std::size_t j = 0; j < varied.size(); ++j) set_value(out.d, varied[j], found[j]);
  out.text = rewrite_description(text, original, out.d);
  return out;
}

void check_tuned(const std::string& text, const std::string& name, const TuneResult& result,
                 const std::vector<DegreeTarget>& targets, const std::vector<float>& jets) {
  const Description reread = load_description(std::string_view(text), name);
  for (std::size_t j = 0; j < result.varied.size(); ++j) {
    if (!same_bits(value_of(reread, result.varied[j]), result.found[j])) {
      throw TuneError("internal error: " + value_name(result.varied[j]) + " does not read back as the value found");
    }
  }
  std::vector<NoteResult> after;
  if (jets.empty()) {
    after = targets.empty() ? evaluate(reread) : evaluate(reread, targets);
  } else {
    EvaluationOptions options;
    options.aim_hz = target_aims(targets);
    after = evaluate_at_jets(reread, jets, options);
    if (!targets.empty()) apply_targets(after, targets);
  }
  bool same = after.size() == result.after.size();
  for (std::size_t k = 0; same && k < after.size(); ++k) same = same_bits(after[k].CENTS, result.after[k].CENTS);
  if (!same) throw TuneError("internal error: the tuned description does not give the cents of the fit");
}

void check_calibrated(const std::string& text, const std::string& name, const CalibrationResult& result,
                      const std::vector<DegreeTarget>& targets) {
  const Description reread = load_description(std::string_view(text), name);
  const std::vector<NoteResult> after = evaluate(reread, targets);
  bool same = holds_values(reread, result.varied, result.found);
  for (std::size_t k = 0; same && k < result.measured.size(); ++k) {
    const auto degree = static_cast<std::size_t>(result.measured[k].degree - 1);
    same = degree < after.size() && same_bits(after[degree].sounding_hz(), result.after_hz[k]);
  }
  if (!same) throw TuneError("internal error: the calibrated description does not sound as the fit");
}

}  // namespace vrl
