// The tuning chart of the HTML page: one mark per note at its deviation in
// cents, bands at +-5 and +-10 cents, the marks before tuning joined to the
// marks after, and the columns of notes without a mode.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "render/html/charts.h"
#include "render/html/parts.h"
#include "render/html/svg.h"
#include "vrl/summary.h"

namespace vrl::html {

namespace {

constexpr double kNearCents = kInTuneCents;  // the inner band: the notes the summary counts in tune
constexpr double kFarCents = 10.0;           // the outer band
constexpr double kMaxChartCents = 100.0;     // beyond: the mark sits at the edge as an arrow

// The layout, in CSS pixels. The plot: its left edge past the cents axis,
// its right margin, its top above the highest band, its height.
constexpr double kPlotLeft = 64.0;
constexpr double kPlotRight = 20.0;
constexpr double kPlotTop = 26.0;
constexpr double kPlotHeight = 270.0;
// The note names: their size, the room a level name needs beyond its
// width, the least spacing of turned names (closer ones are thinned), and
// the height below the plot: turned names take their start, their width
// times the rise of the 45-degree turn, and a foot; level names (with the
// degree beneath) a fixed height.
constexpr double kNameSize = 12.0;
constexpr double kNamePad = 8.0;
constexpr double kTurnedNamePitch = 17.0;
constexpr double kTurnedNameTop = 22.0;
constexpr double kTurnedNameRise = 0.72;
constexpr double kTurnedNameFoot = 6.0;
constexpr double kLevelNamesHeight = 46.0;
// The deviation beside each mark: its largest size, the room kept in its
// column, the size below which it is left out.
constexpr double kValueSize = 11.0;
constexpr double kValuePad = 4.0;
constexpr double kValueMinSize = 8.0;
// The cents range: at least kLeastLimit, in steps of kLimitStep, widened
// until the largest mark has kLabelRoom above it for its label.
constexpr double kLeastLimit = 15.0;
constexpr double kLimitStep = 5.0;
constexpr double kLabelRoom = 22.0;
// A column of a note without a mode: inset on both sides; its text's size,
// the room it needs beyond its width, and its rise above the zero line
// (level, or turned to read upwards); the empty chart's line of text.
constexpr double kColumnInset = 2.0;
constexpr double kNoModeTextSize = 11.0;
constexpr double kNoModeTextPad = 8.0;
constexpr double kNoModeTextRise = 14.0;
constexpr double kTurnedTextShift = 4.0;
constexpr double kTurnedTextRise = 10.0;
constexpr double kEmptyTextRise = 12.0;
// The marks: the radii of a dot, of the mark before tuning and of a note
// without a mode; a clipped mark is an arrow at the edge, its tip past the
// mark's centre by kArrowTip, kArrowLength long and 2 kArrowHalfWidth wide.
constexpr double kDotRadius = 5.0;
constexpr double kBeforeRadius = 4.5;
constexpr double kNoModeRadius = 3.0;
constexpr double kArrowTip = 2.0;
constexpr double kArrowLength = 8.0;
constexpr double kArrowHalfWidth = 6.0;
// A value's baseline above its dot, or below it (kLabelBelow plus its
// size); the margin kept around the mark before tuning; the stem length
// (beyond the label's size) that holds a label on the stem's side; the
// gaps of a label moved past the mark before, above it or below it; the
// least gap to the plot's foot; how far a label reaches below its
// baseline.
constexpr double kLabelAbove = 10.0;
constexpr double kLabelBelow = 8.0;
constexpr double kBeforeMargin = 1.5;
constexpr double kStemRoom = 12.0;
constexpr double kPastAbove = 2.0;
constexpr double kPastBelow = 1.0;
constexpr double kFootGap = 2.0;
constexpr double kLabelDescent = 2.0;
// The note axis: its ticks, a turned name's start (right of the tick and
// below the axis), a level name's baseline and its degree's.
constexpr double kTickLength = 4.0;
constexpr double kTurnedNameShift = 4.0;
constexpr double kTurnedNameDrop = 16.0;
constexpr double kLevelNameDrop = 18.0;
constexpr double kLevelDegreeDrop = 32.0;
// The cents axis's title, turned to read upwards, at this distance from
// the chart's left edge.
constexpr double kCentsTitleX = 16.0;

const char* name_class(const NoteResult& note) { return left_out(note) ? "note-name left-out" : "note-name"; }

// Where everything of the chart goes: its size, one column of width band
// per note, how the names are set, the size of the values, the cents range.
struct TuningLayout {
  double W, H;            // the chart
  double L, T;            // the plot's left and top edges
  double plot_w, plot_h;  // the plot
  double band;            // the width of a note's column
  bool turned;            // the note names turned by 45 degrees
  std::size_t name_step;  // every name_step-th name shown
  double value_size;      // the deviations' font size, to the half pixel
  bool values_shown;      // false where they would be too small to read
  double limit;           // the plot spans -limit..+limit cents
  LinearScale y;          // cents to pixels
  double y0;              // the zero line

  // The centre of note i's column.
  double column_centre(std::size_t i) const { return L + (static_cast<double>(i) + 0.5) * band; }
  // Where a deviation's mark sits: at the edge, clipped, beyond the range.
  double place(float cents, bool& clipped) const {
    const double v = static_cast<double>(cents);
    clipped = std::fabs(v) > limit;
    return y(std::clamp(v, -limit, limit));
  }
};

TuningLayout tuning_layout(const HtmlPage& page, double width) {
  const std::vector<NoteResult>& notes = page.notes;
  TuningLayout l{};
  l.W = std::isfinite(width) ? std::max(width, kMinChartWidth) : kTuningChartWidth;
  l.L = kPlotLeft;
  l.T = kPlotTop;
  l.plot_h = kPlotHeight;
  l.plot_w = l.W - kPlotLeft - kPlotRight;
  l.band = l.plot_w / static_cast<double>(std::max<std::size_t>(notes.size(), 1));

  // Note names along the axis: level when they fit, else turned, and
  // thinned when even turned they would touch.
  double name_w = 0.0;
  for (const NoteResult& note : notes) name_w = std::max(name_w, text_width(note.name, kNameSize));
  l.turned = name_w + kNamePad > l.band;
  l.name_step = 1;
  if (l.turned && l.band < kTurnedNamePitch)
    l.name_step = static_cast<std::size_t>(std::ceil(kTurnedNamePitch / l.band));
  const double B = l.turned ? kTurnedNameTop + name_w * kTurnedNameRise + kTurnedNameFoot : kLevelNamesHeight;
  l.H = l.T + l.plot_h + B;
  // The deviation beside each mark, in a size that fits the widest one in
  // its column (kValueSize at most), or not at all below kValueMinSize.
  double value_chars = 0.0;
  for (const NoteResult& note : notes) {
    if (std::isfinite(note.CENTS)) value_chars = std::max(value_chars, text_width(cents_text(note.CENTS), 1.0));
  }
  l.value_size =
      value_chars > 0.0 ? std::min(kValueSize, std::floor((l.band - kValuePad) / value_chars * 2.0) / 2.0) : kValueSize;
  l.values_shown = l.value_size >= kValueMinSize;

  // The cents range: both bands always, every mark with room for its label.
  double largest = 0.0;
  const auto widen = [&](float c) {
    if (std::isfinite(c)) largest = std::max(largest, std::fabs(static_cast<double>(c)));
  };
  for (const NoteResult& note : notes) widen(note.CENTS);
  for (const NoteResult& note : page.before) widen(note.CENTS);
  double limit = std::max(kLeastLimit, std::ceil(std::min(largest, kMaxChartCents) / kLimitStep) * kLimitStep);
  while (limit < kMaxChartCents && (limit - largest) * l.plot_h / (2.0 * limit) < kLabelRoom) limit += kLimitStep;
  l.limit = limit;
  l.y = LinearScale{-limit, limit, l.T + l.plot_h, l.T};
  l.y0 = l.y(0.0);
  return l;
}

// The columns of notes without a deviation (under everything else), the
// zero line, and the line of text of a chart without notes.
void draw_missing_columns(SvgCanvas& c, const std::vector<NoteResult>& notes, const TuningLayout& l) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (std::isfinite(notes[i].CENTS)) continue;
    const double cx = l.column_centre(i);
    c.rect(l.L + static_cast<double>(i) * l.band + kColumnInset, l.T, l.band - 2.0 * kColumnInset, l.plot_h,
           SvgAttributes("nomode-column"));
    // Above the mark on the zero line: level when the column is wide
    // enough, else turned to read upwards.
    const std::string what = missing_cents_text(notes[i]);
    if (text_width(what, kNoModeTextSize) + kNoModeTextPad <= l.band) {
      c.text(cx, l.y0 - kNoModeTextRise, what, Anchor::kMiddle, SvgAttributes("nomode-text"));
    } else {
      c.text(cx + kTurnedTextShift, l.y0 - kTurnedTextRise, what, Anchor::kStart, SvgAttributes("nomode-text"), -90.0);
    }
  }
  c.line(l.L, l.y0, l.L + l.plot_w, l.y0, SvgAttributes("zero-line"));
  if (notes.empty()) {
    c.text(l.L + l.plot_w / 2.0, l.y0 - kEmptyTextRise, "no note evaluated", Anchor::kMiddle, SvgAttributes("empty"));
  }
}

// A clipped mark: an arrow at the edge at (cx, yc) pointing off the chart,
// up for a positive deviation.
void clipped_arrow(SvgCanvas& c, double cx, double yc, bool sharp, const SvgAttributes& a, const std::string& tip) {
  const double s = sharp ? -1.0 : 1.0;
  const SvgPoint arrow[] = {{cx, yc + s * kArrowTip},
                            {cx - kArrowHalfWidth, yc - s * kArrowLength},
                            {cx + kArrowHalfWidth, yc - s * kArrowLength}};
  c.polygon(arrow, a, tip);
}

// The baseline of the deviation beside a mark at yc (clipped at the edge
// or not), the mark before tuning at yb when before_mark.
double value_baseline(const TuningLayout& l, float cents, double yc, bool clipped, bool before_mark, double yb) {
  const double value_size = l.value_size;
  const bool above = cents > 0.0f ? !clipped : clipped;
  double baseline = above ? yc - kLabelAbove : yc + kLabelBelow + value_size;
  // The label must not sit on the mark before tuning. When that mark
  // is in its way the label goes to the stem's side of the dot if the
  // stem is long enough to hold it, else past the mark before. A
  // clipped mark's label sits inside the plot, on its own stem. The
  // halo of every label hides the lines that run behind it.
  const double label_r = kBeforeRadius + kBeforeMargin;  // the mark before, with a margin
  if (before_mark && !clipped && yb + label_r > baseline - value_size && yb - label_r < baseline + kLabelDescent) {
    const bool room = std::fabs(yc - l.y0) >= value_size + kStemRoom;
    const double past = above ? yb - label_r - kPastAbove : yb + label_r + kPastBelow + value_size;
    if (room || past - value_size < l.T || past > l.T + l.plot_h - kFootGap) {
      baseline = above ? yc + kLabelBelow + value_size : yc - kLabelAbove;
    } else {
      baseline = past;
    }
  }
  return baseline;
}

// Note i's group: its mark before tuning (was, when known) linked to its
// mark now, the stem from the zero line, the dot and its deviation.
void draw_note_mark(SvgCanvas& c, const NoteResult& note, const NoteResult* was, std::size_t i, const TuningLayout& l) {
  const double cx = l.column_centre(i);
  const std::string tip_head =
      std::to_string(note.degree) + " " + note.name + (left_out(note) ? " (weight 0: not counted)" : "") + ": ";
  SvgAttributes group(std::string("note-mark ") + (left_out(note) ? "left-out " : "") + cents_class(note.CENTS));
  group.set("data-degree", std::to_string(note.degree)).set("data-cents", exact_float(note.CENTS));
  if (was) group.set("data-before-cents", exact_float(was->CENTS));
  c.begin_group(group);
  // Where the note was before tuning, linked to where it is now (the
  // zero line when it has no deviation now).
  const bool measured = std::isfinite(note.CENTS);
  bool clipped = false;
  const double yc = measured ? l.place(note.CENTS, clipped) : l.y0;
  const bool before_mark = was && std::isfinite(was->CENTS);
  double yb = 0.0;  // the centre of the mark before tuning
  if (before_mark) {
    bool was_clipped = false;
    yb = l.place(was->CENTS, was_clipped);
    c.line(cx, yb, cx, yc, SvgAttributes("shift"));
    const std::string was_tip = tip_head + "before tuning " + cents_text(was->CENTS) + " cents";
    if (was_clipped) {
      // Beyond the chart: an arrow at the edge, as the mark after gets.
      clipped_arrow(c, cx, yb, was->CENTS > 0.0f, SvgAttributes("before clipped"), was_tip);
    } else {
      c.circle(cx, yb, kBeforeRadius, SvgAttributes("before"), was_tip);
    }
  }
  if (!measured) {
    c.circle(cx, l.y0, kNoModeRadius, SvgAttributes("nomode-mark"), tip_head + missing_cents_text(note));
    c.end_group();
    return;
  }
  c.line(cx, l.y0, cx, yc, SvgAttributes("stem"));
  const std::string tip = tip_head + cents_text(note.CENTS) + " cents";
  if (clipped) {
    clipped_arrow(c, cx, yc, note.CENTS > 0.0f, SvgAttributes("dot"), tip);
  } else {
    c.circle(cx, yc, kDotRadius, SvgAttributes("dot"), tip);
  }
  if (l.values_shown) {
    const double baseline = value_baseline(l, note.CENTS, yc, clipped, before_mark, yb);
    c.text(cx, baseline, cents_text(note.CENTS), Anchor::kMiddle,
           SvgAttributes(clipped ? "value clipped" : "value")
               .set("style", "font-size: " + svg_number(l.value_size) + "px"));
  }
  c.end_group();
}

// The note axis: a tick per shown name, names level with the degree
// beneath, or turned.
void draw_note_axis(SvgCanvas& c, const std::vector<NoteResult>& notes, const TuningLayout& l) {
  const double foot = l.T + l.plot_h;
  c.begin_group(SvgAttributes("axis"));
  c.line(l.L, foot, l.L + l.plot_w, foot);
  for (std::size_t i = 0; i < notes.size(); i += l.name_step) {
    const double cx = l.column_centre(i);
    c.line(cx, foot, cx, foot + kTickLength);
    if (l.turned) {
      c.text(cx + kTurnedNameShift, foot + kTurnedNameDrop, notes[i].name, Anchor::kEnd,
             SvgAttributes(name_class(notes[i])), -45.0);
    } else {
      c.text(cx, foot + kLevelNameDrop, notes[i].name, Anchor::kMiddle, SvgAttributes(name_class(notes[i])));
      c.text(cx, foot + kLevelDegreeDrop, std::to_string(notes[i].degree), Anchor::kMiddle,
             SvgAttributes("note-degree"));
    }
  }
  c.end_group();
}

}  // namespace

std::string tuning_chart(const HtmlPage& page, double width) {
  const TuningLayout l = tuning_layout(page, width);
  SvgCanvas c(l.W, l.H,
              SvgAttributes("chart")
                  .set("id", "tuning-chart")
                  .set("role", "img")
                  .set("aria-label", "Deviation of each note from its target, in cents"));
  cents_frame(c, l.y, l.limit, l.L, l.T, l.plot_w, l.plot_h);
  draw_missing_columns(c, page.notes, l);
  const bool with_before = !page.before.empty();
  for (std::size_t i = 0; i < page.notes.size(); ++i) {
    const NoteResult& note = page.notes[i];
    draw_note_mark(c, note, with_before ? find_degree(page.before, note.degree) : nullptr, i, l);
  }
  draw_note_axis(c, page.notes, l);
  return c.finish();
}

void cents_frame(SvgCanvas& c, const LinearScale& y, double limit, double left, double top, double plot_w,
                 double plot_h) {
  // The two bands in two hues, each edged, so that they are told apart at
  // a glance.
  c.rect(left, y(kFarCents), plot_w, y(-kFarCents) - y(kFarCents), SvgAttributes("band-far"));
  c.rect(left, y(kNearCents), plot_w, y(-kNearCents) - y(kNearCents), SvgAttributes("band-near"));
  for (double edge : {kFarCents, -kFarCents}) {
    c.line(left, y(edge), left + plot_w, y(edge), SvgAttributes("band-far-edge"));
  }
  for (double edge : {kNearCents, -kNearCents}) {
    c.line(left, y(edge), left + plot_w, y(edge), SvgAttributes("band-near-edge"));
  }
  std::vector<Tick> ticks;
  for (double v : nice_ticks(-limit, limit, 8)) ticks.push_back({y(v), fixed_decimals(v, 0, true)});
  left_axis(c, ticks, left, top, top + plot_h, left + plot_w);
  c.text(kCentsTitleX, top + plot_h / 2.0, "cents (+ sharp, \u2212 flat)", Anchor::kMiddle, SvgAttributes("axis-title"),
         -90.0);
}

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
  if (std::any_of(page.notes.begin(), page.notes.end(), left_out)) {
    s += "<li><span class=\"key left-out\"></span>not counted (weight 0)</li>";
  }
  s += "</ul>\n</figure>\n</section>\n";
  return s;
}

}  // namespace vrl::html
