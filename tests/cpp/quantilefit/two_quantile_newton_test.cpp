// The damped two-shape Newton iteration on the worked cases of its method.
#include "quantilefit/two_quantile_newton.h"

#include "quantilefit/limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using betaplan::BetaShapes;
using betaplan::NewtonOutcome;
using betaplan::QuantileStatement;
using betaplan::twoQuantileNewton;

constexpr int kCap = betaplan::quantilefit::kMaxNewtonSteps;

TEST(TwoQuantileNewton, SymmetricStatementsGiveEqualShapes) {
  const QuantileStatement first = {0.4, 0.25};
  const QuantileStatement second = {0.6, 0.75};
  const BetaShapes start = betaplan::normalApproximationStart(first, second);
  // m = 0.5 and s = 0.2 / (2 * 0.6745) = 0.148: both shapes 0.125 / s^2 - 0.5 = 5.187.
  EXPECT_NEAR(start.shape1, 5.1867, 1e-4);
  EXPECT_NEAR(start.shape2, start.shape1, 1e-12);
  const auto result = twoQuantileNewton(first, second, start, kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  EXPECT_NEAR(result.shapes.shape1, 5.8158, 1e-4);
  // The two shapes take mirrored paths and differ by rounding only.
  EXPECT_NEAR(result.shapes.shape2, result.shapes.shape1, 1e-12);
}

TEST(TwoQuantileNewton, PrevalenceStatementsConvergeFromTheMomentShapes) {
  const QuantileStatement first = {0.05, 0.05};
  const QuantileStatement second = {0.30, 0.95};
  const BetaShapes start = betaplan::normalApproximationStart(first, second);
  EXPECT_NEAR(start.shape1, 4.20, 5e-3);
  EXPECT_NEAR(start.shape2, 19.80, 5e-3);
  const auto result = twoQuantileNewton(first, second, start, kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  EXPECT_NEAR(result.shapes.shape1, 3.287, 1e-3);
  EXPECT_NEAR(result.shapes.shape2, 17.758, 1e-3);
}

// The first full step would make beta negative (dbeta = 4.40 from 3.76): both shapes move
// half of the way to where beta reaches zero, so beta halves.
TEST(TwoQuantileNewton, StepThatWouldMakeAShapeNegativeIsHalvedAlongItsDirection) {
  const QuantileStatement first = {0.9, 0.05};
  const QuantileStatement second = {0.99, 0.95};
  const BetaShapes start = betaplan::normalApproximationStart(first, second);
  EXPECT_NEAR(start.shape1, 64.68, 5e-3);
  EXPECT_NEAR(start.shape2, 3.764, 5e-4);
  const auto onePass = twoQuantileNewton(first, second, start, 1);
  EXPECT_EQ(onePass.outcome, NewtonOutcome::stepLimit);
  EXPECT_NEAR(onePass.shapes.shape2, 0.5 * start.shape2, 1e-12);
  EXPECT_NEAR(onePass.shapes.shape1, 42.2, 0.05);
  const auto result = twoQuantileNewton(first, second, start, kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  EXPECT_NEAR(result.shapes.shape1, 49.73, 5e-3);
  EXPECT_NEAR(result.shapes.shape2, 2.355, 5e-4);
}

TEST(TwoQuantileNewton, StoppingTestNeedsBothStepComponentsBelowTheBound) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double dAlpha, dBeta;
    bool converged;
  };
  const Case cases[] = {{0.0009, -0.0009, true}, {0.0, 0.0, true},  {0.001, 0.0, false},
                        {0.0, -0.001, false},    {nan, 0.0, false}, {0.0, nan, false},
                        {nan, nan, false},       {-inf, 0.0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(betaplan::newtonStepConverged(c.dAlpha, c.dBeta), c.converged)
        << c.dAlpha << ", " << c.dBeta;
  }
}

// A state that has become NaN can never meet the stopping test; the iteration ends on the
// pass that produced it instead of running to its cap.
TEST(TwoQuantileNewton, NaNStateEndsTheIterationAtOnce) {
  struct Case {
    const char* what;
    QuantileStatement first, second;
  };
  const Case cases[] = {
      {"negative start shapes (J-shaped belief)", {0.34, 0.05}, {0.88, 0.5}},
      {"equal probabilities", {0.1, 0.5}, {0.3, 0.5}},
      {"equal quantiles", {0.3, 0.2}, {0.3, 0.7}},
  };
  for (const Case& c : cases) {
    const auto result = twoQuantileNewton(
        c.first, c.second, betaplan::normalApproximationStart(c.first, c.second), kCap);
    // Equal quantiles give infinite start shapes: no pass is made from them.
    EXPECT_TRUE(result.outcome == NewtonOutcome::notFinite ||
                result.outcome == NewtonOutcome::tooLarge)
        << c.what;
    EXPECT_LE(result.steps, 2) << c.what;
  }
}

}  // namespace
