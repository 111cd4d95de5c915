// The lists of the tuner's command line: --vary, --holes and --range, taken
// and refused, and the varied values they give for a description.
#include "tuner/value_lists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/tune_designs.h"

namespace vrl {
namespace {

TEST(TuneOptions, VaryNames) {
  struct Case {
    std::string list;
    bool diameters, volume, window;
  };
  const Case cases[] = {
      {"DTROU", true, false, false},       {"VINT", false, true, false},
      {"SEMB", false, false, true},        {"DTROU,VINT", true, true, false},
      {"semb, dtrou ,Vint", true, true, true}, {"VINT,VINT", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const VaryRequest r = parse_vary(c.list);
    EXPECT_EQ(r.diameters, c.diameters);
    EXPECT_EQ(r.volume, c.volume);
    EXPECT_EQ(r.window, c.window);
    EXPECT_TRUE(r.holes.empty());
  }
}

TEST(TuneOptions, HoleLists) {
  struct Case {
    std::string list;
    std::vector<int> holes;
  };
  const Case cases[] = {
      {"1", {1}},
      {"1,3-5", {1, 3, 4, 5}},
      {"4,2,2,1-2", {1, 2, 4}},
      {" 2 - 3 , 7", {2, 3, 7}},
      {"200", {200}},
      {"6-6", {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(parse_holes(c.list), c.holes);
  }
}

TEST(TuneOptions, RefusedLists) {
  struct Case {
    std::string option, value, message;
  };
  const std::string holes_form = " (expected numbers and ranges like 1,3-5)";
  const Case cases[] = {
      {"vary", "DTROU,FOO", "--vary: unknown value \"FOO\" (expected DTROU, VINT, SEMB)"},
      {"vary", "LBRUTE", "--vary: unknown value \"LBRUTE\" (expected DTROU, VINT, SEMB)"},
      {"vary", "", "--vary: empty name in \"\" (expected DTROU, VINT, SEMB)"},
      {"vary", "DTROU,,VINT", "--vary: empty name in \"DTROU,,VINT\" (expected DTROU, VINT, SEMB)"},
      {"holes", "", "--holes: empty entry in \"\"" + holes_form},
      {"holes", "1,", "--holes: empty entry in \"1,\"" + holes_form},
      {"holes", "0", "--holes: hole numbers start at 1 (got \"0\")"},
      {"holes", "-3", "--holes: bad hole number \"-3\" in \"-3\"" + holes_form},
      {"holes", "+3", "--holes: bad hole number \"+3\" in \"+3\"" + holes_form},
      {"holes", "2.5", "--holes: bad hole number \"2.5\" in \"2.5\"" + holes_form},
      {"holes", "3-", "--holes: bad hole number \"\" in \"3-\"" + holes_form},
      {"holes", "1-3-5", "--holes: bad hole number \"3-5\" in \"1-3-5\"" + holes_form},
      {"holes", "5-3", "--holes: range \"5-3\" runs backwards"},
      {"holes", "201", "--holes: hole \"201\" is beyond the 200 holes a description can have"},
      {"holes", "1-99999999999", "--holes: bad hole number \"99999999999\" in \"1-99999999999\"" + holes_form},
      {"range", "1", "--range: \"1\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "0.5", "--range: \"0.5\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "-2", "--range: \"-2\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "x", "--range: \"x\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "2x", "--range: \"2x\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "inf", "--range: \"inf\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "nan", "--range: \"nan\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "1e39", "--range: \"1e39\" is not a factor above 1 (each value stays within [v/F, v*F])"},
      {"range", "", "--range: \"\" is not a factor above 1 (each value stays within [v/F, v*F])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " [" + c.value + "]");
    try {
      if (c.option == "vary") parse_vary(c.value);
      if (c.option == "holes") parse_holes(c.value);
      if (c.option == "range") parse_range(c.value);
      ADD_FAILURE() << "taken";
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(parse_range("1.05"), 1.05f);
  EXPECT_EQ(parse_range(" 3 "), 3.0f);
}

TEST(TuneOptions, VariedValuesInOrder) {
  std::istringstream in(design_text());
  const Description d = load_description(in, "six.dat");

  VaryRequest all = parse_vary("SEMB,VINT,DTROU");
  const std::vector<VariedValue> every = varied_values(all, d);
  ASSERT_EQ(every.size(), 8u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(every[static_cast<std::size_t>(i)], (VariedValue{TunedRecord::kDTROU, i}));
  EXPECT_EQ(every[6], VariedValue{TunedRecord::kVINT});
  EXPECT_EQ(every[7], VariedValue{TunedRecord::kSEMB});

  VaryRequest some = parse_vary("DTROU");
  some.holes = parse_holes("5,2");
  const std::vector<VariedValue> two = varied_values(some, d);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(value_name(two[0]), "DTROU(2)");
  EXPECT_EQ(value_name(two[1]), "DTROU(5)");

  some.holes = parse_holes("6-7");
  try {
    varied_values(some, d);
    ADD_FAILURE() << "hole 7 taken";
  } catch (const OptionError& e) {
    EXPECT_EQ(std::string(e.what()), "--holes names hole 7, but the description has holes 1 to 6");
  }
}

}  // namespace
}  // namespace vrl
