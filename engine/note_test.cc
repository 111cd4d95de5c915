// The note evaluation: the sweep's abscissae, the neck section, a zero neck
// diameter, and the embouchure correction's dependence on the NTESS that the
// dialogue leaves.
#include "engine/note.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "programs/console_run.h"

namespace vrl {
namespace {

// A vessel with no hole, a window and an air jet: enough for a sweep.
std::unique_ptr<Run> plain_vessel(float target) {
  auto run = std::make_unique<Run>();
  run->RHO = 1.2f;
  run->GAMMA = 1.4f;
  run->PATM = 101325.0f;
  run->VINT = 1.0e-4f;
  run->NTESS = 1;
  run->OGAM[0] = target;
  run->NOMNOT[0] = "LA   ";
  run->DCOL = 0.008f;
  run->LCOL = 0.004f;
  run->SEMB = 6.0e-5f;
  run->NDEG = 1;
  return run;
}

TEST(NoteEvaluation, SweepAbscissaeForTarget1000) {
  auto run = plain_vessel(1000.0f);
  std::ostringstream con;
  evaluate_note(*run, prepare_sweep(*run), &con);
  for (int k = 1; k <= 100; ++k) {
    float expected = 700.0f + 6.0f * static_cast<float>(k);
    // The stated arithmetic lands just below two of the integers.
    if (k == 53) expected = 1017.99993896484375f;
    if (k == 54) expected = 1023.99993896484375f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(run->AB[static_cast<std::size_t>(k - 1)]),
              std::bit_cast<std::uint32_t>(expected))
        << "AB(" << k << ") = " << run->AB[static_cast<std::size_t>(k - 1)];
  }
  for (std::size_t k = 100; k < run->AB.size(); ++k) ASSERT_EQ(run->AB[k], 0.0f) << "AB(" << k + 1 << ")";
  EXPECT_EQ(run->NPTS, 100);
}

TEST(NoteEvaluation, NeckSectionUsesFiveDecimalPi) {
  vrl::Run run{};
  run.DCOL = 2.0f;
  double inv = prepare_sweep(run);
  EXPECT_EQ(run.SCOL, 3.141590118408203125);
  EXPECT_EQ(inv, 1.0 / 3.141590118408203125);
}

TEST(NoteEvaluation, ZeroNeckDiameterRunsOn) {
  auto run = plain_vessel(2764.5994f);
  run->DCOL = 0.0f;
  std::ostringstream con;
  double inv = prepare_sweep(*run);
  EXPECT_TRUE(std::isinf(inv));
  evaluate_note(*run, inv, &con);
  EXPECT_FALSE(std::isfinite(run->LEMB));
  // The note still ends with its summary line.
  const std::string text = con.str();
  EXPECT_NE(text.find(" OREF,OTUBE,SJUS,CENTS ="), std::string::npos) << text;
}

// The 8-degree description of the driver's golden cases, run in memory.
std::string dlemb_of_degree_5(const std::string& answer) {
  std::istringstream dat(
      "t\n c\n1.2 1.4 101325. 0 0 0 0\n c\n1.0E-4\n c\n1\n c\n0.006\n c\n0.004\n c\n1\n c\n0.004\n"
      " c\n440.\n c\n8 -3\n c\n1\n1\n1\n1\n1\n1\n1\n1\n c\n0.008 0.004 0.0 6.0E-5\n c\n c\n"
      "0 1.0 0.0 0.01 0.005 0.3 0.001 20. 0. 0.1 0.0\n");
  std::istringstream in(answer);
  std::ostringstream report, con;
  auto run = std::make_unique<Run>();
  run_vrl(*run, dat, report, in, con, false);
  // The embouchure line of degree 5 follows its degree line.
  const std::string text = con.str();
  std::size_t at = text.find(" degre ndeg =      5");
  EXPECT_NE(at, std::string::npos) << text;
  std::size_t line = text.find(" LEVRES=", at);
  return text.substr(line, text.find('\n', line) - line);
}

TEST(NoteEvaluation, TypedDegreeChangesEmbouchureCorrection) {
  // Over all 8 degrees, degree 5 lies one degree above the middle
  // (P = (5 - 4) x 0.1); typed alone, NTESS becomes 5 and P = 2.5 x 0.1.
  const std::string all = dlemb_of_degree_5("0\n");
  const std::string alone = dlemb_of_degree_5("5\n");
  EXPECT_EQ(all, " LEVRES=   0.10000 PAREMB=   0.00000 DLEMB=   0.00799");
  EXPECT_EQ(alone, " LEVRES=   0.10000 PAREMB=   0.00000 DLEMB=   0.00836");
}

}  // namespace
}  // namespace vrl
