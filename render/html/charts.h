// The charts of the HTML page on their own, each one <svg> element: the
// tuning chart of every note and the reactance chart of one note, at the
// width the page draws them or at another. The designer page draws its
// charts with these, so that they are the static page's: at the page's
// width, the same bytes as in the page.
//
// The width is in the SVG's own units, which the page shows as pixels
// when the chart is drawn at its box's width: the plot widens or narrows,
// the margins, the height and the text sizes stay, and the labels that no
// longer fit are thinned, turned or left out by the same rules as on the
// page (the tuning chart's note names turned, then every second or third;
// its deviations smaller, then none; fewer frequency ticks; the reactance
// chart's note on its scale cut short below the page's width).
#ifndef VRL_RENDER_HTML_CHARTS_H_
#define VRL_RENDER_HTML_CHARTS_H_

#include <string>

#include "engine/note_loop.h"
#include "render/html/html_report.h"

namespace vrl::html {

inline constexpr double kTuningChartWidth = 960.0;  // the static page's tuning chart
inline constexpr double kSweepChartWidth = 440.0;   // the static page's reactance charts
inline constexpr double kMinChartWidth = 200.0;     // a narrower width is drawn at this one

// The tuning chart of page.notes, with the marks before tuning when
// page.before is not empty: <svg class="chart" id="tuning-chart">, each
// note's marks in a <g class="note-mark"> with data-degree and
// data-cents. A width that is not finite is the page's.
std::string tuning_chart(const HtmlPage& page, double width = kTuningChartWidth);

// The reactance chart of one note (its sweep, poles, zeros, mode and
// target); a grey frame saying why when there is no curve to draw. A width
// that is not finite is the page's.
std::string sweep_chart(const NoteResult& note, double width = kSweepChartWidth);

}  // namespace vrl::html

#endif  // VRL_RENDER_HTML_CHARTS_H_
