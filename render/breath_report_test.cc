// Tests of the breath and stage reports: the console tables as written,
// each kind of note (in tune, in tune twice, sharp throughout, a jump) with
// its words, and the page's breath and stage sections read back as XML.
#include "render/breath_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_xml.h"

namespace vrl {
namespace {

BreathResult fixture() {
  BreathResult r;
  r.density = 1.2;
  r.pressures = {100.0f, 400.0f, 1600.0f};
  r.jets = {12.909944f, 25.819889f, 51.639778f};
  BreathNote a;
  a.degree = 1;
  a.name = "DO";
  a.cents = {-30.0f, -5.0f, 40.0f};
  a.low_cents = -30.0f;
  a.high_cents = 40.0f;
  a.in_tune_pa = 512.25f;
  a.in_tune_vjet = 29.2f;
  a.in_tune_cents = 0.004f;
  a.crossings = 1;
  BreathNote b = a;
  b.degree = 2;
  b.name = "RE";
  b.also_in_tune_pa = {150.5f};
  b.crossings = 2;
  BreathNote c;
  c.degree = 3;
  c.name = "MI";
  c.cents = {2.0f, 6.0f, 12.0f};
  c.low_cents = 2.0f;
  c.high_cents = 12.0f;
  BreathNote d;
  d.degree = 4;
  d.name = "FA";
  d.cents = {-20.0f, NAN, 35.0f};
  d.low_cents = -20.0f;
  d.high_cents = 35.0f;
  d.jump_pa = 800.0f;
  d.crossings = 1;
  r.notes = {a, b, c, d};
  return r;
}

TEST(BreathReport, TheConsoleTableSaysWhatEachNoteDoes) {
  const BreathResult r = fixture();
  std::ostringstream out;
  write_breath_table(out, {&r, 100.0, 1600.0, LengthUnit::kM, {}});
  EXPECT_EQ(out.str(),
            "Breath: 100 to 1600 Pa, air 1.2000 kg/m3, VJET 12.9099 to 51.6398 m/s\n"
            "degree  note  in tune at Pa    cents at 100   cents at 1600  bend\n"
            "     1  DO            512.2           -30.0           +40.0  70.0\n"
            "     2  RE            512.2           -30.0           +40.0  70.0  (also in tune at 150.5 Pa)\n"
            "     3  MI             none            +2.0           +12.0  10.0  (sharp throughout: in tune below 100 "
            "Pa, if at all)\n"
            "     4  FA             none           -20.0           +35.0  55.0  (jumps across tune at 800.0 Pa)\n");
}

TEST(BreathReport, TheJsonGivesEveryNoteAndTheCurveAsked) {
  const BreathResult r = fixture();
  const Json doc = breath_json({&r, 100.0, 1600.0, LengthUnit::kCm, {250.0f, 300.0f, 360.0f, 432.0f}});
  EXPECT_EQ(doc["unit"], "cm");
  EXPECT_EQ(doc["notes"].size(), 4u);
  EXPECT_EQ(doc["notes"][0]["in_tune_pa"].get<float>(), 512.25f);
  EXPECT_EQ(doc["notes"][0]["asked_pa"].get<float>(), 250.0f);
  EXPECT_TRUE(doc["notes"][2]["in_tune_pa"].is_null());
  EXPECT_EQ(doc["notes"][3]["jump_pa"].get<float>(), 800.0f);
  EXPECT_TRUE(doc["notes"][3]["cents"][1].is_null());
  EXPECT_EQ(doc["notes"][1]["also_in_tune_pa"][0].get<float>(), 150.5f);
}

// The page holds both charts, a group and a row per note carrying its
// in-tune pressure, the curve asked beside the one reached, and the stages'
// tables, and stays well-formed.
TEST(BreathReport, ThePageSectionsReadBackAsXml) {
  const BreathResult r = fixture();
  HtmlPage page{"breath", 440.0f, 1, {}, {}, "vrl-tune test"};
  for (const BreathNote& n : r.notes) {
    NoteResult note{};
    note.degree = n.degree;
    note.name = n.name;
    note.OTUBE = note.OREF = 3000.0f;
    page.notes.push_back(note);
  }
  page.breath = page_breath({&r, 100.0, 1600.0, LengthUnit::kM, {250.0f, 300.0f, 360.0f, 432.0f}});
  Description fired{};
  fired.NTROU = 1;
  fired.DTROU[0] = 0.005f;
  fired.VINT = 5.4e-5f;
  fired.SEMB = 2.7e-5f;
  std::vector<StageReport> stages;
  for (const ClayStage& st : clay_stages({{"fired", 0.12}})) {
    stages.push_back({st,
                      grown_by(fired, st.factor),
                      static_cast<float>(water_grams(fired.VINT, LengthUnit::kM)),
                      {440.0f, 494.0f, NAN, 587.0f}});
  }
  page.stages = page_stages(stages, LengthUnit::kM);
  std::ostringstream out;
  write_html_report(out, page);
  const XmlPage xml(out.str());
  ASSERT_TRUE(xml.well_formed()) << xml.errors();
  EXPECT_EQ(xml.all("//h:section[@id='breath']//s:svg").size(), 2u);
  EXPECT_EQ(xml.all("//s:g[@class='breath-note']").size(), 4u);
  EXPECT_EQ(xml.all("//s:g[@id='breath-asked']/s:polyline").size(), 1u);
  EXPECT_EQ(xml.all("//h:table[@id='breath-table']//h:tr[@data-in-tune-pa='512.25']").size(), 2u);
  EXPECT_EQ(xml.all("//h:table[@id='breath-table']//h:tr[@data-in-tune-pa='null']").size(), 2u);
  EXPECT_EQ(xml.all("//h:table[@id='stage-table']//h:tr[@data-stage]").size(), 2u);
  EXPECT_EQ(xml.all("//h:table[@id='stage-pitch-table']//h:td[@data-hz='null']").size(), 2u);
  EXPECT_NE(out.str().find("<td>5.68</td>"), std::string::npos);  // hole 1 wet: 5 mm / 0.88
  // Two of the four notes are in tune nowhere in the range: the page does
  // not say every note is.
  EXPECT_EQ(out.str().find("each note is in tune at one pressure"), std::string::npos);
}

}  // namespace
}  // namespace vrl
