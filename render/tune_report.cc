// The console table and the JSON data of a fit.
#include "render/tune_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "render/format.h"
#include "render/results.h"
#include "render/utf8.h"
#include "vrl/rewrite.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

// "1 restart", "2 restarts", "0 restarts".
std::string count_of(long count, const char* noun) { return format("%ld %s%s", count, noun, count == 1 ? "" : "s"); }

std::string cents_text(float cents, int width) {
  if (!std::isfinite(cents)) return format("%*s", width, "no mode");
  return format("%*.3f", width, static_cast<double>(cents));
}

// The change from old to new in percent.
double percent(float old_value, float new_value) {
  return (static_cast<double>(new_value) - static_cast<double>(old_value)) / static_cast<double>(old_value) * 100.0;
}

// A column heading of the sensitivity table: "D3" for DTROU(3).
std::string short_name(const VariedValue& v) {
  return v.record == TunedRecord::kDTROU ? "D" + std::to_string(v.hole + 1) : value_name(v);
}

Json real(float v) { return json_real(v); }

// The maker's figure of value j, rounded to float for the JSON.
Json maker_real(const VariedValue& v, float value, LengthUnit unit) {
  return real(static_cast<float>(to_maker(v, value, unit)));
}

const char* objective_name(Objective o) { return o == Objective::kMax ? "max" : "rms"; }

const char* at_name(AtBound at) {
  switch (at) {
    case AtBound::kLow:
      return "low";
    case AtBound::kHigh:
      return "high";
    case AtBound::kNone:
      break;
  }
  return nullptr;
}

Json at_json(AtBound at) {
  const char* name = at_name(at);
  return name ? Json(name) : Json(nullptr);
}

AtBound at_of(const std::vector<AtBound>& list, std::size_t j) { return j < list.size() ? list[j] : AtBound::kNone; }

}  // namespace

const char* bound_text(AtBound at) {
  switch (at) {
    case AtBound::kLow:
      return "at its lower bound";
    case AtBound::kHigh:
      return "at its upper bound";
    case AtBound::kNone:
      break;
  }
  return "";
}

std::string bound_flags(const TuneResult& r, std::size_t j) {
  const AtBound found = at_of(r.found_at, j);
  if (!r.drilled) return bound_text(found);
  const AtBound fit = at_of(r.continuous_at, j);
  std::string text;
  if (fit != AtBound::kNone) text = std::string("fit ") + (fit == AtBound::kLow ? "at lower" : "at upper");
  if (found != AtBound::kNone) {
    text += (text.empty() ? "drilled " : ", drilled ") + std::string(found == AtBound::kLow ? "at lower" : "at upper");
  }
  return text;
}

std::string varied_summary(const std::vector<VariedValue>& varied) {
  std::string holes;
  std::string others;
  for (std::size_t i = 0; i < varied.size(); ++i) {
    const VariedValue& v = varied[i];
    if (v.record != TunedRecord::kDTROU) {
      others += ", " + value_name(v);
      continue;
    }
    // A run of consecutive holes is written first-last.
    std::size_t last = i;
    while (last + 1 < varied.size() && varied[last + 1].record == TunedRecord::kDTROU &&
           varied[last + 1].hole == varied[last].hole + 1) {
      ++last;
    }
    if (!holes.empty()) holes += ',';
    holes += std::to_string(v.hole + 1);
    if (last > i) holes += "-" + std::to_string(varied[last].hole + 1);
    i = last;
  }
  std::string text = holes.empty() ? "" : "DTROU " + holes;
  text += others;
  if (text.rfind(", ", 0) == 0) text.erase(0, 2);
  return text;
}

std::vector<PageValue> page_values(const TuneReport& report) {
  const TuneResult& r = *report.result;
  std::vector<PageValue> values;
  const auto maker = [&](const VariedValue& v, float value) {
    return static_cast<float>(to_maker(v, value, report.unit));
  };
  for (std::size_t j = 0; j < r.varied.size() && j < r.low.size(); ++j) {
    const VariedValue& v = r.varied[j];
    values.push_back({value_name(v), maker_unit(v), maker(v, r.start[j]), maker(v, r.continuous[j]),
                      r.drilled ? maker(v, r.found[j]) : std::numeric_limits<float>::quiet_NaN(), maker(v, r.low[j]),
                      maker(v, r.high[j]), r.inside[j] != r.start[j], bound_flags(r, j)});
  }
  return values;
}

void write_console(std::ostream& out, const TuneReport& report) {
  const TuneResult& r = *report.result;
  const bool drilled = r.drilled && r.after_continuous.size() == r.after.size();
  out << "tuning " << valid_utf8(report.input) << " into " << valid_utf8(report.output) << "\n";
  out << "varied: " << varied_summary(r.varied) << ", each within a factor " << shortest_decimal(report.range)
      << " of its value in " << valid_utf8(report.input) << "\n";
  if (report.objective == Objective::kMax) out << "objective: the largest |cents| (minimax)\n";
  if (drilled) {
    const char* figure = report.objective == Objective::kMax ? "largest |cents|" : "sum of squares";
    out << "drills: " << (report.drills.empty() ? std::string("given sizes") : report.drills) << "; " << figure
        << format(" %.3f rounded to the nearest and refitted, %.3f drilled\n", static_cast<double>(r.objective_rounded),
                  static_cast<double>(r.objective_drilled));
  }
  for (std::size_t j = 0; j < r.varied.size() && j < r.inside.size(); ++j) {
    if (r.inside[j] == r.start[j]) continue;
    const VariedValue& v = r.varied[j];
    out << " " << value_name(v) << format(" = %.3f ", to_maker(v, r.start[j], report.unit)) << maker_unit(v)
        << " lies outside its bounds: moved to" << format(" %.3f ", to_maker(v, r.inside[j], report.unit))
        << maker_unit(v) << " first\n";
  }
  out << "\n";

  out << " degree  name   target Hz  cents before" << (drilled ? "     cents fit cents drilled" : "   cents after")
      << "\n";
  for (std::size_t k = 0; k < r.before.size(); ++k) {
    const NoteResult& b = r.before[k];
    // Against the target used: the scale's unless targets were given.
    const float after = k < r.after.size() ? r.after[k].cents_used() : b.cents_used();
    out << format("%7d  %-5s %10.3f", b.degree, target_note_name(b).c_str(), static_cast<double>(b.target_used_hz))
        << cents_text(b.cents_used(), 14);
    if (drilled) out << cents_text(r.after_continuous[k].cents_used(), 14);
    out << cents_text(after, 14) << (b.weight == 0.0f ? "  (left out)" : "") << "\n";
  }
  const Summary before = summarize(r.before), after = summarize(r.after);
  const Summary fit = drilled ? summarize(r.after_continuous) : after;
  out << format(" %-24s%14.3f", "RMS", static_cast<double>(before.rms_cents))
      << (drilled ? format("%14.3f", static_cast<double>(fit.rms_cents)) : "")
      << format("%14.3f\n", static_cast<double>(after.rms_cents));
  out << format(" %-24s%14.3f", "largest |cents|", static_cast<double>(before.max_abs_cents))
      << (drilled ? format("%14.3f", static_cast<double>(fit.max_abs_cents)) : "")
      << format("%14.3f\n", static_cast<double>(after.max_abs_cents));
  if (before.without_mode > 0 || after.without_mode > 0 || fit.without_mode > 0) {
    out << " (a note with no mode counts as " << format("%.0f", kNoModeCents) << " cents)\n";
  }

  // Every varied value in the maker's units, then as the tuned file has it.
  out << "\n value      unit      before" << (drilled ? "         fit     drilled" : "       after")
      << "     change  in the file (" << unit_name(report.unit) << ")\n";
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    const VariedValue& v = r.varied[j];
    out << format(" %-10s %-4s %11.3f", value_name(v).c_str(), maker_unit(v), to_maker(v, r.start[j], report.unit));
    if (drilled) out << format(" %11.3f", to_maker(v, r.continuous[j], report.unit));
    out << format(" %11.3f %+9.2f %%", to_maker(v, r.found[j], report.unit), percent(r.start[j], r.found[j]));
    out << "  " << shortest_decimal(r.start[j]) << " -> " << shortest_decimal(r.found[j]);
    const std::string flags = bound_flags(r, j);
    if (!flags.empty()) out << "  (" << flags << ")";
    out << "\n";
  }

  out << "\n cents per 1 % increase of each value, at the values found\n";
  out << " degree  name ";
  for (const VariedValue& v : r.varied) out << format("%8s", short_name(v).c_str());
  out << "\n";
  for (std::size_t k = 0; k < r.sensitivity.size(); ++k) {
    const NoteResult& a = k < r.after.size() ? r.after[k] : r.before[k];
    out << format("%7d  %-5s", a.degree, target_note_name(a).c_str());
    for (float s : r.sensitivity[k]) {
      out << (std::isfinite(s) ? format("%+8.2f", static_cast<double>(s)) : format("%8s", "-"));
    }
    out << "\n";
  }
  bool any_hole = false;
  for (const VariedValue& v : r.varied) any_hole = any_hole || v.record == TunedRecord::kDTROU;
  if (any_hole) out << " (Dk: DTROU(k), the diameter of hole k)\n";

  out << "\n solve: " << count_of(r.stats.iterations, "iteration") << ", "
      << count_of(r.stats.evaluations, "evaluation") << ", " << count_of(r.stats.restarts, "restart");
  if (r.stats.reweightings > 0) {
    out << ", " << count_of(r.stats.reweightings, "p-norm solve") << " (" << count_of(r.stats.active_notes, "note")
        << " within 0.5 cent of the largest)";
  }
  if (r.stats.drill_candidates > 0) out << ", " << count_of(r.stats.drill_candidates, "drill choice");
  out << format(", %.1f ms\n", static_cast<double>(r.stats.milliseconds));
}

namespace {

// Whether the fit was drilled, with the notes of the continuous fit (before
// the drills) kept for every note.
bool drilled_fit(const TuneResult& r) { return r.drilled && r.after_continuous.size() == r.after.size(); }

// "notes": each note's target, its deviation before and after the fit,
// and its cents per percent of each varied value. Where targets were given
// (a source other than the scale, or a weight other than 1), each note also
// says where its target comes from and its weight.
Json notes_json(const TuneResult& r) {
  const bool drilled = drilled_fit(r);
  const bool with_targets = std::any_of(r.before.begin(), r.before.end(), [](const NoteResult& n) {
    return n.target_source != TargetSource::kScale || n.weight != 1.0f;
  });
  Json notes = Json::array();
  for (std::size_t k = 0; k < r.before.size(); ++k) {
    const NoteResult& b = r.before[k];
    Json note = Json::object();
    note["degree"] = b.degree;
    note["name"] = target_note_name(b);  // the note aimed at
    if (with_targets) note["scale_name"] = b.name;
    note["target_hz"] = real(b.target_used_hz);
    if (with_targets) {
      note["target_source"] = target_source_name(b.target_source);
      note["weight"] = real(b.weight);
    }
    note["cents_before"] = real(b.cents_used());
    note["cents_after"] = k < r.after.size() ? real(r.after[k].cents_used()) : nullptr;
    if (drilled) note["cents_continuous"] = real(r.after_continuous[k].cents_used());
    Json per_value = Json::object();
    if (k < r.sensitivity.size()) {
      for (std::size_t v = 0; v < r.varied.size(); ++v) per_value[value_name(r.varied[v])] = real(r.sensitivity[k][v]);
    }
    note["cents_per_percent"] = per_value;
    notes.push_back(note);
  }
  return notes;
}

// "summary": the figures of the notes before and after the fit (and of the
// continuous fit when drilled).
Json summary_json(const TuneResult& r) {
  const Summary before = summarize(r.before), after = summarize(r.after);
  Json summary = {
      {"rms_before", real(before.rms_cents)},
      {"rms_after", real(after.rms_cents)},
      {"largest_before", real(before.max_abs_cents)},
      {"largest_after", real(after.max_abs_cents)},
      {"sum_squares_before", real(r.sum_squares_before)},
      {"sum_squares_after", real(r.sum_squares_after)},
      {"no_mode_cents", real(static_cast<float>(kNoModeCents))},
      {"largest_degree_before", before.max_degree},
      {"largest_degree_after", after.max_degree},
      {"within_5_cents_before", before.within_5_cents},
      {"within_5_cents_after", after.within_5_cents},
      {"without_mode_before", before.without_mode},
      {"without_mode_after", after.without_mode},
      {"notes", after.notes},
  };
  if (drilled_fit(r)) {
    const Summary fit = summarize(r.after_continuous);
    summary["rms_continuous"] = real(fit.rms_cents);
    summary["largest_continuous"] = real(fit.max_abs_cents);
    summary["within_5_cents_continuous"] = fit.within_5_cents;
    summary["without_mode_continuous"] = fit.without_mode;
  }
  return summary;
}

// "values": each varied value before and after the fit, as the description
// holds it and in the maker's unit; its bounds when it had any, its
// continuous value when drilled.
Json values_json(const TuneReport& report) {
  const TuneResult& r = *report.result;
  const bool drilled = drilled_fit(r);
  Json values = Json::array();
  for (std::size_t v = 0; v < r.varied.size(); ++v) {
    const VariedValue& value = r.varied[v];
    Json entry = {
        {"name", value_name(value)},
        {"before", real(r.start[v])},
        {"after", real(r.found[v])},
        {"change_percent", real(static_cast<float>(percent(r.start[v], r.found[v])))},
        {"changed", r.found[v] != r.start[v]},
        {"maker_unit", maker_unit(value)},
        {"before_maker", maker_real(value, r.start[v], report.unit)},
        {"after_maker", maker_real(value, r.found[v], report.unit)},
    };
    if (v < r.low.size()) {
      entry["start"] = real(r.inside[v]);
      entry["moved_inside"] = r.inside[v] != r.start[v];
      entry["low"] = real(r.low[v]);
      entry["high"] = real(r.high[v]);
      entry["low_maker"] = maker_real(value, r.low[v], report.unit);
      entry["high_maker"] = maker_real(value, r.high[v], report.unit);
      entry["at_bound"] = at_json(at_of(r.found_at, v));
    }
    if (drilled) {
      entry["continuous"] = real(r.continuous[v]);
      entry["continuous_maker"] = maker_real(value, r.continuous[v], report.unit);
      entry["continuous_at_bound"] = at_json(at_of(r.continuous_at, v));
    }
    values.push_back(entry);
  }
  return values;
}

// "drills": the drill sizes and the objective at each stage, or null when
// the fit was not drilled.
Json drills_json(const TuneReport& report) {
  const TuneResult& r = *report.result;
  if (!drilled_fit(r)) return nullptr;
  return {
      {"sizes", report.drills},
      {"objective_continuous", json_real(r.objective_continuous)},
      {"objective_rounded", json_real(r.objective_rounded)},
      {"objective_drilled", json_real(r.objective_drilled)},
  };
}

// "solve": the solver's counts and time.
Json solve_json(const TuneResult& r) {
  return {
      {"iterations", r.stats.iterations},
      {"evaluations", r.stats.evaluations},
      {"restarts", r.stats.restarts},
      {"p_norm_solves", r.stats.reweightings},
      {"active_notes", r.stats.active_notes},
      {"drill_choices", r.stats.drill_candidates},
      {"milliseconds", real(r.stats.milliseconds)},
  };
}

}  // namespace

Json report_json(const TuneReport& report) {
  const TuneResult& r = *report.result;
  Json j = Json::object();
  j["program"] = "vrl-tune";
  j["version"] = report.version;
  j["input"] = report.input;
  j["output"] = report.output;
  j["range"] = real(report.range);
  j["unit"] = unit_name(report.unit);
  j["objective"] = objective_name(report.objective);
  Json varied = Json::array();
  for (const VariedValue& v : r.varied) varied.push_back(value_name(v));
  j["varied"] = varied;
  j["notes"] = notes_json(r);
  Json warnings = Json::array();
  for (const std::string& w : report.warnings) warnings.push_back(w);
  j["warnings"] = warnings;
  j["summary"] = summary_json(r);
  j["values"] = values_json(report);
  j["drills"] = drills_json(report);
  j["solve"] = solve_json(r);
  return j;
}

}  // namespace vrl
