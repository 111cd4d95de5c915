// The SVG writer: escaping of hostile and broken text, the number formats
// (rounded ones for people, compact coordinates), tick choice and
// thinning, and the exact markup of a small drawing.
#include "render/html/svg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vrl {
namespace {

TEST(HtmlSvg, XmlEscape) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Tab, CR and LF pass unchanged, while BEL, ESC, DEL and broken UTF-8 become U+FFFD, the bytes
  // EF BF BD. The number of replacements counts too: the cut E2 82 gives one, the overlong C0 AF
  // two, the surrogate ED A0 80 three.
  const Case cases[] = {
      {"plain text 440 Hz", "plain text 440 Hz"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
      {"&amp;", "&amp;amp;"},  // an entity in the text stays text
      {"fl\xC3\xBBte \xE2\x80\x94 \xF0\x9F\x8E\xB5", "fl\xC3\xBBte \xE2\x80\x94 \xF0\x9F\x8E\xB5"},  // UTF-8 kept
      {"fl\xFBte \xE9t\xE9", "fl\xEF\xBF\xBDte \xEF\xBF\xBDt\xEF\xBF\xBD"},  // stray bytes, as in the JSON
      {"tab\tand\rCR\n", "tab\tand\rCR\n"},
      {"bell\x07 esc\x1B del\x7F", "bell\xEF\xBF\xBD esc\xEF\xBF\xBD del\xEF\xBF\xBD"},
      {"\xC2\x85", "\xEF\xBF\xBD"},                              // a C1 control, even well encoded
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // a cut sequence is one part
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/': two stray bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},                          // U+FFFE, not a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xml_escape(c.input), c.expected) << "input: " << c.input;
  }
  // The length 8 (3 + 1 + 4) is given because a plain char pointer would end at the NUL, so this
  // case cannot stand in the table above. The expected text is split because the b of "byte" is a
  // hex digit and would be read into the escape before it.
  EXPECT_EQ(xml_escape(std::string("nul\0byte", 8)),
            "nul\xEF\xBF\xBD"
            "byte");
}

TEST(HtmlSvg, FixedDecimalsForPeople) {
  struct Case {
    double value;
    int decimals;
    bool plus;
    std::string expected;
  };
  // The sign is settled after rounding: -0.04 at one decimal is 0.0, with neither minus nor plus.
  // A negative count of decimals acts as 0, so 2.5 with -3 gives 2. Negative results carry the
  // typographic minus U+2212, and non-finite values become an em dash.
  const Case cases[] = {
      {-5.39493, 1, true, "\u22125.4"},
      {37.7687, 1, true, "+37.8"},
      {37.7687, 1, false, "37.8"},
      {-0.04, 1, true, "0.0"},  // rounds to zero: no sign
      {-0.0, 2, false, "0.00"},
      {523.2511, 2, false, "523.25"},
      {1046.4999, 2, false, "1046.50"},
      {1e12, 0, false, "1000000000000"},
      {2.5, -3, false, "2"},  // ties to even, as printf
      {1.0, 400, false, "1." + std::string(400, '0')},
      {std::nan(""), 1, true, "\u2014"},
      {-HUGE_VAL, 2, false, "\u2014"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_decimals(c.value, c.decimals, c.plus), c.expected) << c.value << " " << c.decimals;
  }
  // The widest double: a minus sign (3 bytes), 309 digits, the point, 5 decimals.
  EXPECT_EQ(fixed_decimals(-std::numeric_limits<double>::max(), 5).size(), 3u + 309u + 1u + 5u);
}

// Coordinates get at most two decimals, no trailing zeros and an ASCII minus, as SVG needs. NaN or
// infinity gives 0, so the attribute still holds a number.
TEST(HtmlSvg, SvgNumberIsCompact) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {12.0, "12"},   {12.5, "12.5"},   {12.345678, "12.35"}, {-3.1, "-3.1"},      {-0.001, "0"},   {0.0, "0"},
      {100.0, "100"}, {1e6, "1000000"}, {0.07, "0.07"},       {std::nan(""), "0"}, {HUGE_VAL, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(svg_number(c.value), c.expected) << c.value;
  }
}

// The count is a wish: -40 to 40 with 8 gives nine ticks, 10 apart, and -15 to 15 with 8 gives
// seven, 5 apart. Ticks stay inside the interval, so the sweep from 369.415 starts at 400.
TEST(HtmlSvg, NiceTicks) {
  struct Case {
    double lo, hi;
    int count;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {-40, 40, 8, {-40, -30, -20, -10, 0, 10, 20, 30, 40}},
      {369.415, 680.226, 6, {400, 450, 500, 550, 600, 650}},  // a pendant sweep in Hz
      {986.2, 1816.0, 6, {1000, 1200, 1400, 1600, 1800}},
      {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {-15, 15, 8, {-15, -10, -5, 0, 5, 10, 15}},
      {5, 5, 6, {}},  // no interval
      {7, 3, 6, {}},
      {0, std::nan(""), 6, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = nice_ticks(c.lo, c.hi, c.count);
    // ASSERT ends the test on a wrong size, since the loop below indexes expected by the positions
    // of got and could run past its end.
    ASSERT_EQ(got.size(), c.expected.size()) << c.lo << " " << c.hi;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The tolerance follows the width of the interval, 8e-8 for -40 to 40, since a step such as
      // 0.2 has no exact double.
      EXPECT_NEAR(got[i], c.expected[i], 1e-9 * std::fabs(c.hi - c.lo)) << c.lo << " " << c.hi << " tick " << i;
    }
  }
  // Comparing bits tells +0 from -0, which == takes as equal. Index 4 is the middle of the nine
  // ticks.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(nice_ticks(-40, 40, 8)[4]), 0u);  // zero is +0, shown "0"
}

TEST(HtmlSvg, ThinTicksKeepsTheAnchorAndSpacing) {
  const std::vector<Tick> ticks = {{100, "a"}, {95, "b"}, {90, "zero"}, {70, "c"}, {68, "d"}, {40, "e"}, {39, "f"}};
  std::string kept;
  // Spacing is measured from the last tick kept, going out from the anchor at index 2: c at 70 is
  // 20 from zero and stays, d is 22 from zero but 2 from c and goes, e is 30 from c and stays.
  for (const Tick& t : thin_ticks(ticks, 2, 15.0)) kept += t.label + " ";
  EXPECT_EQ(kept, "zero c e ");  // b is 5 from zero, a 10: both too near
  kept.clear();
  for (const Tick& t : thin_ticks(ticks, 2, 1.0)) kept += t.label + " ";
  // e at 40 and f at 39 are exactly the spacing apart, so a gap equal to it is enough.
  EXPECT_EQ(kept, "a b zero c d e f ");
  EXPECT_TRUE(thin_ticks({}, 0, 15.0).empty());
}

TEST(HtmlSvg, CanvasMarkup) {
  SvgCanvas c(200, 100.5, SvgAttributes("chart").set("aria-label", "R&D \"test\""));
  c.line(0, 50, 200, 50.004, SvgAttributes("zero"));
  c.begin_group(SvgAttributes("mark").set("data-cents", "-5.39493"));
  c.circle(10, 20.25, 5, SvgAttributes("dot"), "RE <3>");
  const SvgPoint points[] = {{0, 0}, {1.5, -2.126}, {3, 4}};
  c.polyline(points, SvgAttributes("curve"));
  c.polyline(std::span<const SvgPoint>(points, 1));  // one point: nothing
  // The text turns about its own point, hence rotate(-45 100 90) in the markup.
  c.text(100, 90, "LA# & SI", Anchor::kMiddle, SvgAttributes("name"), -45);
  c.rect(1, 2, 3, 4);
  const std::string svg = c.finish();  // closes the group
  EXPECT_EQ(svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100.5\" class=\"chart\" "
            "aria-label=\"R&amp;D &quot;test&quot;\">\n"
            "<line x1=\"0\" y1=\"50\" x2=\"200\" y2=\"50\" class=\"zero\"/>\n"
            "<g class=\"mark\" data-cents=\"-5.39493\">\n"
            "<circle cx=\"10\" cy=\"20.25\" r=\"5\" class=\"dot\"><title>RE &lt;3&gt;</title></circle>\n"
            "<polyline points=\"0,0 1.5,-2.13 3,4\" class=\"curve\"/>\n"
            "<text x=\"100\" y=\"90\" text-anchor=\"middle\" transform=\"rotate(-45 100 90)\" "
            "class=\"name\">LA# &amp; SI</text>\n"
            "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>\n"
            "</g>\n"
            "</svg>\n");
}

TEST(HtmlSvg, Axes) {
  SvgCanvas c(100, 100);
  const Tick y_ticks[] = {{80, "0"}, {20, "+10"}};
  // The axis stands at x = 30 from y = 10 to 90, its grid lines running right to 95. For the tick
  // at 80 the mark spans 26 to 30 and the label ends at 23, its baseline 4 px lower at 84.
  left_axis(c, y_ticks, 30, 10, 90, 95);
  const Tick x_ticks[] = {{50, "500"}};
  // The label's baseline, 17 px below the axis at 107, lies outside the canvas height of 100: the
  // axis does not move it, so a caller has to leave room.
  bottom_axis(c, x_ticks, 90, 30, 95, 90);  // grid_top not above the axis: no grid line
  EXPECT_EQ(c.finish(),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n"
            "<g class=\"axis\">\n"
            "<line x1=\"30\" y1=\"80\" x2=\"95\" y2=\"80\" class=\"grid\"/>\n"
            "<line x1=\"26\" y1=\"80\" x2=\"30\" y2=\"80\"/>\n"
            "<text x=\"23\" y=\"84\" text-anchor=\"end\">0</text>\n"
            "<line x1=\"30\" y1=\"20\" x2=\"95\" y2=\"20\" class=\"grid\"/>\n"
            "<line x1=\"26\" y1=\"20\" x2=\"30\" y2=\"20\"/>\n"
            "<text x=\"23\" y=\"24\" text-anchor=\"end\">+10</text>\n"
            "<line x1=\"30\" y1=\"10\" x2=\"30\" y2=\"90\"/>\n"
            "</g>\n"
            "<g class=\"axis\">\n"
            "<line x1=\"50\" y1=\"90\" x2=\"50\" y2=\"94\"/>\n"
            "<text x=\"50\" y=\"107\" text-anchor=\"middle\">500</text>\n"
            "<line x1=\"30\" y1=\"90\" x2=\"95\" y2=\"90\"/>\n"
            "</g>\n"
            "</svg>\n");
}

}  // namespace
}  // namespace vrl
