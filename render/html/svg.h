// A small SVG writer for the HTML report: lines, polylines, marks, text and
// axes drawn into a string, every number formatted compactly and the same
// way on every machine, every text escaped. The output is XML (and so also
// valid inside an HTML5 page): elements closed, attributes quoted, no
// entity but the five XML ones.
//
//   SvgCanvas c(400, 200, SvgAttributes("chart").set("aria-label", "tuning"));
//   c.line(0, 100, 400, 100, SvgAttributes("zero"));
//   c.text(200, 20, "RE# <4>", Anchor::kMiddle);
//   std::string svg = c.finish();
#ifndef VRL_RENDER_HTML_SVG_H_
#define VRL_RENDER_HTML_SVG_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrl {

// Text made safe for HTML or XML content and quoted attributes: & < > " '
// become references. The text is taken as UTF-8; each ill-formed part of
// it becomes U+FFFD as in every output (render/utf8.h), and so does a
// control character that XML forbids (all below U+0020 but tab, line feed
// and carriage return; DEL).
std::string xml_escape(std::string_view text);

// A value rounded to a fixed number of decimals, for people. A value that
// rounds to zero shows no sign; negative values carry U+2212 (minus sign);
// with plus, positive values carry '+'. NaN and infinities: U+2014 (dash).
// Negative decimals count as 0.
std::string fixed_decimals(double value, int decimals, bool plus = false);

// A coordinate or length for SVG: rounded to 2 decimals (from the exact
// binary value, a tie to even), trailing zeros and point dropped, never "-0". Non-finite values: "0" (a coordinate must
// be a number; callers keep non-finite values out of drawings).
std::string svg_number(double value);

// The attributes of one element, in the order set, each value escaped.
class SvgAttributes {
 public:
  SvgAttributes() = default;
  explicit SvgAttributes(std::string_view css_class);  // class="css_class"

  SvgAttributes& set(std::string_view name, std::string_view value);
  SvgAttributes& set(std::string_view name, const char* value) { return set(name, std::string_view(value)); }
  SvgAttributes& set(std::string_view name, double number);  // as svg_number

  // " name=\"value\"" for each attribute.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

enum class Anchor { kStart, kMiddle, kEnd };

struct SvgPoint {
  double x;
  double y;
};

// One <svg> element with viewBox "0 0 width height" and no fixed size: it
// scales with the width the page gives it.
class SvgCanvas {
 public:
  SvgCanvas(double width, double height, const SvgAttributes& attributes = {});

  void line(double x1, double y1, double x2, double y2, const SvgAttributes& a = {});
  void rect(double x, double y, double width, double height, const SvgAttributes& a = {});
  // A circle; a non-empty tooltip becomes its <title> (the browser's hover text).
  void circle(double cx, double cy, double r, const SvgAttributes& a = {}, std::string_view tooltip = {});
  // Fewer than two points draw nothing.
  void polyline(std::span<const SvgPoint> points, const SvgAttributes& a = {});
  void polygon(std::span<const SvgPoint> points, const SvgAttributes& a = {}, std::string_view tooltip = {});
  // Text at (x, y) on its baseline, turned by degrees (clockwise) about (x, y).
  void text(double x, double y, std::string_view content, Anchor anchor = Anchor::kStart, const SvgAttributes& a = {},
            double degrees = 0.0);

  void begin_group(const SvgAttributes& a);
  void end_group();

  // Closes open groups and the <svg>; the canvas is then spent.
  std::string finish();

 private:
  std::string out_;
  int open_groups_ = 0;
};

// A linear map from data values [d0, d1] to pixels [p0, p1] (p1 < p0 for
// a y axis growing upwards). A zero-width data interval maps to the middle.
struct LinearScale {
  double d0, d1, p0, p1;
  double operator()(double v) const;
};

// Round tick values within [lo, hi], steps of 1, 2 or 5 times a power of
// ten, the step chosen so that the number of ticks in the interval comes
// nearest count.
std::vector<double> nice_ticks(double lo, double hi, int count);

// A tick at pixel position at, with its label.
struct Tick {
  double at;
  std::string label;
};

// Keeps, of ticks sorted by position, only those at least min_gap pixels
// from the last kept one, walking outwards from the tick at index anchor on
// both sides (so the anchor, zero say, always stays).
std::vector<Tick> thin_ticks(std::span<const Tick> ticks, std::size_t anchor, double min_gap);

// A vertical axis line at x from y_top to y_bottom with the ticks on its
// left and their labels right-aligned; grid_right > x also draws each
// tick's grid line across to grid_right.
void left_axis(SvgCanvas& c, std::span<const Tick> ticks, double x, double y_top, double y_bottom, double grid_right);

// A horizontal axis line at y from x_left to x_right with ticks below and
// centred labels; grid_top < y also draws grid lines up to grid_top.
void bottom_axis(SvgCanvas& c, std::span<const Tick> ticks, double y, double x_left, double x_right, double grid_top);

}  // namespace vrl

#endif  // VRL_RENDER_HTML_SVG_H_
