// The fingering search's page: the header with the summaries of the rows
// as given and of the chart, then one table row per degree with the
// fingering as given and its rank, and the best fingerings as circles with
// their cents. Every number also stands in a data- attribute as the JSON
// writes it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/shortest.h"
#include "base/trim.h"
#include "render/finger_report.h"
#include "render/html/parts.h"
#include "render/html/svg.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

using html::attribute;
using html::float_attribute;

// What the search page adds to the report's style.
constexpr const char* kFingerStyle =
    "main, .page-head, footer { max-width: 1500px; }\n"
    "td.finger { text-align: left; vertical-align: top; padding: 6px 8px; }\n"
    "td.finger svg { display: block; margin-bottom: 2px; }\n"
    "td.finger .figures { display: flex; gap: 8px; align-items: baseline; font-size: 0.9rem; }\n"
    "td.finger .rank { color: var(--muted); font-size: 0.8rem; }\n"
    "td.finger.chosen { box-shadow: inset 0 0 0 2px var(--exact); border-radius: 6px; }\n"
    "td.finger.given { border-right: 2px solid var(--line); }\n"
    "th.finger { text-align: left; }\n"
    ".searched { margin: 0 0 12px; }\n"
    ".key.chosen { border-radius: 3px; background: var(--paper); box-shadow: inset 0 0 0 2px var(--exact); }\n"
    ".key.open { background: var(--paper); border: 1.5px solid var(--ink); }\n"
    ".key.closed { background: var(--ink); }\n";

std::vector<bool> open_holes(const std::vector<int>& row) {
  std::vector<bool> open;
  for (int code : row) open.push_back(code == 0);
  return open;
}

std::string cents_span(float cents) {
  return "<span class=\"cents " + std::string(html::cents_class(cents)) + "\">" +
         (std::isfinite(cents) ? html::cents_text(cents) + " cents" : std::string("no mode")) + "</span>";
}

// One fingering's cell: the circles, the cents and the rank.
std::string finger_cell(const FingeringNote& f, float cents, const std::string& classes, const std::string& rank_text,
                        const std::string& below = "") {
  return "<td class=\"finger" + classes + "\"" + attribute("data-fingering", row_text(f.row)) +
         float_attribute("data-cents", cents) + attribute("data-rank", std::to_string(f.rank)) +
         (f.playability >= 0 ? attribute("data-playability", std::to_string(f.playability)) : std::string()) + ">" +
         html::fingering_svg(open_holes(f.row)) + "<div class=\"figures\">" + cents_span(cents) +
         "<span class=\"rank\">" + rank_text + "</span>" +
         (f.playability >= 0 ? "<span class=\"rank\">cost " + std::to_string(f.playability) + "</span>"
                             : std::string()) +
         "</div>" + (below.empty() ? "" : "<div class=\"rank\">" + below + "</div>") + "</td>";
}

std::string summary_tiles(const Summary& before, const Summary& after) {
  const auto cents_or_dash = [](float c) {
    return std::isfinite(c) ? fixed_decimals(static_cast<double>(c), 1) + " cents" : std::string("\u2014");
  };
  const auto tile = [](std::string_view term, const std::string& value, const std::string& was) {
    return "<div><dt>" + std::string(term) + "</dt><dd>" + value + "<span class=\"was\">as given: " + was +
           "</span></dd></div>\n";
  };
  std::string h;
  h += tile("Chart: RMS deviation", cents_or_dash(after.rms_cents), cents_or_dash(before.rms_cents));
  h += tile("Largest |deviation|", cents_or_dash(after.max_abs_cents), cents_or_dash(before.max_abs_cents));
  h += tile("Within \u00B15 cents", std::to_string(after.within_5_cents) + " of " + std::to_string(after.notes),
            std::to_string(before.within_5_cents) + " of " + std::to_string(before.notes));
  if (before.without_mode > 0 || after.without_mode > 0) {
    h += tile("Without a mode", std::to_string(after.without_mode), std::to_string(before.without_mode));
  }
  return h;
}

}  // namespace

void write_finger_page(std::ostream& out, const FingerReport& report) {
  const FingeringSearch& s = *report.search;
  const std::string title = trim_blanks(report.title);
  const Summary before = summarize(report.current), after = summarize(s.chart_notes);
  const std::string generator = "vrl-finger " + report.version;
  std::string h;
  h += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n";
  h += "<meta charset=\"utf-8\"/>\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  h += "<meta name=\"generator\"" + attribute("content", generator) + "/>\n";
  h += "<title>" + (title.empty() ? std::string("vrl fingerings") : "vrl fingerings: " + xml_escape(title)) +
       "</title>\n";
  h += "<style>\n" + std::string(html::kStyle) + kFingerStyle + "</style>\n</head>\n<body>\n";

  h += "<header class=\"page-head\"" + float_attribute("data-diapas", report.DIAPAS) +
       attribute("data-holes", std::to_string(report.holes)) +
       attribute("data-degrees", std::to_string(s.degrees.size())) +
       attribute("data-every-fingering", s.every_fingering ? "true" : "false") +
       attribute("data-fingerings-per-degree", std::to_string(s.tried_per_degree)) + ">\n";
  h += "<h1 id=\"title\">" + (title.empty() ? std::string("(no title)") : xml_escape(title)) + "</h1>\n";
  h += "<p class=\"meta\">Fingering search \u00B7 LA = " + shortest_decimal(report.DIAPAS, "\u2014") + " Hz \u00B7 " +
       std::to_string(report.holes) + (report.holes == 1 ? " hole" : " holes") + " \u00B7 " +
       std::to_string(s.degrees.size()) + (s.degrees.size() == 1 ? " degree" : " degrees") + "</p>\n";
  std::string searched = searched_text(report);
  searched[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(searched[0])));
  searched += ".";
  if (!report.keep_closed.empty()) {
    std::string holes;
    for (int k : report.keep_closed) holes += (holes.empty() ? "" : ", ") + std::to_string(k);
    searched += " Holes kept closed: " + holes + ".";
  }
  if (report.max_open_changes >= 0) {
    searched += " The chart changes at most " + std::to_string(report.max_open_changes) +
                (report.max_open_changes == 1 ? " hole" : " holes") + " from one degree to the next.";
  }
  const std::string against = report.targets.empty() ? "the targets given" : report.targets;
  if (report.with_targets) searched += " Cents against " + against + ".";
  if (!report.air.empty()) searched += " Played in " + report.air + ".";
  h += "<p class=\"meta searched\" id=\"searched\">" + xml_escape(searched) + "</p>\n";
  h += "<dl class=\"summary\" id=\"summary\"" + float_attribute("data-rms-cents", after.rms_cents) +
       float_attribute("data-max-abs-cents", after.max_abs_cents) +
       float_attribute("data-before-rms-cents", before.rms_cents) +
       float_attribute("data-before-max-abs-cents", before.max_abs_cents) + ">\n";
  h += summary_tiles(before, after);
  h += "</dl>\n";
  if (before.without_mode > 0 || after.without_mode > 0) {
    h += "<p class=\"meta no-mode\">A note without a mode counts as " +
         shortest_decimal(static_cast<float>(kNoModeCents)) + " cents in the RMS and the largest deviation.</p>\n";
  }
  h += "</header>\n<main>\n<section id=\"fingerings\">\n<h2>Best fingerings of each degree</h2>\n";
  h += "<ul class=\"legend\"><li><span class=\"key closed\"></span>closed hole</li>"
       "<li><span class=\"key open\"></span>open hole</li>"
       "<li><span class=\"key chosen\"></span>the chart's fingering" +
       std::string(report.written ? " (written to " + xml_escape(*report.written) + ")" : "") +
       "</li><li>holes from 1, left to right; rank 1 lies nearest the target</li></ul>\n";

  std::size_t listed = 0;
  for (const DegreeFingerings& g : s.degrees) listed = std::max(listed, g.best.size());
  const bool chart_column = report.max_open_changes >= 0 || report.prefer_playable >= 0.0f;
  h += "<div class=\"scroll\"><table id=\"fingering-table\">\n<thead><tr><th>degree</th><th class=\"name\">note</th>"
       "<th>target Hz</th><th class=\"finger\">as given</th>";
  for (std::size_t p = 0; p < listed; ++p) h += "<th class=\"finger\">best " + std::to_string(p + 1) + "</th>";
  if (chart_column) h += "<th class=\"finger\">chart</th>";
  h += "</tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < s.degrees.size(); ++k) {
    const DegreeFingerings& g = s.degrees[k];
    const NoteResult* chart = k < s.chart_notes.size() ? &s.chart_notes[k] : nullptr;
    const float chart_cents = chart ? chart->cents_used() : g.chosen.cents;
    h += "<tr" + attribute("data-degree", std::to_string(g.degree)) + float_attribute("data-target-hz", g.target_hz) +
         "><td>" + std::to_string(g.degree) + "</td><td class=\"name\">" + xml_escape(degree_name(report, k)) +
         "</td><td>" + html::hz_text(g.target_hz) + "</td>";
    const std::string given_rank = g.current_tried ? "rank " + std::to_string(g.current.rank)
                                                   : "would rank " + std::to_string(g.current.rank) + " (not tried)";
    h += finger_cell(g.current, g.current.cents, " given", given_rank);
    for (const FingeringNote& f : g.best) {
      const bool chosen = !chart_column && f.rank == g.chosen.rank;
      std::string classes = chosen ? " chosen" : "";
      const bool given = f.row == g.current.row;
      if (given) classes += " is-given";
      h += finger_cell(f, chosen ? chart_cents : f.cents, classes, "rank " + std::to_string(f.rank),
                       given ? "as given" : "");
    }
    for (std::size_t p = g.best.size(); p < listed; ++p) h += "<td class=\"finger\"></td>";
    if (chart_column) {
      std::string changes = std::to_string(g.open_changes) + (g.open_changes == 1 ? " hole" : " holes") +
                            " changed";  // from the degree above
      const bool given = g.chosen.row == g.current.row;
      h += finger_cell(g.chosen, chart_cents, std::string(" chosen") + (given ? " is-given" : ""),
                       "rank " + std::to_string(g.chosen.rank) + (given ? " \u00B7 as given" : ""),
                       k > 0 ? changes : "");
    }
    h += "</tr>\n";
  }
  h += "</tbody>\n</table></div>\n</section>\n";
  if (report.layout != nullptr) {
    h += "<section id=\"player-chart\">\n<h2>Player's chart</h2>\n" + finger_chart_element(chart_of(report)) +
         "</section>\n";
  }
  h += "</main>\n";
  h += "<footer>Generated by " + xml_escape(generator) + ". Frequencies in hertz, deviations in cents from " +
       (report.with_targets ? xml_escape(against) : std::string("the target")) + " (positive: sharp).</footer>\n";
  h += "</body>\n</html>\n";
  out << h;
}

}  // namespace vrl
