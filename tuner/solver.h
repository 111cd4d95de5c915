// The solver module the tuner and the calibration share: the cost of the
// cents objective with forward differences for its Jacobian, the
// Levenberg-Marquardt options and the bounded solve, the checks every
// varied value passes, and the covariance of fitted values through Eigen.
// Each caller keeps its own mapping of the solver's variables x to the
// float values (the tuner's log space, the calibration's linear steps).
#ifndef VRL_TUNER_SOLVER_H_
#define VRL_TUNER_SOLVER_H_

#include <ceres/ceres.h>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "tuner/tune.h"
#include "vrl/description.h"

namespace vrl {

// How the solver's variables map onto the float values an objective takes.
// Variable j stands for the value at slots[j] of values; the others stay as
// given.
struct DifferencedValues {
  std::vector<std::size_t> slots;
  // The float value of variable j at x (rounded to float there).
  std::function<float(std::size_t j, double x)> value_at;
  // The step in x actually taken from the float `from` to the float `to` of
  // variable j, after the rounding to float.
  std::function<double(std::size_t j, float from, float to)> taken;
  // The forward step of variable j at x (negative steps inwards).
  std::function<double(std::size_t j, double x)> step;
  // The m residuals of the objective for values (updated in place).
  std::function<void(std::span<const float> values, std::span<double> residuals)> residuals;
};

// The residuals of m notes as a Ceres cost of one parameter block (the
// variables, in slots' order), the Jacobian by forward differences: column
// j is (r(x + h e_j) - r(x)) / taken, taken the step after the rounding to
// float (a column of 0 when the float did not move).
class ForwardDifferenceCost : public ceres::CostFunction {
 public:
  ForwardDifferenceCost(DifferencedValues mapping, std::vector<float> values, int notes);

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override;

 private:
  DifferencedValues mapping_;
  mutable std::vector<float> values_;
  mutable std::vector<double> shifted_;
};

// The tolerances at which a solve ends (Ceres' function, gradient and
// parameter tolerances) and its most iterations.
struct SolveLimits {
  int max_iterations = 100;
  double function_tolerance = 1e-10;
  double gradient_tolerance = 1e-12;
  double parameter_tolerance = 1e-9;
  // False: a step that leaves the bounds is projected back onto them as it
  // is, without Ceres' projected line search.
  bool line_search_at_bounds = true;
};

// Levenberg-Marquardt with a dense QR, one thread, silent: the same steps
// on every machine.
ceres::Solver::Options solver_options(const SolveLimits& limits);

// Solves cost from x (updated in place to where the solve ends) within
// [lower[j], upper[j]] per variable, an infinite bound left unset. Returns
// the steps taken, successful or not. The cost is not owned.
int solve_bounded(ceres::CostFunction& cost, std::vector<double>& x, std::span<const double> lower,
                  std::span<const double> upper, const SolveLimits& limits);

// The checks of varied value j of values against d: the hole of a value
// per hole exists; the value is not named twice (a diameter twice for the
// same hole). verb says what the caller does with it ("varied", "fitted")
// in "DTROU 2 is to be varied twice". Throws TuneError.
void check_varied_value(const Description& d, std::span<const VariedValue> values, std::size_t j, const char* verb);

// The same value named twice: the same record, and for the values per hole
// the same hole.
bool same_value(const VariedValue& a, const VariedValue& b);

// The diagonal of (J^T J)^-1 over the columns chosen of the m x n Jacobian
// J (row-major), through Eigen. False when that matrix is singular (a
// pivot below 1e-14 of its largest element), diagonal then unchanged.
bool covariance_diagonal(std::span<const double> J, std::size_t m, std::size_t n, std::span<const std::size_t> chosen,
                         std::vector<double>& diagonal);

}  // namespace vrl

#endif  // VRL_TUNER_SOLVER_H_
