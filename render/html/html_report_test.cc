// The HTML report: the page of every bundled example read back as XML with
// libxml2, its numbers against the JSON of the same run and against the
// library; hostile text in the title; notes without a mode; before and
// after; the --html option on the real program; and the page in a real
// browser (headless Chromium), its rendered DOM and a screenshot.
#include "render/html/html_report.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/note_loop.h"
#include "render/html/charts.h"
#include "render/results.h"
#include "testing/float_bits.h"
#include "testing/test_files.h"
#include "testing/test_xml.h"
#include "vrl/description.h"
#include "vrl/summary.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";
const fs::path kTestdata = fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata";

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

float real_of(const Json& value) { return value.is_null() ? std::nanf("") : value.get<float>(); }

// The numbers as the page shows them to people, written here with printf:
// a minus sign U+2212, '+' on positive deviations, no sign on a zero.
std::string people(float value, int decimals, bool plus) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(static_cast<double>(value)));
  const std::string digits = buffer;
  if (digits.find_first_not_of("0.") == std::string::npos) return digits;
  if (value < 0.0f) return "\u2212" + digits;
  return plus ? "+" + digits : digits;
}

// A float as %g writes it: "440", "442.5".
std::string shortest(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

std::string attr(xmlNodePtr node, const char* name) { return XmlPage::attribute(node, name); }
std::string text(xmlNodePtr node) { return XmlPage::text(node); }

Description load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return load_description(in, path.filename().string());
}

std::string page_of(const HtmlPage& page) {
  std::ostringstream out;
  write_html_report(out, page);
  return out.str();
}

std::vector<fs::path> example_dirs() {
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// What every page must be whatever it shows: well-formed, one document
// with the page's parts, and self-contained (no script, nothing that the
// browser would fetch).
void expect_self_contained(const XmlPage& xml, const std::string& page) {
  ASSERT_TRUE(xml.well_formed()) << xml.errors();
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n", 0), 0u);
  EXPECT_EQ(xml.all("/h:html/h:head/h:meta[@charset='utf-8']").size(), 1u);
  EXPECT_EQ(xml.all("/h:html/h:head/h:title").size(), 1u);
  EXPECT_EQ(xml.all("/h:html/h:head/h:style").size(), 1u);
  EXPECT_EQ(xml.all("/h:html/h:body/h:header/h:h1[@id='title']").size(), 1u);
  EXPECT_EQ(xml.all("/h:html/h:body/h:main/h:section").size(), 3u);
  EXPECT_TRUE(xml.all("//h:script | //s:script | //h:link | //h:img | //h:iframe | //h:object").empty());
  EXPECT_TRUE(xml.all("//@src | //@href | //@*[local-name()='href']").empty());
  EXPECT_TRUE(xml.all("//@*[starts-with(local-name(), 'on')]").empty()) << "no event handler";
  for (const char* fetch : {"url(", "@import", "//"}) {
    EXPECT_EQ(text(xml.one("/h:html/h:head/h:style")).find(fetch), std::string::npos) << fetch;
  }
  // Phone and print: the charts scale with the width the page gives them
  // (a viewBox, no fixed size), and the print style keeps a chart whole.
  EXPECT_EQ(xml.all("/h:html/h:head/h:meta[@name='viewport']").size(), 1u);
  EXPECT_TRUE(xml.all("//s:svg[not(@viewBox)]").empty());
  EXPECT_TRUE(xml.all("//s:svg[@class='chart'][@width or @height]").empty());
  const std::string style = text(xml.one("/h:html/h:head/h:style"));
  const std::size_t print = style.find("@media print");
  EXPECT_NE(print, std::string::npos);
  EXPECT_NE(style.find("break-inside: avoid", print), std::string::npos);
  // Every "http" of the page is one of the two namespace names.
  std::size_t http = 0;
  for (std::size_t at = 0; (at = page.find("http", at)) != std::string::npos; ++at) ++http;
  EXPECT_EQ(http, 1 + xml.all("//s:svg").size());
}

// The page of each bundled example, written by the real program beside the
// JSON of the same run: every number the page holds is the JSON's to the
// bit, and every number it shows is the JSON's rounded as printf rounds it.
TEST(HtmlReport, ExamplesAreWellFormedAndShowTheJsonNumbers) {
  for (const fs::path& example : example_dirs()) {
    SCOPED_TRACE(example.string());
    ScratchDir dir("vrl_html_" + example.filename().string());
    fs::copy_file(example / "vrl.dat", dir / "vrl.dat");
    ProgramRun run =
        run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json", "--html", "r.html"}, dir.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(slurp(dir / "vrl.out"), slurp(example / "vrl.out")) << "the report of the plain run";
    const Json doc = Json::parse(slurp(dir / "r.json"));
    EXPECT_FALSE(doc["notes"][0].contains("sweep")) << "the page keeps the sweeps, the JSON only with --sweep";
    const std::string page = slurp(dir / "r.html");
    const XmlPage xml(page);
    expect_self_contained(xml, page);
    if (!xml.well_formed()) continue;

    const Description d = load(example / "vrl.dat");
    const Json& notes = doc["notes"];
    xmlNodePtr header = xml.one("//h:header");
    EXPECT_TRUE(same_float(float_of(attr(header, "data-diapas")), real_of(doc["diapas"])));
    EXPECT_EQ(attr(header, "data-holes"), std::to_string(d.NTROU));
    EXPECT_EQ(attr(header, "data-notes"), std::to_string(notes.size()));
    EXPECT_EQ(text(xml.one("//h:h1")), doc["title"].get<std::string>());
    EXPECT_EQ(text(xml.one("/h:html/h:head/h:title")), "vrl report: " + doc["title"].get<std::string>());
    EXPECT_EQ(text(xml.one("//h:p[@class='meta']")), "LA = " + shortest(d.DIAPAS) + " Hz \u00B7 " +
                                                         std::to_string(d.NTROU) + " holes \u00B7 " +
                                                         std::to_string(notes.size()) + " notes");

    // The summary, from the JSON's cents.
    double squares = 0.0, largest = 0.0;
    int within = 0;
    for (const Json& n : notes) {
      const double c = static_cast<double>(real_of(n["cents"]));
      squares += c * c;
      largest = std::max(largest, std::fabs(c));
      if (std::fabs(c) <= 5.0) ++within;
    }
    const float rms = static_cast<float>(std::sqrt(squares / static_cast<double>(notes.size())));
    xmlNodePtr summary = xml.one("//h:dl[@id='summary']");
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-rms-cents")), rms));
    EXPECT_TRUE(same_float(float_of(attr(summary, "data-max-abs-cents")), static_cast<float>(largest)));
    EXPECT_EQ(attr(summary, "data-within-5-cents"), std::to_string(within));
    const std::vector<xmlNodePtr> tiles = xml.all("h:div/h:dd", summary);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(text(tiles[0]), people(rms, 1, false) + " cents");
    EXPECT_EQ(text(tiles[1]).substr(0, text(tiles[1]).find(" (")),
              people(static_cast<float>(largest), 1, false) + " cents");
    EXPECT_EQ(text(tiles[2]), std::to_string(within) + " of " + std::to_string(notes.size()));
    EXPECT_TRUE(xml.all("//h:p[@id='no-mode-note']").empty()) << "every note has a mode";

    // The table: one row per note, data- attributes and shown cells.
    const std::vector<xmlNodePtr> rows = xml.all("//h:table[@id='note-table']/h:tbody/h:tr");
    ASSERT_EQ(rows.size(), notes.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Json& n = notes[i];
      xmlNodePtr row = rows[i];
      SCOPED_TRACE("row " + std::to_string(i + 1));
      EXPECT_EQ(attr(row, "data-degree"), std::to_string(n["degree"].get<int>()));
      EXPECT_EQ(attr(row, "data-name"), n["name"].get<std::string>());
      for (const char* key : {"target_hz", "sounding_hz", "cents", "sjus", "oref", "otube"}) {
        std::string name = std::string("data-") + key;
        for (char& ch : name) ch = ch == '_' ? '-' : ch;
        EXPECT_TRUE(same_float(float_of(attr(row, name.c_str())), real_of(n[key]))) << key;
      }
      EXPECT_EQ(attr(row, "data-warning"), n["warning"].is_null() ? "null" : n["warning"].get<std::string>());
      EXPECT_EQ(text(xml.one("h:td[@class='name']", row)), n["name"].get<std::string>());
      EXPECT_EQ(text(xml.one("h:td[@class='target']", row)), people(real_of(n["target_hz"]), 2, false));
      EXPECT_EQ(text(xml.one("h:td[@class='sounding']", row)), people(real_of(n["sounding_hz"]), 2, false));
      EXPECT_EQ(text(xml.one("h:td[starts-with(@class, 'cents')]", row)), people(real_of(n["cents"]), 1, true));
      EXPECT_EQ(text(xml.one("h:td[@class='ratio']", row)), people(real_of(n["sjus"]), 5, false));
      // The fingering: one circle per hole, filled when closed, in hole order.
      std::string drawn, expected;
      for (xmlNodePtr hole : xml.all("h:td[@class='fingering']/s:svg/s:circle", row)) {
        drawn += attr(hole, "class") == "hole open" ? 'o' : attr(hole, "class") == "hole closed" ? 'x' : '?';
      }
      for (const Json& open : n["open"]) expected += open.get<bool>() ? 'o' : 'x';
      EXPECT_EQ(drawn, expected);
      EXPECT_EQ(drawn.size(), static_cast<std::size_t>(d.NTROU));
    }

    // The tuning chart: one mark per note at its cents, every name on the axis.
    xmlNodePtr chart = xml.one("//s:svg[@id='tuning-chart']");
    const std::vector<xmlNodePtr> marks = xml.all(".//s:g[@data-degree]", chart);
    ASSERT_EQ(marks.size(), notes.size());
    std::vector<std::string> axis_names;
    for (xmlNodePtr name : xml.all(".//s:text[@class='note-name']", chart)) axis_names.push_back(text(name));
    ASSERT_EQ(axis_names.size(), notes.size()) << "few enough notes for every name to be written";
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(attr(marks[i], "data-degree"), std::to_string(notes[i]["degree"].get<int>()));
      EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-cents")), real_of(notes[i]["cents"])));
      EXPECT_EQ(text(xml.one(".//s:text[contains(concat(' ', @class, ' '), ' value ')]", marks[i])),
                people(real_of(notes[i]["cents"]), 1, true));
      EXPECT_EQ(axis_names[i], notes[i]["name"].get<std::string>());
    }

    // One reactance chart per note: the 100 samples in one curve, each zero
    // the JSON keeps marked, the mode and the target labelled in hertz.
    const std::vector<xmlNodePtr> sweeps = xml.all("//h:figure[@class='sweep']");
    ASSERT_EQ(sweeps.size(), notes.size());
    const std::vector<NoteResult> library = evaluate(d, 0, {nullptr, true});
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
      const Json& n = notes[i];
      SCOPED_TRACE("sweep " + std::to_string(i + 1));
      EXPECT_EQ(attr(sweeps[i], "data-degree"), std::to_string(n["degree"].get<int>()));
      EXPECT_EQ(attr(sweeps[i], "data-samples"), "100");
      std::istringstream zeros(attr(sweeps[i], "data-zeros"));
      std::size_t k = 0;
      for (std::string z; zeros >> z; ++k) {
        ASSERT_LT(k, n["zeros"].size());
        EXPECT_TRUE(same_float(float_of(z), real_of(n["zeros"][k])));
      }
      EXPECT_EQ(k, n["zeros"].size());
      EXPECT_EQ(xml.all(".//s:circle[@class='zero-mark']", sweeps[i]).size(), n["zeros"].size());
      std::size_t points = 0;
      for (xmlNodePtr piece : xml.all(".//s:polyline[@class='curve']", sweeps[i])) {
        std::istringstream list(attr(piece, "points"));
        for (std::string p; list >> p;) ++points;
      }
      points += xml.all(".//s:circle[@class='curve-dot']", sweeps[i]).size();
      std::size_t finite = 0;
      for (const SweepPoint& p : library[i].sweep) finite += std::isfinite(p.react) ? 1 : 0;
      EXPECT_EQ(points, finite) << "every finite sample on the curve";
      EXPECT_EQ(text(xml.one(".//s:text[@class='label mode-label']", sweeps[i])),
                "mode " + people(real_of(n["sounding_hz"]), 2, false) + " Hz");
      EXPECT_EQ(text(xml.one(".//s:text[@class='label target-label']", sweeps[i])),
                "target " + people(real_of(n["target_hz"]), 2, false) + " Hz");
      EXPECT_NE(text(xml.one(".//s:text[@class='scale-note']", sweeps[i])).find("asinh"), std::string::npos);
      EXPECT_EQ(xml.all(".//s:line[@class='zero-line']", sweeps[i]).size(), 1u);
    }
  }
}

// Text of the description reaches the page as text: markup, entities,
// quotes, a byte that is not UTF-8 and a control character in the title.
TEST(HtmlReport, HostileTitleIsShownAsText) {
  const std::string title = "  <script>alert(\"x\")</script> & 'q' </h1><b>fl\xFBte</b> &amp; \x01 ]]> ";
  const std::string shown = "<script>alert(\"x\")</script> & 'q' </h1><b>fl\xEF\xBF\xBDte</b> &amp; \xEF\xBF\xBD ]]>";
  ScratchDir dir("vrl_html_hostile");
  std::string dat = slurp(kExamples / "pendant4" / "vrl.dat");
  dat.replace(0, dat.find('\n'), title);
  spit(dir / "vrl.dat", dat);
  ProgramRun run = run_program(VRL_BINARY, {"--degree", "3", "--html", "-"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  const XmlPage xml(run.out);
  expect_self_contained(xml, run.out);
  EXPECT_EQ(text(xml.one("//h:h1")), shown);
  EXPECT_EQ(text(xml.one("/h:html/h:head/h:title")), "vrl report: " + shown);
  EXPECT_EQ(xml.all("//h:h1/*").size(), 0u) << "no element made of the title";
  EXPECT_NE(run.out.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39; &lt;/h1&gt;"),
            std::string::npos);

  // Through the library, a generator and note names are escaped alike.
  HtmlPage page{"t", 440.0f,      0, evaluate(load(kExamples / "pendant4" / "vrl.dat"), 1, {nullptr, true}),
                {},  "gen <&\"'>"};
  page.notes[0].name = "D<&>\"";
  const std::string text_page = page_of(page);
  const XmlPage library(text_page);
  ASSERT_TRUE(library.well_formed()) << library.errors();
  EXPECT_EQ(attr(library.one("//h:meta[@name='generator']"), "content"), "gen <&\"'>");
  EXPECT_EQ(text(library.one("//h:td[@class='name']")), "D<&>\"");
  EXPECT_EQ(attr(library.one("//h:tbody/h:tr"), "data-name"), "D<&>\"");
}

// Notes the sweep finds no mode for stay on the page as such: a mark on the
// zero line of the tuning chart with the words, "no mode" in the table, a
// reactance chart that says why it has no curve, and a summary that counts
// the note at 1200 cents and says so.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The charts alone, as the designer draws them: at the page's widths (and
// for a width that is not a number) the page's bytes; narrower, the plot
// narrows and the labels that no longer fit are turned, thinned or left
// out; below 200 units, 200.
TEST(HtmlReport, ChartsAtAWidth) {
  const Description d = load(kExamples / "transverse12" / "vrl.dat");
  const HtmlPage page{d.title, d.DIAPAS, d.NTROU, evaluate(d, 0, {nullptr, true}), {}, "vrl test"};
  ASSERT_EQ(page.notes.size(), 21u);
  const std::string whole = page_of(page);
  const std::string tuning = html::tuning_chart(page);
  EXPECT_NE(whole.find("<div class=\"scroll\">\n" + tuning + "</div>"), std::string::npos);
  EXPECT_EQ(html::tuning_chart(page, std::nan("")), tuning);
  for (const NoteResult& note : page.notes) {
    EXPECT_NE(whole.find("</h3>\n" + html::sweep_chart(note) + "</figure>"), std::string::npos) << note.name;
  }

  struct Case {
    double width;
    const char* view_box;  // the <svg>'s, to its height
    std::size_t names;     // note names shown
    bool turned;           // the names turned
    std::size_t values;    // deviations written beside the marks
  };
  const Case cases[] = {
      {960, "0 0 960 ", 21, false, 21},
      {720, "0 0 720 ", 21, true, 21},
      {400, "0 0 400 ", 11, true, 0},
      {120, "0 0 200 ", 6, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string svg = html::tuning_chart(page, c.width);
    EXPECT_NE(svg.find("viewBox=\"" + std::string(c.view_box)), std::string::npos) << svg.substr(0, 120);
    EXPECT_EQ(count_of(svg, "class=\"note-name\""), c.names);
    EXPECT_EQ(count_of(svg, "rotate(-45 ") == c.names, c.turned);
    EXPECT_EQ(count_of(svg, "class=\"value"), c.values);
    EXPECT_EQ(count_of(svg, "class=\"note-mark "), 21u) << "every note has its marks";
  }

  // The reactance chart: at the page's width its note on the scale whole,
  // narrower cut to what fits.
  const NoteResult& la = page.notes[0];
  EXPECT_NE(html::sweep_chart(la).find(", logarithmic beyond</text>"), std::string::npos);
  const std::string narrow = html::sweep_chart(la, 300);
  EXPECT_NE(narrow.find("viewBox=\"0 0 300 290\""), std::string::npos);
  EXPECT_EQ(narrow.find("logarithmic beyond"), std::string::npos);
  EXPECT_NE(narrow.find("linear within \u00B1"), std::string::npos);
}

TEST(HtmlReport, NotesWithoutAModeAreShownAsSuch) {
  struct Case {
    const char* folder;
    const char* chart_says;  // the reactance chart's one line
  };
  const Case cases[] = {
      {"numeric_vint_zero", "no finite reactance in the sweep"},
      {"numeric_zero_target", "the sweep spans no frequency range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const Description d = load(kTestdata / c.folder / "vrl.dat");
    const std::vector<NoteResult> notes = evaluate(d, 0, {nullptr, true});
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(notes[0].warning, ModeWarning::kNoMode);
    const std::string page = page_of({d.title, d.DIAPAS, d.NTROU, notes, {}, "vrl test"});
    const XmlPage xml(page);
    expect_self_contained(xml, page);
    xmlNodePtr mark = xml.one("//s:svg[@id='tuning-chart']//s:g[@data-degree='1']");
    EXPECT_EQ(attr(mark, "data-cents"), "null");
    EXPECT_EQ(text(xml.one("//s:svg[@id='tuning-chart']//s:text[@class='nomode-text']")), "no mode");
    xmlNodePtr row = xml.one("//h:tbody/h:tr");
    EXPECT_EQ(attr(row, "data-cents"), "null");
    EXPECT_EQ(attr(row, "data-sounding-hz"), "null");
    EXPECT_EQ(attr(row, "data-warning"), "no_mode");
    EXPECT_EQ(text(xml.one("h:td[starts-with(@class, 'cents')]", row)), "no mode");
    EXPECT_EQ(text(xml.one("h:td[@class='warning']", row)), "no mode in the sweep");
    xmlNodePtr summary = xml.one("//h:dl[@id='summary']");
    EXPECT_EQ(attr(summary, "data-rms-cents"), "1200");
    EXPECT_EQ(attr(summary, "data-max-abs-cents"), "1200");
    EXPECT_EQ(attr(summary, "data-max-degree"), "1");
    EXPECT_EQ(attr(summary, "data-measured"), "0");
    EXPECT_EQ(attr(summary, "data-without-mode"), "1");
    const std::vector<xmlNodePtr> tiles = xml.all("h:div/h:dd", summary);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(text(tiles[0]), "1200.0 cents");
    EXPECT_EQ(text(tiles[3]), "1");
    EXPECT_EQ(text(xml.one("//h:header/h:p[@id='no-mode-note']")),
              "A note without a mode counts as 1200 cents (an octave off) in the RMS and the largest deviation, "
              "as the tuner counts it.");
    EXPECT_EQ(text(xml.one("//h:figure[@class='sweep']//s:text[@class='empty']")), c.chart_says);
    EXPECT_TRUE(xml.all("//h:figure[@class='sweep']//s:polyline").empty());
  }
}

// With the notes before tuning, the chart and the table show both: the
// values before beside the values after, matched by degree, and a degree
// missing before shown as missing.
TEST(HtmlReport, BeforeAndAfter) {
  const Description before_d = load(kExamples / "pendant4" / "vrl.dat");
  Description after_d = before_d;
  after_d.VINT = static_cast<float>(static_cast<double>(before_d.VINT) * 0.95);  // every note rises
  const std::vector<NoteResult> before = evaluate(before_d, 0, {nullptr, true});
  std::vector<NoteResult> after = evaluate(after_d, 0, {nullptr, true});
  std::vector<NoteResult> partial(before.begin() + 1, before.end());  // degree 1 missing
  const std::string page = page_of({after_d.title, after_d.DIAPAS, after_d.NTROU, after, partial, "vrl-tune test"});
  const XmlPage xml(page);
  expect_self_contained(xml, page);
  if (!xml.well_formed()) return;

  const std::vector<xmlNodePtr> rows = xml.all("//h:tbody/h:tr");
  const std::vector<xmlNodePtr> marks = xml.all("//s:svg[@id='tuning-chart']//s:g[@data-degree]");
  ASSERT_EQ(rows.size(), after.size());
  ASSERT_EQ(marks.size(), after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE("degree " + std::to_string(i + 1));
    EXPECT_NE(bits(after[i].CENTS), bits(before[i].CENTS)) << "the change moves every note";
    EXPECT_TRUE(same_float(float_of(attr(rows[i], "data-cents")), after[i].CENTS));
    EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-cents")), after[i].CENTS));
    xmlNodePtr was = xml.one("h:td[starts-with(@class, 'cents before')]", rows[i]);
    if (i == 0) {
      EXPECT_EQ(attr(rows[i], "data-before-cents"), "null");
      EXPECT_EQ(text(was), "\u2014");
      EXPECT_EQ(attr(marks[i], "data-before-cents"), "(no attribute data-before-cents)");
    } else {
      EXPECT_TRUE(same_float(float_of(attr(rows[i], "data-before-cents")), before[i].CENTS));
      EXPECT_TRUE(same_float(float_of(attr(rows[i], "data-before-sounding-hz")), before[i].sounding_hz()));
      EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-before-cents")), before[i].CENTS));
      EXPECT_EQ(text(was), people(before[i].CENTS, 1, true));
      EXPECT_EQ(xml.all(".//s:circle[@class='before']", marks[i]).size(), 1u);
    }
  }
  xmlNodePtr summary = xml.one("//h:dl[@id='summary']");
  EXPECT_TRUE(same_float(float_of(attr(summary, "data-before-rms-cents")), summarize(partial).rms_cents));
  EXPECT_TRUE(same_float(float_of(attr(summary, "data-rms-cents")), summarize(after).rms_cents));
  EXPECT_EQ(xml.all("//h:dl[@id='summary']//h:span[@class='was']").size(), 3u);
  EXPECT_EQ(xml.all("//h:table/h:thead//h:th").size(), 10u);

  // Without notes before, no trace of them.
  const std::string plain = page_of({after_d.title, after_d.DIAPAS, after_d.NTROU, after, {}, "vrl"});
  const XmlPage plain_xml(plain);
  EXPECT_TRUE(plain_xml.all("//@*[starts-with(local-name(), 'data-before')]").empty());
  EXPECT_TRUE(plain_xml.all("//*[contains(@class, 'before') or contains(@class, 'was')]").empty());
  EXPECT_EQ(plain_xml.all("//h:table/h:thead//h:th").size(), 8u);
}

// Each deviation's label on the tuning chart keeps clear of the note's mark
// before tuning and of its own dot, and stays inside the chart, wherever the
// mark before lies: just past the dot on a long or a short stem, towards
// zero, across zero, on the dot.
TEST(HtmlReport, ValueLabelsClearTheMarksBeforeTuning) {
  struct Pair {
    float after, before;
  };
  const Pair pairs[] = {{-4.7f, -8.2f},   {-20.0f, -22.0f}, {20.0f, 22.0f}, {3.0f, 5.0f},    {10.0f, -10.0f},
                        {-30.0f, -10.0f}, {40.0f, 41.0f},   {0.0f, 1.0f},   {-1.9f, -11.1f}, {-9.2f, -10.1f},
                        {44.0f, 46.0f},   {-44.0f, -46.0f}, {2.0f, 2.0f}};
  std::vector<NoteResult> after, before;
  for (const Pair& p : pairs) {
    NoteResult n{};
    n.degree = static_cast<int>(after.size()) + 1;
    n.name = "N" + std::to_string(n.degree);
    n.OREF = n.OTUBE = 2764.6f;
    n.CENTS = p.after;
    after.push_back(n);
    n.CENTS = p.before;
    before.push_back(n);
  }
  const std::string page = page_of({"labels", 440.0f, 0, after, before, "vrl test"});
  const XmlPage xml(page);
  ASSERT_TRUE(xml.well_formed()) << xml.errors();
  xmlNodePtr chart = xml.one("//s:svg[@id='tuning-chart']");
  std::istringstream box(attr(chart, "viewBox"));
  double x0 = 0.0, y0 = 0.0, width = 0.0, height = 0.0;
  box >> x0 >> y0 >> width >> height;
  const std::vector<xmlNodePtr> marks = xml.all(".//s:g[@data-degree]", chart);
  ASSERT_EQ(marks.size(), std::size(pairs));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "after " << pairs[i].after << ", before " << pairs[i].before);
    xmlNodePtr label = xml.one(".//s:text[@class='value']", marks[i]);
    const double baseline = std::stod(attr(label, "y"));
    const std::string style = attr(label, "style");  // "font-size: 11px"
    const double size = std::stod(style.substr(style.find(':') + 1));
    const double top = baseline - size, bottom = baseline + 2.0;  // digits have no descenders
    EXPECT_GT(top, y0);
    EXPECT_LT(bottom, y0 + height);
    for (const char* mark : {"before", "dot"}) {
      xmlNodePtr circle = xml.one(std::string(".//s:circle[@class='") + mark + "']", marks[i]);
      const double cy = std::stod(attr(circle, "cy")), r = std::stod(attr(circle, "r"));
      EXPECT_TRUE(cy + r <= top || cy - r >= bottom)
          << mark << " at " << cy << " r " << r << ", label " << top << " to " << bottom;
    }
  }
}

// A tolerance study's chart: one box and whiskers per degree holding the
// study's figures to the bit, a figure beyond the chart's range drawn at
// its edge with an arrow, the errors and the share within +-10 cents said
// above it; a page without a study has no trace of it.
TEST(HtmlReport, SpreadChartOfAToleranceStudy) {
  const Description d = load(kExamples / "pendant4" / "vrl.dat");
  const std::vector<NoteResult> notes = evaluate(d, 0, {nullptr, true});
  HtmlPage with{d.title, d.DIAPAS, d.NTROU, notes, {}, "vrl-tune test"};
  with.spread.errors = "DTROU=0.05,VINT=1%";
  with.spread.samples = 300;
  with.spread.within_all = 37;
  for (const NoteResult& n : notes) {
    const float c = n.CENTS;
    with.spread.notes.push_back({n.degree, n.name, c - 6.25f, c - 2.5f, c, c + 2.5f, c + 6.25f, c + 0.125f, 3.5f, 0});
  }
  with.spread.notes[1].p95 = 1200.0f;  // past the chart's top: 5 % of the instruments with no mode
  with.spread.notes[1].without_mode = 20;
  with.spread.within_all_design = 250;
  with.spread.against = "its equal-tempered pitch";
  with.spread.ranking = {{"VINT", "cm3", 0.432f, 8.5f, 2, "DO#", 0},
                         {"DTROU(3)", "mm", 0.05f, 4.25f, 7, "FA#", 1},
                         {"SEMB", "mm2", 0.0f, std::numeric_limits<float>::quiet_NaN(), 0, "", 13}};
  const std::string page = page_of(with);
  const XmlPage xml(page);
  ASSERT_TRUE(xml.well_formed()) << xml.errors();
  EXPECT_EQ(xml.all("/h:html/h:body/h:main/h:section").size(), 4u);
  xmlNodePtr section = xml.one("//h:section[@id='spread']");
  EXPECT_EQ(attr(section, "data-samples"), "300");
  EXPECT_EQ(attr(section, "data-within"), "37");
  EXPECT_EQ(text(xml.one("h:p/h:code", section)), "DTROU=0.05,VINT=1%");
  EXPECT_EQ(text(xml.one("h:p[@id='within-target']", section)),
            "Every note within \u00B110 cents of its equal-tempered pitch: 37 of 300 instruments (12.3 %)");
  EXPECT_EQ(attr(section, "data-within-design"), "250");
  EXPECT_EQ(text(xml.one("h:p[@id='within-design']", section)),
            "Every note within \u00B110 cents of the design's own pitch: 250 of 300 instruments (83.3 %) (the making "
            "alone, whatever the design's own error)");
  // The values in the order given, the most critical first, each row's
  // figures in words and its spread to the bit.
  const std::vector<xmlNodePtr> ranked = xml.all(".//h:table[@id='ranking-table']/h:tbody/h:tr", section);
  ASSERT_EQ(ranked.size(), 3u);
  const char* rows[] = {"1 VINT 0.432 cm\u00B3 8.50 2 DO#",
                        "2 DTROU(3) 0.05 mm 4.25 7 FA# (1 note without a slope, left out)",
                        "3 SEMB 0 mm\u00B2 \u2013 (13 notes without a slope, left out)"};
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    std::string cells;
    for (xmlNodePtr td : xml.all("h:td", ranked[i])) cells += (cells.empty() ? "" : " ") + text(td);
    EXPECT_EQ(cells, rows[i]);
    EXPECT_EQ(attr(ranked[i], "data-value"), with.spread.ranking[i].name);
  }
  EXPECT_EQ(attr(ranked[0], "data-alone"), "8.5");
  EXPECT_EQ(attr(ranked[2], "data-alone"), "null");
  const std::vector<xmlNodePtr> marks = xml.all("//s:svg[@id='spread-chart']//s:g[@data-degree]");
  ASSERT_EQ(marks.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const PageSpread& s = with.spread.notes[i];
    SCOPED_TRACE("degree " + std::to_string(s.degree));
    EXPECT_EQ(attr(marks[i], "data-degree"), std::to_string(s.degree));
    EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-median")), s.median));
    EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-p95")), s.p95));
    EXPECT_TRUE(same_float(float_of(attr(marks[i], "data-mean")), s.mean));
    EXPECT_EQ(xml.all(".//s:text[@class='beyond']", marks[i]).size(), i == 1 ? 1u : 0u);
  }
  EXPECT_NE(text(xml.one(".//s:title", marks[1])).find("20 without a mode"), std::string::npos);

  const std::string plain = page_of({d.title, d.DIAPAS, d.NTROU, notes, {}, "vrl-tune test"});
  EXPECT_EQ(plain.find("id=\"spread"), std::string::npos);
}

// --html on the real program: the same page to a file and to standard
// output (which turns the trace off), whole or not at all, and the run's
// other outputs unchanged by it.
TEST(HtmlReport, OptionOnTheRealProgram) {
  ScratchDir dir("vrl_html_option");
  fs::copy_file(kExamples / "reed" / "vrl.dat", dir / "vrl.dat");
  ProgramRun to_file =
      run_program(VRL_BINARY, {"--degree", "0", "--html", "r.html", "--json", "r.json"}, dir.path(), "");
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_NE(to_file.out.find(" OREF,OTUBE,SJUS,CENTS ="), std::string::npos) << "the trace is on";
  const std::string json_with_page = slurp(dir / "r.json");
  ProgramRun to_stdout = run_program(VRL_BINARY, {"--degree", "0", "--html", "-", "--json", "r.json"}, dir.path(), "");
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, slurp(dir / "r.html")) << "the page alone on standard output";
  EXPECT_EQ(slurp(dir / "r.json"), json_with_page);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"r.html", "r.json", "vrl.dat", "vrl.out"}));

  // The page of the library is the page of the program.
  const Description d = load(dir / "vrl.dat");
  EXPECT_EQ(page_of({d.title, d.DIAPAS, d.NTROU, evaluate(d, 0, {nullptr, true}), {}, "vrl " VRL_VERSION}),
            to_stdout.out);

  // A failed run leaves an old page as it was and makes no new one.
  spit(dir / "vrl.dat", "title only\n");
  ProgramRun failed = run_program(VRL_BINARY, {"--degree", "0", "--html", "r.html"}, dir.path(), "");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "vrl: vrl.dat, line 2: end of file (expected a text line)\n");
  EXPECT_EQ(slurp(dir / "r.html"), to_stdout.out);
  ProgramRun failed_new = run_program(VRL_BINARY, {"--degree", "0", "--html", "new.html"}, dir.path(), "");
  EXPECT_EQ(failed_new.status, 1);
  EXPECT_FALSE(fs::exists(dir / "new.html"));

  // A page that cannot be written is the run's fault.
  fs::copy_file(kExamples / "reed" / "vrl.dat", dir / "vrl.dat", fs::copy_options::overwrite_existing);
  ProgramRun unwritable =
      run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--html", "none/r.html"}, dir.path(), "");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "vrl: none/r.html: cannot create (No such file or directory)\n");
}

// ------------------------------------------------------------ the browser

const char* const kChromium = "/usr/bin/chromium";

// Runs headless Chromium on a page with the extra arguments, its profile in
// dir, killed after 90 s; its standard output goes to out. True when it
// ended with status 0.
bool chromium(const ScratchDir& dir, const std::string& extra, const fs::path& page, const fs::path& out) {
  const std::string command = "timeout -k 5 90 " + std::string(kChromium) +
                              " --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars"
                              " --user-data-dir='" +
                              (dir / "profile").string() + "' " + extra + " 'file://" + page.string() + "' > '" +
                              out.string() + "' 2> '" + (dir / "chromium.err").string() + "'";
  return std::system(command.c_str()) == 0;
}

// The size in pixels a PNG file declares, {0, 0} when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || png.compare(0, 8, signature) != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

// The number of times needle appears in text.
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size()) ++n;
  return n;
}

TEST(HtmlReport, RendersInChromium) {
  if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed (./install-deps.sh installs it)";
  ScratchDir dir("vrl_html_browser");
  fs::copy_file(kExamples / "transverse12" / "vrl.dat", dir / "vrl.dat");
  ProgramRun run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--html", "page.html"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  const Description d = load(dir / "vrl.dat");
  const std::vector<NoteResult> notes = evaluate(d, 0, {});

  // The DOM the browser built: as the page's markup, with the parts in place.
  ASSERT_TRUE(chromium(dir, "--dump-dom", dir / "page.html", dir / "dom.html")) << slurp(dir / "chromium.err");
  const std::string dom = slurp(dir / "dom.html");
  EXPECT_EQ(count(dom, "id=\"tuning-chart\""), 1u) << dom.substr(0, 2000);
  EXPECT_EQ(count(dom, "<figure class=\"sweep\""), notes.size());
  EXPECT_EQ(count(dom, "<tr data-degree="), notes.size());
  EXPECT_EQ(count(dom, "<footer>"), 1u) << "the page parsed to its end";
  for (const NoteResult& n : notes) {
    SCOPED_TRACE(n.name);
    const std::string cents = people(n.CENTS, 1, true);
    EXPECT_NE(dom.find("<td class=\"name\">" + n.name + "</td>"), std::string::npos);
    EXPECT_NE(dom.find(">" + cents + "</td>"), std::string::npos);
    EXPECT_NE(dom.find(">" + n.name + "</text>"), std::string::npos) << "on the chart's axis";
    EXPECT_NE(dom.find(">" + cents + "</text>"), std::string::npos) << "beside its mark";
  }

  // Screenshots at desktop and phone widths, against a blank page's.
  spit(dir / "blank.html", "<!DOCTYPE html>\n<html><head><title>blank</title></head><body></body></html>\n");
  struct Shot {
    const char* page;
    int width;
  };
  std::size_t blank_bytes = 0;
  for (const Shot& shot : {Shot{"blank.html", 1280}, Shot{"page.html", 1280}, Shot{"page.html", 400}}) {
    SCOPED_TRACE(std::string(shot.page) + " at " + std::to_string(shot.width));
    const fs::path png = dir / "shot.png";
    fs::remove(png);
    ASSERT_TRUE(chromium(dir,
                         "--screenshot='" + png.string() + "' --window-size=" + std::to_string(shot.width) + ",1800",
                         dir / shot.page, dir / "screenshot.out"))
        << slurp(dir / "chromium.err");
    const std::string bytes = slurp(png);
    EXPECT_EQ(png_size(bytes),
              (std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(shot.width), 1800u}));
    if (std::string(shot.page) == "blank.html") {
      blank_bytes = bytes.size();
    } else {
      // A one-colour image compresses to a few kilobytes; charts, text and
      // table lines take many times that.
      EXPECT_GT(bytes.size(), 10 * blank_bytes) << "blank page: " << blank_bytes << " bytes";
    }
  }
}

}  // namespace
}  // namespace vrl
