// The HTML report: page skeleton and style, header and summary, tuning
// chart, table of notes and the reactance chart of each note.
#include "render/html/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "render/results.h"
#include "render/html/svg.h"

namespace vrl {

namespace {

// Also the limit summarize() counts by, inclusive, so the tile and the band mean the same. The
// tile and the legend spell out "5" in their texts and have to be changed along with it.
constexpr double kNearCents = 5.0;  // the inner band of the tuning chart
// Has to stay within the smallest range of the chart, 15 cents each way, or the band would reach
// outside the plot. The legend repeats the number in words.
constexpr double kFarCents = 10.0;  // its outer band
// Upper bound of the axis as well. A deviation of exactly 100 still gets a round mark, since
// clipping starts above the limit.
constexpr double kMaxChartCents = 100.0;  // beyond: the mark sits at the edge as an arrow

// The page's style. Kept free of '<' and '&' so that the page stays
// well-formed XML.
constexpr std::string_view kStyle = R"css(
:root { --ink: #212529; --muted: #6c757d; --line: #dee2e6; --sharp: #d9480f; --flat: #1864ab;
  --exact: #2b8a3e; --mode: #862e9c; --near: #d3f9d8; --far: #ebfbee; --paper: #ffffff; }
* { box-sizing: border-box; }
body { margin: 0; padding: 0 16px 32px; color: var(--ink); background: var(--paper);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; }
main, .page-head, footer { max-width: 1100px; margin: 0 auto; }
.page-head { padding: 20px 0 8px; border-bottom: 1px solid var(--line); }
h1 { font-size: 1.45rem; margin: 0 0 4px; overflow-wrap: anywhere; white-space: pre-wrap; }
h2 { font-size: 1.15rem; margin: 28px 0 8px; }
h3 { font-size: 0.95rem; margin: 0 0 4px; font-weight: 600; }
.meta { margin: 0 0 12px; color: var(--muted); }
.summary { display: flex; flex-wrap: wrap; gap: 10px; margin: 0 0 12px; }
.summary div { flex: 1 1 150px; border: 1px solid var(--line); border-radius: 8px; padding: 8px 12px; }
.summary dt { font-size: 0.8rem; color: var(--muted); }
.summary dd { margin: 0; font-size: 1.25rem; font-weight: 600; font-variant-numeric: tabular-nums; }
.summary small { white-space: nowrap; }
.was { display: block; font-size: 0.8rem; font-weight: 400; color: var(--muted); }
figure { margin: 0; }
.scroll { overflow-x: auto; }
svg.chart { display: block; width: 100%; height: auto; }
#tuning-chart { min-width: 720px; }
.legend { display: flex; flex-wrap: wrap; gap: 6px 18px; margin: 6px 0 0; padding: 0; list-style: none;
  font-size: 0.85rem; color: var(--muted); }
.key { display: inline-block; width: 12px; height: 12px; margin-right: 6px; vertical-align: -1px;
  border-radius: 50%; }
.key.sharp { background: var(--sharp); }
.key.flat { background: var(--flat); }
.key.before { border: 2px solid var(--muted); }
.key.near { border-radius: 2px; background: var(--near); border: 1px solid #8ce99a; }
.key.far { border-radius: 2px; background: var(--far); border: 1px solid #b2f2bb; }
.key.nomode { border-radius: 2px; background: #e9ecef; }
.key.curve { border-radius: 0; height: 2px; vertical-align: 4px; background: var(--ink); }
.key.zero { background: var(--paper); border: 2px solid var(--ink); }
.key.mode { border-radius: 0; width: 3px; background: var(--mode); }
.key.target { border-radius: 0; width: 0; border-left: 2px dashed var(--muted); }
.key.pole { border-radius: 0; width: 0; border-left: 1px dashed #adb5bd; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { padding: 5px 10px; border-bottom: 1px solid var(--line); text-align: right; white-space: nowrap; }
th { font-size: 0.8rem; color: var(--muted); font-weight: 600; vertical-align: bottom; }
td.name, th.name, td.warning, th.warning, td.fingering, th.fingering { text-align: left; }
td.warning { color: var(--muted); font-size: 0.9em; }
td.fingering svg { display: block; }
.fingering .hole { stroke: var(--ink); stroke-width: 1.4; }
.fingering .open { fill: var(--paper); }
.fingering .closed { fill: var(--ink); }
.cents.sharp { color: var(--sharp); }
.cents.flat { color: var(--flat); }
.cents.exact { color: var(--exact); }
.cents.none { color: var(--muted); }
tbody tr:nth-child(even) { background: #f8f9fa; }
.sweeps { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 420px), 1fr)); gap: 18px; }
.sweep { border: 1px solid var(--line); border-radius: 8px; padding: 10px 10px 4px; }
.sweep .deg, td.deg { color: var(--muted); }
.chart text { font-size: 12px; fill: #495057; font-family: inherit; }
.chart .axis line { stroke: #868e96; stroke-width: 1; }
.chart .axis line.grid { stroke: #e9ecef; stroke-width: 1; }
.chart .axis-title { font-size: 12px; fill: var(--muted); }
.chart .band-far { fill: var(--far); }
.chart .band-near { fill: var(--near); }
.chart .zero-line { stroke: #495057; stroke-width: 1.2; }
.chart .stem { stroke-width: 2; }
.chart .sharp .stem { stroke: var(--sharp); }
.chart .flat .stem { stroke: var(--flat); }
.chart .exact .stem { stroke: var(--exact); }
.chart .sharp .dot { fill: var(--sharp); }
.chart .flat .dot { fill: var(--flat); }
.chart .exact .dot { fill: var(--exact); }
.chart .value { font-weight: 600; paint-order: stroke; stroke: var(--paper); stroke-width: 3px;
  stroke-linejoin: round; }
.chart .sharp .value { fill: var(--sharp); }
.chart .flat .value { fill: var(--flat); }
.chart .exact .value { fill: var(--exact); }
.chart .before, .chart .nomode-mark { fill: var(--paper); stroke: #868e96; stroke-width: 1.5; }
.chart .shift { stroke: #adb5bd; stroke-width: 1; stroke-dasharray: 2 2; }
.chart .nomode-column { fill: #e9ecef; }
.chart .nomode-text { font-size: 11px; fill: var(--muted); font-style: italic; }
.chart .note-name { font-size: 12px; font-weight: 600; fill: var(--ink); }
.chart .note-degree { font-size: 10px; fill: #adb5bd; }
.chart .curve { fill: none; stroke: var(--ink); stroke-width: 1.6; stroke-linejoin: round; }
.chart .curve-dot { fill: var(--ink); }
.chart .pole { stroke: #adb5bd; stroke-width: 1; stroke-dasharray: 3 3; }
.chart .zero-mark { fill: none; stroke: var(--ink); stroke-width: 1.5; }
.chart .mode-line { stroke: var(--mode); stroke-width: 1.5; }
.chart .mode-mark { fill: var(--mode); }
.chart .target-line { stroke: #495057; stroke-width: 1.2; stroke-dasharray: 5 3; }
.chart .label { font-size: 11.5px; font-weight: 600; paint-order: stroke; stroke: var(--paper);
  stroke-width: 3px; stroke-linejoin: round; }
.chart .mode-label { fill: var(--mode); }
.chart .target-label { fill: #343a40; }
.chart .scale-note { font-size: 11px; fill: var(--muted); }
.chart .empty { font-size: 13px; fill: var(--muted); }
.chart .empty-frame { fill: #f8f9fa; stroke: var(--line); }
footer { margin-top: 32px; padding-top: 8px; border-top: 1px solid var(--line); color: var(--muted);
  font-size: 0.8rem; }
@media (max-width: 600px) {
  body { font-size: 14px; padding: 0 10px 24px; }
  h1 { font-size: 1.2rem; }
  th, td { padding: 4px 6px; }
  .sweep { padding: 6px 4px 2px; }
}
@media print {
  @page { margin: 14mm; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  body { font-size: 10.5pt; padding: 0; }
  .scroll { overflow: visible; }
  #tuning-chart { min-width: 0; }
  figure, .sweep, tr, .summary div { break-inside: avoid; page-break-inside: avoid; }
  h2, h3 { break-after: avoid; page-break-after: avoid; }
  thead { display: table-header-group; }
  table { font-size: 9pt; }
  th, td { padding: 3px 5px; }
  td.warning { white-space: normal; min-width: 9em; }
  .sweeps { display: block; }
  .sweep { margin: 0 0 8px; }
  .sweep svg.chart { height: 7cm; }
  #notes { break-before: page; page-break-before: always; }
  #sweeps { break-before: page; page-break-before: always; }
}
)css";

// A rough width of text in pixels at a font size, for the layout of labels
// (wide enough for capitals and digits of the system fonts).
double text_width(std::string_view text, double font_size) {
  // Counts characters of UTF-8, not bytes: continuation bytes have the form 10xxxxxx and are
  // skipped, so a minus sign of three bytes counts once. Three characters at size 12 give 3 * 0.64
  // * 12 = 23.04.
  double glyphs = 0.0;
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) glyphs += 1.0;
  }
  return glyphs * 0.64 * font_size;
}

std::string hz_text(float hz) { return fixed_decimals(static_cast<double>(hz), 2); }
std::string cents_text(float cents) { return fixed_decimals(static_cast<double>(cents), 1, true); }

// The colour class of a deviation.
const char* cents_class(float cents) {
  // Tested first because NaN fails both comparisons below and would end up as "exact". The sign is
  // taken from the unrounded value, so 0.04 cents is coloured sharp although one decimal leaves
  // nothing of it.
  if (!std::isfinite(cents)) return "none";
  if (cents > 0.0f) return "sharp";
  if (cents < 0.0f) return "flat";
  return "exact";
}

// Words for the reader; the data-warning attribute uses warning_name() instead. There is no
// default label, which lets a compiler point out an enumerator without a case; the return after
// the switch covers values outside the enumeration.
const char* warning_text(ModeWarning warning) {
  switch (warning) {
    case ModeWarning::kNone:
      return "";
    case ModeWarning::kBelowFirstMode:
      return "target below the first mode";
    case ModeWarning::kAboveLastMode:
      return "target above the last mode";
    case ModeWarning::kNoMode:
      return "no mode in the sweep";
  }
  return "";
}

// What stands in place of a deviation that is not a number.
const char* missing_cents_text(const NoteResult& note) {
  // "no mode" is claimed only when the warning says so. Any other missing number gets a dash,
  // which gives no cause.
  return note.warning == ModeWarning::kNoMode ? "no mode" : "\u2014";
}

// The text comes without a unit, since the table names it in the heading; sweeps_section() adds
// "cents" itself when the value is finite.
std::string shown_cents(const NoteResult& note) {
  return std::isfinite(note.CENTS) ? cents_text(note.CENTS) : missing_cents_text(note);
}

// note explains why hz is missing, so it must be the note that hz was taken from. The table passes
// the earlier note along with the earlier frequency for that reason.
std::string shown_hz(float hz, const NoteResult& note) {
  return std::isfinite(hz) ? hz_text(hz) : missing_cents_text(note);
}

// Notes before and after tuning are paired by their degree number, not by position, so the two
// lists may differ in length or order. Returns the first match, or null when the degree is absent;
// the pointer is good while the vector is unchanged.
const NoteResult* find_degree(const std::vector<NoteResult>& notes, int degree) {
  for (const NoteResult& n : notes) {
    if (n.degree == degree) return &n;
  }
  return nullptr;
}

// Starts with a space so that calls can be strung together right after a tag's name. The value is
// escaped, the name is not and must be a plain attribute name.
std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + xml_escape(value) + "\"";
}

// The attribute gets the number from shortest_float(), not the rounded text of the cell, so a
// script that reads the page does not work from two decimals.
std::string float_attribute(std::string_view name, float value) { return attribute(name, shortest_float(value)); }

// "1101": the fingering code of each hole, 1 closed, as the description writes it.
std::string fingering_code(const NoteResult& note) {
  std::string code;
  // The flags mean open while the code counts closed holes as 1, hence the inversion: closed,
  // closed, open, closed becomes 1101.
  for (bool open : note.open) code += open ? '0' : '1';
  return code;
}

// Powers of ten for axis labels: "1", "10", "10⁴", "−10⁻²".
std::string power_label(int exponent, bool negative) {
  // Exponents 0 and 1 are written without a superscript, as 1 and 10.
  if (exponent == 0) return negative ? "\u22121" : "1";
  if (exponent == 1) return negative ? "\u221210" : "10";
  // The superscripts 1, 2 and 3 lie apart from the others in Unicode, so a table indexed by the
  // digit is used instead of adding to a code point.
  static const char* const kSuperscript[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                             "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string s = negative ? "\u221210" : "10";
  if (exponent < 0) s += "\u207B";
  // The sign has been written already, so the number is made positive here. The loop indexes the
  // table with each character and a minus among them would fall outside it. An exponent of -12
  // gives the raised minus, then 1 and 2.
  const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  for (char d : digits) s += kSuperscript[d - '0'];
  return s;
}

// ---------------------------------------------------------------- summary

std::string summary_attributes(const TuningSummary& s, std::string_view prefix) {
  // The prefix lands inside the name: an empty one gives data-rms-cents and "before-" gives
  // data-before-rms-cents, so both summaries can stand on one element.
  const std::string p(prefix);
  return float_attribute("data-" + p + "rms-cents", s.rms_cents) +
         float_attribute("data-" + p + "max-abs-cents", s.max_abs_cents) +
         attribute("data-" + p + "within-5-cents", std::to_string(s.within_5_cents)) +
         attribute("data-" + p + "measured", std::to_string(s.measured));
}

// before is null for a page without a tuning run. That one pointer decides the words "after
// tuning", the second set of attributes and the small lines of the tiles.
std::string write_header(const HtmlPage& page, const TuningSummary& after, const TuningSummary* before) {
  const std::string title = trim_blanks(page.title);
  std::string h = "<header class=\"page-head\"" + float_attribute("data-diapas", page.DIAPAS) +
                  attribute("data-holes", std::to_string(page.holes)) +
                  attribute("data-notes", std::to_string(page.notes.size())) + ">\n";
  h += "<h1 id=\"title\">" + (title.empty() ? std::string("(no title)") : xml_escape(title)) + "</h1>\n";
  h += "<p class=\"meta\">LA = " + (std::isfinite(page.DIAPAS) ? shortest_float(page.DIAPAS) : "\u2014") +
       " Hz \u00B7 " + std::to_string(page.holes) + (page.holes == 1 ? " hole" : " holes") + " \u00B7 " +
       std::to_string(page.notes.size()) + (page.notes.size() == 1 ? " note" : " notes") +
       (before ? " \u00B7 after tuning" : "") + "</p>\n";

  h += "<dl class=\"summary\" id=\"summary\"" + summary_attributes(after, "") +
       (before ? summary_attributes(*before, "before-") : "") + ">\n";
  // Appends to h through the capture. value and was enter the markup as they are, because the
  // largest deviation brings an element of its own; text from the description has to be escaped by
  // the caller. was is ignored when before is null.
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
  // Names the note behind the largest deviation. The summary stores its degree, not a pointer, so
  // the note is looked up again; when none is found the figure stands alone.
  if (const NoteResult* n = find_degree(page.notes, after.max_degree)) {
    largest += " <small>(" + xml_escape(n->name) + ", degree " + std::to_string(n->degree) + ")</small>";
  }
  tile("Largest |deviation|", largest, before ? cents_or_dash(before->max_abs_cents) : "");
  const auto count_of = [](int k, int n) { return std::to_string(k) + " of " + std::to_string(n); };
  // Counted against all notes, not just the measured ones. With 12 notes, 10 of them measured and
  // 9 close enough, the tile says "9 of 12".
  tile("Within \u00B15 cents", count_of(after.within_5_cents, after.notes),
       before ? count_of(before->within_5_cents, before->notes) : "");
  const int unmeasured = after.notes - after.measured;
  // Shown when either run lacks a mode somewhere, so tuning that restores the last missing mode is
  // seen as 0 against the earlier count.
  if (unmeasured > 0 || (before && before->notes > before->measured)) {
    tile("Without a mode", std::to_string(unmeasured),
         before ? std::to_string(before->notes - before->measured) : "");
  }
  h += "</dl>\n</header>\n";
  return h;
}

// ---------------------------------------------------------- tuning chart

std::string tuning_chart(const HtmlPage& page) {
  const std::vector<NoteResult>& notes = page.notes;
  const bool with_before = !page.before.empty();
  // Lengths in the drawing's own units; the style scales the picture to the page. The left margin
  // holds the axis labels. The bottom margin B follows later, because it depends on the note
  // names.
  const double W = 960.0, L = 64.0, R = 20.0, T = 26.0, plot_h = 270.0;
  const double plot_w = W - L - R;
  const std::size_t n = notes.size();
  // Width of one note's column, 876 / 12 = 73 for twelve notes. Taking at least one note avoids
  // dividing by zero for an empty page.
  const double band = plot_w / static_cast<double>(std::max<std::size_t>(n, 1));

  // Note names along the axis: level when they fit, else turned, and
  // thinned when even turned they would touch.
  double name_w = 0.0;
  for (const NoteResult& note : notes) name_w = std::max(name_w, text_width(note.name, 12.0));
  // A name needs its own width and 8 units of air. A name of 23 units is level in a column of 73,
  // but is turned once the column is narrower than about 31.
  const bool turned = name_w + 8.0 > band;
  std::size_t name_step = 1;
  // Turned names need about 17 units each along the axis. A hundred notes have columns of 8.76,
  // and 17 / 8.76 rounds up to 2, so every second name is written.
  if (turned && band < 17.0) name_step = static_cast<std::size_t>(std::ceil(17.0 / band));
  // At 45 degrees a name reaches down by about 0.7 of its length, so the margin grows with the
  // widest one. The fixed 46 holds the two level lines, name and degree.
  const double B = turned ? 22.0 + name_w * 0.72 + 6.0 : 46.0;
  const double H = T + plot_h + B;
  // The deviation beside each mark, in a size that fits the widest one in
  // its column (11 px at most), or not at all below 8 px.
  double value_chars = 0.0;
  for (const NoteResult& note : notes) {
    if (std::isfinite(note.CENTS)) value_chars = std::max(value_chars, text_width(cents_text(note.CENTS), 1.0));
  }
  // Widths were measured at size 1, so the free width divided by them is the largest size that
  // fits; doubling, flooring and halving rounds it down to half a pixel. For 25 notes and a widest
  // value of five characters, 31.04 / 3.2 = 9.7 becomes 9.5. With no value to show, 11 is taken
  // and the division by zero avoided.
  const double value_size = value_chars > 0.0 ? std::min(11.0, std::floor((band - 4.0) / value_chars * 2.0) / 2.0) : 11.0;
  const bool values_shown = value_size >= 8.0;

  // The cents range: both bands always, every mark with room for its label.
  double largest = 0.0;
  // Earlier and present deviations widen the same range, so that both marks of a note fit one
  // axis. Missing values are left out, as they have no mark to make room for.
  const auto widen = [&](float c) {
    if (std::isfinite(c)) largest = std::max(largest, std::fabs(static_cast<double>(c)));
  };
  for (const NoteResult& note : notes) widen(note.CENTS);
  for (const NoteResult& note : page.before) widen(note.CENTS);
  // Rounds up to a multiple of 5 between 15 and 100; the loop then adds steps until the outermost
  // mark has 22 units above it for its label. A largest deviation of 23 starts at 25 with 2 * 270
  // / 50 = 10.8 units of room, goes on to 30 with 31.5 and stops there.
  double limit = std::max(15.0, std::ceil(std::min(largest, kMaxChartCents) / 5.0) * 5.0);
  while (limit < kMaxChartCents && (limit - largest) * plot_h / (2.0 * limit) < 22.0) limit += 5.0;
  // The range is given bottom first because y grows downwards in SVG, so sharp notes come out
  // above the zero line.
  const LinearScale y{-limit, limit, T + plot_h, T};
  const double y0 = y(0.0);

  SvgCanvas c(W, H,
              SvgAttributes("chart").set("id", "tuning-chart").set("role", "img").set(
                  "aria-label", "Deviation of each note from its target, in cents"));
  // The wider band is painted first, since later SVG elements cover earlier ones and the inner
  // band would otherwise vanish beneath it.
  c.rect(L, y(kFarCents), plot_w, y(-kFarCents) - y(kFarCents), SvgAttributes("band-far"));
  c.rect(L, y(kNearCents), plot_w, y(-kNearCents) - y(kNearCents), SvgAttributes("band-near"));

  std::vector<Tick> ticks;
  for (double v : nice_ticks(-limit, limit, 8)) ticks.push_back({y(v), fixed_decimals(v, 0, true)});
  left_axis(c, ticks, L, T, T + plot_h, L + plot_w);
  c.text(16, T + plot_h / 2.0, "cents (+ sharp, \u2212 flat)", Anchor::kMiddle, SvgAttributes("axis-title"), -90.0);

  // Columns of notes without a deviation, under everything else.
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isfinite(notes[i].CENTS)) continue;
    const double cx = L + (static_cast<double>(i) + 0.5) * band;
    c.rect(L + static_cast<double>(i) * band + 2.0, T, band - 4.0, plot_h, SvgAttributes("nomode-column"));
    // Above the mark on the zero line: level when the column is wide
    // enough, else turned to read upwards.
    const std::string what = missing_cents_text(notes[i]);
    if (text_width(what, 11.0) + 8.0 <= band) {
      c.text(cx, y0 - 14.0, what, Anchor::kMiddle, SvgAttributes("nomode-text"));
    } else {
      c.text(cx + 4.0, y0 - 10.0, what, Anchor::kStart, SvgAttributes("nomode-text"), -90.0);
    }
  }
  // Drawn after the grey columns so that it runs across them without a gap, and before the marks
  // so that these lie on top.
  c.line(L, y0, L + plot_w, y0, SvgAttributes("zero-line"));
  if (n == 0) c.text(L + plot_w / 2.0, y0 - 12.0, "no note evaluated", Anchor::kMiddle, SvgAttributes("empty"));

  // Keeps a mark inside the plot and tells through clipped whether it had to be moved. The value
  // must be finite, which both callers check beforehand.
  const auto place = [&](float cents, bool& clipped) {
    const double v = static_cast<double>(cents);
    clipped = std::fabs(v) > limit;
    return y(std::clamp(v, -limit, limit));
  };

  for (std::size_t i = 0; i < n; ++i) {
    const NoteResult& note = notes[i];
    const double cx = L + (static_cast<double>(i) + 0.5) * band;
    const std::string tip_head = std::to_string(note.degree) + " " + note.name + ": ";
    // The colour class sits on the group, and the style colours stem, dot and value through it, so
    // the parts inside need no colour of their own.
    SvgAttributes group(std::string("note-mark ") + cents_class(note.CENTS));
    group.set("data-degree", std::to_string(note.degree)).set("data-cents", shortest_float(note.CENTS));
    // May be null even on a page with earlier results, when this degree was not among them; the
    // mark is then drawn without its past.
    const NoteResult* was = with_before ? find_degree(page.before, note.degree) : nullptr;
    if (was) group.set("data-before-cents", shortest_float(was->CENTS));
    c.begin_group(group);
    // Where the note was before tuning, linked to where it is now (the
    // zero line when it has no deviation now).
    const bool measured = std::isfinite(note.CENTS);
    bool clipped = false;
    // A note without a deviation now uses the zero line as its place, which gives the line from
    // the earlier mark somewhere to end.
    const double yc = measured ? place(note.CENTS, clipped) : y0;
    const bool before_mark = was && std::isfinite(was->CENTS);
    double yb = 0.0;  // the centre of the mark before tuning
    if (before_mark) {
      bool was_clipped = false;
      // was_clipped is needed for the call but not used: an earlier mark outside the range stays a
      // circle at the edge, and its tooltip gives the real figure.
      yb = place(was->CENTS, was_clipped);
      c.line(cx, yb, cx, yc, SvgAttributes("shift"));
      c.circle(cx, yb, 4.5, SvgAttributes("before"), tip_head + "before tuning " + cents_text(was->CENTS) + " cents");
    }
    if (!measured) {
      c.circle(cx, y0, 3.0, SvgAttributes("nomode-mark"), tip_head + missing_cents_text(note));
      // The group has to be closed on this early way out too, or the notes that follow would be
      // nested inside this one.
      c.end_group();
      continue;
    }
    c.line(cx, y0, cx, yc, SvgAttributes("stem"));
    const std::string tip = tip_head + cents_text(note.CENTS) + " cents";
    if (clipped) {
      // With y growing downwards, -1 points up. For a sharp note at the top edge, yc = 26, the tip
      // lies at 24 and the base at 34; for a flat one the signs turn round.
      const double s = note.CENTS > 0.0f ? -1.0 : 1.0;  // the arrow points off the chart
      const SvgPoint arrow[] = {{cx, yc + s * 2.0}, {cx - 6.0, yc - s * 8.0}, {cx + 6.0, yc - s * 8.0}};
      c.polygon(arrow, SvgAttributes("dot"), tip);
    } else {
      c.circle(cx, yc, 5.0, SvgAttributes("dot"), tip);
    }
    if (values_shown) {
      // The label goes on the far side of the dot from the zero line: above for sharp, below for
      // flat. A clipped mark turns this round, since its far side is outside the plot. A deviation
      // of exactly zero is labelled below.
      const bool above = note.CENTS > 0.0f ? !clipped : clipped;
      // Text is placed by its baseline, so a label below the dot needs its own height added to the
      // gap, while one above needs just the gap.
      double baseline = above ? yc - 10.0 : yc + 8.0 + value_size;
      // The label must not sit on the mark before tuning. When that mark
      // is in its way the label goes to the stem's side of the dot if the
      // stem is long enough to hold it, else past the mark before. A
      // clipped mark's label sits inside the plot, on its own stem. The
      // halo of every label hides the lines that run behind it.
      const double label_r = 4.5 + 1.5;  // the mark before, with a margin
      // An overlap test of two spans, the earlier mark with its margin and the label from baseline
      // - value_size to baseline + 2. With yc = 100 and size 11 a sharp label covers 79 to 92, so
      // an earlier mark at 85, reaching from 79 to 91, is in its way.
      if (before_mark && !clipped && yb + label_r > baseline - value_size && yb - label_r < baseline + 2.0) {
        const bool room = std::fabs(yc - y0) >= value_size + 12.0;
        const double past = above ? yb - label_r - 2.0 : yb + label_r + 1.0 + value_size;
        // The stem's side is also taken when the stem is short but moving past the earlier mark
        // would leave the plot. In the example above, an earlier mark at 85 puts past at 77; with
        // a long enough stem the label goes to 119 instead.
        if (room || past - value_size < T || past > T + plot_h - 2.0) {
          baseline = above ? yc + 8.0 + value_size : yc - 10.0;
        } else {
          baseline = past;
        }
      }
      // The size is set through the style attribute because the page's rule for chart text would
      // override a plain font-size attribute.
      c.text(cx, baseline, cents_text(note.CENTS), Anchor::kMiddle,
             SvgAttributes(clipped ? "value clipped" : "value").set("style", "font-size: " + svg_number(value_size) + "px"));
    }
    c.end_group();
  }

  // The note axis.
  c.begin_group(SvgAttributes("axis"));
  c.line(L, T + plot_h, L + plot_w, T + plot_h);
  // name_step stays 1 unless the names are turned, so thinning applies to slanted names and drops
  // their tick marks too.
  for (std::size_t i = 0; i < n; i += name_step) {
    const double cx = L + (static_cast<double>(i) + 0.5) * band;
    c.line(cx, T + plot_h, cx, T + plot_h + 4.0);
    if (turned) {
      // Anchoring the end of the text makes the slanted name finish just below its tick. The
      // degree number is written in the level layout alone; here the mark's tooltip still has it.
      c.text(cx + 4.0, T + plot_h + 16.0, notes[i].name, Anchor::kEnd, SvgAttributes("note-name"), -45.0);
    } else {
      c.text(cx, T + plot_h + 18.0, notes[i].name, Anchor::kMiddle, SvgAttributes("note-name"));
      c.text(cx, T + plot_h + 32.0, std::to_string(notes[i].degree), Anchor::kMiddle, SvgAttributes("note-degree"));
    }
  }
  c.end_group();
  return c.finish();
}

// The scrolling wrapper goes with the chart's minimum width in the style: on a narrow screen the
// chart scrolls sideways instead of shrinking until its labels cannot be read.
std::string tuning_section(const HtmlPage& page) {
  const bool with_before = !page.before.empty();
  std::string s = "<section id=\"tuning\">\n<h2>Tuning</h2>\n<figure>\n<div class=\"scroll\">\n";
  s += tuning_chart(page);
  s += "</div>\n<ul class=\"legend\">";
  s += "<li><span class=\"key sharp\"></span>sharp</li>";
  s += "<li><span class=\"key flat\"></span>flat</li>";
  if (with_before) s += "<li><span class=\"key before\"></span>before tuning</li>";
  s += "<li><span class=\"key near\"></span>within \u00B15 cents</li>";
  s += "<li><span class=\"key far\"></span>within \u00B110 cents</li>";
  s += "<li><span class=\"key nomode\"></span>no mode in the sweep</li>";
  s += "</ul>\n</figure>\n</section>\n";
  return s;
}

// ------------------------------------------------------------ the table

std::string fingering_svg(const NoteResult& note) {
  const std::size_t holes = note.open.size();
  const std::size_t per_row = 16;
  // At least one column and one row, so a description without holes still gives a picture with a
  // size, 16 by 16 units.
  const std::size_t columns = std::max<std::size_t>(1, std::min(holes, per_row));
  // Adding per_row - 1 before dividing rounds up. Twenty holes make 2 rows of at most 16, a
  // drawing of 226 by 30 units.
  const std::size_t rows = std::max<std::size_t>(1, (holes + per_row - 1) / per_row);
  const double pitch = 14.0;
  const double w = static_cast<double>(columns) * pitch + 2.0;
  const double h = static_cast<double>(rows) * pitch + 2.0;
  // Spells the fingering out for the picture's accessible label, as the circles say nothing to a
  // screen reader.
  std::string code;
  for (bool open : note.open) {
    if (!code.empty()) code += ' ';
    code += open ? "open" : "closed";
  }
  SvgCanvas c(w, h,
              SvgAttributes("fingering").set("width", w).set("height", h).set("role", "img").set(
                  "aria-label", "fingering: " + (code.empty() ? std::string("no hole") : code)));
  for (std::size_t k = 0; k < holes; ++k) {
    // Remainder and quotient give column and row, and the half step centres the circle in its
    // cell. The 17th hole has k = 16 and starts the second row at x = 8, y = 22.
    const double cx = 1.0 + pitch * (static_cast<double>(k % per_row) + 0.5);
    const double cy = 1.0 + pitch * (static_cast<double>(k / per_row) + 0.5);
    const bool open = note.open[k];
    c.circle(cx, cy, 5.0, SvgAttributes(open ? "hole open" : "hole closed"),
             "hole " + std::to_string(k + 1) + (open ? ": open" : ": closed"));
  }
  return c.finish();
}

// The colour follows the note that is passed in, so an earlier deviation is coloured by its own
// sign and not by that of the tuned note.
std::string cents_cell(const NoteResult& note, bool before) {
  return "<td class=\"cents " + std::string(before ? "before " : "") + cents_class(note.CENTS) + "\">" +
         shown_cents(note) + "</td>";
}

// Heading and rows are built separately and have to keep the same cells in the same order: 8
// columns, or 10 when there are earlier results, whose two columns come before the present ones.
std::string table_section(const HtmlPage& page) {
  const bool with_before = !page.before.empty();
  std::string s = "<section id=\"notes\">\n<h2>Notes</h2>\n<div class=\"scroll\">\n<table id=\"note-table\">\n";
  s += "<thead><tr><th>#</th><th class=\"name\">note</th><th>target Hz</th>";
  if (with_before) s += "<th>sounding Hz<br/>before</th><th>cents<br/>before</th>";
  s += with_before ? "<th>sounding Hz<br/>after</th><th>cents<br/>after</th>" : "<th>sounding Hz</th><th>cents</th>";
  s += "<th>ratio<br/>|\u0394f|/f</th><th class=\"warning\">warning</th><th class=\"fingering\">fingering "
       "(\u25CF closed, \u25CB open)</th></tr></thead>\n<tbody>\n";
  for (const NoteResult& note : page.notes) {
    const NoteResult* was = with_before ? find_degree(page.before, note.degree) : nullptr;
    // warning_name() may give null, which is written as the word "null" in the attribute; a null
    // pointer must not reach the string view that attribute() takes.
    const char* warning = warning_name(note.warning);
    s += "<tr" + attribute("data-degree", std::to_string(note.degree)) + attribute("data-name", note.name) +
         float_attribute("data-target-hz", note.target_hz()) +
         float_attribute("data-sounding-hz", note.sounding_hz()) + float_attribute("data-cents", note.CENTS) +
         float_attribute("data-sjus", note.SJUS) + float_attribute("data-oref", note.OREF) +
         float_attribute("data-otube", note.OTUBE) + attribute("data-warning", warning ? warning : "null") +
         attribute("data-fingering", fingering_code(note));
    if (with_before) {
      if (was) {
        s += float_attribute("data-before-sounding-hz", was->sounding_hz()) +
             float_attribute("data-before-cents", was->CENTS);
      } else {
        // A degree without an earlier result still gets both attributes, so a script finds the
        // same set on each row of a page with earlier results.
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
        // Two dashes hold the places of the missing cells; without them the present figures would
        // move under the headings for the earlier ones.
        s += "<td class=\"sounding before\">\u2014</td><td class=\"cents before none\">\u2014</td>";
      }
    }
    s += "<td class=\"sounding\">" + shown_hz(note.sounding_hz(), note) + "</td>" + cents_cell(note, false);
    s += "<td class=\"ratio\">" + (std::isfinite(note.SJUS) ? fixed_decimals(static_cast<double>(note.SJUS), 5) : "\u2014") + "</td>";
    s += "<td class=\"warning\">" + std::string(warning_text(note.warning)) + "</td>";
    s += "<td class=\"fingering\">" + fingering_svg(note) + "</td></tr>\n";
  }
  s += "</tbody>\n</table>\n</div>\n</section>\n";
  return s;
}

// ------------------------------------------------------ reactance charts

std::string sweep_chart(const NoteResult& note) {
  // The top margin of 54 units has room for the scale note and the two rows of labels above the
  // plot, which itself measures 366 by 194.
  const double W = 440.0, L = 60.0, R = 14.0, T = 54.0, B = 42.0, H = 290.0;
  const double plot_w = W - L - R, plot_h = H - T - B;
  SvgCanvas c(W, H,
              SvgAttributes("chart").set("role", "img").set(
                  "aria-label", "Reactance against frequency for " + note.name + ", degree " + std::to_string(note.degree)));
  // A grey frame with a line of text where there is no curve to draw.
  const auto empty = [&](const char* why) {
    c.rect(L, T, plot_w, plot_h, SvgAttributes("empty-frame"));
    c.text(L + plot_w / 2.0, T + plot_h / 2.0 + 4.0, why, Anchor::kMiddle, SvgAttributes("empty"));
    return c.finish();
  };
  // One sample gives neither a line nor a frequency range. empty() finishes the canvas, so its
  // result has to be returned at once and nothing may be drawn after it.
  if (note.sweep.size() < 2) return empty("no sweep kept");

  // Hertz of each sample, as the note's own frequencies are converted.
  const auto hz = [](float omega) {
    return static_cast<double>(static_cast<float>(static_cast<double>(omega) / static_cast<double>(kTwoPi)));
  };
  // The ends of the sweep sit a little inside the frame, so that a sample
  // or a pole there does not hide in the vertical axis.
  const double inset = 8.0;
  // The first and last samples are taken as the ends of the range, so the sweep is expected in
  // rising order of frequency.
  const LinearScale x{hz(note.sweep.front().omega), hz(note.sweep.back().omega), L + inset, L + plot_w - inset};
  // Writing the comparison as a negation refuses equal and falling ends alike. With equal ends
  // there would be no width to scale by.
  if (!std::isfinite(x.d0) || !std::isfinite(x.d1) || !(x.d1 > x.d0)) {
    return empty("the sweep spans no frequency range");
  }
  const bool any_finite = std::any_of(note.sweep.begin(), note.sweep.end(),
                                      [](const SweepPoint& p) { return std::isfinite(p.react); });
  if (!any_finite) return empty("no finite reactance in the sweep");

  // A signed logarithmic scale: asinh(X / s) is linear within +-s and
  // grows as the logarithm beyond, so poles of many decades stay on the
  // chart with the crossing near zero still readable. s is a power of ten
  // a tenth of the median |X|.
  std::vector<double> magnitudes;
  // Infinite samples and NaN stay out of the list. NaN in particular has no place in an ordering,
  // and the selection of the median below depends on one.
  for (const SweepPoint& p : note.sweep) {
    if (std::isfinite(p.react)) magnitudes.push_back(std::fabs(static_cast<double>(p.react)));
  }
  int exponent = 0;
  if (!magnitudes.empty()) {
    // Puts just the middle element in its sorted place, which is cheaper than a full sort. For an
    // even count this is the upper of the two middle values.
    std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2),
                     magnitudes.end());
    const double median = magnitudes[magnitudes.size() / 2];
    // A median of 350 has the logarithm 2.54, floored to 2 and lowered to 1, so s is 10. A median
    // of zero keeps exponent 0, because its logarithm is minus infinity and cannot be converted to
    // an int.
    if (median > 0.0) exponent = static_cast<int>(std::floor(std::log10(median))) - 1;
  }
  const double s = std::pow(10.0, static_cast<double>(exponent));
  const auto scaled = [s](double react) { return std::asinh(react / s); };
  // Both ends start at zero, so the zero line is on the chart even when the reactance keeps one
  // sign throughout.
  double lo = 0.0, hi = 0.0;
  for (const SweepPoint& p : note.sweep) {
    if (!std::isfinite(p.react)) continue;
    lo = std::min(lo, scaled(static_cast<double>(p.react)));
    hi = std::max(hi, scaled(static_cast<double>(p.react)));
  }
  // Samples that are all zero leave no height to scale by; a range from -1 to 1 then puts the flat
  // curve in the middle.
  if (hi - lo < 1e-9) {
    lo = -1.0;
    hi = 1.0;
  }
  const double pad = 0.06 * (hi - lo);
  const LinearScale y{lo - pad, hi + pad, T + plot_h, T};
  const double y0 = y(0.0);

  // Ticks at zero and at +-s times each power of ten, thinned from zero out.
  std::vector<Tick> y_ticks;
  // Runs from the largest power down so that the ticks are listed from the bottom of the axis
  // upwards. Powers outside the range are passed over, not ended at, because the fitting ones come
  // later in this order.
  for (int k = 40; k >= 0; --k) {
    const double at = -std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at >= lo - pad) y_ticks.push_back({y(at), power_label(exponent + k, true)});
  }
  // Taken before the zero tick is added, so it is that tick's index. Thinning starts from there,
  // and a wrong index would let the label at zero be dropped.
  const std::size_t zero_index = y_ticks.size();
  y_ticks.push_back({y0, "0"});
  for (int k = 0; k <= 40; ++k) {
    // The first tick stands at asinh(1) = 0.88, the next at asinh(10) = 3.0, and from there each
    // power adds about 2.3. As the positions grow, the loop can end at the first one outside the
    // range.
    const double at = std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at > hi + pad) break;
    y_ticks.push_back({y(at), power_label(exponent + k, false)});
  }
  y_ticks = thin_ticks(y_ticks, zero_index, 20.0);

  std::vector<Tick> x_ticks;
  const std::vector<double> x_values = nice_ticks(x.d0, x.d1, 6);
  // The fallback of 1 for a single tick keeps the logarithm below defined and gives labels without
  // decimals.
  const double x_step = x_values.size() > 1 ? x_values[1] - x_values[0] : 1.0;
  // Shows as many decimals as the step needs: 0.5 gives one and 50 gives none. The tiny addition
  // keeps a step such as 0.1 from being floored to the next lower power when its logarithm comes
  // out just under -1.
  const int x_decimals = std::max(0, -static_cast<int>(std::floor(std::log10(x_step) + 1e-9)));
  for (double v : x_values) x_ticks.push_back({x(v), fixed_decimals(v, x_decimals)});

  // The axes with their grid lines come before the curve and the marks, so these are painted over
  // the grid.
  left_axis(c, y_ticks, L, T, T + plot_h, L + plot_w);
  bottom_axis(c, x_ticks, T + plot_h, L, L + plot_w, T);
  c.text(L + plot_w / 2.0, H - 6.0, "frequency (Hz)", Anchor::kMiddle, SvgAttributes("axis-title"));
  c.text(6.0, 14.0, "reactance, asinh scale: linear within \u00B1" + power_label(exponent, false) + ", logarithmic beyond",
         Anchor::kStart, SvgAttributes("scale-note"));
  c.line(L, y0, L + plot_w, y0, SvgAttributes("zero-line"));

  // The curve, broken where a sample is not finite and at the sign changes
  // that hold no zero (poles), where a faint line stands instead.
  const auto holds_zero = [&](double a, double b) {
    // The stored zeros go through the same conversion as the samples, so a zero lying exactly on a
    // sample compares equal to it. Both ends count as inside.
    for (float z : note.zeros) {
      const double zh = hz(z);
      if (zh >= a && zh <= b) return true;
    }
    return false;
  };
  // Begins with one empty piece so that pieces.back() is valid from the first sample on.
  std::vector<std::vector<SvgPoint>> pieces(1);
  std::vector<double> poles;
  for (std::size_t i = 0; i < note.sweep.size(); ++i) {
    const SweepPoint& p = note.sweep[i];
    if (!std::isfinite(p.react)) {
      // A new piece is opened just when the current one has points, so a run of missing samples
      // does not pile up empty pieces.
      if (!pieces.back().empty()) pieces.emplace_back();
      continue;
    }
    if (i > 0 && std::isfinite(note.sweep[i - 1].react)) {
      // Widened to double before the two are multiplied below: the product of two large or two
      // tiny floats could overflow or vanish as a float, and its sign would be lost.
      const double a = static_cast<double>(note.sweep[i - 1].react), b = static_cast<double>(p.react);
      const double fa = hz(note.sweep[i - 1].omega), fb = hz(p.omega);
      // A sample that is exactly zero gives a product of zero and is not taken for a pole, so the
      // curve runs on through it.
      if (a * b < 0.0 && !holds_zero(fa, fb)) {
        // The pole lies somewhere between the two samples, so the line is put halfway. The new
        // piece must be opened before the sample is added below, or the curve would be joined
        // across the pole.
        poles.push_back(0.5 * (x(fa) + x(fb)));
        pieces.emplace_back();
      }
    }
    pieces.back().push_back({x(hz(p.omega)), y(scaled(static_cast<double>(p.react)))});
  }
  for (double px : poles) c.line(px, T, px, T + plot_h, SvgAttributes("pole"));
  // A sample alone between a pole (or a missing sample) and the next is a
  // dot: a polyline of one point would not show.
  for (const std::vector<SvgPoint>& piece : pieces) {
    if (piece.size() == 1) c.circle(piece[0].x, piece[0].y, 1.8, SvgAttributes("curve-dot"));
    c.polyline(piece, SvgAttributes("curve"));
  }

  // Labels on two rows above the plot, each on the side of its line away
  // from the other line, unless that runs off the chart.
  const double target_hz = static_cast<double>(note.target_hz());
  const double mode_hz = static_cast<double>(note.sounding_hz());
  // Prefers the side asked for and changes over when the text would leave the drawing. The check
  // at the right edge comes second and so has the last word. "target 440.00 Hz" is about 118 units
  // wide; from x = 400 it would end near 522, beyond 440, so it is moved to the left of its line.
  const auto label = [&](double at, double row, const std::string& text, const char* cls, bool left) {
    const double width = text_width(text, 11.5);
    if (left && at - 4.0 - width < 0.0) left = false;
    if (!left && at + 4.0 + width > W) left = true;
    c.text(left ? at - 4.0 : at + 4.0, row, text, left ? Anchor::kEnd : Anchor::kStart,
           SvgAttributes(std::string("label ") + cls));
  };
  // The lower frequency gets its label on the left and the higher one on the right, so the texts
  // point away from each other. When the two are equal or one is missing, the mode's label goes
  // right and the target's left.
  const bool mode_left = std::isfinite(mode_hz) && std::isfinite(target_hz) && mode_hz < target_hz;
  if (std::isfinite(target_hz)) {
    const double xt = x(target_hz);
    c.line(xt, T - 22.0, xt, T + plot_h, SvgAttributes("target-line"));
    label(xt, T - 26.0, "target " + hz_text(note.target_hz()) + " Hz", "target-label", !mode_left);
  }
  if (std::isfinite(mode_hz)) {
    const double xm = x(mode_hz);
    c.line(xm, T - 8.0, xm, T + plot_h, SvgAttributes("mode-line"));
    c.circle(xm, y0, 3.5, SvgAttributes("mode-mark"), "selected mode " + hz_text(note.sounding_hz()) + " Hz");
    label(xm, T - 11.0, "mode " + hz_text(note.sounding_hz()) + " Hz", "mode-label", mode_left);
  } else {
    c.text(L + plot_w - 4.0, T - 11.0, "no mode in the sweep", Anchor::kEnd, SvgAttributes("label mode-label"));
  }
  // Drawn last, as unfilled rings wider than the mode's dot, so that a dot on a crossing stays
  // visible inside its ring.
  for (float z : note.zeros) {
    c.circle(x(hz(z)), y0, 6.0, SvgAttributes("zero-mark"), "zero crossing " + hz_text(static_cast<float>(hz(z))) + " Hz");
  }
  return c.finish();
}

// The id of each figure is made from the degree, so the degrees on a page have to differ for the
// ids to be unique.
std::string sweeps_section(const HtmlPage& page) {
  std::string s = "<section id=\"sweeps\">\n<h2>Reactance sweeps</h2>\n<ul class=\"legend\">";
  s += "<li><span class=\"key curve\"></span>reactance at the window</li>";
  s += "<li><span class=\"key zero\"></span>zero crossing</li>";
  s += "<li><span class=\"key mode\"></span>selected mode</li>";
  s += "<li><span class=\"key target\"></span>target</li>";
  s += "<li><span class=\"key pole\"></span>pole (sign change without a zero)</li>";
  s += "</ul>\n<div class=\"sweeps\">\n";
  for (const NoteResult& note : page.notes) {
    std::string zeros;
    for (float z : note.zeros) {
      if (!zeros.empty()) zeros += ' ';
      // Written as the note stores them, in radians per second, whereas data-target-hz and
      // data-sounding-hz on the same element are in hertz. The chart divides by two pi before it
      // draws them.
      zeros += shortest_float(z);
    }
    s += "<figure class=\"sweep\"" + attribute("id", "sweep-" + std::to_string(note.degree)) +
         attribute("data-degree", std::to_string(note.degree)) + float_attribute("data-target-hz", note.target_hz()) +
         float_attribute("data-sounding-hz", note.sounding_hz()) + attribute("data-zeros", zeros) +
         attribute("data-samples", std::to_string(note.sweep.size())) + ">\n";
    s += "<h3><span class=\"deg\">" + std::to_string(note.degree) + "</span> " + xml_escape(note.name) +
         " <span class=\"cents " + cents_class(note.CENTS) + "\">" + shown_cents(note) +
         (std::isfinite(note.CENTS) ? " cents" : "") + "</span></h3>\n";
    s += sweep_chart(note);
    s += "</figure>\n";
  }
  s += "</div>\n</section>\n";
  return s;
}

}  // namespace

// Notes without a finite deviation count in notes but not in measured, and stay out of the mean.
// Deviations of 3, -4 and NaN give 3 notes, 2 measured, an RMS of sqrt(25 / 2) = 3.54, a largest
// of 4 and 2 within the limit.
TuningSummary summarize(const std::vector<NoteResult>& notes) {
  TuningSummary s;
  s.notes = static_cast<int>(notes.size());
  // Starting below zero lets the first measured note set max_degree even when its deviation is
  // exactly 0.
  double squares = 0.0, largest = -1.0;
  for (const NoteResult& n : notes) {
    if (!std::isfinite(n.CENTS)) continue;
    const double c = static_cast<double>(n.CENTS);
    ++s.measured;
    squares += c * c;
    // The comparison is strict, so of two notes equally far off the first one is named.
    if (std::fabs(c) > largest) {
      largest = std::fabs(c);
      s.max_degree = n.degree;
    }
    if (std::fabs(c) <= kNearCents) ++s.within_5_cents;
  }
  if (s.measured == 0) {
    // With nothing measured the mean would divide by zero. NaN marks the figures as missing, and
    // the header shows a dash for them.
    s.rms_cents = s.max_abs_cents = std::nanf("");
  } else {
    s.rms_cents = static_cast<float>(std::sqrt(squares / static_cast<double>(s.measured)));
    s.max_abs_cents = static_cast<float>(largest);
  }
  return s;
}

// Puts the sections together in one string and writes it at the end, so an exception while a
// section is built leaves out untouched. The elements are closed as XML wants it, to match the
// namespace on the root.
void write_html_report(std::ostream& out, const HtmlPage& page) {
  const TuningSummary after = summarize(page.notes);
  const TuningSummary before = summarize(page.before);
  const std::string title = trim_blanks(page.title);
  std::string html;
  html += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n";
  html += "<meta charset=\"utf-8\"/>\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  html += "<meta name=\"generator\"" + attribute("content", page.generator) + "/>\n";
  html += "<title>" + (title.empty() ? std::string("vrl report") : "vrl report: " + xml_escape(title)) + "</title>\n";
  html += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  // The earlier summary is worked out even when there are no earlier notes, but is passed as null
  // then. The sections below test page.before.empty() themselves, so header and sections agree on
  // whether this is a tuning page.
  html += write_header(page, after, page.before.empty() ? nullptr : &before);
  html += "<main>\n";
  // The print style starts a new sheet before the table and again before the sweeps, so the chart
  // shares the first sheet with the header.
  html += tuning_section(page);
  html += table_section(page);
  html += sweeps_section(page);
  html += "</main>\n<footer>Generated by " + xml_escape(page.generator.empty() ? "vrl" : page.generator) +
          ". Frequencies in hertz, deviations in cents from the equal-tempered target (positive: sharp).</footer>\n";
  html += "</body>\n</html>\n";
  out << html;
}

}  // namespace vrl
