// Tests of the stages of the clay: the factors of a plan, the records that
// grow and those that stay, and the pitch of a stage against the fired one.
#include "engine/stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "testing/float_bits.h"
#include "testing/test_files.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"

namespace vrl {
namespace {

bool same_bits(float a, float b) { return hex_bits(a) == hex_bits(b); }

const std::filesystem::path kExamples = std::filesystem::path(VRL_SOURCE_DIR) / "examples";

TEST(ClayStages, EachStageTakesTheStepsAfterIt) {
  const std::vector<ClayStage> stages = clay_stages({{"drying", 0.06}, {"bisque", 0.05}, {"glaze", 0.01}});
  struct Row {
    const char* name;
    double shrink, factor;
  };
  const Row rows[] = {
      {"wet", 0.0, 0.94 * 0.95 * 0.99},
      {"drying", 0.06, 0.95 * 0.99},
      {"bisque", 0.05, 0.99},
      {"glaze", 0.01, 1.0},
  };
  ASSERT_EQ(stages.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(stages[k].name, rows[k].name);
    EXPECT_EQ(stages[k].shrink, rows[k].shrink);
    EXPECT_NEAR(stages[k].factor, rows[k].factor, 1e-15) << rows[k].name;
  }
  EXPECT_EQ(stages.back().factor, 1.0);  // the fired stage exactly
}

// Lengths grow by 1/F, the window by 1/F^2, the volume by 1/F^3; every
// value that is not a size is the fired one; F = 1 is the fired
// description to the bit.
TEST(ClayStages, SizesGrowByTheirDimension) {
  const Description fired = example_description(kExamples / "transverse12");
  const Description same = grown_by(fired, 1.0);
  EXPECT_EQ(std::memcmp(same.DTROU.data(), fired.DTROU.data(), sizeof fired.DTROU), 0);
  EXPECT_TRUE(same_bits(same.VINT, fired.VINT));
  const double f = 0.88;
  const Description wet = grown_by(fired, f);
  const auto grown = [](float fired_value, double by) {
    return static_cast<float>(static_cast<double>(fired_value) / by);
  };
  for (std::size_t h = 0; h < 12; ++h) {
    EXPECT_TRUE(same_bits(wet.DTROU[h], grown(fired.DTROU[h], f))) << "hole " << h + 1;
    EXPECT_TRUE(same_bits(wet.LBRUTE[h], grown(fired.LBRUTE[h], f)));
    EXPECT_TRUE(same_bits(wet.RREF[h], grown(fired.RREF[h], f)));
    EXPECT_EQ(wet.KTROU[h], fired.KTROU[h]);
  }
  EXPECT_EQ(wet.DTROU[12], 0.0f);  // beyond NTROU: untouched
  for (auto [w, d] :
       {std::pair{wet.DCOL, fired.DCOL}, std::pair{wet.LCOL, fired.LCOL}, std::pair{wet.DLEMB0, fired.DLEMB0},
        std::pair{wet.BJET, fired.BJET}, std::pair{wet.LJET, fired.LJET}, std::pair{wet.HJET, fired.HJET}}) {
    EXPECT_TRUE(same_bits(w, grown(d, f)));
  }
  EXPECT_TRUE(same_bits(wet.SEMB, grown(fired.SEMB, f * f)));
  EXPECT_TRUE(same_bits(wet.VINT, grown(fired.VINT, f * f * f)));
  for (auto [w, d] :
       {std::pair{wet.RHO, fired.RHO}, std::pair{wet.GAMMA, fired.GAMMA}, std::pair{wet.PATM, fired.PATM},
        std::pair{wet.DIAPAS, fired.DIAPAS}, std::pair{wet.GAIN, fired.GAIN}, std::pair{wet.PHASE, fired.PHASE},
        std::pair{wet.KJET, fired.KJET}, std::pair{wet.VJET, fired.VJET}, std::pair{wet.DVJET, fired.DVJET},
        std::pair{wet.LEVRES, fired.LEVRES}, std::pair{wet.PAREMB, fired.PAREMB}}) {
    EXPECT_TRUE(same_bits(w, d));
  }
}

// A vessel grown by 1/F in every size sounds near F times the fired
// pitch (a Helmholtz resonator's frequency goes as one over its size; the
// jet, whose speed the player keeps, pulls it a little): 12 % is about 221
// cents flat.
TEST(ClayStages, AWetStageSoundsFlatByItsShrink) {
  const Description fired = example_description(kExamples / "transverse12");
  const std::vector<ClayStep> plan = {{"fired", 0.12}};
  const std::vector<NoteResult> before = evaluate(fired);
  const std::vector<NoteResult> wet = evaluate(stage_description(fired, plan, "wet"));
  const double expected = 1200.0 * std::log2(0.88);
  for (std::size_t k = 0; k < before.size(); ++k) {
    const double cents = 1200.0 * std::log2(static_cast<double>(wet[k].OTUBE) / static_cast<double>(before[k].OTUBE));
    EXPECT_NEAR(cents, expected, 20.0) << "degree " << k + 1;
  }
  try {
    stage_description(fired, plan, "bisque");
    ADD_FAILURE() << "no stage bisque";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "description: no stage is named \"bisque\" (the stages: wet, fired)");
  }
}

// A stage's text is the fired text with its records of sizes written
// again: read back it is the stage's description; every other line stays.
TEST(ClayStages, AStagesTextReadsBackAsTheStage) {
  const std::string text = slurp(kExamples / "transverse12" / "vrl.dat");
  const Description fired = load_description(std::string_view(text));
  const std::vector<ClayStep> plan = {{"drying", 0.06}, {"bisque", 0.05}, {"glaze", 0.01}};
  const std::string wet_text = stage_text(text, fired, plan, "wet");
  const Description wet = load_description(std::string_view(wet_text));
  const Description expected = stage_description(fired, plan, "wet");
  for (std::size_t h = 0; h < 12; ++h) EXPECT_TRUE(same_bits(wet.DTROU[h], expected.DTROU[h]));
  EXPECT_TRUE(same_bits(wet.VINT, expected.VINT));
  EXPECT_TRUE(same_bits(wet.HJET, expected.HJET));
  const auto line = [](const std::string& t, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = t.find('\n', at) + 1;
    return t.substr(at, t.find('\n', at) - at);
  };
  for (int n : {1, 2, 3, 4, 7, 17, 19, 21}) EXPECT_EQ(line(wet_text, n), line(text, n)) << "line " << n;
  EXPECT_NE(line(wet_text, 5), line(text, 5));  // VINT
  EXPECT_EQ(stage_text(text, fired, plan, "glaze"), text);
}

TEST(ClayStages, WaterFillsTheVolumeAtAGramACubicCentimetre) {
  EXPECT_NEAR(water_grams(5.4e-5f, LengthUnit::kM), 54.0, 1e-5);
  EXPECT_NEAR(water_grams(54.0f, LengthUnit::kCm), 54.0, 1e-12);
  EXPECT_NEAR(water_grams(54000.0f, LengthUnit::kMm), 54.0, 1e-12);
  EXPECT_NEAR(water_grams(1.0f, LengthUnit::kIn), 16.387064, 1e-9);
}

}  // namespace
}  // namespace vrl
