// The fingering chart's drawing: the page's grid of cells, each the
// layout's holes scaled into it.
#include "render/finger_chart_svg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/html/svg.h"

namespace vrl {

namespace {

constexpr double kPageWidth = 210.0, kPageHeight = 297.0;  // mm
constexpr double kMargin = 12.0, kHeading = 24.0;

std::string attr(double v) { return svg_number(v); }

// The drawing in mm units, a page wide and high; inner: the grid alone.
std::string chart_body(const FingerChart& chart, bool standalone) {
  const HoleLayout& layout = *chart.layout;
  std::string s;
  // A page of its own prints on one A4 sheet; inside a page, the page's
  // own print settings hold.
  s += standalone ? "<style>@page{size:A4;margin:0}" : "<style>";
  s += ".finger-chart text{font-family:sans-serif;fill:#222}.finger-chart .fc-open{fill:#fff;stroke:#222;"
       "stroke-width:0.35}.finger-chart .fc-closed{fill:#222;stroke:#222;stroke-width:0.35}.finger-chart .fc-cell{"
       "fill:none;stroke:#bbb;stroke-width:0.25}.finger-chart .fc-name{font-size:4.2px;font-weight:bold}"
       ".finger-chart .fc-cents{font-size:3.2px}.finger-chart .fc-cost{font-size:2.6px;fill:#666}.finger-chart "
       ".fc-title{font-size:5px;font-weight:bold}.finger-chart .fc-sub{font-size:3px;fill:#555}</style>\n";
  s +=
      "<rect x=\"0\" y=\"0\" width=\"" + attr(kPageWidth) + "\" height=\"" + attr(kPageHeight) + "\" fill=\"#fff\"/>\n";
  s += "<text class=\"fc-title\" x=\"" + attr(kMargin) + "\" y=\"" + attr(kMargin + 4) + "\">" +
       xml_escape(chart.title) + "</text>\n";
  std::string sub = chart.subtitle;
  if (layout.chosen_for_drawing) sub += (sub.empty() ? "" : "; ") + std::string(kDrawingOnly);
  s += "<text class=\"fc-sub\" x=\"" + attr(kMargin) + "\" y=\"" + attr(kMargin + 9) + "\">" + xml_escape(sub) +
       "</text>\n";
  s += "<text class=\"fc-sub\" x=\"" + attr(kMargin) + "\" y=\"" + attr(kMargin + 13) +
       "\">filled: closed, ring: open; cents: predicted against the note's target</text>\n";

  // The cells: 4 across, as many rows as the degrees need.
  const std::size_t n = chart.degrees.size();
  const int columns = n > 40 ? 6 : n > 24 ? 5 : 4;
  const int rows = std::max<int>(1, static_cast<int>((n + static_cast<std::size_t>(columns) - 1) / columns));
  const double cell_w = (kPageWidth - 2 * kMargin) / columns;
  const double cell_h = std::min(cell_w * 0.9, (kPageHeight - 2 * kMargin - kHeading) / rows);
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const LayoutHole& h : layout.holes) {
    x0 = std::min(x0, h.x_mm);
    x1 = std::max(x1, h.x_mm);
    y0 = std::min(y0, h.y_mm);
    y1 = std::max(y1, h.y_mm);
  }
  if (layout.holes.empty()) x0 = x1 = y0 = y1 = 0.0;
  // The drawing's room in a cell, above the two lines of text.
  // The circles' radius: under half the closest two holes' distance.
  double closest = 1e300;
  for (std::size_t a = 0; a < layout.holes.size(); ++a) {
    for (std::size_t b = a + 1; b < layout.holes.size(); ++b) {
      closest = std::min(closest, std::hypot(layout.holes[a].x_mm - layout.holes[b].x_mm,
                                             layout.holes[a].y_mm - layout.holes[b].y_mm));
    }
  }
  const double span_w = std::max(x1 - x0, 1.0), span_h = std::max(y1 - y0, 1.0);
  double room_w = cell_w - 6.0, room_h = cell_h - 14.0;
  double scale = std::min(room_w / span_w, room_h / span_h);
  const double r = std::clamp(std::min(closest * scale * 0.4, room_h * 0.12), 0.6, 3.0);
  room_w -= 2 * r;
  room_h -= 2 * r;
  scale = std::min(room_w / span_w, room_h / span_h);
  for (std::size_t k = 0; k < n; ++k) {
    const ChartDegree& d = chart.degrees[k];
    const double cx = kMargin + cell_w * static_cast<double>(k % static_cast<std::size_t>(columns));
    const double cy = kMargin + kHeading + cell_h * static_cast<double>(k / static_cast<std::size_t>(columns));
    s += "<g class=\"fc-degree\" data-degree=\"" + std::to_string(k + 1) + "\">\n";
    s += "<rect class=\"fc-cell\" x=\"" + attr(cx + 0.5) + "\" y=\"" + attr(cy + 0.5) + "\" width=\"" +
         attr(cell_w - 1) + "\" height=\"" + attr(cell_h - 1) + "\" rx=\"1.5\"/>\n";
    const double ox = cx + 3.0 + r + (room_w - span_w * scale) / 2;
    const double oy = cy + 3.5 + r + (room_h - span_h * scale) / 2;
    for (const LayoutHole& h : layout.holes) {
      const std::size_t i = static_cast<std::size_t>(h.hole - 1);
      const bool closed = i < d.row.size() && d.row[i] != 0;
      s += "<circle class=\"" + std::string(closed ? "fc-closed" : "fc-open") + "\" data-hole=\"" +
           std::to_string(h.hole) + "\" cx=\"" + attr(ox + (h.x_mm - x0) * scale) + "\" cy=\"" +
           attr(oy + (h.y_mm - y0) * scale) + "\" r=\"" + attr(r) + "\"/>\n";
    }
    const double tx = cx + cell_w / 2;
    s += "<text class=\"fc-name\" text-anchor=\"middle\" x=\"" + attr(tx) + "\" y=\"" + attr(cy + cell_h - 6.5) +
         "\">" + xml_escape(d.name) + "</text>\n";
    std::string figures = std::isfinite(d.cents) ? fixed_decimals(d.cents, 1, true) + " cents" : "no mode";
    s += "<text class=\"fc-cents\" text-anchor=\"middle\" x=\"" + attr(tx) + "\" y=\"" + attr(cy + cell_h - 2.5) +
         "\">" + xml_escape(figures) + "</text>\n";
    if (d.playability >= 0) {
      s += "<text class=\"fc-cost\" text-anchor=\"end\" x=\"" + attr(cx + cell_w - 2) + "\" y=\"" + attr(cy + 4) +
           "\">cost " + std::to_string(d.playability) + "</text>\n";
    }
    s += "</g>\n";
  }
  return s;
}

}  // namespace

std::string note_with_octave(const std::string& name, float target_hz) {
  if (name.find_first_of("0123456789") != std::string::npos || !(target_hz > 0.0f) || !std::isfinite(target_hz)) {
    return name;
  }
  const double semitones = std::round(12.0 * std::log2(static_cast<double>(target_hz) / 440.0));
  const int octave = 4 + static_cast<int>(std::floor((semitones + 9.0) / 12.0));
  return name + std::to_string(octave);
}

std::string finger_chart_svg(const FingerChart& chart) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg class=\"finger-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
         "viewBox=\"0 0 210 297\">\n" +
         chart_body(chart, true) + "</svg>\n";
}

std::string finger_chart_element(const FingerChart& chart) {
  return "<svg class=\"finger-chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 210 297\" "
         "style=\"width:100%;max-width:800px\" role=\"img\" aria-label=\"fingering chart\">\n" +
         chart_body(chart, false) + "</svg>\n";
}

}  // namespace vrl
