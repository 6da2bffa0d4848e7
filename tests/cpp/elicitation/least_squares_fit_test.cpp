// Least-squares fits against high-precision minimisers, against the exact two-statement
// solutions, and on the statement sets they must refuse or report as beyond the shape range.
#include "elicitation/least_squares_fit.h"

#include "elicitation/limits.h"
#include "host/rmath_host.h"
#include "quantilefit/quantile_fit.h"
#include "quantilefit/shape_search.h"
#include "../quantilefit/reference_rows.h"
#include "elicitation_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using betaplan::ElicitationStatus;
using betaplan::LeastSquaresFit;
using betaplan::QuantileStatement;

std::vector<QuantileStatement> statementsOf(const std::vector<double>& x,
                                            const std::vector<double>& p) {
  std::vector<QuantileStatement> s;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s.push_back({x[i], p[i]});
  }
  return s;
}

LeastSquaresFit fit(const std::vector<QuantileStatement>& s, std::vector<double>* achieved) {
  achieved->assign(s.size(), 0.0);
  return betaplan::fitQuantileStatements(s.data(), s.size(), achieved->data());
}

// The polished fit solves J'r = 0 with difference quotients good to about 3e-13 of the
// derivative; the minimiser moves by that times |r| / (curvature), and the reference rows'
// curvature keeps this below 1e-10 relative. Achieved probabilities are evaluated at those
// shapes, where F changes by at most 2 per unit relative change of a shape on these rows.
constexpr double kShapeTolerance = 1e-10;
constexpr double kAchievedTolerance = 2e-10;

TEST(LeastSquaresFit, MatchesTheHighPrecisionMinimiserOnEveryReferenceSet) {
  const auto rows = betaplan::test::leastSquaresRows();
  ASSERT_GE(rows.size(), 10u) << "reference table missing or truncated";
  for (const auto& r : rows) {
    std::vector<double> achieved;
    const LeastSquaresFit f = fit(statementsOf(r.x, r.p), &achieved);
    ASSERT_EQ(f.status, ElicitationStatus::fitted) << r.name;
    EXPECT_NEAR(f.shapes.shape1, r.alpha, kShapeTolerance * r.alpha) << r.name;
    EXPECT_NEAR(f.shapes.shape2, r.beta, kShapeTolerance * r.beta) << r.name;
    EXPECT_NEAR(f.sumOfSquares, r.sumOfSquares, 1e-9 * r.sumOfSquares + 1e-28) << r.name;
    for (std::size_t i = 0; i < achieved.size(); ++i) {
      EXPECT_NEAR(achieved[i], r.achieved[i], kAchievedTolerance) << r.name << " statement " << i;
    }
  }
}

TEST(LeastSquaresFit, TwoStatementsGiveTheExactTwoQuantileSolution) {
  // Two usable statements are consistent, so the minimum is 0 and the fit is the solution the
  // two-quantile solver's safeguard finds; the solver's Newton answer agrees with it to the
  // Newton iteration's own tolerance.
  const auto rows = betaplan::test::twoStatementRows();
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    std::vector<double> achieved;
    const LeastSquaresFit f = fit({{r.x1, r.p1}, {r.x2, r.p2}}, &achieved);
    ASSERT_EQ(f.status, ElicitationStatus::fitted) << r.name;
    EXPECT_NEAR(f.shapes.shape1, r.alpha, 1e-11 * r.alpha) << r.name;
    EXPECT_NEAR(f.shapes.shape2, r.beta, 1e-11 * r.beta) << r.name;
    // The host's distribution function is good to about 1e-12 for shapes near 1e7 (the
    // most concentrated row) and to 1e-15 for moderate ones.
    EXPECT_NEAR(achieved[0], r.p1, 1e-12) << r.name;
    EXPECT_NEAR(achieved[1], r.p2, 1e-12) << r.name;
    const betaplan::BetaShapes exact = betaplan::shapesByBracketing({r.x1, r.p1}, {r.x2, r.p2});
    EXPECT_NEAR(f.shapes.shape1, exact.shape1, 1e-11 * exact.shape1) << r.name;
    const betaplan::FirstShapeFit solver =
        betaplan::fitShapesFromQuantiles({r.x1, r.p1}, {r.x2, r.p2});
    EXPECT_TRUE(betaplan::shapesHonour(f.shapes, {r.x1, r.p1})) << r.name;
    EXPECT_NEAR(f.shapes.shape1, solver.shapes.shape1, 2e-3 * solver.shapes.shape1) << r.name;
  }
}

TEST(LeastSquaresFit, ConsistentStatementsNearProbabilityOneAreFittedNotLeftUnconverged) {
  // Quantiles of Beta(2, 5) with probabilities F(x) rounded to doubles, two of them above
  // 0.99998: the statements are consistent, so (2, 5) is the answer to the rounding of p.
  // There F's slope in the log shapes is about 1e-5, the residuals are rounding noise, and
  // the iteration used to wander on that noise to its step cap and report `notConverged`.
  const std::vector<std::vector<double>> quantiles = {
      {0.92291754730977118, 0.93178895545192111, 0.077148271771147847},
      {0.95, 0.97, 0.2},
      {0.9, 0.5, 0.99},
  };
  for (const auto& x : quantiles) {
    std::vector<double> p;
    for (double v : x) {
      p.push_back(betaplan::host::pbeta(v, 2.0, 5.0, 1, 0));
    }
    std::vector<double> achieved;
    const LeastSquaresFit f = fit(statementsOf(x, p), &achieved);
    ASSERT_EQ(f.status, ElicitationStatus::fitted) << x[0];
    EXPECT_NEAR(f.shapes.shape1, 2.0, 1e-11 * 2.0) << x[0];
    EXPECT_NEAR(f.shapes.shape2, 5.0, 1e-11 * 5.0) << x[0];
    EXPECT_LT(f.steps, betaplan::elicitation::kMaxLeastSquaresSteps) << x[0];
  }
}

TEST(LeastSquaresFit, ResultDoesNotDependOnTheOrderOrRepetitionOfConsistentStatements) {
  // Three quantiles of the two-statement solution Beta(3.287..., 17.757...) with one of
  // them stated twice: still consistent, so the fit is that solution whatever the order.
  const std::vector<std::vector<QuantileStatement>> sets = {
      {{0.05, 0.05}, {0.3, 0.95}, {0.3, 0.95}},
      {{0.3, 0.95}, {0.05, 0.05}, {0.3, 0.95}},
      {{0.3, 0.95}, {0.3, 0.95}, {0.05, 0.05}},
  };
  for (const auto& s : sets) {
    std::vector<double> achieved;
    const LeastSquaresFit f = fit(s, &achieved);
    ASSERT_EQ(f.status, ElicitationStatus::fitted);
    EXPECT_NEAR(f.shapes.shape1, 3.287063639497505984, 1e-11 * 3.3);
    EXPECT_NEAR(f.shapes.shape2, 17.757708341816550851, 1e-11 * 17.8);
    EXPECT_LT(f.sumOfSquares, 1e-28);
  }
}

TEST(LeastSquaresFit, PermutedStatementsGiveTheSameMinimiser) {
  const std::vector<QuantileStatement> s = {
      {0.02, 0.05}, {0.05, 0.25}, {0.08, 0.5}, {0.12, 0.75}, {0.2, 0.95}};
  std::vector<double> achieved;
  const LeastSquaresFit base = fit(s, &achieved);
  std::vector<QuantileStatement> reversed(s.rbegin(), s.rend());
  std::vector<double> reversedAchieved;
  const LeastSquaresFit other = fit(reversed, &reversedAchieved);
  EXPECT_NEAR(other.shapes.shape1, base.shapes.shape1, 1e-11 * base.shapes.shape1);
  EXPECT_NEAR(other.shapes.shape2, base.shapes.shape2, 1e-11 * base.shapes.shape2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(reversedAchieved[s.size() - 1 - i], achieved[i], 1e-12);
  }
}

TEST(LeastSquaresFit, RefusesTooFewOrUnusableStatementsWithNaNShapesAndProbabilities) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<QuantileStatement>> sets = {
      {{0.3, 0.5}},
      {{0.1, 0.2}, {0.0, 0.5}, {0.4, 0.9}},
      {{0.1, 0.2}, {0.3, 1.0}, {0.4, 0.9}},
      {{0.1, 0.2}, {nan, 0.5}, {0.4, 0.9}},
      {{0.1, 0.2}, {0.3, nan}},
  };
  for (const auto& s : sets) {
    std::vector<double> achieved;
    const LeastSquaresFit f = fit(s, &achieved);
    EXPECT_EQ(f.status, ElicitationStatus::unusable) << s.size();
    EXPECT_TRUE(std::isnan(f.shapes.shape1) && std::isnan(f.shapes.shape2));
    for (double a : achieved) {
      EXPECT_TRUE(std::isnan(a));
    }
  }
  EXPECT_EQ(betaplan::fitQuantileStatements(nullptr, 3, nullptr).status,
            ElicitationStatus::unusable);
}

TEST(LeastSquaresFit, ContradictoryStatementsAreAnsweredAsBeyondTheShapeRange) {
  // Probabilities that fall as the quantiles grow: the best "Beta" puts all its mass at 0
  // and 1, with shapes tending to 0. No pair of these statements has a solution either, so
  // this also runs the grid fallback.
  std::vector<double> achieved;
  const LeastSquaresFit f = fit({{0.1, 0.8}, {0.5, 0.5}, {0.9, 0.2}}, &achieved);
  EXPECT_EQ(f.status, ElicitationStatus::outsideRange);
  EXPECT_TRUE(std::isnan(f.shapes.shape1));
  EXPECT_GT(f.sumOfSquares, 0.0);
}

TEST(LeastSquaresFit, StatementsThatNoBetaHonoursTogetherGetTheBestCompromise) {
  // Two statements at one quantile with different probabilities: with the third one the sum
  // of squares is 2 (F(0.2) - 0.5)^2 + (F(0.5) - 0.9)^2 plus a constant, whose minimum honours
  // the average probability at 0.2 and the statement at 0.5 exactly.
  std::vector<double> achieved;
  const LeastSquaresFit f = fit({{0.2, 0.4}, {0.2, 0.6}, {0.5, 0.9}}, &achieved);
  ASSERT_EQ(f.status, ElicitationStatus::fitted);
  EXPECT_NEAR(achieved[0], achieved[1], 0.0);
  EXPECT_NEAR(achieved[0], 0.5, 1e-9);
  EXPECT_NEAR(achieved[2], 0.9, 1e-9);
}

}  // namespace
