// The shared solver: the forward-difference cost, the bounded
// Levenberg-Marquardt solve, the checks of varied values and the
// covariance diagonal.
#include "tuner/solver.h"

#include <Eigen/Dense>

#include <cmath>
#include <string>
#include <utility>

namespace vrl {

ForwardDifferenceCost::ForwardDifferenceCost(DifferencedValues mapping, std::vector<float> values, int notes)
    : mapping_(std::move(mapping)), values_(std::move(values)), shifted_(static_cast<std::size_t>(notes)) {
  set_num_residuals(notes);
  mutable_parameter_block_sizes()->push_back(static_cast<int>(mapping_.slots.size()));
}

bool ForwardDifferenceCost::Evaluate(double const* const* parameters, double* residuals, double** jacobians) const {
  const double* x = parameters[0];
  const std::size_t n = mapping_.slots.size();
  const std::size_t m = shifted_.size();
  for (std::size_t j = 0; j < n; ++j) values_[mapping_.slots[j]] = mapping_.value_at(j, x[j]);
  mapping_.residuals(values_, std::span<double>(residuals, m));
  if (jacobians == nullptr || jacobians[0] == nullptr) return true;
  double* J = jacobians[0];
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t v = mapping_.slots[j];
    const double h = mapping_.step(j, x[j]);
    const float kept = values_[v];
    values_[v] = mapping_.value_at(j, x[j] + h);
    const double taken = mapping_.taken(j, kept, values_[v]);
    mapping_.residuals(values_, shifted_);
    for (std::size_t i = 0; i < m; ++i) J[i * n + j] = taken != 0.0 ? (shifted_[i] - residuals[i]) / taken : 0.0;
    values_[v] = kept;
  }
  return true;
}

ceres::Solver::Options solver_options(const SolveLimits& limits) {
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = limits.max_iterations;
  options.function_tolerance = limits.function_tolerance;
  options.gradient_tolerance = limits.gradient_tolerance;
  options.parameter_tolerance = limits.parameter_tolerance;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  if (!limits.line_search_at_bounds) options.max_num_line_search_step_size_iterations = 0;
  return options;
}

int solve_bounded(ceres::CostFunction& cost, std::vector<double>& x, std::span<const double> lower,
                  std::span<const double> upper, const SolveLimits& limits) {
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problem_options);
  problem.AddResidualBlock(&cost, nullptr, x.data());
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (!std::isinf(lower[j])) problem.SetParameterLowerBound(x.data(), static_cast<int>(j), lower[j]);
    if (!std::isinf(upper[j])) problem.SetParameterUpperBound(x.data(), static_cast<int>(j), upper[j]);
  }
  ceres::Solver::Summary summary;
  ceres::Solve(solver_options(limits), &problem, &summary);
  return summary.num_successful_steps + summary.num_unsuccessful_steps;
}

bool same_value(const VariedValue& a, const VariedValue& b) {
  return a.record == b.record && (!per_hole(a.record) || a.hole == b.hole);
}

void check_varied_value(const Description& d, std::span<const VariedValue> values, std::size_t j, const char* verb) {
  const VariedValue& v = values[j];
  if (per_hole(v.record) && (v.hole < 0 || v.hole >= d.NTROU)) {
    throw TuneError("there is no hole " + std::to_string(static_cast<long long>(v.hole) + 1) +
                    " (the description has " + std::to_string(d.NTROU > 0 ? d.NTROU : 0) + " holes)");
  }
  for (std::size_t k = 0; k < j; ++k) {
    if (same_value(values[k], v)) throw TuneError(value_name(v) + " is to be " + verb + " twice");
  }
}

bool covariance_diagonal(std::span<const double> J, std::size_t m, std::size_t n, std::span<const std::size_t> chosen,
                         std::vector<double>& diagonal) {
  // J^T J summed in the order of the rows, the same on every machine
  // whatever Eigen's products would vectorise.
  const std::size_t k = chosen.size();
  Eigen::MatrixXd JtJ = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t b = 0; b < k; ++b) {
      double s = 0.0;
      for (std::size_t i = 0; i < m; ++i) s += J[i * n + chosen[a]] * J[i * n + chosen[b]];
      JtJ(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) = s;
    }
  }
  Eigen::FullPivLU<Eigen::MatrixXd> lu(JtJ);
  lu.setThreshold(1e-14);
  if (!lu.isInvertible()) return false;
  const Eigen::MatrixXd inverse = lu.inverse();
  diagonal.assign(k, 0.0);
  for (std::size_t a = 0; a < k; ++a) diagonal[a] = inverse(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(a));
  return true;
}

}  // namespace vrl
