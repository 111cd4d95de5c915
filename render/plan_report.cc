// The drilling plan's table, JSON and printable page.
#include "render/plan_report.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "render/finger_chart_svg.h"
#include "render/format.h"
#include "render/html/svg.h"
#include "render/utf8.h"
#include "vrl/rewrite.h"
#include "vrl/targets.h"

namespace vrl {

namespace {

float mm_of(const PlanReport& report, float drill) {
  return static_cast<float>(static_cast<double>(drill) * mm_per_unit(report.unit));
}

const NoteResult* note_of(const PlanReport& report, int degree) {
  const std::size_t k = static_cast<std::size_t>(degree - 1);
  return degree >= 1 && k < report.notes.size() ? &report.notes[k] : nullptr;
}

std::string said(const PlanReport& report) {
  const std::size_t holes = report.plan->order.size();
  std::string s = "drilling plan: " + std::to_string(holes) + (holes == 1 ? " hole" : " holes") +
                  " in the order they are tuned (by the lowest degree that opens each), ";
  if (report.enlarge_only) {
    s += "each from its size today, reamed one drill size at a time to its final diameter (every other hole at "
         "its size today until its turn)";
  } else {
    s += "each drilled " + std::to_string(report.undersize) + (report.undersize == 1 ? " drill size" : " drill sizes") +
         " under its final diameter, then reamed one size at a time; a hole not yet drilled is closed in every "
         "fingering";
  }
  s += "; drills " + report.drills;
  if (!report.stage.empty()) {
    s += "; at the stage " + report.stage +
         " of the clay: each size is the fired one grown to that stage (cut it then; it shrinks to the fired "
         "size), each note the one the piece sounds then";
  }
  return s;
}

}  // namespace

std::string plan_note(const PlanReport& report, int degree) {
  const NoteResult* n = note_of(report, degree);
  return n ? note_with_octave(target_note_name(*n), n->target_used_hz) : "";
}

std::string drill_mm_text(const PlanReport& report, float drill) {
  // A drill's own size as it is sold (3.175); a size measured today to
  // the hundredth of a millimetre.
  const std::string text = shortest_decimal(mm_of(report, drill));
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.size() - point - 1 <= 3) return text;
  return fixed_decimals(mm_of(report, drill), 2);
}

std::string hole_drills(const PlanReport& report, int hole) {
  std::vector<std::string> sizes;
  bool as_is = false;
  for (const PlanStep& s : report.plan->steps) {
    if (s.hole != hole) continue;
    if (s.action == PlanAction::kAsIs) {
      as_is = true;
      continue;
    }
    sizes.push_back(drill_mm_text(report, s.drill));
  }
  std::string text;
  if (as_is) {
    for (const PlanStep& s : report.plan->steps) {
      if (s.hole == hole && s.action == PlanAction::kAsIs)
        text = "as it is (" + drill_mm_text(report, s.drill) + " mm)";
    }
    if (sizes.empty()) return text + ", nothing to ream";
    text += ", then ";
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == sizes.size() ? ", then " : ", ") + sizes[i];
  }
  return text + " mm";
}

void write_plan_console(std::ostream& out, const PlanReport& report) {
  out << said(report) << "\n\n";
  out << "  step  hole  drill mm  action     degree  note    target Hz    tuner Hz     cents\n";
  std::size_t i = 0;
  for (const PlanStep& s : report.plan->steps) {
    ++i;
    const NoteResult* n = note_of(report, s.degree);
    out << format("%6zu  %4d  %8s  %-9s", i, s.hole, drill_mm_text(report, s.drill).c_str(), action_text(s.action));
    if (n == nullptr) {
      out << "       -  (no row opens this hole)\n";
      continue;
    }
    out << format("  %6d  %-6s %10.3f", s.degree, plan_note(report, s.degree).c_str(),
                  static_cast<double>(n->target_used_hz));
    out << (std::isfinite(s.hz) ? format("  %10.3f", static_cast<double>(s.hz)) : format("  %10s", "no mode"));
    out << (std::isfinite(s.cents) ? format("  %8.2f", static_cast<double>(s.cents)) : format("  %8s", "-")) << "\n";
  }
  out << " (tuner Hz: the note to read on the tuner after the step; the last step is the tuned description)\n";
}

Json plan_json(const PlanReport& report) {
  Json steps = Json::array();
  std::size_t i = 0;
  for (const PlanStep& s : report.plan->steps) {
    steps.push_back({{"step", ++i},
                     {"hole", s.hole},
                     {"drill_mm", json_real(mm_of(report, s.drill))},
                     {"action", action_text(s.action)},
                     {"degree", s.degree},
                     {"note", s.degree > 0 ? Json(plan_note(report, s.degree)) : Json(nullptr)},
                     {"hz", json_real(s.hz)},
                     {"cents", json_real(s.cents)}});
  }
  return steps;
}

std::string plan_page(const PlanReport& report, const std::string& template_svg) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Drilling plan: " +
      xml_escape(report.title) +
      "</title>\n<style>\nbody{font-family:sans-serif;margin:12mm;color:#111}\nh1{font-size:1.3rem;margin:0 0 4px}\n"
      "p{margin:4px 0 10px;font-size:0.9rem}\ntable{border-collapse:collapse;font-size:0.85rem}\n"
      "th,td{border:1px solid #999;padding:2px 8px;text-align:right}\nth{background:#eee}\n"
      "td.action,td.note{text-align:left}\ntd.check{width:5em}\ntr.first td{border-top:2px solid #111}\n"
      ".template{page-break-before:always;margin-top:12px}\n@page{size:A4;margin:10mm}\n"
      "@media print{body{margin:0}}\n</style>\n</head>\n<body>\n";
  std::string what = said(report).substr(std::string_view("drilling plan: ").size());
  what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  h += "<h1>Drilling plan: " + xml_escape(report.title) + "</h1>\n<p>" + xml_escape(what) + ".</p>\n";
  h += "<p>Drill each step, play the degree named and compare the tuner with the note predicted; tick when done. "
       "Tuned description: " +
       xml_escape(report.output) + ".</p>\n";
  h += "<table>\n<thead><tr><th>step</th><th>hole</th><th>drill mm</th><th>action</th><th>degree</th><th>note</th>"
       "<th>target Hz</th><th>tuner Hz</th><th>cents</th><th>measured</th></tr></thead>\n<tbody>\n";
  std::size_t i = 0;
  int last_hole = 0;
  for (const PlanStep& s : report.plan->steps) {
    ++i;
    const NoteResult* n = note_of(report, s.degree);
    h += std::string("<tr") + (s.hole != last_hole ? " class=\"first\"" : "") + " data-step=\"" + std::to_string(i) +
         "\"><td>" + std::to_string(i) + "</td><td>" + std::to_string(s.hole) + "</td><td>" +
         drill_mm_text(report, s.drill) + "</td><td class=\"action\">" + action_text(s.action) + "</td>";
    last_hole = s.hole;
    if (n == nullptr) {
      h += "<td colspan=\"5\">no row opens this hole</td><td class=\"check\"></td></tr>\n";
      continue;
    }
    h += "<td>" + std::to_string(s.degree) + "</td><td class=\"note\">" + xml_escape(plan_note(report, s.degree)) +
         "</td><td>" + fixed_decimals(n->target_used_hz, 2) + "</td><td>" +
         (std::isfinite(s.hz) ? fixed_decimals(s.hz, 2) : std::string("no mode")) + "</td><td>" +
         fixed_decimals(s.cents, 1, true) + "</td><td class=\"check\"></td></tr>\n";
  }
  h += "</tbody>\n</table>\n";
  if (!template_svg.empty()) {
    const std::size_t at = template_svg.find("<svg");
    h += "<div class=\"template\">\n" + template_svg.substr(at == std::string::npos ? 0 : at) + "</div>\n";
  }
  h += "<p>Made by " + xml_escape(report.generator) + ".</p>\n</body>\n</html>\n";
  return h;
}

}  // namespace vrl
