// Tests of the shared solver pieces that the tuner's and the calibration's
// tests do not reach one by one: the covariance diagonal (a closed form and
// the singular cases) and the checks of varied values.
#include "tuner/solver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tune_designs.h"
#include "vrl/description.h"

namespace vrl {
namespace {

TEST(Solver, CovarianceDiagonal) {
  // J = [[1, 0], [1, 1], [0, 2]]: J^T J = [[2, 1], [1, 5]], determinant 9,
  // inverse diagonal 5/9 and 2/9.
  const std::vector<double> J = {1, 0, 1, 1, 0, 2};
  std::vector<double> d;
  ASSERT_TRUE(covariance_diagonal(J, 3, 2, std::vector<std::size_t>{0, 1}, d));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0], 5.0 / 9.0, 1e-15);
  EXPECT_NEAR(d[1], 2.0 / 9.0, 1e-15);
  // One column alone: 1 / (its sum of squares).
  ASSERT_TRUE(covariance_diagonal(J, 3, 2, std::vector<std::size_t>{1}, d));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 1.0 / 5.0, 1e-15);

  // Singular: two equal columns, a column of zeros, or columns that differ
  // by 1e-12 (a pivot of J^T J near 1e-24 of its largest element).
  const std::vector<double> same = {1, 1, 2, 2, 3, 3};
  const std::vector<double> zero = {1, 0, 2, 0, 3, 0};
  const std::vector<double> near = {1, 1, 2, 2.000000000002, 3, 3};
  for (const std::vector<double>* j : {&same, &zero, &near}) {
    std::vector<double> kept = {7.0};
    EXPECT_FALSE(covariance_diagonal(*j, 3, 2, std::vector<std::size_t>{0, 1}, kept));
    EXPECT_EQ(kept, std::vector<double>{7.0});
  }
}

TEST(Solver, ChecksOfVariedValues) {
  const Description d = load_description(untuned_example("transverse12"), "transverse12.dat");  // 12 holes
  struct Case {
    std::vector<VariedValue> values;
    const char* message;  // for the last value; empty: taken
  };
  const Case cases[] = {
      {{{TunedRecord::kVINT}}, ""},
      {{{TunedRecord::kDTROU, 0}, {TunedRecord::kDTROU, 11}}, ""},
      {{{TunedRecord::kDTROU, 12}}, "there is no hole 13 (the description has 12 holes)"},
      {{{TunedRecord::kDTROU, -1}}, "there is no hole 0 (the description has 12 holes)"},
      {{{TunedRecord::kVINT}, {TunedRecord::kVINT}}, "VINT is to be fitted twice"},
      {{{TunedRecord::kDTROU, 2}, {TunedRecord::kDTROU, 2}}, "DTROU(3) is to be fitted twice"},
      // A value of no hole is the same value whatever its hole field holds.
      {{{TunedRecord::kVINT, 0}, {TunedRecord::kVINT, 4}}, "VINT is to be fitted twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      for (std::size_t j = 0; j < c.values.size(); ++j) check_varied_value(d, c.values, j, "fitted");
      EXPECT_EQ(std::string(c.message), "");
    } catch (const TuneError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
