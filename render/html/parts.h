// What the parts of the HTML page share: the style sheet, the sections each
// part writes, and the small text helpers they all use (the numbers for
// people, the colour class of a deviation, attributes). page.cc puts the
// parts together; tuning_chart.cc, spread_chart.cc, table.cc and
// sweep_chart.cc write one section each.
#ifndef VRL_RENDER_HTML_PARTS_H_
#define VRL_RENDER_HTML_PARTS_H_

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/shortest.h"
#include "render/html/html_report.h"
#include "render/html/svg.h"

namespace vrl::html {

// render/html/style.css as embedded at build time, without its opening
// comment; free of '<', '&' and "]]>".
extern const std::string_view kStyle;

// <section id="tuning">: the chart of every note's deviation, with the
// marks before tuning when page.before is not empty.
std::string tuning_section(const HtmlPage& page);

// <section id="values">: one table row per varied value ("" without any).
std::string values_section(const HtmlPage& page);

// <section id="breath">: each note's cents against the blowing pressure
// and the breath curve ("" without a breath sweep).
std::string breath_section(const HtmlPage& page);

// <section id="stages">: the sizes, the water and the pitches of each
// stage of the clay ("" without stages).
std::string stages_section(const HtmlPage& page);

// <section id="notes">: one table row per note.
std::string table_section(const HtmlPage& page);

// <section id="spread">: the box and whiskers of every degree's cents
// over a tolerance study's instruments ("" without a study).
std::string spread_section(const HtmlPage& page);

// <section id="sweeps">: one reactance chart per note.
std::string sweeps_section(const HtmlPage& page);

// A fingering as a row of circles, 16 to a line, each filled when its
// hole is closed, with its state as the hole's tooltip.
std::string fingering_svg(const std::vector<bool>& open_holes);

// The frame of a chart of cents over a plot from (left, top), plot_w by
// plot_h, y its scale from -limit to +limit: the bands within +-5 and +-10
// cents in two hues, each edged, and the left axis with its ticks and
// title (tuning_chart.cc).
void cents_frame(SvgCanvas& c, const LinearScale& y, double limit, double left, double top, double plot_w,
                 double plot_h);

// A rough width of text in pixels at a font size, for the layout of labels
// (wide enough for capitals and digits of the system fonts).
inline double text_width(std::string_view text, double font_size) {
  double glyphs = 0.0;
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) glyphs += 1.0;
  }
  return glyphs * 0.64 * font_size;
}

inline std::string hz_text(float hz) { return fixed_decimals(static_cast<double>(hz), 2); }
inline std::string cents_text(float cents) { return fixed_decimals(static_cast<double>(cents), 1, true); }

// The colour class of a deviation.
inline const char* cents_class(float cents) {
  if (!std::isfinite(cents)) return "none";
  if (cents > 0.0f) return "sharp";
  if (cents < 0.0f) return "flat";
  return "exact";
}

// What stands in place of a deviation that is not a number.
inline const char* missing_cents_text(const NoteResult& note) {
  return note.warning == ModeWarning::kNoMode ? "no mode" : "\u2014";
}

inline std::string shown_cents(const NoteResult& note) {
  return std::isfinite(note.CENTS) ? cents_text(note.CENTS) : missing_cents_text(note);
}

inline std::string shown_hz(float hz, const NoteResult& note) {
  return std::isfinite(hz) ? hz_text(hz) : missing_cents_text(note);
}

// A note of weight 0: shown, marked "not counted", left out of the summary.
inline bool left_out(const NoteResult& note) { return note.weight == 0.0f; }

// The notes carry targets of their own (a file's or a temperament's, or a
// weight other than 1): the page says what each note is judged against.
inline bool with_targets(const std::vector<NoteResult>& notes) {
  for (const NoteResult& n : notes) {
    if (n.target_source != TargetSource::kScale || n.weight != 1.0f) return true;
  }
  return false;
}

// What follows a note's cents or its name when it is not counted.
inline constexpr const char* kLeftOutTag = "<small class=\"left-out-tag\">not counted</small>";

inline const NoteResult* find_degree(const std::vector<NoteResult>& notes, int degree) {
  for (const NoteResult& n : notes) {
    if (n.degree == degree) return &n;
  }
  return nullptr;
}

// " name=\"value\"", the value escaped.
inline std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + xml_escape(value) + "\"";
}

// The float exactly, as the JSON writes it ("null" when not finite).
inline std::string exact_float(float value) { return shortest_decimal(value, "null"); }

inline std::string float_attribute(std::string_view name, float value) { return attribute(name, exact_float(value)); }

}  // namespace vrl::html

#endif  // VRL_RENDER_HTML_PARTS_H_
