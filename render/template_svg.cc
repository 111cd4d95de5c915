// The drilling template's drawing.
#include "render/template_svg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/html/svg.h"

namespace vrl {

namespace {

constexpr double kMargin = 12.0;     // mm around the drawing
constexpr double kHead = 22.0;       // mm of title lines above it
constexpr double kKeyLine = 4.6;     // mm a line of the key
constexpr double kMinWidth = 150.0;  // mm: room for the key and the scale bar

std::string n(double v) { return svg_number(v); }

std::string text(double x, double y, const std::string& cls, const std::string& content, const char* anchor = "start") {
  return "<text class=\"" + cls + "\" x=\"" + n(x) + "\" y=\"" + n(y) + "\" text-anchor=\"" + anchor + "\">" +
         xml_escape(content) + "</text>\n";
}

}  // namespace

std::string template_svg(const DrillTemplate& t) {
  const double window_w = t.window_width_mm > 0.0 ? t.window_width_mm : std::sqrt(std::max(t.window_area_mm2, 0.0));
  const double window_h = window_w > 0.0 ? t.window_area_mm2 / window_w : 0.0;
  // The outlines' extent, in the layout's millimetres.
  double x0 = t.window_x_mm - window_w / 2, x1 = t.window_x_mm + window_w / 2;
  double y0 = t.window_y_mm - window_h / 2, y1 = t.window_y_mm + window_h / 2;
  for (const TemplateHole& h : t.holes) {
    const double r = h.diameter_mm / 2 + 4.0;  // the labels
    x0 = std::min(x0, h.x_mm - r);
    x1 = std::max(x1, h.x_mm + r);
    y0 = std::min(y0, h.y_mm - r - 2.0);
    y1 = std::max(y1, h.y_mm + r + 1.0);
  }
  const double dx = kMargin - x0, dy = kMargin + kHead - y0;
  const double drawing_bottom = y1 + dy;
  const double width = std::max(x1 - x0 + 2 * kMargin, kMinWidth);
  const double key_top = drawing_bottom + 8.0;
  const double bar_top = key_top + kKeyLine * (static_cast<double>(t.holes.size()) + 1) + 4.0;
  const double height = bar_top + 14.0 + kMargin;

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(width) + "mm\" height=\"" + n(height) +
       "mm\" viewBox=\"0 0 " + n(width) + " " + n(height) + "\">\n";
  s += "<style>@page{size:A4;margin:10mm}text{font-family:sans-serif;fill:#111}.title{font-size:4.2px;"
       "font-weight:bold}.sub{font-size:2.8px;fill:#444}.warn{font-size:2.8px;fill:#a00}.num{font-size:3px;"
       "font-weight:bold}.small{font-size:2.4px}.key{font-size:2.8px}.hole{fill:none;stroke:#000;stroke-width:0.2}"
       ".cross{stroke:#000;stroke-width:0.1}.window{fill:none;stroke:#000;stroke-width:0.2;stroke-dasharray:1 0.6}"
       ".bar{stroke:#000;stroke-width:0.4}</style>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + n(width) + "\" height=\"" + n(height) + "\" fill=\"#fff\"/>\n";
  s += text(kMargin, kMargin + 3, "title", t.title);
  s += text(kMargin, kMargin + 7.5, "sub",
            "Drilling template, true scale: print at 100 % (no fitting to the page); "
            "the bar below must measure 50 mm.");
  s += text(kMargin, kMargin + 11.5, "sub", t.subtitle);
  if (!t.note.empty()) s += text(kMargin, kMargin + 15.5, "warn", t.note);

  if (window_w > 0.0) {
    s += "<rect class=\"window\" x=\"" + n(t.window_x_mm - window_w / 2 + dx) + "\" y=\"" +
         n(t.window_y_mm - window_h / 2 + dy) + "\" width=\"" + n(window_w) + "\" height=\"" + n(window_h) +
         "\" data-area-mm2=\"" + n(t.window_area_mm2) + "\"/>\n";
    s += text(t.window_x_mm + dx, t.window_y_mm + window_h / 2 + dy + 3.0, "small",
              "window " + fixed_decimals(t.window_area_mm2, 1) + " mm\u00B2", "middle");
  }
  for (const TemplateHole& h : t.holes) {
    const double cx = h.x_mm + dx, cy = h.y_mm + dy, r = h.diameter_mm / 2;
    s += "<g class=\"drill\" data-hole=\"" + std::to_string(h.number) + "\">\n";
    s += "<circle class=\"hole\" cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" r=\"" + n(r) + "\"/>\n";
    s += "<line class=\"cross\" x1=\"" + n(cx - 1) + "\" y1=\"" + n(cy) + "\" x2=\"" + n(cx + 1) + "\" y2=\"" + n(cy) +
         "\"/><line class=\"cross\" x1=\"" + n(cx) + "\" y1=\"" + n(cy - 1) + "\" x2=\"" + n(cx) + "\" y2=\"" +
         n(cy + 1) + "\"/>\n";
    s += text(cx, cy - r - 1.2, "num", std::to_string(h.number) + (h.finger.empty() ? "" : " " + h.finger), "middle");
    if (!h.note.empty()) s += text(cx, cy + r + 2.8, "small", h.note, "middle");
    s += "</g>\n";
  }

  s += text(kMargin + 3, key_top, "key", "hole", "end");
  s += text(kMargin + 8, key_top, "key", "finger");
  s += text(kMargin + 34, key_top, "key", "final \u2300 mm", "end");
  s += text(kMargin + 40, key_top, "key", "drills, in order");
  s += text(kMargin + 100, key_top, "key", "tunes");
  for (std::size_t i = 0; i < t.holes.size(); ++i) {
    const TemplateHole& h = t.holes[i];
    const double y = key_top + kKeyLine * static_cast<double>(i + 1);
    s += text(kMargin + 3, y, "key", std::to_string(h.number), "end");
    s += text(kMargin + 8, y, "key", h.finger);
    s += text(kMargin + 34, y, "key", fixed_decimals(h.diameter_mm, 2), "end");
    s += text(kMargin + 40, y, "key", h.drills);
    s += text(kMargin + 100, y, "key", h.note.empty() ? "(no row opens it)" : h.note);
  }
  // The scale bar: 50 mm with a tick every 10 mm.
  const double bx = kMargin, by = bar_top + 4.0;
  s += "<g class=\"scale\" data-length-mm=\"50\">\n<line class=\"bar\" x1=\"" + n(bx) + "\" y1=\"" + n(by) +
       "\" x2=\"" + n(bx + 50) + "\" y2=\"" + n(by) + "\"/>\n";
  for (int k = 0; k <= 5; ++k) {
    s += "<line class=\"bar\" x1=\"" + n(bx + 10 * k) + "\" y1=\"" + n(by - (k % 5 == 0 ? 2.5 : 1.5)) + "\" x2=\"" +
         n(bx + 10 * k) + "\" y2=\"" + n(by) + "\"/>\n";
  }
  s += "</g>\n" + text(bx + 53, by + 1, "key", "50 mm");
  s += "</svg>\n";
  return s;
}

}  // namespace vrl
