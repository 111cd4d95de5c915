#include "description/air_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace vrl {
namespace {

// In every unit, sqrt(GAMMA PATM / RHO) as the model forms it is the
// formula's speed of sound in that unit, and RHO its density, to float
// precision; GAMMA is the same number in every unit.
TEST(AirValues, TheModelsSpeedAndDensityAreTheFormulasInEveryUnit) {
  const Air breath{35.0f, 100.0f, 4.0f, 101.325f};
  const AirState s = air_state(breath);
  for (LengthUnit unit : {LengthUnit::kM, LengthUnit::kCm, LengthUnit::kMm, LengthUnit::kIn}) {
    const double metres = mm_per_unit(unit) / 1000.0;
    const AirValues v = air_values(breath, unit);
    const double c = std::sqrt(static_cast<double>(v.GAMMA) * static_cast<double>(v.PATM) / static_cast<double>(v.RHO));
    EXPECT_NEAR(c * metres / s.speed, 1.0, 2e-7) << unit_name(unit);
    EXPECT_NEAR(static_cast<double>(v.RHO) / (metres * metres * metres) / s.density, 1.0, 1e-7) << unit_name(unit);
    EXPECT_NEAR(static_cast<double>(v.PATM) / metres, 101325.0, 0.01) << unit_name(unit);
    EXPECT_NEAR(v.GAMMA, air_values(breath, LengthUnit::kM).GAMMA, 1e-6f) << unit_name(unit);
  }
  // The standard air: the examples' 1.2 1.4 101325, from the formulas.
  const AirValues standard = air_values(Air{}, LengthUnit::kM);
  EXPECT_EQ(standard.RHO, 1.2045573f);
  EXPECT_EQ(standard.PATM, 101325.0f);
  EXPECT_EQ(standard.GAMMA, 1.401551f);
}

TEST(AirValues, ParsesAnySubsetAndSaysWhatIsWrong) {
  struct Row {
    const char* text;
    float celsius, humidity, co2, kpa;
    const char* problem;  // empty: taken
  };
  const Row rows[] = {
      {"T=30,RH=90,CO2=4,P=101.325", 30.0f, 90.0f, 4.0f, 101.325f, ""},
      {"RH=50", 20.0f, 50.0f, 0.04f, 101.325f, ""},
      {" P = 95kPa , T=35C,RH=100%", 35.0f, 100.0f, 0.04f, 95.0f, ""},
      {"CO2=0", 20.0f, 0.0f, 0.0f, 101.325f, ""},
      {"T=32\xC2\xB0"
       "C,RH=95%",
       32.0f, 95.0f, 0.04f, 101.325f, ""},  // the degree sign, as a maker writes it
      {"T=32\xC2\xB0", 32.0f, 0.0f, 0.04f, 101.325f, ""},
      {"RH=50\xC2\xB0", 0, 0, 0, 0, "\"RH=50\\xC2\\xB0\": \"50\\xC2\\xB0\" is not a number"},
      {"", 0, 0, 0, 0, "give the conditions as T=30,RH=90,CO2=4,P=101.325 (any of them)"},
      {"T=30,X=3", 0, 0, 0, 0, "\"X=3\": \"X\" is not T (C), RH (%), CO2 (%) or P (kPa)"},
      {"t=30", 0, 0, 0, 0, "\"t=30\": \"t\" is not T (C), RH (%), CO2 (%) or P (kPa)"},
      {"T30", 0, 0, 0, 0, "\"T30\" is not NAME=VALUE (T=30,RH=90,CO2=4,P=101.325)"},
      {"T=30,", 0, 0, 0, 0, "\"\" is not NAME=VALUE (T=30,RH=90,CO2=4,P=101.325)"},
      {"T=warm", 0, 0, 0, 0, "\"T=warm\": \"warm\" is not a number"},
      {"RH=nan", 0, 0, 0, 0, "\"RH=nan\": \"nan\" is not a number"},
      {"RH=120", 0, 0, 0, 0, "\"RH=120\": RH must lie from 0 to 100 %"},
      {"P=101325", 0, 0, 0, 0, "\"P=101325\": P must lie from 10 to 200 kPa"},
      {"T=-60", 0, 0, 0, 0, "\"T=-60\": T must lie from -50 to 70 C"},
      {"T=30,T=31", 0, 0, 0, 0, "T is given twice"},
      // More water vapour than the whole pressure: water boils there, and
      // the formulas give a negative density.
      {"T=70,P=10,RH=100", 0, 0, 0, 0,
       "\"T=70,P=10,RH=100\": at 70 C, 100 % RH is a water vapour pressure of 31.3 kPa, above the 10 kPa of the air "
       "(water boils there): no such air"},
      {"P=10,T=50,RH=90", 0, 0, 0, 0,
       "\"P=10,T=50,RH=90\": at 50 C, 90 % RH is a water vapour pressure of 11.1 kPa, above the 10 kPa of the air "
       "(water boils there): no such air"},
      {"T=45,P=10,RH=100", 45.0f, 100.0f, 0.04f, 10.0f, ""},
  };
  for (const Row& r : rows) {
    std::string problem;
    const std::optional<Air> air = parse_air(r.text, &problem);
    if (std::string(r.problem).empty()) {
      ASSERT_TRUE(air.has_value()) << r.text << ": " << problem;
      EXPECT_EQ(air->celsius, r.celsius) << r.text;
      EXPECT_EQ(air->humidity, r.humidity) << r.text;
      EXPECT_EQ(air->co2, r.co2) << r.text;
      EXPECT_EQ(air->kpa, r.kpa) << r.text;
    } else {
      EXPECT_FALSE(air.has_value()) << r.text;
      EXPECT_EQ(problem, r.problem) << r.text;
    }
  }
}

TEST(AirValues, TheTextChangesInItsAirRecordOnly) {
  std::ifstream in(std::string(VRL_SOURCE_DIR) + "/examples/pendant4/vrl.dat", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string record = "1.2 1.4 101325. 0. 0. 0. 0.";
  ASSERT_NE(text.find(record), std::string::npos);
  const std::string played = text_with_air(text, "x.dat", Air{}, LengthUnit::kM);
  std::string want = text;
  want.replace(want.find(record), record.size(), "1.2045573 1.401551 101325 0 0 0 0");
  EXPECT_EQ(played, want);
  const Description d = load_description(played, "x.dat");
  EXPECT_EQ(d.RHO, 1.2045573f);
  EXPECT_EQ(air_words({30.0f, 90.0f, 4.0f, 101.325f}), "30 C, 90 % RH, 4 % CO2, 101.325 kPa");
}

}  // namespace
}  // namespace vrl
