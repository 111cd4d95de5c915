// The HTML page put together: the head with its style, the header with the
// summary of the run, the five sections (values, tuning, spread, notes, sweeps), the footer.
#include "render/html/html_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/shortest.h"
#include "base/trim.h"
#include "render/air_report.h"
#include "render/html/parts.h"
#include "render/html/svg.h"
#include "render/results.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

using html::attribute;
using html::find_degree;
using html::float_attribute;
using html::left_out;

// What the page adds to its style when a note is not counted.
constexpr const char* kLeftOutStyle =
    ".left-out-tag { margin-left: 6px; font-size: 0.8em; font-style: italic; font-weight: 400; color: var(--muted); }\n"
    "tr.left-out td, tr.left-out td.cents { color: var(--muted); }\n"
    ".chart .note-mark.left-out { opacity: 0.4; }\n"
    ".chart .note-name.left-out { fill: var(--muted); font-style: italic; }\n"
    ".key.left-out { background: var(--sharp); opacity: 0.4; }\n";

// What the notes are judged against, in words.
std::string judged_against(const HtmlPage& page) {
  if (!page.targets.empty()) return page.targets;
  return html::with_targets(page.notes) ? "the targets given" : "";
}

// The figures of summarize as data- attributes, each named as the key of
// vrl's JSON summary ("data-rms-cents" for rms_cents), after a prefix for
// the figures before tuning; data-measured is the count of notes with a
// mode.
std::string summary_attributes(const Summary& s, std::string_view prefix) {
  const std::string p = "data-" + std::string(prefix);
  return float_attribute(p + "rms-cents", s.rms_cents) + float_attribute(p + "max-abs-cents", s.max_abs_cents) +
         attribute(p + "within-5-cents", std::to_string(s.within_5_cents)) +
         attribute(p + "measured", std::to_string(s.notes - s.without_mode)) +
         attribute(p + "max-degree", std::to_string(s.max_degree)) +
         attribute(p + "without-mode", std::to_string(s.without_mode)) +
         attribute(p + "notes", std::to_string(s.notes));
}

std::string write_header(const HtmlPage& page, const Summary& after, const Summary* before) {
  const std::string title = trim_blanks(page.title);
  std::string h = "<header class=\"page-head\"" + float_attribute("data-diapas", page.DIAPAS) +
                  attribute("data-holes", std::to_string(page.holes)) +
                  attribute("data-notes", std::to_string(page.notes.size())) + ">\n";
  h += "<h1 id=\"title\">" + (title.empty() ? std::string("(no title)") : xml_escape(title)) + "</h1>\n";
  h += "<p class=\"meta\">LA = " + shortest_decimal(page.DIAPAS, "\u2014") + " Hz \u00B7 " +
       std::to_string(page.holes) + (page.holes == 1 ? " hole" : " holes") + " \u00B7 " +
       std::to_string(page.notes.size()) + (page.notes.size() == 1 ? " note" : " notes") +
       (before ? " \u00B7 after tuning" : "") + "</p>\n";
  if (!page.context.empty()) h += "<p class=\"meta\" id=\"context\">" + xml_escape(page.context) + "</p>\n";

  const bool without_mode = after.without_mode > 0 || (before && before->without_mode > 0);
  h += "<dl class=\"summary\" id=\"summary\"" + summary_attributes(after, "") +
       (before ? summary_attributes(*before, "before-") : "") +
       float_attribute("data-no-mode-cents", static_cast<float>(kNoModeCents)) + ">\n";
  const auto tile = [&](std::string_view term, const std::string& value, const std::string& was) {
    h += "<div><dt>" + std::string(term) + "</dt><dd>" + value;
    if (before) h += "<span class=\"was\">before: " + was + "</span>";
    h += "</dd></div>\n";
  };
  const auto cents_or_dash = [](float c) {
    return std::isfinite(c) ? fixed_decimals(static_cast<double>(c), 1) + " cents" : std::string("\u2014");
  };
  tile("RMS deviation", cents_or_dash(after.rms_cents), before ? cents_or_dash(before->rms_cents) : "");
  std::string largest = cents_or_dash(after.max_abs_cents);
  if (const NoteResult* n = find_degree(page.notes, after.max_degree)) {
    largest += " <small>(" + xml_escape(n->name) + ", degree " + std::to_string(n->degree) + ")</small>";
  }
  tile("Largest |deviation|", largest, before ? cents_or_dash(before->max_abs_cents) : "");
  const auto count_of = [](int k, int n) { return std::to_string(k) + " of " + std::to_string(n); };
  tile("Within \u00B15 cents", count_of(after.within_5_cents, after.notes),
       before ? count_of(before->within_5_cents, before->notes) : "");
  if (without_mode) {
    tile("Without a mode", std::to_string(after.without_mode), before ? std::to_string(before->without_mode) : "");
  }
  h += "</dl>\n";
  if (without_mode) {
    h += "<p class=\"meta no-mode\" id=\"no-mode-note\">A note without a mode counts as " +
         shortest_decimal(static_cast<float>(kNoModeCents)) +
         " cents (an octave off) in the RMS and the largest deviation, as the tuner counts it.</p>\n";
  }
  std::string uncounted;
  for (const NoteResult& n : page.notes) {
    if (left_out(n))
      uncounted += (uncounted.empty() ? "" : ", ") + n.name + " (degree " + std::to_string(n.degree) + ")";
  }
  if (!uncounted.empty()) {
    h += "<p class=\"meta left-out\" id=\"left-out-note\">Not counted in the summary (weight 0 in the targets): " +
         xml_escape(uncounted) + ".</p>\n";
  }
  const std::string against = judged_against(page);
  if (!against.empty()) {
    h += "<p class=\"meta\" id=\"targets\">Each note is judged against " + xml_escape(against) + ".</p>\n";
  }
  h += "</header>\n";
  return h;
}

}  // namespace

void write_html_report(std::ostream& out, const HtmlPage& page) {
  const Summary after = summarize(page.notes);
  const Summary before = summarize(page.before);
  const std::string title = trim_blanks(page.title);
  std::string html;
  html += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n";
  html += "<meta charset=\"utf-8\"/>\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  html += "<meta name=\"generator\"" + attribute("content", page.generator) + "/>\n";
  html += "<title>" + (title.empty() ? std::string("vrl report") : "vrl report: " + xml_escape(title)) + "</title>\n";
  const bool any_left_out = std::any_of(page.notes.begin(), page.notes.end(), left_out);
  html += "<style>\n" + std::string(html::kStyle) + (any_left_out ? kLeftOutStyle : "") + "</style>\n</head>\n<body>\n";
  html += write_header(page, after, page.before.empty() ? nullptr : &before);
  html += "<main>\n";
  html += html::values_section(page);
  html += html::tuning_section(page);
  html += html::breath_section(page);
  html += html::stages_section(page);
  html += html::spread_section(page);
  html += html::table_section(page);
  html += air_table_section(page.air);
  if (!page.chart_svg.empty()) {
    html += "<section id=\"player-chart\">\n<h2>Fingering chart</h2>\n" + page.chart_svg + "</section>\n";
  }
  html += html::sweeps_section(page);
  const std::string against = judged_against(page);
  html += "</main>\n<footer>Generated by " + xml_escape(page.generator.empty() ? "vrl" : page.generator) +
          ". Frequencies in hertz, deviations in cents from " +
          (against.empty() ? std::string("the equal-tempered target") : xml_escape(against)) +
          " (positive: sharp).</footer>\n";
  html += "</body>\n</html>\n";
  out << html;
}

}  // namespace vrl
