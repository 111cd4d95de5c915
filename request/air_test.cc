#include "request/air.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "description/air_values.h"
#include "testing/examples.h"
#include "vrl/evaluation.h"

namespace vrl {
namespace {

std::vector<NoteResult> notes_at(Description d, float celsius, float jet_scale = 1.0f) {
  Air air;
  air.celsius = celsius;
  set_air(d, air, LengthUnit::kM);
  d.VJET *= jet_scale;
  d.DVJET *= jet_scale;
  return evaluate(d, 0);
}

double cents(double ratio) { return 1200.0 * std::log2(ratio); }

// From 20 to 30 C the speed of sound rises by the sqrt(T) law (the formula
// gives 28.94 cents, sqrt(303.15/293.15) 29.04). In this model the
// density cancels from the reactance of an air-jet instrument (the window's
// plug and the jet's mass both go as RHO), so a note would follow the
// speed of sound exactly if the jet moved with it: with VJET and DVJET
// scaled by the same ratio every note shifts by the law to 0.15 cent (the
// straight line between two samples of a sweep that did not move with the
// note). As the description is, the jet's own natural frequency
// KJET VJET / LJET stays where it is and holds each note back: on
// transverse12 by 2.7 cents on the lowest note, 1 cent on the fifth, under
// 0.2 cent from the twelfth up.
TEST(AirRequest, EachNoteShiftsByTheSquareRootOfTemperatureLawWithinWhatTheJetExplains) {
  const double law = cents(air_state({30.0f, 0.0f, 0.04f, 101.325f}).speed / air_state(Air{}).speed);
  EXPECT_NEAR(law, cents(std::sqrt(303.15 / 293.15)), 0.15);
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "transverse12");
  const std::vector<NoteResult> cool = notes_at(d, 20.0f);
  const std::vector<NoteResult> warm = notes_at(d, 30.0f);
  const float ratio = static_cast<float>(air_state({30.0f, 0.0f, 0.04f, 101.325f}).speed / air_state(Air{}).speed);
  const std::vector<NoteResult> carried = notes_at(d, 30.0f, ratio);
  ASSERT_EQ(cool.size(), 21u);
  for (std::size_t i = 0; i < cool.size(); ++i) {
    const double shift = cents(static_cast<double>(warm[i].OTUBE) / static_cast<double>(cool[i].OTUBE));
    const double with_jet = cents(static_cast<double>(carried[i].OTUBE) / static_cast<double>(cool[i].OTUBE));
    EXPECT_NEAR(with_jet, law, 0.15) << "degree " << cool[i].degree;
    EXPECT_LT(shift, law + 0.15) << "degree " << cool[i].degree;
    EXPECT_GT(shift, law - 3.0) << "degree " << cool[i].degree;
  }
}

// The reed's mass and stiffness do not go as RHO, so for the reed the
// density does not cancel: with the density of 20 C kept, the speed of
// sound of 30 C moves every note of examples/reed by the law to 0.15
// cent; the density's fall (3.3 %) is what lowers them, from 3.1 cents
// (the top) to 12.7 (the lowest note) below the law.
TEST(AirRequest, TheReedsDepartureFromTheLawIsItsDensityTerm) {
  const double law = cents(air_state({30.0f, 0.0f, 0.04f, 101.325f}).speed / air_state(Air{}).speed);
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "reed");
  const std::vector<NoteResult> cool = notes_at(d, 20.0f);
  const std::vector<NoteResult> warm = notes_at(d, 30.0f);
  // The speed of sound of 30 C with the density of 20 C kept.
  Description held = d;
  set_air(held, Air{}, LengthUnit::kM);
  const AirValues hot = air_values({30.0f, 0.0f, 0.04f, 101.325f}, LengthUnit::kM);
  held.GAMMA =
      static_cast<float>(static_cast<double>(hot.GAMMA) * static_cast<double>(held.RHO) / static_cast<double>(hot.RHO));
  const std::vector<NoteResult> same_rho = evaluate(held, 0);
  for (std::size_t i = 0; i < cool.size(); ++i) {
    const double shift = cents(static_cast<double>(warm[i].OTUBE) / static_cast<double>(cool[i].OTUBE));
    const double c_only = cents(static_cast<double>(same_rho[i].OTUBE) / static_cast<double>(cool[i].OTUBE));
    EXPECT_NEAR(c_only, law, 0.15) << "degree " << cool[i].degree;
    EXPECT_LT(shift - c_only, -3.0) << "degree " << cool[i].degree;
    EXPECT_GT(shift - c_only, -13.0) << "degree " << cool[i].degree;
  }
}

// The table's column at a temperature is the run at that air, and its
// slope the change per kelvin.
TEST(AirRequest, TheTableIsTheRunAtEachTemperature) {
  const Description d = example_description(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "pendant4");
  const Air humid{20.0f, 50.0f, 0.04f, 101.325f};
  const AirTable table = air_table(d, {}, humid, LengthUnit::kM);
  ASSERT_EQ(table.celsius, (std::vector<float>{10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f}));
  Description warm = d;
  Air at25 = humid;
  at25.celsius = 25.0f;
  set_air(warm, at25, LengthUnit::kM);
  const std::vector<NoteResult> notes = evaluate(warm, 0);
  ASSERT_EQ(table.rows.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(table.rows[i].cents[3], notes[i].CENTS) << i;
    const float span = (table.rows[i].cents[5] - table.rows[i].cents[0]) / 25.0f;
    EXPECT_NEAR(table.rows[i].per_kelvin, span, 0.1f) << i;
    EXPECT_GT(table.rows[i].per_kelvin, 2.5f) << i;
    EXPECT_LT(table.rows[i].per_kelvin, 3.5f) << i;
  }
}

}  // namespace
}  // namespace vrl
