// The tolerance study's section of the HTML page: the shares of
// instruments with every note within +-10 cents of its target and of the
// design's own pitch; the spread chart: for each degree, the cents over
// the instruments as a box and whiskers (whiskers at the 5th and 95th
// percentiles, the box from the 25th to the 75th, a line at the median, a
// mark at the mean), over the bands at +-5 and +-10 cents, a figure beyond
// the chart's range drawn at its edge, an arrow there pointing on; and the
// values, the most critical first, with the spread each one's error alone
// gives the note it moves most.
#include <algorithm>
#include <cmath>
#include <string>

#include "render/html/parts.h"
#include "render/html/svg.h"
#include "vrl/summary.h"

namespace vrl::html {

namespace {

constexpr double kMaxChartCents = 100.0;

std::string spread_chart(const HtmlPage& page) {
  const std::vector<PageSpread>& spread = page.spread.notes;
  const double W = 960.0, L = 64.0, R = 20.0, T = 20.0, plot_h = 270.0, B = 46.0;
  const double plot_w = W - L - R, H = T + plot_h + B;
  const std::size_t n = spread.size();
  const double band = plot_w / static_cast<double>(std::max<std::size_t>(n, 1));

  double largest = 0.0;
  for (const PageSpread& s : spread) {
    for (float v : {s.p5, s.p95}) {
      if (std::isfinite(v)) largest = std::max(largest, std::fabs(static_cast<double>(v)));
    }
  }
  const double limit = std::max(15.0, std::ceil(std::min(largest, kMaxChartCents) / 5.0) * 5.0 + 5.0);
  const LinearScale y{-limit, limit, T + plot_h, T};
  const auto at = [&](float v) { return y(std::clamp(static_cast<double>(v), -limit, limit)); };

  SvgCanvas c(W, H,
              SvgAttributes("chart")
                  .set("id", "spread-chart")
                  .set("role", "img")
                  .set("aria-label", "Spread of each note's deviation over the instruments drawn, in cents"));
  cents_frame(c, y, limit, L, T, plot_w, plot_h);
  c.line(L, y(0.0), L + plot_w, y(0.0), SvgAttributes("zero-line"));

  const double box_w = std::clamp(band * 0.5, 4.0, 28.0);
  for (std::size_t i = 0; i < n; ++i) {
    const PageSpread& s = spread[i];
    const double cx = L + (static_cast<double>(i) + 0.5) * band;
    SvgAttributes group("spread-mark");
    group.set("data-degree", std::to_string(s.degree))
        .set("data-p5", exact_float(s.p5))
        .set("data-p25", exact_float(s.p25))
        .set("data-median", exact_float(s.median))
        .set("data-p75", exact_float(s.p75))
        .set("data-p95", exact_float(s.p95))
        .set("data-mean", exact_float(s.mean))
        .set("data-sd", exact_float(s.sd))
        .set("data-without-mode", std::to_string(s.without_mode));
    c.begin_group(group);
    c.line(cx, at(s.p95), cx, at(s.p75), SvgAttributes("whisker"));
    c.line(cx, at(s.p25), cx, at(s.p5), SvgAttributes("whisker"));
    for (float end : {s.p5, s.p95}) {
      c.line(cx - box_w / 4.0, at(end), cx + box_w / 4.0, at(end), SvgAttributes("whisker"));
    }
    const double top = at(s.p75), bottom = at(s.p25);
    c.rect(cx - box_w / 2.0, top, box_w, std::max(bottom - top, 1.0), SvgAttributes("box"));
    c.line(cx - box_w / 2.0, at(s.median), cx + box_w / 2.0, at(s.median), SvgAttributes("median"));
    const std::string tip = std::to_string(s.degree) + " " + s.name + ": mean " + cents_text(s.mean) + ", sd " +
                            fixed_decimals(static_cast<double>(s.sd), 1) + ", 5-95 % " + cents_text(s.p5) + " to " +
                            cents_text(s.p95) + " cents" +
                            (s.without_mode > 0 ? ", " + std::to_string(s.without_mode) + " without a mode" : "");
    c.circle(cx, at(s.mean), 2.5, SvgAttributes("mean"), tip);
    if (s.p95 > limit) c.text(cx, T + 9.0, "\u25B2", Anchor::kMiddle, SvgAttributes("beyond"));
    if (s.p5 < -limit) c.text(cx, T + plot_h - 2.0, "\u25BC", Anchor::kMiddle, SvgAttributes("beyond"));
    c.end_group();
  }

  c.begin_group(SvgAttributes("axis"));
  c.line(L, T + plot_h, L + plot_w, T + plot_h);
  const bool names = n == 0 || band >= 30.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double cx = L + (static_cast<double>(i) + 0.5) * band;
    c.line(cx, T + plot_h, cx, T + plot_h + 4.0);
    if (names) c.text(cx, T + plot_h + 18.0, spread[i].name, Anchor::kMiddle, SvgAttributes("note-name"));
    c.text(cx, T + plot_h + 32.0, std::to_string(spread[i].degree), Anchor::kMiddle, SvgAttributes("note-degree"));
  }
  c.end_group();
  return c.finish();
}

double share_of(long count, long samples) {
  return samples > 0 ? 100.0 * static_cast<double>(count) / static_cast<double>(samples) : 0.0;
}

// The values by the spread each alone causes, the largest first.
std::string ranking_table(const PageStudy& study) {
  if (study.ranking.empty()) return "";
  std::string s =
      "<h3>Which error matters most</h3>\n<p class=\"meta\">Each value's error alone, the others made exactly: the "
      "spread it gives the note it moves most (its slope times its standard deviation, in cents), the most critical "
      "first.</p>\n<div class=\"scroll\">\n<table id=\"ranking-table\">\n<thead><tr><th>#</th><th "
      "class=\"name\">value</th><th>spread drawn</th><th>alone, cents</th><th class=\"name\">on note</th></tr></thead>"
      "\n<tbody>\n";
  for (std::size_t i = 0; i < study.ranking.size(); ++i) {
    const PageRanked& r = study.ranking[i];
    const std::string unit = r.unit == "cm3" ? "cm\u00B3" : r.unit == "mm2" ? "mm\u00B2" : r.unit;
    const std::string sigma = shortest_decimal(r.sigma) + (unit.empty() ? "" : " " + unit);
    std::string on = r.degree > 0 ? std::to_string(r.degree) + " " + r.note : "";
    if (r.without_slope > 0) {
      on += std::string(on.empty() ? "" : " ") + "(" + std::to_string(r.without_slope) +
            (r.without_slope == 1 ? " note" : " notes") + " without a slope, left out)";
    }
    s += "<tr" + attribute("data-value", r.name) + attribute("data-alone", exact_float(r.cents)) +
         attribute("data-degree", std::to_string(r.degree)) + "><td>" + std::to_string(i + 1) +
         "</td><td class=\"name\">" + xml_escape(r.name) + "</td><td>" + xml_escape(sigma) + "</td><td>" +
         (std::isfinite(r.cents) ? fixed_decimals(static_cast<double>(r.cents), 2) : std::string("\u2013")) +
         "</td><td class=\"name\">" + xml_escape(on) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n";
}

}  // namespace

std::string spread_section(const HtmlPage& page) {
  const PageStudy& study = page.spread;
  if (study.notes.empty()) return "";
  const std::string samples = std::to_string(study.samples);
  const double share = share_of(study.within_all, study.samples);
  const double share_design = share_of(study.within_all_design, study.samples);
  std::string s = "<section id=\"spread\"" + attribute("data-samples", samples) +
                  attribute("data-within", std::to_string(study.within_all)) +
                  attribute("data-within-design", std::to_string(study.within_all_design)) +
                  ">\n<h2>Tolerance study</h2>\n<p class=\"meta\">How far each note strays over " + samples +
                  " instruments made with random errors, each a standard deviation: <code>" + xml_escape(study.errors) +
                  "</code> (diameters and lengths in mm, volumes in cm\u00B3, areas in mm\u00B2, or % of the "
                  "value).</p>\n<p id=\"within-target\">Every note within \u00B110 cents of " +
                  xml_escape(study.against) + ": <strong>" + std::to_string(study.within_all) + " of " + samples +
                  " instruments (" + fixed_decimals(share, 1) +
                  " %)</strong></p>\n<p id=\"within-design\">Every note within \u00B110 cents of the design's own "
                  "pitch: <strong>" +
                  std::to_string(study.within_all_design) + " of " + samples + " instruments (" +
                  fixed_decimals(share_design, 1) +
                  " %)</strong> <span class=\"meta\">(the making alone, whatever the design's own "
                  "error)</span></p>\n<figure>\n<div class=\"scroll\">\n";
  s += spread_chart(page);
  s += "</div>\n<ul class=\"legend\">";
  s += "<li><span class=\"key box\"></span>25th to 75th percentile, median line</li>";
  s += "<li><span class=\"key whisker\"></span>5th to 95th percentile</li>";
  s += "<li><span class=\"key mean\"></span>mean</li>";
  s += "<li><span class=\"key near\"></span>within \u00B15 cents</li>";
  s += "<li><span class=\"key far\"></span>within \u00B110 cents</li>";
  s += "<li>\u25B2\u25BC beyond the chart</li>";
  s += "</ul>\n<p class=\"meta\">A note that finds no mode counts as " +
       shortest_decimal(static_cast<float>(kNoModeCents)) + " cents.</p>\n</figure>\n";
  s += ranking_table(study);
  s += "</section>\n";
  return s;
}

}  // namespace vrl::html
