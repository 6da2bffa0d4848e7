// The one-shape Newton iteration on the worked cases of its method.
#include "quantilefit/second_shape_newton.h"

#include "quantilefit/limits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using betaplan::NewtonOutcome;
using betaplan::QuantileStatement;

// The library's own step limit, so the converging cases must finish within it; only the halving
// case swaps in a limit of 1.
constexpr int kCap = betaplan::quantilefit::kMaxNewtonSteps;

// m = 0.5 makes the start equal to alpha; the first step is already below 0.001, and the
// result is the value after that step, not the start.
TEST(SecondShapeNewton, ReturnsTheOnceUpdatedValueWhenTheFirstStepMeetsTheTest) {
  const QuantileStatement first = {0.4, 0.25};
  const QuantileStatement second = {0.6, 0.75};
  const double alpha = 5.82;
  const double start = betaplan::secondShapeStart(first, second, alpha);
  // The start is alpha * (1 - m) / m, so m = 0.5 leaves alpha apart from rounding, which the 1e-14
  // allows for.
  EXPECT_NEAR(start, alpha, 1e-14);
  // The second statement acts only through the start; the iteration itself solves F(x1; alpha,
  // beta) = p1.
  const auto result = betaplan::secondShapeNewton(first, alpha, start, kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  EXPECT_EQ(result.steps, 1);
  EXPECT_GT(result.beta, alpha);
  EXPECT_LT(result.beta - alpha, 0.001);
}

TEST(SecondShapeNewton, PrevalenceStatementGivesTheSecondShape) {
  const QuantileStatement first = {0.05, 0.05};
  const QuantileStatement second = {0.30, 0.95};
  const double alpha = 3.29;
  const auto result = betaplan::secondShapeNewton(
      first, alpha, betaplan::secondShapeStart(first, second, alpha), kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  // Here m is 0.175, the midpoint of 0.05 and 0.30, so the start is 3.29 * 0.825 / 0.175 = 15.51
  // and more than one step is needed. The tolerance is half a unit in the last digit of 17.79.
  EXPECT_NEAR(result.beta, 17.79, 5e-3);
}

// The first step (1.77 from 1.42) would make beta negative: beta halves to 0.71 instead.
TEST(SecondShapeNewton, StepThatWouldMakeBetaNegativeHalvesIt) {
  const QuantileStatement first = {0.02, 0.05};
  const QuantileStatement second = {0.5, 0.95};
  const double alpha = 0.5;
  const double start = betaplan::secondShapeStart(first, second, alpha);
  // The probabilities lie symmetrically about 0.5, so m = 0.26 and the start is 0.5 * 0.74 / 0.26
  // = 1.423.
  EXPECT_NEAR(start, 1.423, 1e-3);
  // A limit of one step exposes the value right after the halving, which a converged result would
  // hide.
  const auto onePass = betaplan::secondShapeNewton(first, alpha, start, 1);
  EXPECT_EQ(onePass.outcome, NewtonOutcome::stepLimit);
  EXPECT_DOUBLE_EQ(onePass.beta, 0.5 * start);
  const auto result = betaplan::secondShapeNewton(first, alpha, start, kCap);
  ASSERT_EQ(result.outcome, NewtonOutcome::converged);
  EXPECT_NEAR(result.beta, 0.2257, 1e-4);
}

TEST(SecondShapeNewton, NaNStateEndsTheIterationAtOnce) {
  struct Case {
    const char* what;
    QuantileStatement first, second;
    double alpha;
  };
  // In the first two cases both probabilities lie on one side of 0.5, so m leaves (0, 1) and (1 -
  // m) / m turns negative; in the third p2 - p1 is zero, which leaves no slope to extrapolate
  // with.
  const Case cases[] = {
      {"extrapolated median above 1", {0.95, 0.2}, {0.99, 0.3}, 4.0},
      {"extrapolated median below 0", {0.02, 0.8}, {0.2, 0.95}, 0.7},
      {"equal probabilities", {0.3, 0.5}, {0.4, 0.5}, 2.0},
  };
  for (const Case& c : cases) {
    const auto result = betaplan::secondShapeNewton(
        c.first, c.alpha, betaplan::secondShapeStart(c.first, c.second, c.alpha), kCap);
    EXPECT_EQ(result.outcome, NewtonOutcome::notFinite) << c.what;
    EXPECT_LE(result.steps, 2) << c.what;
  }
}

}  // namespace
