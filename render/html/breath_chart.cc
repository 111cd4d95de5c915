// The breath section of the HTML page: each note's cents against the
// blowing pressure (a log scale of pascals, one line a note coloured from
// the lowest note in blue to the highest in red, a mark where it is in
// tune), the breath curve (the pressure at which each note is in tune,
// degree by degree, joined; beside it the curve a fit asked for), and the
// table of each note's in-tune pressure and bend.
#include <algorithm>
#include <cmath>
#include <string>

#include "render/html/parts.h"
#include "render/html/svg.h"

namespace vrl::html {

namespace {

constexpr double kMaxBreathCents = 200.0;

// The colour of degree i of n: hue 220 (blue) to 0 (red).
std::string note_colour(std::size_t i, std::size_t n) {
  const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
  return "hsl(" + svg_number(220.0 * (1.0 - t)) + ",70%,45%)";
}

// Round pressures (1, 2, 5 times a power of ten; finer steps when fewer
// than three fall inside) within [lo, hi], and the ends when fewer than two
// do.
std::vector<double> pressure_ticks(double lo, double hi) {
  const auto within = [lo, hi](std::initializer_list<double> mantissas) {
    std::vector<double> ticks;
    for (double decade = std::pow(10.0, std::floor(std::log10(lo))); decade <= hi; decade *= 10.0) {
      for (double m : mantissas) {
        const double v = m * decade;
        if (v >= lo * (1.0 - 1e-9) && v <= hi * (1.0 + 1e-9)) ticks.push_back(v);
      }
    }
    return ticks;
  };
  std::vector<double> ticks = within({1.0, 2.0, 5.0});
  if (ticks.size() < 3) ticks = within({1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 7.0});
  if (ticks.size() < 2) ticks = {lo, hi};
  return ticks;
}

std::string pa_text(double pa) { return fixed_decimals(pa, pa < 10.0 ? 1 : 0); }

std::string cents_chart(const PageBreath& b) {
  const double W = 960.0, L = 64.0, R = 20.0, T = 20.0, plot_h = 300.0, B = 46.0;
  const double plot_w = W - L - R, H = T + plot_h + B;
  double largest = 10.0;
  for (const BreathNote& n : b.notes) {
    for (float v : n.cents) {
      if (std::isfinite(v)) largest = std::max(largest, std::fabs(static_cast<double>(v)));
    }
  }
  const double limit = std::ceil(std::min(largest, kMaxBreathCents) / 10.0) * 10.0;
  const LinearScale y{-limit, limit, T + plot_h, T};
  const LinearScale x{std::log(b.low_pa), std::log(b.high_pa), L, L + plot_w};
  SvgCanvas c(W, H,
              SvgAttributes("chart")
                  .set("id", "breath-chart")
                  .set("role", "img")
                  .set("aria-label", "Each note's deviation in cents against the blowing pressure in pascals"));
  cents_frame(c, y, limit, L, T, plot_w, plot_h);
  c.line(L, y(0.0), L + plot_w, y(0.0), SvgAttributes("zero-line"));
  std::vector<Tick> ticks;
  for (double p : pressure_ticks(b.low_pa, b.high_pa)) ticks.push_back({x(std::log(p)), pa_text(p)});
  bottom_axis(c, ticks, T + plot_h, L, L + plot_w, T);
  c.text(L + plot_w / 2.0, H - 6.0, "blowing pressure, Pa (log scale)", Anchor::kMiddle, SvgAttributes("axis-title"));

  for (std::size_t i = 0; i < b.notes.size(); ++i) {
    const BreathNote& n = b.notes[i];
    const std::string colour = note_colour(i, b.notes.size());
    c.begin_group(SvgAttributes("breath-note")
                      .set("data-degree", std::to_string(n.degree))
                      .set("data-in-tune-pa", exact_float(n.in_tune_pa)));
    // A line broken where the note has no mode or leaves the chart.
    std::vector<SvgPoint> run;
    const auto flush = [&] {
      c.polyline(run, SvgAttributes().set("fill", "none").set("stroke", colour).set("stroke-width", 1.5));
      run.clear();
    };
    for (std::size_t k = 0; k < n.cents.size() && k < b.pressures.size(); ++k) {
      const double v = static_cast<double>(n.cents[k]);
      if (!std::isfinite(v) || std::fabs(v) > limit) {
        flush();
        continue;
      }
      run.push_back({x(std::log(static_cast<double>(b.pressures[k]))), y(v)});
    }
    flush();
    c.end_group();
  }
  // The marks over every line.
  for (std::size_t i = 0; i < b.notes.size(); ++i) {
    const BreathNote& n = b.notes[i];
    const std::string colour = note_colour(i, b.notes.size());
    if (std::isfinite(n.in_tune_pa)) {
      c.circle(x(std::log(static_cast<double>(n.in_tune_pa))), y(0.0), 3.0,
               SvgAttributes().set("fill", colour).set("stroke", "white"),
               std::to_string(n.degree) + " " + n.name + ": in tune at " + pa_text(n.in_tune_pa) + " Pa");
    }
  }
  return c.finish();
}

std::string curve_chart(const PageBreath& b) {
  const double W = 960.0, L = 64.0, R = 20.0, T = 20.0, plot_h = 240.0, B = 46.0;
  const double plot_w = W - L - R, H = T + plot_h + B;
  const std::size_t n = b.notes.size();
  const double band = plot_w / static_cast<double>(std::max<std::size_t>(n, 1));
  // The pressures drawn, a quarter beyond them each way; none: the range.
  double lo = INFINITY, hi = 0.0;
  const auto take = [&](float p) {
    if (std::isfinite(p) && p > 0.0f) {
      lo = std::min(lo, static_cast<double>(p) / 1.25);
      hi = std::max(hi, static_cast<double>(p) * 1.25);
    }
  };
  for (float p : b.asked_pa) take(p);
  for (const BreathNote& note : b.notes) take(note.in_tune_pa);
  if (!(lo < hi)) {
    lo = b.low_pa;
    hi = b.high_pa;
  }
  lo = std::max(lo, b.low_pa);
  hi = std::min(hi, b.high_pa);
  const LinearScale y{std::log(lo), std::log(hi), T + plot_h, T};
  SvgCanvas c(
      W, H,
      SvgAttributes("chart")
          .set("id", "breath-curve")
          .set("role", "img")
          .set("aria-label", "The pressure at which each note is in tune, from the lowest note to the highest"));
  std::vector<Tick> ticks;
  for (double p : pressure_ticks(lo, hi)) ticks.push_back({y(std::log(p)), pa_text(p)});
  left_axis(c, ticks, L, T, T + plot_h, L + plot_w);
  c.text(16.0, T + plot_h / 2.0, "in tune at, Pa", Anchor::kMiddle, SvgAttributes("axis-title"), -90.0);
  const auto cx = [&](std::size_t i) { return L + (static_cast<double>(i) + 0.5) * band; };
  const auto draw = [&](const std::vector<float>& pa, const SvgAttributes& line, const char* id) {
    std::vector<SvgPoint> run;
    c.begin_group(SvgAttributes().set("id", id));
    for (std::size_t i = 0; i < n && i < pa.size(); ++i) {
      if (!std::isfinite(pa[i])) {
        c.polyline(run, line);
        run.clear();
        continue;
      }
      run.push_back({cx(i), y(std::log(static_cast<double>(pa[i])))});
    }
    c.polyline(run, line);
    c.end_group();
  };
  if (!b.asked_pa.empty()) {
    draw(
        b.asked_pa,
        SvgAttributes().set("fill", "none").set("stroke", "#888").set("stroke-width", 2).set("stroke-dasharray", "6 4"),
        "breath-asked");
  }
  std::vector<float> reached;
  for (const BreathNote& note : b.notes) reached.push_back(note.in_tune_pa);
  draw(reached, SvgAttributes().set("fill", "none").set("stroke", "#1f5fa8").set("stroke-width", 2), "breath-reached");
  for (std::size_t i = 0; i < n; ++i) {
    const BreathNote& note = b.notes[i];
    if (std::isfinite(note.in_tune_pa)) {
      c.circle(cx(i), y(std::log(static_cast<double>(note.in_tune_pa))), 3.5,
               SvgAttributes().set("fill", note_colour(i, n)).set("stroke", "white"),
               std::to_string(note.degree) + " " + note.name + ": in tune at " + pa_text(note.in_tune_pa) + " Pa");
    } else if (note.high_cents < 0.0f) {  // flat at the top of the range: in tune above it
      c.text(cx(i), T + 10.0, "\u25B2", Anchor::kMiddle, SvgAttributes("beyond"));
    } else if (note.low_cents > 0.0f) {  // sharp at the bottom: in tune below it
      c.text(cx(i), T + plot_h - 2.0, "\u25BC", Anchor::kMiddle, SvgAttributes("beyond"));
    }
  }
  c.begin_group(SvgAttributes("axis"));
  c.line(L, T + plot_h, L + plot_w, T + plot_h);
  const bool names = band >= 30.0;
  for (std::size_t i = 0; i < n; ++i) {
    c.line(cx(i), T + plot_h, cx(i), T + plot_h + 4.0);
    if (names) c.text(cx(i), T + plot_h + 18.0, b.notes[i].name, Anchor::kMiddle, SvgAttributes("note-name"));
    c.text(cx(i), T + plot_h + 32.0, std::to_string(b.notes[i].degree), Anchor::kMiddle, SvgAttributes("note-degree"));
  }
  c.end_group();
  return c.finish();
}

std::string breath_table(const PageBreath& b) {
  const bool asked = !b.asked_pa.empty();
  std::string s =
      "<div class=\"scroll\">\n<table id=\"breath-table\">\n<thead><tr><th>#</th><th class=\"name\">note</th>";
  if (asked) s += "<th>asked, Pa</th>";
  s += "<th>in tune at, Pa</th><th>at " + pa_text(b.low_pa) + " Pa</th><th>at " + pa_text(b.high_pa) +
       " Pa</th><th>bend, cents</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < b.notes.size(); ++i) {
    const BreathNote& n = b.notes[i];
    std::string at = std::isfinite(n.in_tune_pa) ? pa_text(n.in_tune_pa) : std::string("none in the range");
    if (!n.also_in_tune_pa.empty()) at += " (also at " + pa_text(n.also_in_tune_pa.front()) + ")";
    if (std::isfinite(n.jump_pa)) at += " (jumps at " + pa_text(n.jump_pa) + ")";
    s += "<tr" + attribute("data-degree", std::to_string(n.degree)) + float_attribute("data-in-tune-pa", n.in_tune_pa) +
         "><td>" + std::to_string(n.degree) + "</td><td class=\"name\">" + xml_escape(n.name) + "</td>";
    if (asked) s += "<td>" + (i < b.asked_pa.size() ? pa_text(b.asked_pa[i]) : std::string("\u2014")) + "</td>";
    const float bend = n.high_cents - n.low_cents;
    s += "<td>" + xml_escape(at) + "</td><td>" + cents_text(n.low_cents) + "</td><td>" + cents_text(n.high_cents) +
         "</td><td>" + fixed_decimals(static_cast<double>(bend), 1) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n";
}

}  // namespace

std::string breath_section(const HtmlPage& page) {
  const PageBreath& b = page.breath;
  if (b.notes.empty()) return "";
  std::string s =
      "<section id=\"breath\"" + attribute("data-low-pa", svg_number(b.low_pa)) +
      attribute("data-high-pa", svg_number(b.high_pa)) +
      ">\n<h2>Breath</h2>\n<p class=\"meta\">Each note's pitch against the blowing pressure, from " +
      pa_text(b.low_pa) + " to " + pa_text(b.high_pa) +
      " Pa: the pitch rises as the player blows harder, and a note is in tune where its line crosses "
      "zero (marked); a note whose line does not cross it is not in tune in this range.</p>\n<figure>\n<div "
      "class=\"scroll\">\n";
  s += cents_chart(b);
  s += "</div>\n<ul class=\"legend\"><li>one line a note, the lowest in blue, the highest in red</li>"
       "<li><span class=\"key near\"></span>within \u00B15 cents</li>"
       "<li><span class=\"key far\"></span>within \u00B110 cents</li></ul>\n</figure>\n";
  s += "<h3>The breath curve</h3>\n<p class=\"meta\">The pressure at which each note is in tune, from the lowest "
       "note to the highest: a smooth, gently rising curve is easy to play; a jump is a note the player must "
       "force." +
       std::string(b.asked_pa.empty() ? "" : " The dashed line is the curve the fit was asked for.") +
       " \u25B2: in tune only above the range, \u25BC: only below it.</p>\n<figure>\n<div class=\"scroll\">\n";
  s += curve_chart(b);
  s += "</div>\n</figure>\n";
  s += breath_table(b);
  s += "</section>\n";
  return s;
}

std::string stages_section(const HtmlPage& page) {
  if (page.stages.empty()) return "";
  const PageStage& first = page.stages.front();
  std::string s =
      "<section id=\"stages\">\n<h2>Stages of the clay</h2>\n<p class=\"meta\">The sizes to make at each stage, "
      "wettest first, so that the fired instrument has the sizes fitted, with the water that fills the vessel and "
      "the pitch each note sounds at that stage (to check a prototype by ear).</p>\n<div class=\"scroll\">\n"
      "<table id=\"stage-table\">\n<thead><tr><th class=\"name\">stage</th><th>shrink</th>";
  for (std::size_t h = 0; h < first.DTROU_mm.size(); ++h) s += "<th>hole " + std::to_string(h + 1) + ", mm</th>";
  s += "<th>VINT, cm\u00B3</th><th>SEMB, mm\u00B2</th><th>water, g</th></tr></thead>\n<tbody>\n";
  for (const PageStage& st : page.stages) {
    s += "<tr" + attribute("data-stage", st.name) + "><td class=\"name\">" + xml_escape(st.name) + "</td><td>" +
         fixed_decimals(100.0 * st.shrink, 1) + " %</td>";
    for (float d : st.DTROU_mm) s += "<td>" + fixed_decimals(static_cast<double>(d), 2) + "</td>";
    s += "<td>" + fixed_decimals(static_cast<double>(st.VINT_cm3), 2) + "</td><td>" +
         fixed_decimals(static_cast<double>(st.SEMB_mm2), 2) + "</td><td>" +
         fixed_decimals(static_cast<double>(st.water_g), 1) + "</td></tr>\n";
  }
  s += "</tbody>\n</table>\n</div>\n<h3>Pitch at each stage, Hz</h3>\n<div class=\"scroll\">\n"
       "<table id=\"stage-pitch-table\">\n<thead><tr><th>#</th><th class=\"name\">note</th>";
  for (const PageStage& st : page.stages) s += "<th>" + xml_escape(st.name) + "</th>";
  s += "</tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < first.notes_hz.size(); ++k) {
    const NoteResult* note = k < page.notes.size() ? &page.notes[k] : nullptr;
    s += "<tr><td>" + std::to_string(k + 1) + "</td><td class=\"name\">" +
         (note ? xml_escape(note->name) : std::string()) + "</td>";
    for (const PageStage& st : page.stages) {
      const float hz = k < st.notes_hz.size() ? st.notes_hz[k] : std::numeric_limits<float>::quiet_NaN();
      s += "<td" + float_attribute("data-hz", hz) + ">" + (std::isfinite(hz) ? hz_text(hz) : std::string("no mode")) +
           "</td>";
    }
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace vrl::html
