// The player's fingering chart: one small drawing a degree, the holes in
// the layout's arrangement (closed ones filled), with the note's name and
// octave and its predicted cents under it, in rows on one A4 page, as a
// standalone SVG whose size is given in millimetres, or as the same
// drawing to put inside a page.
#ifndef VRL_RENDER_FINGER_CHART_SVG_H_
#define VRL_RENDER_FINGER_CHART_SVG_H_

#include <string>
#include <vector>

#include "fingering/layout.h"

namespace vrl {

struct ChartDegree {
  std::string name;      // "DO#5", the note the degree aims at
  std::vector<int> row;  // one code per hole: 0 open, any other closed
  float cents = 0.0f;    // predicted, against its target (NaN: no mode)
  int playability = -1;  // its cost; -1: not shown
};

struct FingerChart {
  std::string title;     // the description's title
  std::string subtitle;  // what the chart is ("the chosen fingerings, vrl-finger 1.1.0")
  const HoleLayout* layout = nullptr;
  std::vector<ChartDegree> degrees;
};

// The note's name with its octave (LA4 at 440 Hz, octaves from DO), from
// the frequency of its target, unless the name already holds a digit.
std::string note_with_octave(const std::string& name, float target_hz);

// The chart as a standalone SVG document of 210 mm by 297 mm (an A4 page,
// its viewBox in mm). Up to 60 degrees fit, the drawings smaller as they
// are more. A default arrangement carries kDrawingOnly.
// REQUIRES: chart.layout gives every hole of the rows.
std::string finger_chart_svg(const FingerChart& chart);

// The same drawing as an <svg> element for an HTML page, 100 % wide.
std::string finger_chart_element(const FingerChart& chart);

}  // namespace vrl

#endif  // VRL_RENDER_FINGER_CHART_SVG_H_
