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
// on which an iteration reaches its step cap or stops on shapes that miss the statements, are
// answered by bracketing, which finds the solution whenever it lies in the shape range.
//
// Callers complete a prior in two calls: alpha from both statements, then beta from alpha.
// An alpha is answered only when the beta of that second call completes a distribution that
// honours both statements, and no shape outside [kMinShape, kMaxShape] is answered, whichever
// method found it.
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

bool inAnswerRange(double shape) {
  return shape >= quantilefit::kMinShape && shape <= quantilefit::kMaxShape;
}

bool inAnswerRange(BetaShapes shapes) {
  return inAnswerRange(shapes.shape1) && inAnswerRange(shapes.shape2);
}

bool honoursBoth(BetaShapes shapes, QuantileStatement first, QuantileStatement second) {
  return shapesHonour(shapes, first) && shapesHonour(shapes, second);
}

// The caller's workflow: alpha from both statements, then beta from alpha and the same
// statements. An alpha is answered only when that beta, as fitSecondShape gives it, completes
// a distribution that honours both statements.
bool completesBoth(double alpha, QuantileStatement first, QuantileStatement second) {
  const double beta = fitSecondShape(first, second, alpha).beta;
  return !std::isnan(beta) && honoursBoth({alpha, beta}, first, second);
}

}  // namespace

bool shapesHonour(BetaShapes shapes, QuantileStatement s) {
  return honours(shapes, s, quantilefit::kHonourFraction * std::min(s.p, 1.0 - s.p));
}

FirstShapeFit fitShapesFromQuantiles(QuantileStatement first, QuantileStatement second) {
  if (!statementPairUsable(first, second)) {
    return {{kNoAnswer, kNoAnswer}, FitMethod::none, 0};
  }
  const NewtonResult newton = twoQuantileNewton(
      first, second, normalApproximationStart(first, second), quantilefit::kMaxNewtonSteps);
  if (newton.outcome == NewtonOutcome::converged && inAnswerRange(newton.shapes) &&
      honoursBoth(newton.shapes, first, second) &&
      completesBoth(newton.shapes.shape1, first, second)) {
    return {newton.shapes, FitMethod::newton, newton.steps};
  }
  const BetaShapes safeguard = shapesByBracketing(first, second);
  if (!inAnswerRange(safeguard) || !honoursBoth(safeguard, first, second) ||
      !completesBoth(safeguard.shape1, first, second)) {
    return {{kNoAnswer, kNoAnswer}, FitMethod::none, newton.steps};
  }
  return {safeguard, FitMethod::safeguard, newton.steps};
}

SecondShapeFit fitSecondShape(QuantileStatement first, QuantileStatement second, double alpha) {
  // An alpha outside the answer range makes a distribution the library does not answer
  // with; the host's distribution function is not evaluated at such shapes at all.
  if (!statementUsable(first) || !shapeUsable(alpha) || !inAnswerRange(alpha)) {
    return {kNoAnswer, FitMethod::none, 0};
  }
  const SecondShapeResult newton = secondShapeNewton(
      first, alpha, secondShapeStart(first, second, alpha), quantilefit::kMaxNewtonSteps);
  // The second statement only shapes the start; but where it can be honoured together with
  // the first, as it can for an alpha fitted to both, the Newton beta is kept only if it
  // honours both, and the bracketed beta (the first statement's exact root) answers when it
  // honours both and the Newton beta does not.
  const bool pairUsable = statementPairUsable(first, second);
  if (newton.outcome == NewtonOutcome::converged && inAnswerRange(newton.beta) &&
      shapesHonour({alpha, newton.beta}, first)) {
    if (!pairUsable || shapesHonour({alpha, newton.beta}, second)) {
      return {newton.beta, FitMethod::newton, newton.steps};
    }
    const double bracketed = secondShapeByBracketing(first, alpha);
    if (inAnswerRange(bracketed) && honoursBoth({alpha, bracketed}, first, second)) {
      return {bracketed, FitMethod::safeguard, newton.steps};
    }
    return {newton.beta, FitMethod::newton, newton.steps};
  }
  const double beta = secondShapeByBracketing(first, alpha);
  if (!inAnswerRange(beta) || !shapesHonour({alpha, beta}, first)) {
    return {kNoAnswer, FitMethod::none, newton.steps};
  }
  return {beta, FitMethod::safeguard, newton.steps};
}

}  // namespace betaplan
