// The console table and the JSON data of a tolerance study.
#include "render/tolerance_report.h"

#include <algorithm>
#include <cmath>

#include "render/format.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

// A value in the command line's units, as the float it is stored as
// there: converted in double and rounded once.
float in_maker(const VariedValue& v, float value, LengthUnit unit) {
  return static_cast<float>(to_maker(v, value, unit));
}

double share(long count, long samples) {
  return samples > 0 ? 100.0 * static_cast<double>(count) / static_cast<double>(samples) : 0.0;
}

std::string note_name(const ToleranceReport& report, int degree) {
  const auto k = static_cast<std::size_t>(degree - 1);
  return degree >= 1 && k < report.names.size() ? report.names[k] : "";
}

// What the cents against the target are against, for the summary lines.
const char* target_words(const ToleranceReport& report) {
  return report.with_targets ? "of its target" : "of its equal-tempered pitch";
}

}  // namespace

void write_console(std::ostream& out, const ToleranceReport& report) {
  const ToleranceResult& r = *report.result;
  out << "vrl-tune " << report.version << ": tolerance of " << report.input << ", " << r.samples
      << (r.samples == 1 ? " instrument" : " instruments") << " drawn (seed " << r.seed << ")"
      << (report.with_targets ? ", cents against the targets" : "") << "\n\n";
  out << format("%-12s %-4s %14s %12s %7s  %s\n", "value", "unit", "nominal", "sigma", "alone", "on note");
  for (const ValueRank& rank : r.ranking) {
    const ToleranceValue& v = r.values[rank.value];
    // Rounded for the eye, as the tuner's table shows the maker's figures;
    // the JSON has every digit.
    out << format("%-12s %-4s %14.7g %12.4g ", value_name(v.value).c_str(), maker_unit(v.value),
                  static_cast<double>(in_maker(v.value, v.nominal, report.unit)),
                  static_cast<double>(in_maker(v.value, v.sigma, report.unit)))
        << figure(rank.cents, 7, "%*.2f")
        << (rank.degree > 0 ? format("  %d %s", rank.degree, note_name(report, rank.degree).c_str()) : "")
        << (rank.without_slope > 0 ? format("  (%d %s without a slope, left out)", rank.without_slope,
                                            rank.without_slope == 1 ? "note" : "notes")
                                   : "")
        << "\n";
  }
  out << "\n"
      << format("%6s %-6s %8s %8s %7s %7s %8s %8s %7s %7s %7s\n", "degree", "note", "nominal", "mean", "sd", "lin sd",
                "p5", "p95", "in 10c", "own 10c", "no mode");
  for (std::size_t k = 0; k < r.notes.size(); ++k) {
    const NoteSpread& s = r.notes[k];
    const std::string name = k < report.names.size() ? report.names[k] : "";
    out << format("%6d %-6s ", s.degree, name.c_str()) << figure(s.nominal, 8, "%*.2f") << " "
        << figure(s.mean, 8, "%*.2f") << " " << figure(s.sd, 7, "%*.2f") << " " << figure(s.linear_sd, 7, "%*.2f")
        << " " << figure(s.p5, 8, "%*.2f") << " " << figure(s.p95, 8, "%*.2f") << " "
        << format("%6.1f%% %6.1f%% %7ld", share(s.within, r.samples), share(s.within_design, r.samples), s.without_mode)
        << (s.weight == 0.0f ? "  (weight 0)" : "") << "\n";
  }
  const std::string target =
      std::string("every note within +-") + format("%g", kToleranceCents) + " cents " + target_words(report) + ":";
  const std::string design =
      std::string("every note within +-") + format("%g", kToleranceCents) + " cents of the design's own pitch:";
  const int width = static_cast<int>(std::max(target.size(), design.size()));
  out << "\n"
      << format("%-*s %ld of %ld instruments (%.1f %%)\n", width, target.c_str(), r.within_all, r.samples,
                share(r.within_all, r.samples))
      << format("%-*s %ld of %ld instruments (%.1f %%)\n", width, design.c_str(), r.within_all_design, r.samples,
                share(r.within_all_design, r.samples));
  out << format(
      "values, the most critical first: alone is the spread (slope x sigma, cents) its error alone gives "
      "the note it moves most\n");
  out << format(
      "cents in all figures: a note without a mode counts as %g; sd from the samples, lin sd from the "
      "slopes; p5, p95: 5th and 95th percentiles, interpolated linearly; in 10c: share of the instruments "
      "with the note within +-%g cents %s; own 10c: within +-%g cents of the note at the design's values "
      "(the making alone, whatever the design's own error)\n",
      kNoModeCents, kToleranceCents, target_words(report), kToleranceCents);
}

Json report_json(const ToleranceReport& report) {
  const ToleranceResult& r = *report.result;
  Json doc = Json::object();
  doc["program"] = "vrl-tune";
  doc["version"] = report.version;
  doc["input"] = report.input;
  doc["unit"] = unit_name(report.unit);
  doc["against"] = report.with_targets ? "targets" : "scale";
  doc["spreads"] = report.spreads;
  doc["samples"] = static_cast<std::int64_t>(r.samples);
  doc["seed"] = static_cast<std::uint64_t>(r.seed);
  Json values = Json::array();
  for (const ToleranceValue& v : r.values) {
    Json e = Json::object();
    e["name"] = value_name(v.value);
    e["unit"] = maker_unit(v.value);
    e["nominal"] = json_real(in_maker(v.value, v.nominal, report.unit));
    e["sigma"] = json_real(in_maker(v.value, v.sigma, report.unit));
    values.push_back(e);
  }
  Json ranking = Json::array();
  for (std::size_t i = 0; i < r.ranking.size(); ++i) {
    const ValueRank& rank = r.ranking[i];
    Json& e = values[rank.value];
    e["rank"] = static_cast<std::int64_t>(i + 1);
    e["alone_cents"] = json_real(rank.cents);
    e["alone_degree"] = rank.degree > 0 ? Json(rank.degree) : Json();
    e["notes_without_slope"] = rank.without_slope;
    ranking.push_back(value_name(r.values[rank.value].value));
  }
  doc["values"] = values;
  doc["ranking"] = ranking;
  Json notes = Json::array();
  for (std::size_t k = 0; k < r.notes.size(); ++k) {
    const NoteSpread& s = r.notes[k];
    Json n = Json::object();
    n["degree"] = s.degree;
    n["name"] = k < report.names.size() ? report.names[k] : "";
    n["weight"] = json_real(s.weight);
    n["nominal"] = json_real(s.nominal);
    n["mean"] = json_real(s.mean);
    n["sd"] = json_real(s.sd);
    n["linear_sd"] = json_real(s.linear_sd);
    n["p5"] = json_real(s.p5);
    n["p25"] = json_real(s.p25);
    n["median"] = json_real(s.median);
    n["p75"] = json_real(s.p75);
    n["p95"] = json_real(s.p95);
    n["within_10_cents"] = static_cast<std::int64_t>(s.within);
    n["within_10_cents_of_design"] = static_cast<std::int64_t>(s.within_design);
    n["without_mode"] = static_cast<std::int64_t>(s.without_mode);
    Json slopes = Json::array();
    for (std::size_t j = 0; j < s.slope.size(); ++j) {
      // Per maker's unit: converted in double, rounded once.
      const double per = maker_per_unit(r.values[j].value, report.unit);
      slopes.push_back(json_real(static_cast<float>(static_cast<double>(s.slope[j]) / per)));
    }
    n["slopes"] = slopes;
    Json alone = Json::array();
    for (const float a : s.alone) alone.push_back(json_real(a));
    n["alone_cents"] = alone;
    notes.push_back(n);
  }
  doc["notes"] = notes;
  Json summary = Json::object();
  summary["within_10_cents"] = static_cast<std::int64_t>(r.within_all);
  summary["share_within_10_cents"] = json_real(static_cast<float>(share(r.within_all, r.samples) / 100.0));
  summary["within_10_cents_of_design"] = static_cast<std::int64_t>(r.within_all_design);
  summary["share_within_10_cents_of_design"] =
      json_real(static_cast<float>(share(r.within_all_design, r.samples) / 100.0));
  summary["no_mode_cents"] = json_real(static_cast<float>(kNoModeCents));
  summary["percentiles"] = "linear";
  doc["summary"] = summary;
  Json warnings = Json::array();
  for (const std::string& w : report.warnings) warnings.push_back(w);
  doc["warnings"] = warnings;
  return doc;
}

PageStudy page_spread(const ToleranceReport& report) {
  const ToleranceResult& r = *report.result;
  PageStudy study{report.spreads, r.samples, r.within_all, {}};
  study.within_all_design = r.within_all_design;
  study.against = report.with_targets ? "its target" : "its equal-tempered pitch";
  for (const ValueRank& rank : r.ranking) {
    const ToleranceValue& v = r.values[rank.value];
    study.ranking.push_back({value_name(v.value), maker_unit(v.value), in_maker(v.value, v.sigma, report.unit),
                             rank.cents, rank.degree, note_name(report, rank.degree), rank.without_slope});
  }
  std::vector<PageSpread>& spread = study.notes;
  for (std::size_t k = 0; k < r.notes.size(); ++k) {
    const NoteSpread& s = r.notes[k];
    spread.push_back({s.degree, k < report.names.size() ? report.names[k] : "", s.p5, s.p25, s.median, s.p75, s.p95,
                      s.mean, s.sd, s.without_mode});
  }
  return study;
}

}  // namespace vrl
