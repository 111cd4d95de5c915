// The lists of the tuner's command line: --vary, --holes and --range, taken
// and refused, and the varied values they give for a description.
#include "programs/value_lists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/tune_designs.h"

namespace vrl {
namespace {

// Tables of texts are run through the parsers and compared with the expected fields or the exact
// message, then requests are resolved against descriptions with a known number of holes. Later
// tests follow millimetres and cubic centimetres into the description's unit, through bounds,
// limits and drill sizes. Refusals are checked by catching OptionError, with a failure recorded if
// the parser returns instead. Each test builds its own data, so they can run in any order.
TEST(TuneOptions, VaryNames) {
  struct Case {
    std::string list;
    bool diameters, volume, window;
  };
  // The mixed row covers case, stray blanks and order at once; the last row shows that a repeated
  // name is no fault.
  const Case cases[] = {
      {"DTROU", true, false, false},
      {"VINT", false, true, false},
      {"SEMB", false, false, true},
      {"DTROU,VINT", true, true, false},
      {"semb, dtrou ,Vint", true, true, true},
      {"VINT,VINT", false, true, false},
  };
  for (const Case& c : cases) {
    // Adds the row's text to any failure below, which would otherwise show only the line shared by
    // all rows.
    SCOPED_TRACE(c.list);
    const VaryRequest r = parse_vary(c.list);
    EXPECT_EQ(r.diameters, c.diameters);
    EXPECT_EQ(r.volume, c.volume);
    EXPECT_EQ(r.window, c.window);
    // parse_vary leaves holes empty, which means every hole; tuning_asked fills it from --holes.
    EXPECT_TRUE(r.holes.empty());
  }
}

// Any real value of the description by its record name: a per-hole one
// without an index is every hole, with one a single hole; the bare DTROU,
// VINT and SEMB keep their places in front, and nothing comes twice.
TEST(TuneOptions, EveryRecordName) {
  Description d{};
  // The hole count is the only field of the description that varied_values reads.
  d.NTROU = 3;
  // DTROU and VINT become flags, leaving GAIN, LBRUTE(2), RREF, DTROU(1) and PHASE in others.
  // Expanded, that is 3 + 1 + 1 + 1 + 3 + 1 = 10 values, DTROU(1) being dropped because the bare
  // DTROU already gave it.
  const VaryRequest r = parse_vary("gain, LBRUTE(2), DTROU, rref, LBRUTE(2), DTROU(1), PHASE, vint");
  const std::vector<VariedValue> values = varied_values(r, d);
  const std::vector<std::string> names = {"DTROU(1)",  "DTROU(2)", "DTROU(3)", "VINT",    "GAIN",
                                          "LBRUTE(2)", "RREF(1)",  "RREF(2)",  "RREF(3)", "PHASE"};
  // An ASSERT, since the loop below would index past the end of a shorter result.
  ASSERT_EQ(values.size(), names.size());
  for (std::size_t j = 0; j < names.size(); ++j) EXPECT_EQ(value_name(values[j]), names[j]);

  // Each name sets and reads its own float and no other.
  for (const char* name :
       {"RHO",  "GAMMA", "PATM", "DIAPAS", "DCOL", "LCOL",  "DLEMB0", "SEMB",   "GAIN",      "PHASE",
        "BJET", "LJET",  "KJET", "HJET",   "VJET", "DVJET", "LEVRES", "PAREMB", "LBRUTE(3)", "RREF(1)"}) {
    SCOPED_TRACE(name);
    const VariedValue v = parse_value_name("--fit", name);
    EXPECT_EQ(value_name(v), name);
    // A fresh description for each name, so that the only nonzero value is the one set here.
    Description e{};
    set_value(e, v, 7.5f);
    EXPECT_EQ(value_of(e, v), 7.5f);
    // The inner list holds every name of the outer one, plus VINT and DTROU(3). A count of 1
    // therefore means the name itself changed; 2 would mean that two names share a float.
    int changed = 0;
    for (const char* other :
         {"RHO",  "GAMMA", "PATM", "VINT", "DIAPAS", "DCOL",  "LCOL",   "DLEMB0", "SEMB",      "GAIN",    "PHASE",
          "BJET", "LJET",  "KJET", "HJET", "VJET",   "DVJET", "LEVRES", "PAREMB", "LBRUTE(3)", "RREF(1)", "DTROU(3)"}) {
      changed += value_of(e, parse_value_name("--fit", other)) != 0.0f ? 1 : 0;
    }
    EXPECT_EQ(changed, 1);
  }
  // Hole 3 is within kMaxHoles, so parse_vary takes it; its index 2 is then not below the count 2,
  // and varied_values throws.
  d.NTROU = 2;
  EXPECT_THROW(varied_values(parse_vary("LBRUTE(3)"), d), OptionError);
}

// The results must be ascending and without repeats, because varied_values pushes the holes as
// they come, with no check of its own.
TEST(TuneOptions, HoleLists) {
  struct Case {
    std::string list;
    std::vector<int> holes;
  };
  // "4,2,2,1-2" covers sorting, a plain repeat and an overlap with a range, all merged to 1, 2, 4.
  const Case cases[] = {
      {"1", {1}},
      {"1,3-5", {1, 3, 4, 5}},
      {"4,2,2,1-2", {1, 2, 4}},
      {" 2 - 3 , 7", {2, 3, 7}},
      {"200", {200}},
      {"6-6", {6}},
      // Beyond the capacity a hole is kept once, as given, for the
      // description's count to refuse (a range is not spelt out past it).
      {"201", {201}},
      {"199-2000000000", {199, 200, 2000000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(parse_holes("--holes", c.list), c.holes);
  }
}

TEST(TuneOptions, RefusedLists) {
  struct Case {
    // option picks the parser in the loop below, and message is compared whole, so a change of
    // wording in a parser must be repeated here.
    std::string option, value, message;
  };
  // One parser of holes for every program (programs/numbers.h).
  const std::string holes_form = " (expected hole numbers and ranges like 1,3-5)";
  const std::string not_a_hole = " is not a hole number (holes count from 1)";
  // The hole messages quote the faulty part and then the whole list. In "1-3-5" the part is "3-5",
  // what remains after the first dash, while "-3" is quoted entire and not taken as a range
  // without a start.
  const Case cases[] = {
      {"vary", "DTROU,FOO",
       "--vary: unknown value \"FOO\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {"vary", "GAIN(2)", "--vary: \"GAIN(2)\" has an index, but GAIN is one value"},
      {"vary", "LBRUTE(0)", "--vary: \"LBRUTE(0)\" names no hole from 1 to 200"},
      {"vary", "LBRUTE3",
       "--vary: unknown value \"LBRUTE3\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {"vary", "", "--vary: empty name in \"\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {"vary", "DTROU,,VINT",
       "--vary: empty name in \"DTROU,,VINT\" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)"},
      {"holes", "", "--holes: empty entry in \"\"" + holes_form},
      {"holes", "1,", "--holes: empty entry in \"1,\"" + holes_form},
      {"holes", "0", "--holes: \"0\" in \"0\"" + not_a_hole},
      {"holes", "-3", "--holes: \"-3\" in \"-3\"" + not_a_hole},
      {"holes", "+3", "--holes: \"+3\" in \"+3\"" + not_a_hole},
      {"holes", "2.5", "--holes: \"2.5\" in \"2.5\"" + not_a_hole},
      {"holes", "3-", "--holes: \"\" in \"3-\"" + not_a_hole},
      {"holes", "1-3-5", "--holes: \"3-5\" in \"1-3-5\"" + not_a_hole},
      {"holes", "5-3", "--holes: range \"5-3\" runs backwards"},
      {"holes", "1-99999999999", "--holes: \"99999999999\" in \"1-99999999999\"" + not_a_hole},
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
    // Exactly one of the three parsers runs for a row. ADD_FAILURE is reached only if it did not
    // throw, and the loop then goes on to the next row.
    try {
      if (c.option == "vary") parse_vary(c.value);
      if (c.option == "holes") parse_holes("--holes", c.value);
      if (c.option == "range") parse_range(c.value);
      ADD_FAILURE() << "taken";
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The accepting side of the same parser: a factor just above 1, and blanks around the number.
  EXPECT_EQ(parse_range("1.05"), 1.05f);
  EXPECT_EQ(parse_range(" 3 "), 3.0f);
}

TEST(TuneOptions, VariedValuesInOrder) {
  std::istringstream in(design_text());
  const Description d = load_description(in, "six.dat");

  // The names are given in the reverse of the expected order, so the result shows that the order
  // comes from varied_values and not from the text.
  VaryRequest all = parse_vary("SEMB,VINT,DTROU");
  const std::vector<VariedValue> every = varied_values(all, d);
  // Six holes, then the volume at index 6 and the window at index 7.
  ASSERT_EQ(every.size(), 8u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(every[static_cast<std::size_t>(i)], (VariedValue{TunedRecord::kDTROU, i}));
  EXPECT_EQ(every[6], VariedValue{TunedRecord::kVINT});
  EXPECT_EQ(every[7], VariedValue{TunedRecord::kSEMB});

  VaryRequest some = parse_vary("DTROU");
  // Set by hand as tuning_asked does it. "5,2" is sorted to 2, 5, stored as the indices 1 and 4,
  // and value_name counts from 1 again.
  some.holes = parse_holes("--holes", "5,2");
  const std::vector<VariedValue> two = varied_values(some, d);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(value_name(two[0]), "DTROU(2)");
  EXPECT_EQ(value_name(two[1]), "DTROU(5)");

  // parse_holes takes this range because it knows no description. Hole 6 exists and passes, hole 7
  // throws.
  some.holes = parse_holes("--holes", "6-7");
  try {
    varied_values(some, d);
    ADD_FAILURE() << "hole 7 taken";
  } catch (const OptionError& e) {
    EXPECT_EQ(std::string(e.what()), "--holes names hole 7, but the description has holes 1 to 6");
  }
}

// The command line's units reach the description's once: a length in mm,
// a volume in cm3 and an area in mm2, whatever the description's unit.
TEST(WorkshopOptions, UnitsConvertBothWays) {
  struct Case {
    const char* unit;
    VariedValue value;
    float described;  // in the description's unit
    double maker;     // mm, cm3 or mm2
  };
  // The same 2.5 mm hole is 0.0025 m, 0.25 cm and 2.5 mm. Half an inch is 12.7 mm and a cubic inch
  // 16.387064 cm3. Volumes scale with the cube of the unit and areas with its square: 0.35 cm2 is
  // 35 mm2.
  const Case cases[] = {
      {"m", {TunedRecord::kDTROU, 0}, 0.0025f, 2.5}, {"cm", {TunedRecord::kDTROU, 0}, 0.25f, 2.5},
      {"mm", {TunedRecord::kDTROU, 0}, 2.5f, 2.5},   {"in", {TunedRecord::kDTROU, 0}, 0.5f, 12.7},
      {"m", {TunedRecord::kVINT}, 4.32e-5f, 43.2},   {"mm", {TunedRecord::kVINT}, 43200.0f, 43.2},
      {"cm", {TunedRecord::kVINT}, 43.2f, 43.2},     {"in", {TunedRecord::kVINT}, 1.0f, 16.387064},
      {"m", {TunedRecord::kSEMB}, 3.5e-5f, 35.0},    {"cm", {TunedRecord::kSEMB}, 0.35f, 35.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << value_name(c.value));
    const LengthUnit unit = parse_unit(c.unit);
    EXPECT_STREQ(unit_name(unit), c.unit);
    // The tolerance is relative because described is a float, whose rounding alone is off by up to
    // about 6e-8 of the value.
    EXPECT_NEAR(to_maker(c.value, c.described, unit), c.maker, 1e-6 * c.maker);
    // The way back is compared exactly: converted in double and rounded once, it must give the
    // very float written in the table.
    EXPECT_EQ(static_cast<float>(from_maker(c.value, c.maker, unit)), c.described);
  }
  // Units must match in case, unlike record names: "m" is taken and "M" is not.
  EXPECT_THROW(parse_unit("ft"), OptionError);
  EXPECT_THROW(parse_unit("M"), OptionError);
}

TEST(WorkshopOptions, BoundsAndTheirLimits) {
  // The name may be in lower case, and hole 3 is stored as index 2. The limits stay in mm here;
  // value_limits converts them.
  const BoundRequest hole = parse_bound("dtrou(3)=4:6.5");
  EXPECT_EQ(hole.value, (VariedValue{TunedRecord::kDTROU, 2}));
  EXPECT_EQ(hole.low, 4.0);
  EXPECT_EQ(hole.high, 6.5);
  const BoundRequest volume = parse_bound("VINT=30:45");
  EXPECT_EQ(volume.value, VariedValue{TunedRecord::kVINT});

  // Among the less plain rows, LBRUTE without an index names every hole, "DTROU(3=1:2" is cut at
  // its '=' and leaves a name with no closing parenthesis, and "VINT=30:30" has equal limits.
  const char* refused[] = {"VINT",         "VINT=30",     "VINT=45:30",  "VINT=0:30",  "VINT=a:30", "LBRUTE=1:2",
                           "DTROU(0)=1:2", "DTROU()=1:2", "DTROU(3=1:2", "VINT=30:30", "VINT=-1:30"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    try {
      parse_bound(text);
      ADD_FAILURE() << "taken";
    } catch (const OptionError& e) {
      // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
      // rest of the wording free.
      EXPECT_EQ(std::string(e.what()).rfind("--bound: ", 0), 0u) << e.what();
    }
  }

  // Every hole gets the diameters' limits cut to the range; a --bound
  // replaces the range for its value; the volume's is in cm3.
  const std::vector<VariedValue> values = {{TunedRecord::kDTROU, 0}, {TunedRecord::kDTROU, 2}, {TunedRecord::kVINT}};
  // In metres, 2 and 9 mm are 0.002 and 0.009 for hole 1. Hole 3 takes its own 4 and 6.5 mm
  // instead, and 30 cm3 is 3.0e-5 m3.
  const std::vector<ValueLimits> limits =
      value_limits(values, 2.0, 9.0, {parse_bound("DTROU(3)=4:6.5"), parse_bound("VINT=30:45")}, LengthUnit::kM);
  ASSERT_EQ(limits.size(), 3u);
  EXPECT_EQ(limits[0].low, 0.002f);
  EXPECT_EQ(limits[0].high, 0.009f);
  EXPECT_FALSE(limits[0].replace_range);
  EXPECT_EQ(limits[1].low, 0.004f);
  EXPECT_EQ(limits[1].high, 0.0065f);
  EXPECT_TRUE(limits[1].replace_range);
  EXPECT_EQ(limits[2].low, 3.0e-5f);
  EXPECT_EQ(limits[2].high, 4.5e-5f);

  // The swapped diameters are refused before any value is looked at; the next two calls pass that
  // check and fail on their bounds.
  EXPECT_THROW(value_limits(values, 9.0, 2.0, {}, LengthUnit::kM), OptionError);
  EXPECT_THROW(value_limits(values, 0.0, 9.0, {parse_bound("SEMB=1:2")}, LengthUnit::kM), OptionError)
      << "SEMB is not varied";
  EXPECT_THROW(value_limits(values, 0.0, 9.0, {parse_bound("VINT=1:2"), parse_bound("VINT=3:4")}, LengthUnit::kM),
               OptionError);
}

TEST(WorkshopOptions, DrillStepOrFile) {
  EXPECT_TRUE(is_drill_step("0.5"));
  EXPECT_FALSE(is_drill_step("drills.txt"));
  // A unit is accepted inside a drills file but not in the option, where the whole text must be
  // the number.
  EXPECT_FALSE(is_drill_step("0.5mm"));
  EXPECT_DOUBLE_EQ(drill_step(0.1, LengthUnit::kM).step, 0.1 / 1000.0);
  EXPECT_DOUBLE_EQ(drill_step(0.5, LengthUnit::kMm).step, 0.5);

  // The comment and the blank line give no size, and mixed line ends and blanks around a number do
  // no harm.
  const DrillSizes listed = drill_file("# my set\n2\n2.5\r\n\n  3.2  \n", "set.txt", LengthUnit::kM);
  EXPECT_EQ(listed.sizes, (std::vector<float>{0.002f, 0.0025f, 0.0032f}));
  // A list leaves the step at 0.
  EXPECT_EQ(listed.step, 0.0);
  try {
    drill_file("2\n2,5\n", "set.txt", LengthUnit::kM);
    ADD_FAILURE() << "a decimal comma taken";
  } catch (const OptionError& e) {
    EXPECT_EQ(std::string(e.what()),
              "--drills: set.txt, line 2: \"2,5\" is not a size in mm (a decimal comma? write 2.5)");
  }
  // A spreadsheet's column reads as the plain list: a byte-order mark,
  // CRLF, a header, sizes with their unit.
  for (const char* text : {"\xEF\xBB\xBFmm\r\n2\r\n2.5mm\r\n3.2 MM\r\n", "Diameter (mm)\n\"2\"\n2.5\n3.2\n"}) {
    // Exact equality of floats holds because both texts reach the same division by 1000. "3.2 MM"
    // and "Diameter (mm)" also show that case is ignored, and the quotes around "2" are removed.
    EXPECT_EQ(drill_file(text, "set.txt", LengthUnit::kM).sizes, listed.sizes) << text;
  }
  try {
    // Two numbers again, but parted by a semicolon, so no decimal comma is suggested.
    drill_file("2;3\n", "set.txt", LengthUnit::kM);
    ADD_FAILURE() << "two sizes on a line taken";
  } catch (const OptionError& e) {
    EXPECT_EQ(std::string(e.what()), "--drills: set.txt, line 1: \"2;3\" is not a size in mm (one size a line)");
  }
  // No row is left, so the empty list is refused at the end; "-1" below is a number and fails for
  // its sign.
  EXPECT_THROW(drill_file("# nothing\n\n", "set.txt", LengthUnit::kM), OptionError);
  EXPECT_THROW(drill_file("-1\n", "set.txt", LengthUnit::kM), OptionError);
}

}  // namespace
}  // namespace vrl
