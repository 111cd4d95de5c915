// Tests of the breath and clay options: the pressures, the curve a fit is
// asked for (geometric or from a file) and the shrinkage plan, each fault
// with its whole message.
#include "programs/breath_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vrl {
namespace {

TEST(BreathOptions, PressuresAndWhatIsTakenForThem) {
  const PressureRange p = parse_pressures("--breath", " 100 : 2000.5 ");
  EXPECT_EQ(p.low, 100.0);
  EXPECT_EQ(p.high, 2000.5);
  for (const char* range : {"100:2000", "1e2:2e3"}) EXPECT_TRUE(is_pressure_range(range)) << range;
  for (const char* file : {"curve.csv", "C:curve.csv", "./100:200.csv"}) EXPECT_FALSE(is_pressure_range(file)) << file;
}

TEST(BreathOptions, PressuresRefused) {
  const std::string hint = " (expected LOW:HIGH in pascals, e.g. 100:2000)";
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"100-2000", "--breath: \"100-2000\" has no ':' between its pressures" + hint},
      {"0:2000", "--breath: \"0:2000\" is not two positive numbers" + hint},
      {"2000:100", "--breath: \"2000:100\" does not go from a lower pressure to a higher one" + hint},
      // No breath, or one float apart: a sweep from 0 Pa (1e-300 as a
      // float), to an infinite one, or over no range at all.
      {"1e-300:100", "--breath: \"1e-300:100\" gives a pressure outside 1 to 100000 Pa" + hint},
      {"100:1e300", "--breath: \"100:1e300\" gives a pressure outside 1 to 100000 Pa" + hint},
      {"1e30:1e38", "--breath: \"1e30:1e38\" gives a pressure outside 1 to 100000 Pa" + hint},
      {"100:100.0000001",
       "--breath: \"100:100.0000001\" gives two pressures that are the same to float precision" + hint},
  };
  for (const Case& c : cases) {
    try {
      parse_pressures("--breath", c.text);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The geometric curve runs from the first pressure to the last, each
// degree the same ratio above the one before.
TEST(BreathOptions, TheGeometricCurveHasOneRatioFromDegreeToDegree) {
  const std::vector<float> pa = geometric_curve({200.0, 1800.0}, 5);
  ASSERT_EQ(pa.size(), 5u);
  EXPECT_EQ(pa.front(), 200.0f);
  EXPECT_EQ(pa.back(), 1800.0f);
  for (std::size_t k = 1; k < pa.size(); ++k) EXPECT_NEAR(pa[k] / pa[k - 1], std::sqrt(3.0), 1e-6);
  EXPECT_EQ(geometric_curve({200.0, 1800.0}, 1), std::vector<float>{200.0f});
}

TEST(BreathOptions, ACurveFileGivesEveryDegreeOnce) {
  EXPECT_EQ(curve_file("--breath-curve", "degree,pa\n2, 300 Pa\n1,250\n3,410.5\n", "c.csv", 3),
            (std::vector<float>{250.0f, 300.0f, 410.5f}));
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1,250\n2,300\n", "--breath-curve: c.csv: degree 3 has no pressure (every degree needs one)"},
      {"1,250\n1,260\n", "--breath-curve: c.csv, line 2: degree 1 is given twice"},
      {"4,250\n", "--breath-curve: c.csv, line 1: \"4\" is not a degree from 1 to 3"},
      {"1,-5\n", "--breath-curve: c.csv, line 1: \"-5\" is not a positive pressure"},
      {"1,1e-300\n", "--breath-curve: c.csv, line 1: \"1e-300\" is outside 1 to 100000 Pa"},
      {"1,1e300\n", "--breath-curve: c.csv, line 1: \"1e300\" is outside 1 to 100000 Pa"},
      {"1,250,9\n", "--breath-curve: c.csv, line 1: expected two fields, degree,pa"},
  };
  for (const Case& c : cases) {
    try {
      curve_file("--breath-curve", c.text, "c.csv", 3);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(BreathOptions, ShrinkagePlans) {
  const std::vector<ClayStep> one = parse_shrink("12%");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "fired");
  EXPECT_EQ(one[0].shrink, 0.12);
  const std::vector<ClayStep> three = parse_shrink("drying=6%, bisque=5%,glaze=1.5%");
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].name, "drying");
  EXPECT_EQ(three[1].name, "bisque");
  EXPECT_EQ(three[2].name, "glaze");
  EXPECT_EQ(three[2].shrink, 0.015);

  const std::string hint =
      " (expected a percentage, e.g. 12%, or the steps from wet to fired, e.g. drying=6%,bisque=5%,glaze=1%)";
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"12", "--shrink: \"12\" gives a shrinkage without its percent sign" + hint},
      {"60%", "--shrink: \"60%\" gives a shrinkage that is not from 0% up to 50%" + hint},
      {"drying=6%,drying=5%", "--shrink: \"drying=6%,drying=5%\" names the step \"drying\" twice" + hint},
      {"wet=6%", "--shrink: \"wet=6%\" names a step \"wet\", the name of the clay before the first step" + hint},
      {"drying=6%,5%", "--shrink: \"drying=6%,5%\" has a step without NAME=" + hint},
      {"a=30%,b=30%", "--shrink: \"a=30%,b=30%\" shrinks the clay by 51% in all, not less than 50%" + hint},
      {"dry ing=6%",
       "--shrink: \"dry ing=6%\" names a step \"dry ing\" with a character other than a letter, digit, - or _" + hint},
  };
  for (const Case& c : cases) {
    try {
      parse_shrink(c.text);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const OptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
