// The 1:1 drilling template: an SVG whose width and height are given in
// millimetres over a viewBox of the same millimetres, so that printed at
// 100 % every length on paper is the length drawn. Each hole is a circle
// of its final diameter centred at its layout position, with a cross at
// the centre to start the drill, its number and finger above it and the
// note it tunes under it; a key lists every hole's drills. The window is
// drawn as a rectangle of its area; a 50 mm scale bar checks the print.
#ifndef VRL_RENDER_TEMPLATE_SVG_H_
#define VRL_RENDER_TEMPLATE_SVG_H_

#include <string>
#include <string_view>
#include <vector>

namespace vrl {

struct TemplateHole {
  int number = 0;                 // 1-based
  std::string finger;             // may be empty
  double x_mm = 0.0, y_mm = 0.0;  // the layout's position
  double diameter_mm = 0.0;       // the final diameter
  std::string drills;             // "2.0, 2.5, then 3.0 mm"
  std::string note;               // the note it is tuned on ("LA#4"); empty: none
};

struct DrillTemplate {
  std::string title;     // the description's title
  std::string subtitle;  // what the template is of ("vrl.tuned.dat, vrl-tune 1.1.0")
  std::string note;      // a line that must be printed with it (kDrawingOnly for a default arrangement); may be empty
  std::vector<TemplateHole> holes;
  double window_x_mm = 0.0, window_y_mm = 0.0;  // the window's centre
  double window_width_mm = 0.0;                 // across the jet; 0: drawn as a square
  double window_area_mm2 = 0.0;
};

enum class TextAnchor { kStart, kMiddle, kEnd };

// What the template is drawn with, in mm from the page's top left (y
// down). The class names the element's style: "title", "sub", "warn",
// "num", "small", "key" for texts (their baseline at y), "hole",
// "cross", "window", "bar" for outlines.
class TemplatePainter {
 public:
  virtual ~TemplatePainter() = default;
  virtual void begin(double width_mm, double height_mm) = 0;  // first, once
  virtual void begin_group(std::string_view cls, std::string_view data, std::string_view value) = 0;
  virtual void end_group() = 0;
  virtual void circle(double cx, double cy, double r, std::string_view cls) = 0;
  virtual void line(double x1, double y1, double x2, double y2, std::string_view cls) = 0;
  virtual void rect(double x, double y, double w, double h, std::string_view cls, double area_mm2) = 0;
  virtual void text(double x, double y, std::string_view cls, std::string_view content, TextAnchor anchor) = 0;
};

// The template drawn on p.
void draw_template(const DrillTemplate& t, TemplatePainter& p);

// The template's SVG document. The drawing's origin is moved so that the
// leftmost and topmost outlines lie inside the margin: positions keep
// their differences, to the 0.01 mm the numbers are written with.
std::string template_svg(const DrillTemplate& t);

}  // namespace vrl

#endif  // VRL_RENDER_TEMPLATE_SVG_H_
