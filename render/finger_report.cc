// The fingering search's console table and JSON.
#include "render/finger_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/shortest.h"
#include "base/trim.h"
#include "fingering/playability.h"
#include "render/format.h"
#include "render/utf8.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

float hz_of(float OTUBE) { return static_cast<float>(static_cast<double>(OTUBE) / static_cast<double>(kTwoPi)); }

std::string cents_field(float cents, int width) {
  return std::isfinite(cents) ? format("%*.2f", width, static_cast<double>(cents)) : format("%*s", width, "no mode");
}

std::string holes_text(const std::vector<int>& holes) {
  std::string s;
  for (int h : holes) s += (s.empty() ? "" : ", ") + std::to_string(h);
  return s;
}

const NoteResult* chart_note(const FingerReport& report, std::size_t k) {
  const std::vector<NoteResult>& notes = report.search->chart_notes;
  return k < notes.size() ? &notes[k] : nullptr;
}

std::string cost_field(const FingerReport& report, const FingeringNote& f) {
  return report.playability ? format(" %4d", f.playability) : std::string();
}

}  // namespace

int forked_count(const FingerReport& report, bool chosen) {
  int n = 0;
  for (const DegreeFingerings& g : report.search->degrees) {
    n += forked(chosen ? g.chosen.row : g.current.row, report.opening) ? 1 : 0;
  }
  return n;
}

long chart_cost(const FingeringSearch& search) {
  long cost = 0;
  for (const DegreeFingerings& g : search.degrees) cost += g.chosen.playability;
  return cost;
}

std::string degree_name(const FingerReport& report, std::size_t k) {
  if (k < report.current.size()) return target_note_name(report.current[k]);
  return k < report.search->degrees.size() ? report.search->degrees[k].name : "";
}

std::string searched_text(const FingerReport& report) {
  const FingeringSearch& s = *report.search;
  if (s.every_fingering) return "every fingering was tried, " + std::to_string(s.tried_per_degree) + " a degree";
  return "only the fingerings within " + std::to_string(report.changes) +
         (report.changes == 1 ? " change" : " changes") + " of each degree's row were tried (" +
         std::to_string(s.tried_per_degree) + " a degree), not every fingering";
}

void write_console(std::ostream& out, const FingerReport& report) {
  const FingeringSearch& s = *report.search;
  out << "fingerings of " << valid_utf8(report.input) << " (" << report.holes
      << (report.holes == 1 ? " hole, " : " holes, ") << s.degrees.size()
      << (s.degrees.size() == 1 ? " degree" : " degrees") << ")\n";
  out << searched_text(report);
  if (!report.keep_closed.empty()) out << "; holes kept closed: " << holes_text(report.keep_closed);
  out << "\n";
  if (report.max_open_changes >= 0) {
    out << "chart: at most " << report.max_open_changes
        << (report.max_open_changes == 1 ? " hole changes" : " holes change") << " between neighbouring degrees\n";
  }
  if (report.prefer_playable >= 0.0f) {
    out << "chart: for each degree the most playable fingering within " << shortest_decimal(report.prefer_playable)
        << " cents of its best\n";
  }
  if (report.playability) {
    out << "cost: playability (" << kForkCost << " a forked fingering, " << kMoveCost
        << " a finger moved from a neighbouring degree, " << kWeakFingerCost << " more for a thumb or little finger)\n";
  }
  if (report.with_targets) out << "cents against the targets given\n";
  if (!report.air.empty()) out << "played in " << report.air << "\n";
  out << "\n";

  const int fw = std::max(report.holes, 8);  // the fingering column
  const bool chart = report.max_open_changes >= 0 || report.prefer_playable >= 0.0f;
  const char* cost_head = report.playability ? " cost" : "";
  std::size_t listed = 0;
  for (const DegreeFingerings& g : s.degrees) listed = std::max(listed, g.best.size());
  const bool cut = listed > kConsoleBest;
  listed = std::min(listed, kConsoleBest);
  out << format(" degree  name   target Hz  %-*s    cents%s   rank", fw, "as given", cost_head);
  for (std::size_t p = 0; p < listed; ++p)
    out << format("  %-*s    cents%s", fw, ("best " + std::to_string(p + 1)).c_str(), cost_head);
  if (chart) out << format("  %-*s    cents%s   rank holes", fw, "chart", cost_head);
  out << "\n";
  for (std::size_t k = 0; k < s.degrees.size(); ++k) {
    const DegreeFingerings& g = s.degrees[k];
    out << format("%7d  %-5s %10.3f  %-*s", g.degree, degree_name(report, k).c_str(), static_cast<double>(g.target_hz),
                  fw, row_text(g.current.row).c_str())
        << cents_field(g.current.cents, 9) << cost_field(report, g.current) << format(" %6ld", g.current.rank)
        << (g.current_tried ? " " : "*");
    for (std::size_t p = 0; p < std::min(listed, g.best.size()); ++p) {
      out << format(" %-*s", fw, row_text(g.best[p].row).c_str()) << cents_field(g.best[p].cents, 9)
          << cost_field(report, g.best[p]);
    }
    if (chart) {
      const NoteResult* n = chart_note(report, k);
      out << format(" %-*s", fw, row_text(g.chosen.row).c_str()) << cents_field(n ? n->cents_used() : g.chosen.cents, 9)
          << cost_field(report, g.chosen) << format(" %6ld %5d", g.chosen.rank, g.open_changes);
    }
    out << "\n";
  }
  bool untried = false;
  for (const DegreeFingerings& g : s.degrees) untried = untried || !g.current_tried;
  if (cut) {
    out << " (" << report.best << " asked for: the best " << kConsoleBest << " of each degree shown; "
        << report.lists_all << " list all " << report.best << ")\n";
  }
  if (untried) out << " (*: the row as given is not among the fingerings tried; its rank is where it would stand)\n";
  out << " (fingerings as the rows write them, hole 1 first: 1 closed, 0 open)\n";

  const Summary before = summarize(report.current), after = summarize(s.chart_notes);
  const auto figure = [](float v) {
    return std::isfinite(v) ? format("%12.2f", static_cast<double>(v)) : format("%12s", "-");
  };
  out << "\n" << format(" %-20s%12s%12s\n", "", "as given", "chart");
  out << format(" %-20s", "RMS cents") << figure(before.rms_cents) << figure(after.rms_cents) << "\n";
  out << format(" %-20s", "largest |cents|") << figure(before.max_abs_cents) << figure(after.max_abs_cents) << "\n";
  out << format(" %-20s%12s%12s\n", "within 5 cents",
                (std::to_string(before.within_5_cents) + " of " + std::to_string(before.notes)).c_str(),
                (std::to_string(after.within_5_cents) + " of " + std::to_string(after.notes)).c_str());
  if (report.playability) {
    out << format(" %-20s%12d%12d\n", "forked fingerings", forked_count(report, false), forked_count(report, true));
    out << format(" %-20s%12s%12ld\n", "playability cost", "", chart_cost(s));
  }
  if (before.without_mode > 0 || after.without_mode > 0) {
    out << " (a note with no mode counts as " << format("%.0f", kNoModeCents) << " cents)\n";
  }
  out << "\n";
  if (report.written) {
    out << "chart written to " << valid_utf8(*report.written)
        << (report.air_written ? " (its fingering rows changed, and its air record for --air)\n"
                               : " (only its fingering rows changed)\n");
  } else {
    out << "nothing written (" << report.writes_chart << " writes the description with the chart's rows)\n";
  }
}

FingerChart chart_of(const FingerReport& report) {
  FingerChart chart;
  chart.title = trim_blanks(report.title);
  chart.subtitle = "the chart of " + report.input + ", vrl-finger " + report.version;
  chart.layout = report.layout;
  const FingeringSearch& s = *report.search;
  for (std::size_t k = 0; k < s.degrees.size(); ++k) {
    const DegreeFingerings& g = s.degrees[k];
    const NoteResult* n = chart_note(report, k);
    chart.degrees.push_back({note_with_octave(degree_name(report, k), g.target_hz), g.chosen.row,
                             n ? n->cents_used() : g.chosen.cents, report.playability ? g.chosen.playability : -1});
  }
  return chart;
}

Json report_json(const FingerReport& report) {
  const FingeringSearch& s = *report.search;
  Json doc = Json::object();
  doc["program"] = "vrl-finger";
  doc["version"] = report.version;
  doc["input"] = report.input;
  doc["written"] = report.written ? Json(*report.written) : Json(nullptr);
  doc["title"] = trim_blanks(report.title);
  doc["diapas"] = json_real(report.DIAPAS);
  doc["holes"] = report.holes;
  doc["search"] = {
      {"every_fingering", s.every_fingering},
      {"fingerings_per_degree", s.tried_per_degree},
      {"changes", report.changes >= 0 ? Json(report.changes) : Json(nullptr)},
      {"keep_closed", report.keep_closed},
      {"max_open_changes", report.max_open_changes >= 0 ? Json(report.max_open_changes) : Json(nullptr)},
      {"best", report.best},
      {"said", searched_text(report)},
  };
  if (report.playability) {
    doc["search"]["prefer_playable"] =
        report.prefer_playable >= 0.0f ? json_real(report.prefer_playable) : Json(nullptr);
  }
  Json notes = Json::array();
  for (std::size_t k = 0; k < s.degrees.size(); ++k) {
    const DegreeFingerings& g = s.degrees[k];
    const auto fingering = [&report](const FingeringNote& f) {
      Json j{{"rank", f.rank},
             {"fingering", row_text(f.row)},
             {"cents", json_real(f.cents)},
             {"sounding_hz", json_real(hz_of(f.OTUBE))}};
      if (report.playability) {
        j["playability"] = f.playability;
        j["forked"] = forked(f.row, report.opening);
      }
      return j;
    };
    Json current = fingering(g.current);
    current["tried"] = g.current_tried;
    Json best = Json::array();
    for (const FingeringNote& f : g.best) best.push_back(fingering(f));
    Json chosen = fingering(g.chosen);
    if (const NoteResult* n = chart_note(report, k)) {
      chosen["cents"] = json_real(n->cents_used());
      chosen["sounding_hz"] = json_real(n->sounding_hz());
    }
    chosen["open_changes"] = g.open_changes;
    Json note = {{"degree", g.degree}, {"name", degree_name(report, k)}};
    if (report.with_targets) note["scale_name"] = g.name;
    note["target_hz"] = json_real(g.target_hz);
    note["current"] = std::move(current);
    note["best"] = std::move(best);
    note["chosen"] = std::move(chosen);
    notes.push_back(std::move(note));
  }
  doc["notes"] = std::move(notes);
  doc["summary"] = {{"current", summary_json(summarize(report.current), report.with_targets)},
                    {"chart", summary_json(summarize(s.chart_notes), report.with_targets)}};
  if (report.playability) {
    doc["summary"]["playability"] = {{"forked_current", forked_count(report, false)},
                                     {"forked_chart", forked_count(report, true)},
                                     {"chart_cost", chart_cost(s)}};
  }
  Json warnings = Json::array();
  for (const std::string& w : report.warnings) warnings.push_back(w);
  doc["warnings"] = std::move(warnings);
  return doc;
}

}  // namespace vrl
