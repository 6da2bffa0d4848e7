// Beta shapes from quantile statements; see quantile_fit.h.
//
// The Newton iterations are run as they are, and their result is kept bit for bit whenever
// they converge to shapes that honour the statements. They fail on statements that have an
// exact solution in three ways: the normal approximation gives start shapes that are zero or
// negative (J- and U-shaped beliefs with a shape below about 0.5, such as "below 0.34 with
// probability 0.05, median 0.88", solved by Beta(1.98, 0.496)); a shape falls below the
// difference step of 0.001, so the shifted shape is negative; or, for the second shape, the
// extrapolated median lies outside (0, 1) or a step overshoots to a probability of 1. Each
// leads to a NaN state that never meets the stopping test. Those statements, and the rare ones
// on which an iteration reaches its pass cap or stops on shapes that miss the statements, are
// answered by bracketing, which finds the solution whenever it lies in the shape range.
#include "quantilefit/quantile_fit.h"

#include <algorithm>
#include <cmath>

#include "quantilefit/limits.h"
#include "quantilefit/second_shape_newton.h"
#include "quantilefit/shape_search.h"
#include "quantilefit/two_quantile_newton.h"

namespace betaplan {

namespace {

using quantilefit::kNoAnswer;

bool shapeUsable(double shape) {
  return shape > 0.0 && std::isfinite(shape);
}

}  // namespace

bool shapesHonour(Shapes shapes, QuantileStatement s) {
  return honours(shapes, s, quantilefit::kHonourFraction * std::min(s.p, 1.0 - s.p));
}

FirstShapeFit fitShapesFromQuantiles(QuantileStatement first, QuantileStatement second) {
  if (!statementPairUsable(first, second)) {
    return {{kNoAnswer, kNoAnswer}, FitMethod::none, 0};
  }
  const NewtonResult newton = twoQuantileNewton(
      first, second, normalApproximationStart(first, second), quantilefit::kMaxNewtonPasses);
  if (newton.outcome == NewtonOutcome::converged && shapesHonour(newton.shapes, first) &&
      shapesHonour(newton.shapes, second)) {
    return {newton.shapes, FitMethod::newton, newton.passes};
  }
  const Shapes safeguard = shapesByBracketing(first, second);
  if (std::isnan(safeguard.alpha) || !shapesHonour(safeguard, first) ||
      !shapesHonour(safeguard, second)) {
    return {{kNoAnswer, kNoAnswer}, FitMethod::none, newton.passes};
  }
  return {safeguard, FitMethod::safeguard, newton.passes};
}

SecondShapeFit fitSecondShape(QuantileStatement first, QuantileStatement second, double alpha) {
  if (!statementUsable(first) || !shapeUsable(alpha)) {
    return {kNoAnswer, FitMethod::none, 0};
  }
  const SecondShapeResult newton = secondShapeNewton(
      first, alpha, secondShapeStart(first, second, alpha), quantilefit::kMaxNewtonPasses);
  if (newton.outcome == NewtonOutcome::converged && shapesHonour({alpha, newton.beta}, first)) {
    return {newton.beta, FitMethod::newton, newton.passes};
  }
  const double beta = secondShapeByBracketing(first, alpha);
  if (std::isnan(beta) || !shapesHonour({alpha, beta}, first)) {
    return {kNoAnswer, FitMethod::none, newton.passes};
  }
  return {beta, FitMethod::safeguard, newton.passes};
}

}  // namespace betaplan
