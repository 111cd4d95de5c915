// The reactance charts of the HTML page: for each note the swept reactance
// against frequency on an asinh scale, its poles, zero crossings, the
// selected mode and the target.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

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

// The layout, in CSS pixels: the chart's size, the plot's margins (the
// top one holds the scale note and the two rows of labels).
constexpr double kChartWidth = 440.0;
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
// least kTickSpacing apart; the frequency ticks: about kFrequencyTicks.
constexpr int kMostPowers = 40;
constexpr double kTickSpacing = 20.0;
constexpr int kFrequencyTicks = 6;
// The frequency axis's title above the chart's foot; the scale note at the
// top left.
constexpr double kAxisTitleRise = 6.0;
constexpr double kScaleNoteX = 6.0;
constexpr double kScaleNoteY = 14.0;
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

std::string sweep_chart(const NoteResult& note) {
  const double W = kChartWidth, L = kPlotLeft, R = kPlotRight, T = kPlotTop, B = kPlotBottom, H = kChartHeight;
  const double plot_w = W - L - R, plot_h = H - T - B;
  SvgCanvas c(W, H,
              SvgAttributes("chart").set("role", "img").set(
                  "aria-label", "Reactance against frequency for " + note.name + ", degree " + std::to_string(note.degree)));
  // A grey frame with a line of text where there is no curve to draw.
  const auto empty = [&](const char* why) {
    c.rect(L, T, plot_w, plot_h, SvgAttributes("empty-frame"));
    c.text(L + plot_w / 2.0, T + plot_h / 2.0 + kEmptyTextDrop, why, Anchor::kMiddle, SvgAttributes("empty"));
    return c.finish();
  };
  if (note.sweep.size() < 2) return empty("no sweep kept");

  // Hertz of each sample, as the note's own frequencies are converted.
  const auto hz = [](float omega) {
    return static_cast<double>(static_cast<float>(static_cast<double>(omega) / static_cast<double>(kTwoPi)));
  };
  const double inset = kSweepInset;
  const LinearScale x{hz(note.sweep.front().omega), hz(note.sweep.back().omega), L + inset, L + plot_w - inset};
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
  const double s = std::pow(10.0, static_cast<double>(exponent));
  const auto scaled = [s](double react) { return std::asinh(react / s); };
  double lo = 0.0, hi = 0.0;
  for (const SweepPoint& p : note.sweep) {
    if (!std::isfinite(p.react)) continue;
    lo = std::min(lo, scaled(static_cast<double>(p.react)));
    hi = std::max(hi, scaled(static_cast<double>(p.react)));
  }
  if (hi - lo < 1e-9) {
    lo = -1.0;
    hi = 1.0;
  }
  const double pad = kRangePad * (hi - lo);
  const LinearScale y{lo - pad, hi + pad, T + plot_h, T};
  const double y0 = y(0.0);

  // Ticks at zero and at +-s times each power of ten, thinned from zero out.
  std::vector<Tick> y_ticks;
  for (int k = kMostPowers; k >= 0; --k) {
    const double at = -std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at >= lo - pad) y_ticks.push_back({y(at), power_label(exponent + k, true)});
  }
  const std::size_t zero_index = y_ticks.size();
  y_ticks.push_back({y0, "0"});
  for (int k = 0; k <= kMostPowers; ++k) {
    const double at = std::asinh(std::pow(10.0, static_cast<double>(k)));
    if (at > hi + pad) break;
    y_ticks.push_back({y(at), power_label(exponent + k, false)});
  }
  y_ticks = thin_ticks(y_ticks, zero_index, kTickSpacing);

  std::vector<Tick> x_ticks;
  const std::vector<double> x_values = nice_ticks(x.d0, x.d1, kFrequencyTicks);
  const double x_step = x_values.size() > 1 ? x_values[1] - x_values[0] : 1.0;
  const int x_decimals = std::max(0, -static_cast<int>(std::floor(std::log10(x_step) + 1e-9)));
  for (double v : x_values) x_ticks.push_back({x(v), fixed_decimals(v, x_decimals)});

  left_axis(c, y_ticks, L, T, T + plot_h, L + plot_w);
  bottom_axis(c, x_ticks, T + plot_h, L, L + plot_w, T);
  c.text(L + plot_w / 2.0, H - kAxisTitleRise, "frequency (Hz)", Anchor::kMiddle, SvgAttributes("axis-title"));
  c.text(kScaleNoteX, kScaleNoteY, "reactance, asinh scale: linear within \u00B1" + power_label(exponent, false) + ", logarithmic beyond",
         Anchor::kStart, SvgAttributes("scale-note"));
  c.line(L, y0, L + plot_w, y0, SvgAttributes("zero-line"));

  // The curve, broken where a sample is not finite and at the sign changes
  // that hold no zero (poles), where a faint line stands instead.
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
    pieces.back().push_back({x(hz(p.omega)), y(scaled(static_cast<double>(p.react)))});
  }
  for (double px : poles) c.line(px, T, px, T + plot_h, SvgAttributes("pole"));
  // A sample alone between a pole (or a missing sample) and the next is a
  // dot: a polyline of one point would not show.
  for (const std::vector<SvgPoint>& piece : pieces) {
    if (piece.size() == 1) c.circle(piece[0].x, piece[0].y, kLoneSampleRadius, SvgAttributes("curve-dot"));
    c.polyline(piece, SvgAttributes("curve"));
  }

  // Labels on two rows above the plot, each on the side of its line away
  // from the other line, unless that runs off the chart.
  const double target_hz = static_cast<double>(note.target_hz());
  const double mode_hz = static_cast<double>(note.sounding_hz());
  const auto label = [&](double at, double row, const std::string& text, const char* cls, bool left) {
    const double width = text_width(text, kLabelSize);
    if (left && at - kLabelGap - width < 0.0) left = false;
    if (!left && at + kLabelGap + width > W) left = true;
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
    c.text(L + plot_w - kLabelGap, T - kModeRowRise, "no mode in the sweep", Anchor::kEnd, SvgAttributes("label mode-label"));
  }
  for (float z : note.zeros) {
    c.circle(x(hz(z)), y0, kZeroRadius, SvgAttributes("zero-mark"), "zero crossing " + hz_text(static_cast<float>(hz(z))) + " Hz");
  }
  return c.finish();
}

}  // namespace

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
         (std::isfinite(note.CENTS) ? " cents" : "") + "</span>" + (left_out(note) ? std::string(" ") + kLeftOutTag : "") +
         "</h3>\n";
    s += sweep_chart(note);
    s += "</figure>\n";
  }
  s += "</div>\n</section>\n";
  return s;
}

}  // namespace vrl::html
