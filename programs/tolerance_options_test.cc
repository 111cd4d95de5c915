// The spread list of --tolerance: its refusals, the spreads in the
// description's unit, and the spreads of one hole in place of those of
// every hole.
#include "programs/tolerance_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "vrl/error.h"

namespace vrl {
namespace {

Description example(const char* name) {
  return example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / name);
}

TEST(ToleranceOptions, SpreadList) {
  const Description d = example("pendant4");  // 4 holes
  const std::vector<ToleranceValue> v =
      tolerance_values(parse_tolerance("dtrou=0.05, DTROU(3)=0.1,VINT=1%"), d, LengthUnit::kM);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2].value, (VariedValue{TunedRecord::kDTROU, 2}));
  // mm on the command line, metres in the description: each converted in
  // double and rounded once to the float it is stored as.
  EXPECT_EQ(v[0].sigma, static_cast<float>(static_cast<double>(0.05f) / 1000.0));
  EXPECT_EQ(v[2].sigma, static_cast<float>(static_cast<double>(0.1f) / 1000.0));
  EXPECT_EQ(v[4].value.record, TunedRecord::kVINT);
  EXPECT_EQ(v[4].sigma, static_cast<float>(static_cast<double>(d.VINT) * 1.0 / 100.0));
  // cm3 on the command line, m3 in the description
  EXPECT_EQ(tolerance_values(parse_tolerance("VINT=2"), d, LengthUnit::kM)[0].sigma, static_cast<float>(2.0 / 1e6));

  struct Bad {
    const char* spreads;
    const char* says;
  };
  for (const Bad& b :
       {Bad{"", "no value"}, Bad{"DTROU=0.1,", "empty entry"}, Bad{"DTROU", "no '='"}, Bad{"DTROU=", "number >= 0"},
        Bad{"DTROU=-0.1", "number >= 0"}, Bad{"VINT=x%", "number >= 0"}, Bad{"VINT=nan", "number >= 0"},
        Bad{"VINT=1e39", "number >= 0"}, Bad{"FOO=1", "unknown value"}, Bad{"VINT(2)=1", "has an index"},
        Bad{"DTROU(0)=1", "names no hole"}, Bad{"VINT=1%,vint=2%", "names VINT a second time"},
        Bad{"DTROU=0.05,dtrou=0.06", "names DTROU a second time"},
        Bad{"DTROU(2)=0.05,DTROU(2)=0.06", "names DTROU(2) a second time"}}) {
    try {
      parse_tolerance(b.spreads);
      ADD_FAILURE() << b.spreads << " was taken";
    } catch (const OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.spreads << ": " << e.what();
    }
  }
  // A value of either sign may cross zero, and an absolute spread of a
  // value at 0 is taken; a percentage of 0 is not.
  Description signed_values = d;
  signed_values.PHASE = 0.0f;
  signed_values.PAREMB = 0.01f;
  EXPECT_EQ(tolerance_values(parse_tolerance("PHASE=0.1,PAREMB=0.05"), signed_values, LengthUnit::kM)[1].sigma, 0.05f);
  try {
    tolerance_values(parse_tolerance("PHASE=1%"), signed_values, LengthUnit::kM);
    ADD_FAILURE() << "a percentage of 0 was taken";
  } catch (const OptionError& e) {
    EXPECT_NE(std::string(e.what()).find("PHASE is 0 in the description"), std::string::npos) << e.what();
  }
  Description no_holes = d;
  no_holes.NTROU = 0;
  struct Refused {
    const Description* d;
    const char* spreads;
    const char* says;
  };
  for (const Refused& b :
       {Refused{&d, "DTROU(5)=0.1", "beyond the description's 4 holes"},
        Refused{&d, "VINT=26%", "VINT = 43.2 cm3, spread 11.232 cm3 (26 %): more than a quarter"},
        Refused{&no_holes, "DTROU=0.05", "DTROU stands for every hole, and the description has none"},
        Refused{&no_holes, "VINT=1%,LBRUTE=0.1", "LBRUTE stands for every hole"}}) {
    try {
      tolerance_values(parse_tolerance(b.spreads), *b.d, LengthUnit::kM);
      ADD_FAILURE() << b.spreads << " was taken";
    } catch (const OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.spreads << ": " << e.what();
    }
  }
}

// An entry of one hole gives that hole its spread, in place of the entry
// for every hole, whichever comes first: only the spread a value gets is
// checked against it. pendant4's holes are 2.04, 2.99, 4.89 and 9.51 mm.
TEST(ToleranceOptions, EntryOfOneHoleOverridesEveryHole) {
  const Description d = example("pendant4");
  struct Case {
    const char* spreads;
    std::vector<double> sigma_mm;  // per hole; empty: refused
    const char* says = "";
  };
  for (const Case& c : std::vector<Case>{
           {"DTROU=0.6,DTROU(1)=0.1", {0.1, 0.6, 0.6, 0.6}},
           {"DTROU(1)=0.1,DTROU=0.6", {0.1, 0.6, 0.6, 0.6}},
           {"DTROU(1)=0.1,DTROU=2%,DTROU(4)=2", {0.1, 0.02 * 2.9933027, 0.02 * 4.893699, 2.0}},
           {"DTROU=0.05,DTROU(1)=0.6", {}, "DTROU(1) = 2.0394456 mm, spread 0.6 mm: more than a quarter of the value"},
           {"DTROU=30%,DTROU(1)=0.1", {}, "DTROU(2) = 2.9933026 mm, spread 0.8979908 mm (30 %): more than a quarter"},
       }) {
    SCOPED_TRACE(c.spreads);
    try {
      const std::vector<ToleranceValue> v = tolerance_values(parse_tolerance(c.spreads), d, LengthUnit::kM);
      ASSERT_FALSE(c.sigma_mm.empty()) << "taken";
      ASSERT_EQ(v.size(), 4u);
      for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].value, (VariedValue{TunedRecord::kDTROU, static_cast<int>(i)}));
        EXPECT_NEAR(static_cast<double>(v[i].sigma) * 1000.0, c.sigma_mm[i], 1e-6);
      }
    } catch (const OptionError& e) {
      EXPECT_TRUE(c.sigma_mm.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace vrl
