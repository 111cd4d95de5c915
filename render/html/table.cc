// The table of notes of the HTML page: one row per note with its figures in
// data- attributes and rounded for people, the figures before tuning beside
// them when there are any, and the fingering drawn as circles.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "render/html/parts.h"
#include "render/html/svg.h"

namespace vrl::html {

namespace {

// A chosen mode this far from its target is worth a word in the table.
constexpr double kFarModeCents = 50.0;

// What the warning column says: only what matters to a maker, a note
// without a mode or one whose chosen mode lies far from its target (the
// described warnings, that the target lies below the first mode or above
// the last, stand in the data- attribute, the JSON and the report).
std::string warning_text(const NoteResult& note) {
  if (note.warning == ModeWarning::kNoMode) return "no mode in the sweep";
  // Without this check a NaN would get past the comparison below, which is false for NaN, and
  // reach the sharp or flat text.
  if (!std::isfinite(note.CENTS)) return "";
  const double cents = static_cast<double>(note.CENTS);
  if (std::fabs(cents) <= kFarModeCents) return "";
  // The number is the size of the error and the word its direction: -62.34 gives "chosen mode 62.3
  // cents flat". An error of exactly the limit gives no text.
  return "chosen mode " + fixed_decimals(std::fabs(cents), 1) + (cents > 0.0 ? " cents sharp" : " cents flat");
}

// "1101": the fingering code of each hole, 1 closed, as the description writes it.
std::string fingering_code(const NoteResult& note) {
  std::string code;
  // The flag is true for an open hole, so the digit is its reverse: closed, closed, open, closed
  // gives 1101.
  for (bool open : note.open) code += open ? '0' : '1';
  return code;
}

// Builds the cents cell of both the before and the after column. The left-out tag goes in the
// after cell alone, so a row shows it at most once.
std::string cents_cell(const NoteResult& note, bool before) {
  return "<td class=\"cents " + std::string(before ? "before " : "") + cents_class(note.CENTS) + "\">" +
         shown_cents(note) + (!before && left_out(note) ? std::string(" ") + kLeftOutTag : "") + "</td>";
}

}  // namespace

// Draws the holes in rows of 16, left to right and then down, in the order of the vector. The
// aria-label spells out the same states in words for readers who do not see the circles.
std::string fingering_svg(const std::vector<bool>& open_holes) {
  const std::size_t holes = open_holes.size();
  const std::size_t per_row = 16;
  // At least one column and one row, so a note without holes still gets a 16 by 16 px drawing and
  // not one of no cells. Rows round up: 17 holes give (17 + 15) / 16 = 2.
  const std::size_t columns = std::max<std::size_t>(1, std::min(holes, per_row));
  const std::size_t rows = std::max<std::size_t>(1, (holes + per_row - 1) / per_row);
  const double pitch = 14.0;
  const double w = static_cast<double>(columns) * pitch + 2.0;
  const double h = static_cast<double>(rows) * pitch + 2.0;
  std::string code;
  for (bool open : open_holes) {
    if (!code.empty()) code += ' ';
    code += open ? "open" : "closed";
  }
  SvgCanvas c(w, h,
              SvgAttributes("fingering")
                  .set("width", w)
                  .set("height", h)
                  .set("role", "img")
                  .set("aria-label", "fingering: " + (code.empty() ? std::string("no hole") : code)));
  for (std::size_t k = 0; k < holes; ++k) {
    // Half a pitch puts the circle in the middle of its cell, past the 1 px margin: hole 1 is at
    // (8, 8), hole 17 at (8, 22).
    const double cx = 1.0 + pitch * (static_cast<double>(k % per_row) + 0.5);
    const double cy = 1.0 + pitch * (static_cast<double>(k / per_row) + 0.5);
    const bool open = open_holes[k];
    c.circle(cx, cy, 5.0, SvgAttributes(open ? "hole open" : "hole closed"),
             "hole " + std::to_string(k + 1) + (open ? ": open" : ": closed"));
  }
  return c.finish();
}

// With no values the result is an empty string, not a section with an empty table.
std::string values_section(const HtmlPage& page) {
  if (page.values.empty()) return "";
  // One finite drilled value opens the drilled column for the whole table and turns the "after"
  // heading into "fit". The header and the rows must test the same flag, or the cells no longer
  // line up.
  bool drilled = false;
  for (const PageValue& v : page.values) drilled = drilled || std::isfinite(v.drilled);
  const auto number = [](float v) {
    return std::isfinite(v) ? fixed_decimals(static_cast<double>(v), 3) : std::string("\u2014");
  };
  std::string s =
      "<section id=\"values\">\n<h2>Varied values</h2>\n<div class=\"scroll\">\n<table id=\"value-table\">\n";
  s += "<thead><tr><th class=\"name\">value</th><th class=\"name\">unit</th><th>before</th><th>";
  s += drilled ? "fit" : "after";
  s += "</th>";
  if (drilled) s += "<th>drilled</th>";
  s += "<th>bounds</th><th class=\"warning\">bound</th></tr></thead>\n<tbody>\n";
  for (const PageValue& v : page.values) {
    // data-drilled is written even when the drilled column is not shown. Empty flags become the
    // word null here, but an empty cell in the last column.
    s += "<tr" + attribute("data-name", v.name) + attribute("data-unit", v.unit) +
         float_attribute("data-before", v.before) + float_attribute("data-after", v.after) +
         float_attribute("data-drilled", v.drilled) + float_attribute("data-low", v.low) +
         float_attribute("data-high", v.high) + attribute("data-moved", v.moved ? "true" : "false") +
         attribute("data-bound", v.flags.empty() ? "null" : v.flags) + (v.flags.empty() ? "" : " class=\"at-bound\"") +
         ">";
    s += "<td class=\"name\">" + xml_escape(v.name) + "</td><td class=\"name\">" + xml_escape(v.unit) + "</td>";
    s += "<td>" + number(v.before) + (v.moved ? " <small>(moved inside)</small>" : "") + "</td>";
    s += "<td>" + number(v.after) + "</td>";
    if (drilled) s += "<td>" + number(v.drilled) + "</td>";
    s += "<td>" + number(v.low) + " to " + number(v.high) + "</td>";
    s += "<td class=\"warning\">" + xml_escape(v.flags) + "</td></tr>\n";
  }
  s += "</tbody>\n</table>\n</div>\n</section>\n";
  return s;
}

std::string table_section(const HtmlPage& page) {
  // The header, the row attributes and the cells all follow this flag and must change together: a
  // before list adds two columns, sounding and cents.
  const bool with_before = !page.before.empty();
  const bool targets = with_targets(page.notes);
  std::string s = "<section id=\"notes\">\n<h2>Notes</h2>\n<div class=\"scroll\">\n<table id=\"note-table\">\n";
  s += "<thead><tr><th>#</th><th class=\"name\">note</th><th>target Hz</th>";
  if (with_before) s += "<th class=\"sounding\">sounding Hz<br/>before</th><th>cents<br/>before</th>";
  s += with_before ? "<th class=\"sounding\">sounding Hz<br/>after</th><th>cents<br/>after</th>"
                   : "<th class=\"sounding\">sounding Hz</th><th>cents</th>";
  s += "<th class=\"ratio\">ratio<br/>|\u0394f|/f</th><th class=\"warning\">warning</th><th "
       "class=\"fingering\">fingering "
       "(\u25CF closed, \u25CB open)</th></tr></thead>\n<tbody>\n";
  for (const NoteResult& note : page.notes) {
    // Notes are matched by degree, not by position, so the two lists may differ in order or
    // length. A null result means there is no earlier figure for this row, and it is tested below
    // before use.
    const NoteResult* was = with_before ? find_degree(page.before, note.degree) : nullptr;
    // A null name becomes the word null in data-warning.
    const char* warning = warning_name(note.warning);
    s += "<tr" + attribute("data-degree", std::to_string(note.degree)) + attribute("data-name", note.name) +
         float_attribute("data-target-hz", note.target_hz()) + float_attribute("data-sounding-hz", note.sounding_hz()) +
         float_attribute("data-cents", note.CENTS) + float_attribute("data-sjus", note.SJUS) +
         float_attribute("data-oref", note.OREF) + float_attribute("data-otube", note.OTUBE) +
         attribute("data-warning", warning ? warning : "null") + attribute("data-fingering", fingering_code(note));
    // With targets, the weight in the fit and the summary (0: not counted).
    if (targets) s += float_attribute("data-weight", note.weight) + (left_out(note) ? " class=\"left-out\"" : "");
    if (with_before) {
      if (was) {
        s += float_attribute("data-before-sounding-hz", was->sounding_hz()) +
             float_attribute("data-before-cents", was->CENTS);
      } else {
        s += attribute("data-before-sounding-hz", "null") + attribute("data-before-cents", "null");
      }
    }
    s += ">";
    s += "<td class=\"deg\">" + std::to_string(note.degree) + "</td>";
    s += "<td class=\"name\">" + xml_escape(note.name) + "</td>";
    s += "<td class=\"target\">" + hz_text(note.target_hz()) + "</td>";
    if (with_before) {
      if (was) {
        s += "<td class=\"sounding before\">" + shown_hz(was->sounding_hz(), *was) + "</td>" + cents_cell(*was, true);
      } else {
        // Dashes fill both before columns, so the cells after them stay under their headings.
        s += "<td class=\"sounding before\">\u2014</td><td class=\"cents before none\">\u2014</td>";
      }
    }
    s += "<td class=\"sounding\">" + shown_hz(note.sounding_hz(), note) + "</td>" + cents_cell(note, false);
    s += "<td class=\"ratio\">" +
         (std::isfinite(note.SJUS) ? fixed_decimals(static_cast<double>(note.SJUS), 5) : "\u2014") + "</td>";
    // This goes in without xml_escape because warning_text returns fixed words and a formatted
    // number. Text taken from the note, such as its name, would need escaping first.
    s += "<td class=\"warning\">" + warning_text(note) + "</td>";
    s += "<td class=\"fingering\">" + fingering_svg(note.open) + "</td></tr>\n";
  }
  s += "</tbody>\n</table>\n</div>\n</section>\n";
  return s;
}

}  // namespace vrl::html
