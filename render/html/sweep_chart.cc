// The reactance charts of the HTML page: for each note the swept reactance
// against frequency on an asinh scale, its poles, zero crossings, the
// selected mode and the target.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "render/html/charts.h"
#include "render/html/parts.h"
#include "render/html/svg.h"

namespace vrl::html {

namespace {

// Powers of ten for axis labels: "1", "10", "10⁴", "−10⁻²".
std::string power_label(int exponent, bool negative) {
  if (exponent == 0) return negative ? "\u22121" : "1";
  if (exponent == 1) return negative ? "\u221210" : "10";
  static const char* const kSuperscript[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                             "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string s = negative ? "\u221210" : "10";
  if (exponent < 0) s += "\u207B";
  const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  for (char d : digits) s += kSuperscript[d - '0'];
  return s;
}

// The layout, in CSS pixels: the chart's height, the plot's margins (the
// top one holds the scale note and the two rows of labels).
constexpr double kChartHeight = 290.0;
constexpr double kPlotLeft = 60.0;
constexpr double kPlotRight = 14.0;
constexpr double kPlotTop = 54.0;
constexpr double kPlotBottom = 42.0;
// The line of text of an empty chart, below the plot's middle.
constexpr double kEmptyTextDrop = 4.0;
// The ends of the sweep sit this far inside the frame, so that a sample
// or a pole there does not hide in the vertical axis.
constexpr double kSweepInset = 8.0;
// The reactance range widened by this share of itself at both ends.
constexpr double kRangePad = 0.06;
// The reactance ticks: up to this many powers of ten each way, kept at
// least kTickSpacing apart.
constexpr int kMostPowers = 40;
constexpr double kTickSpacing = 20.0;
// The frequency ticks: about one per kFrequencyTickPitch of plot (6 on the
// page's 440 px chart), no fewer than 3 nor more than 8.
constexpr double kFrequencyTickPitch = 61.0;
constexpr int kFewestFrequencyTicks = 3;
constexpr int kMostFrequencyTicks = 8;
// The frequency axis's title above the chart's foot; the scale note at the
// top left, its size and the room it keeps at the right edge.
constexpr double kAxisTitleRise = 6.0;
constexpr double kScaleNoteX = 6.0;
constexpr double kScaleNoteY = 14.0;
constexpr double kScaleNoteSize = 11.0;
constexpr double kScaleNoteRoom = 12.0;
// A sample alone: a dot of this radius.
constexpr double kLoneSampleRadius = 1.8;
// The labels of the target and the mode: their size and their gap to
// their line; the rows above the plot, the target's line reaching up to
// its label's row, the mode's to its own.
constexpr double kLabelSize = 11.5;
constexpr double kLabelGap = 4.0;
constexpr double kTargetLineRise = 22.0;
constexpr double kTargetRowRise = 26.0;
constexpr double kModeLineRise = 8.0;
constexpr double kModeRowRise = 11.0;
// The marks of the selected mode and of the zero crossings.
constexpr double kModeRadius = 3.5;
constexpr double kZeroRadius = 6.0;

// The chart's size and its plot's, in CSS pixels.
struct SweepLayout {
  double W, H;            // the chart
  double L, T;            // the plot's left and top edges
  double plot_w, plot_h;  // the plot
};

SweepLayout sweep_layout(double width) {
  SweepLayout l;
  l.W = std::isfinite(width) ? std::max(width, kMinChartWidth) : kSweepChartWidth;
  l.H = kChartHeight;
  l.L = kPlotLeft;
  l.T = kPlotTop;
  l.plot_w = l.W - kPlotLeft - kPlotRight;
  l.plot_h = l.H - kPlotTop - kPlotBottom;
  return l;
}

// Hertz of a sample's angular frequency, as the note's own frequencies are
// converted (rounded to float).
double hz(float omega) {
  return static_cast<double>(static_cast<float>(static_cast<double>(omega) / static_cast<double>(kTwoPi)));
}

// The reactance scale: a signed logarithmic one, asinh(X / s) linear
// within +-s and growing as the logarithm beyond, so that poles of many
// decades stay on the chart with the crossing near zero still readable.
// s = 10^exponent is a power of ten a tenth of the median |X|; y maps
// asinh(X / s) to pixels.
struct ReactanceScale {
  int exponent;
  double s;
  LinearScale y;
  double scaled(double react) const { return std::asinh(react / s); }
};

// The scale of a sweep with at least one finite reactance.
ReactanceScale reactance_scale(const NoteResult& note, const SweepLayout& l) {
  std::vector<double> magnitudes;
  for (const SweepPoint& p : note.sweep) {
    if (std::isfinite(p.react)) magnitudes.push_back(std::fabs(static_cast<double>(p.react)));
  }
  int exponent = 0;
  if (!magnitudes.empty()) {
    std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2),
                     magnitudes.end());
    const double median = magnitudes[magnitudes.size() / 2];
    if (median > 0.0) exponent = static_cast<int>(std::floor(std::log10(median))) - 1;
  }
  ReactanceScale r{exponent, std::pow(10.0, static_cast<double>(exponent)), {}};
  double lo = 0.0, hi = 0.0;
  for (const SweepPoint& p : note.sweep) {
    if (!std::isfinite(p.react)) continue;
    lo = std::min(lo, r.scaled(static_cast<double>(p.react)));
    hi = std::max(hi, r.scaled(static_cast<double>(p.react)));
  }
  if (hi - lo < 1e-9) {
    lo = -1.0;
    hi = 1.0;
  }
  const double pad = kRangePad * (hi - lo);
  r.y = LinearScale{lo - pad, hi + pad, l.T + l.plot_h, l.T};
  return r;
}

// Ticks at zero and at +-s times each power of ten within the scale's
// range, thinned from zero out.
std::vector<Tick> reactance_ticks(const ReactanceScale& r) {
  const LinearScale& y = r.y;
  std::vector<Tick> ticks;
  for (int k = kMostPowers; k >= 0; --k) {
    const double at = -std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at >= y.d0) ticks.push_back({y(at), power_label(r.exponent + k, true)});
  }
  const std::size_t zero_index = ticks.size();
  ticks.push_back({y(0.0), "0"});
  for (int k = 0; k <= kMostPowers; ++k) {
    const double at = std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at > y.d1) break;
    ticks.push_back({y(at), power_label(r.exponent + k, false)});
  }
  return thin_ticks(ticks, zero_index, kTickSpacing);
}

// Round frequencies along the plot, with as many decimals as their step needs.
std::vector<Tick> frequency_ticks(const LinearScale& x, double plot_w) {
  const int count = std::clamp(static_cast<int>(std::lround(plot_w / kFrequencyTickPitch)), kFewestFrequencyTicks,
                               kMostFrequencyTicks);
  const std::vector<double> values = nice_ticks(x.d0, x.d1, count);
  const double step = values.size() > 1 ? values[1] - values[0] : 1.0;
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  std::vector<Tick> ticks;
  for (double v : values) ticks.push_back({x(v), fixed_decimals(v, decimals)});
  return ticks;
}

// Both axes, their titles and the zero line.
void draw_axes(SvgCanvas& c, const SweepLayout& l, const LinearScale& x, const ReactanceScale& r) {
  const double L = l.L, T = l.T, plot_w = l.plot_w, plot_h = l.plot_h;
  left_axis(c, reactance_ticks(r), L, T, T + plot_h, L + plot_w);
  bottom_axis(c, frequency_ticks(x, plot_w), T + plot_h, L, L + plot_w, T);
  c.text(L + plot_w / 2.0, l.H - kAxisTitleRise, "frequency (Hz)", Anchor::kMiddle, SvgAttributes("axis-title"));
  // Narrower than the page's chart, the note of the scale is cut to what fits.
  std::string scale_note = "reactance, asinh scale: linear within \u00B1" + power_label(r.exponent, false);
  if (l.W >= kSweepChartWidth ||
      text_width(scale_note + ", logarithmic beyond", kScaleNoteSize) + kScaleNoteRoom <= l.W) {
    scale_note += ", logarithmic beyond";
  }
  c.text(kScaleNoteX, kScaleNoteY, scale_note, Anchor::kStart, SvgAttributes("scale-note"));
  const double y0 = r.y(0.0);
  c.line(L, y0, L + plot_w, y0, SvgAttributes("zero-line"));
}

// The curve, broken where a sample is not finite and at the sign changes
// that hold no zero (poles), where a faint line stands instead.
void draw_curve(SvgCanvas& c, const NoteResult& note, const SweepLayout& l, const LinearScale& x,
                const ReactanceScale& r) {
  const auto holds_zero = [&](double a, double b) {
    for (float z : note.zeros) {
      const double zh = hz(z);
      if (zh >= a && zh <= b) return true;
    }
    return false;
  };
  std::vector<std::vector<SvgPoint>> pieces(1);
  std::vector<double> poles;
  for (std::size_t i = 0; i < note.sweep.size(); ++i) {
    const SweepPoint& p = note.sweep[i];
    if (!std::isfinite(p.react)) {
      if (!pieces.back().empty()) pieces.emplace_back();
      continue;
    }
    if (i > 0 && std::isfinite(note.sweep[i - 1].react)) {
      const double a = static_cast<double>(note.sweep[i - 1].react), b = static_cast<double>(p.react);
      const double fa = hz(note.sweep[i - 1].omega), fb = hz(p.omega);
      if (a * b < 0.0 && !holds_zero(fa, fb)) {
        poles.push_back(0.5 * (x(fa) + x(fb)));
        pieces.emplace_back();
      }
    }
    pieces.back().push_back({x(hz(p.omega)), r.y(r.scaled(static_cast<double>(p.react)))});
  }
  for (double px : poles) c.line(px, l.T, px, l.T + l.plot_h, SvgAttributes("pole"));
  // A sample alone between a pole (or a missing sample) and the next is a
  // dot: a polyline of one point would not show.
  for (const std::vector<SvgPoint>& piece : pieces) {
    if (piece.size() == 1) c.circle(piece[0].x, piece[0].y, kLoneSampleRadius, SvgAttributes("curve-dot"));
    c.polyline(piece, SvgAttributes("curve"));
  }
}

// The target's line and the selected mode's, labelled on two rows above
// the plot, each label on the side of its line away from the other line
// unless that runs off the chart; then the zero crossings' marks.
void draw_marks(SvgCanvas& c, const NoteResult& note, const SweepLayout& l, const LinearScale& x, double y0) {
  const double T = l.T, plot_h = l.plot_h;
  const double target_hz = static_cast<double>(note.target_hz());
  const double mode_hz = static_cast<double>(note.sounding_hz());
  const auto label = [&](double at, double row, const std::string& text, const char* cls, bool left) {
    const double width = text_width(text, kLabelSize);
    if (left && at - kLabelGap - width < 0.0) left = false;
    if (!left && at + kLabelGap + width > l.W) left = true;
    c.text(left ? at - kLabelGap : at + kLabelGap, row, text, left ? Anchor::kEnd : Anchor::kStart,
           SvgAttributes(std::string("label ") + cls));
  };
  const bool mode_left = std::isfinite(mode_hz) && std::isfinite(target_hz) && mode_hz < target_hz;
  if (std::isfinite(target_hz)) {
    const double xt = x(target_hz);
    c.line(xt, T - kTargetLineRise, xt, T + plot_h, SvgAttributes("target-line"));
    label(xt, T - kTargetRowRise, "target " + hz_text(note.target_hz()) + " Hz", "target-label", !mode_left);
  }
  if (std::isfinite(mode_hz)) {
    const double xm = x(mode_hz);
    c.line(xm, T - kModeLineRise, xm, T + plot_h, SvgAttributes("mode-line"));
    c.circle(xm, y0, kModeRadius, SvgAttributes("mode-mark"), "selected mode " + hz_text(note.sounding_hz()) + " Hz");
    label(xm, T - kModeRowRise, "mode " + hz_text(note.sounding_hz()) + " Hz", "mode-label", mode_left);
  } else {
    c.text(l.L + l.plot_w - kLabelGap, T - kModeRowRise, "no mode in the sweep", Anchor::kEnd,
           SvgAttributes("label mode-label"));
  }
  for (float z : note.zeros) {
    c.circle(x(hz(z)), y0, kZeroRadius, SvgAttributes("zero-mark"),
             "zero crossing " + hz_text(static_cast<float>(hz(z))) + " Hz");
  }
}

}  // namespace

std::string sweep_chart(const NoteResult& note, double width) {
  const SweepLayout l = sweep_layout(width);
  SvgCanvas c(l.W, l.H,
              SvgAttributes("chart")
                  .set("role", "img")
                  .set("aria-label",
                       "Reactance against frequency for " + note.name + ", degree " + std::to_string(note.degree)));
  // A grey frame with a line of text where there is no curve to draw.
  const auto empty = [&](const char* why) {
    c.rect(l.L, l.T, l.plot_w, l.plot_h, SvgAttributes("empty-frame"));
    c.text(l.L + l.plot_w / 2.0, l.T + l.plot_h / 2.0 + kEmptyTextDrop, why, Anchor::kMiddle, SvgAttributes("empty"));
    return c.finish();
  };
  if (note.sweep.size() < 2) return empty("no sweep kept");
  const LinearScale x{hz(note.sweep.front().omega), hz(note.sweep.back().omega), l.L + kSweepInset,
                      l.L + l.plot_w - kSweepInset};
  if (!std::isfinite(x.d0) || !std::isfinite(x.d1) || !(x.d1 > x.d0)) {
    return empty("the sweep spans no frequency range");
  }
  const bool any_finite =
      std::any_of(note.sweep.begin(), note.sweep.end(), [](const SweepPoint& p) { return std::isfinite(p.react); });
  if (!any_finite) return empty("no finite reactance in the sweep");

  const ReactanceScale r = reactance_scale(note, l);
  draw_axes(c, l, x, r);
  draw_curve(c, note, l, x, r);
  draw_marks(c, note, l, x, r.y(0.0));
  return c.finish();
}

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
      zeros += exact_float(z);
    }
    s += "<figure class=\"sweep\"" + attribute("id", "sweep-" + std::to_string(note.degree)) +
         attribute("data-degree", std::to_string(note.degree)) + float_attribute("data-target-hz", note.target_hz()) +
         float_attribute("data-sounding-hz", note.sounding_hz()) + attribute("data-zeros", zeros) +
         attribute("data-samples", std::to_string(note.sweep.size())) + ">\n";
    s += "<h3><span class=\"deg\">" + std::to_string(note.degree) + "</span> " + xml_escape(note.name) +
         " <span class=\"cents " + cents_class(note.CENTS) + "\">" + shown_cents(note) +
         (std::isfinite(note.CENTS) ? " cents" : "") + "</span>" +
         (left_out(note) ? std::string(" ") + kLeftOutTag : "") + "</h3>\n";
    s += sweep_chart(note);
    s += "</figure>\n";
  }
  s += "</div>\n</section>\n";
  return s;
}

}  // namespace vrl::html
