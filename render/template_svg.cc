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

}  // namespace

void draw_template(const DrillTemplate& t, TemplatePainter& p) {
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

  p.begin(width, height);
  p.text(kMargin, kMargin + 3, "title", t.title, TextAnchor::kStart);
  p.text(kMargin, kMargin + 7.5, "sub",
         "Drilling template, true scale: print at 100 % (no fitting to the page); the bar below must measure 50 mm.",
         TextAnchor::kStart);
  p.text(kMargin, kMargin + 11.5, "sub", t.subtitle, TextAnchor::kStart);
  if (!t.note.empty()) p.text(kMargin, kMargin + 15.5, "warn", t.note, TextAnchor::kStart);

  if (window_w > 0.0) {
    p.rect(t.window_x_mm - window_w / 2 + dx, t.window_y_mm - window_h / 2 + dy, window_w, window_h, "window",
           t.window_area_mm2);
    p.text(t.window_x_mm + dx, t.window_y_mm + window_h / 2 + dy + 3.0, "small",
           "window " + fixed_decimals(t.window_area_mm2, 1) + " mm\u00B2", TextAnchor::kMiddle);
  }
  for (const TemplateHole& h : t.holes) {
    const double cx = h.x_mm + dx, cy = h.y_mm + dy, r = h.diameter_mm / 2;
    p.begin_group("drill", "data-hole", std::to_string(h.number));
    p.circle(cx, cy, r, "hole");
    p.line(cx - 1, cy, cx + 1, cy, "cross");
    p.line(cx, cy - 1, cx, cy + 1, "cross");
    p.text(cx, cy - r - 1.2, "num", std::to_string(h.number) + (h.finger.empty() ? "" : " " + h.finger),
           TextAnchor::kMiddle);
    if (!h.note.empty()) p.text(cx, cy + r + 2.8, "small", h.note, TextAnchor::kMiddle);
    p.end_group();
  }

  p.text(kMargin + 3, key_top, "key", "hole", TextAnchor::kEnd);
  p.text(kMargin + 8, key_top, "key", "finger", TextAnchor::kStart);
  p.text(kMargin + 34, key_top, "key", "final \u2300 mm", TextAnchor::kEnd);
  p.text(kMargin + 40, key_top, "key", "drills, in order", TextAnchor::kStart);
  p.text(kMargin + 100, key_top, "key", "tunes", TextAnchor::kStart);
  for (std::size_t i = 0; i < t.holes.size(); ++i) {
    const TemplateHole& h = t.holes[i];
    const double y = key_top + kKeyLine * static_cast<double>(i + 1);
    p.text(kMargin + 3, y, "key", std::to_string(h.number), TextAnchor::kEnd);
    p.text(kMargin + 8, y, "key", h.finger, TextAnchor::kStart);
    p.text(kMargin + 34, y, "key", fixed_decimals(h.diameter_mm, 2), TextAnchor::kEnd);
    p.text(kMargin + 40, y, "key", h.drills, TextAnchor::kStart);
    p.text(kMargin + 100, y, "key", h.note.empty() ? "(no row opens it)" : h.note, TextAnchor::kStart);
  }
  // The scale bar: 50 mm with a tick every 10 mm.
  const double bx = kMargin, by = bar_top + 4.0;
  p.begin_group("scale", "data-length-mm", "50");
  p.line(bx, by, bx + 50, by, "bar");
  for (int k = 0; k <= 5; ++k) p.line(bx + 10 * k, by - (k % 5 == 0 ? 2.5 : 1.5), bx + 10 * k, by, "bar");
  p.end_group();
  p.text(bx + 53, by + 1, "key", "50 mm", TextAnchor::kStart);
}

namespace {

// The SVG document, in mm units.
class SvgPainter : public TemplatePainter {
 public:
  void begin(double width, double height) override {
    s_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(width) + "mm\" height=\"" + n(height) +
          "mm\" viewBox=\"0 0 " + n(width) + " " + n(height) + "\">\n";
    s_ +=
        "<style>@page{size:A4;margin:10mm}text{font-family:sans-serif;fill:#111}.title{font-size:4.2px;"
        "font-weight:bold}.sub{font-size:2.8px;fill:#444}.warn{font-size:2.8px;fill:#a00}.num{font-size:3px;"
        "font-weight:bold}.small{font-size:2.4px}.key{font-size:2.8px}.hole{fill:none;stroke:#000;stroke-width:"
        "0.2}.cross{stroke:#000;stroke-width:0.1}.window{fill:none;stroke:#000;stroke-width:0.2;stroke-dasharray:"
        "1 0.6}.bar{stroke:#000;stroke-width:0.4}</style>\n";
    s_ += "<rect x=\"0\" y=\"0\" width=\"" + n(width) + "\" height=\"" + n(height) + "\" fill=\"#fff\"/>\n";
  }
  void begin_group(std::string_view cls, std::string_view data, std::string_view value) override {
    s_ += "<g class=\"" + std::string(cls) + "\" " + std::string(data) + "=\"" + xml_escape(value) + "\">\n";
  }
  void end_group() override { s_ += "</g>\n"; }
  void circle(double cx, double cy, double r, std::string_view cls) override {
    s_ += "<circle class=\"" + std::string(cls) + "\" cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" r=\"" + n(r) + "\"/>\n";
  }
  void line(double x1, double y1, double x2, double y2, std::string_view cls) override {
    s_ += "<line class=\"" + std::string(cls) + "\" x1=\"" + n(x1) + "\" y1=\"" + n(y1) + "\" x2=\"" + n(x2) +
          "\" y2=\"" + n(y2) + "\"/>\n";
  }
  void rect(double x, double y, double w, double h, std::string_view cls, double area_mm2) override {
    s_ += "<rect class=\"" + std::string(cls) + "\" x=\"" + n(x) + "\" y=\"" + n(y) + "\" width=\"" + n(w) +
          "\" height=\"" + n(h) + "\" data-area-mm2=\"" + n(area_mm2) + "\"/>\n";
  }
  void text(double x, double y, std::string_view cls, std::string_view content, TextAnchor anchor) override {
    const char* a = anchor == TextAnchor::kMiddle ? "middle" : anchor == TextAnchor::kEnd ? "end" : "start";
    s_ += "<text class=\"" + std::string(cls) + "\" x=\"" + n(x) + "\" y=\"" + n(y) + "\" text-anchor=\"" + a + "\">" +
          xml_escape(content) + "</text>\n";
  }
  std::string finish() { return std::move(s_) + "</svg>\n"; }

 private:
  std::string s_;
};

}  // namespace

std::string template_svg(const DrillTemplate& t) {
  SvgPainter p;
  draw_template(t, p);
  return p.finish();
}

}  // namespace vrl
