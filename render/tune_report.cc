// The console table and the JSON data of a fit.
#include "render/tune_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "render/results.h"
#include "vrl/rewrite.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

// printf into a string of the length the text needs; every figure of the
// table goes through it.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  const int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, args...);
  text.pop_back();
  return text;
}

// "1 restart", "2 restarts", "0 restarts".
std::string count_of(long count, const char* noun) {
  return format("%ld %s%s", count, noun, count == 1 ? "" : "s");
}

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

}  // namespace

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

void write_console(std::ostream& out, const TuneReport& report) {
  const TuneResult& r = *report.result;
  out << "tuning " << report.input << " into " << report.output << "\n";
  out << "varied: " << varied_summary(r.varied) << ", each within a factor "
      << shortest_decimal(report.range) << " of its value in " << report.input << "\n\n";

  out << " degree  name   target Hz  cents before   cents after\n";
  for (std::size_t k = 0; k < r.before.size(); ++k) {
    const NoteResult& b = r.before[k];
    // Against the target used: the scale's unless targets were given.
    const float after = k < r.after.size() ? r.after[k].cents_used() : b.cents_used();
    out << format("%7d  %-5s %10.3f", b.degree, b.name.c_str(), static_cast<double>(b.target_used_hz))
        << cents_text(b.cents_used(), 14) << cents_text(after, 14) << (b.weight == 0.0f ? "  (left out)" : "")
        << "\n";
  }
  const Summary before = summarize(r.before), after = summarize(r.after);
  out << format(" %-24s%14.3f%14.3f\n", "RMS", static_cast<double>(before.rms_cents),
                static_cast<double>(after.rms_cents));
  out << format(" %-24s%14.3f%14.3f\n", "largest |cents|", static_cast<double>(before.max_abs_cents),
                static_cast<double>(after.max_abs_cents));
  if (before.without_mode > 0 || after.without_mode > 0) {
    out << " (a note with no mode counts as " << format("%.0f", kNoModeCents) << " cents)\n";
  }

  out << "\n";
  bool changed = false;
  for (std::size_t j = 0; j < r.varied.size(); ++j) {
    if (r.found[j] == r.start[j]) continue;
    if (!changed) out << " value              before          after     change\n";
    changed = true;
    out << format(" %-10s %14s %14s %+9.2f %%\n", value_name(r.varied[j]).c_str(), shortest_decimal(r.start[j]).c_str(),
                  shortest_decimal(r.found[j]).c_str(), percent(r.start[j], r.found[j]));
  }
  if (!changed) out << " no value changed\n";

  out << "\n cents per 1 % increase of each value, at the values found\n";
  out << " degree  name ";
  for (const VariedValue& v : r.varied) out << format("%8s", short_name(v).c_str());
  out << "\n";
  for (std::size_t k = 0; k < r.sensitivity.size(); ++k) {
    const NoteResult& a = k < r.after.size() ? r.after[k] : r.before[k];
    out << format("%7d  %-5s", a.degree, a.name.c_str());
    for (float s : r.sensitivity[k]) {
      out << (std::isfinite(s) ? format("%+8.2f", static_cast<double>(s)) : format("%8s", "-"));
    }
    out << "\n";
  }
  bool any_hole = false;
  for (const VariedValue& v : r.varied) any_hole = any_hole || v.record == TunedRecord::kDTROU;
  if (any_hole) out << " (Dk: DTROU(k), the diameter of hole k)\n";

  out << "\n solve: " << count_of(r.stats.iterations, "iteration") << ", " << count_of(r.stats.evaluations, "evaluation")
      << ", " << count_of(r.stats.restarts, "restart") << format(", %.1f ms\n", static_cast<double>(r.stats.milliseconds));
}

Json report_json(const TuneReport& report) {
  const TuneResult& r = *report.result;
  Json j = Json::object();
  j["program"] = "vrl-tune";
  j["version"] = report.version;
  j["input"] = report.input;
  j["output"] = report.output;
  j["range"] = real(report.range);
  Json varied = Json::array();
  for (const VariedValue& v : r.varied) varied.push_back(value_name(v));
  j["varied"] = varied;

  // Targets given: each note says where its target comes from and its weight.
  const bool with_targets = std::any_of(r.before.begin(), r.before.end(), [](const NoteResult& n) {
    return n.target_source != TargetSource::kScale || n.weight != 1.0f;
  });
  Json notes = Json::array();
  for (std::size_t k = 0; k < r.before.size(); ++k) {
    const NoteResult& b = r.before[k];
    Json note = Json::object();
    note["degree"] = b.degree;
    note["name"] = b.name;
    note["target_hz"] = real(b.target_used_hz);
    if (with_targets) {
      note["target_source"] = target_source_name(b.target_source);
      note["weight"] = real(b.weight);
    }
    note["cents_before"] = real(b.cents_used());
    note["cents_after"] = k < r.after.size() ? real(r.after[k].cents_used()) : nullptr;
    Json per_value = Json::object();
    if (k < r.sensitivity.size()) {
      for (std::size_t v = 0; v < r.varied.size(); ++v) per_value[value_name(r.varied[v])] = real(r.sensitivity[k][v]);
    }
    note["cents_per_percent"] = per_value;
    notes.push_back(note);
  }
  j["notes"] = notes;
  Json warnings = Json::array();
  for (const std::string& w : report.warnings) warnings.push_back(w);
  j["warnings"] = warnings;

  const Summary before = summarize(r.before), after = summarize(r.after);
  j["summary"] = {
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

  Json values = Json::array();
  for (std::size_t v = 0; v < r.varied.size(); ++v) {
    values.push_back({
        {"name", value_name(r.varied[v])},
        {"before", real(r.start[v])},
        {"after", real(r.found[v])},
        {"change_percent", real(static_cast<float>(percent(r.start[v], r.found[v])))},
        {"changed", r.found[v] != r.start[v]},
    });
  }
  j["values"] = values;
  j["solve"] = {
      {"iterations", r.stats.iterations},
      {"evaluations", r.stats.evaluations},
      {"restarts", r.stats.restarts},
      {"milliseconds", real(r.stats.milliseconds)},
  };
  return j;
}

}  // namespace vrl
