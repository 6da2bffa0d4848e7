// The bracketing safeguards alone, on every reference statement, and their range limits.
#include "quantilefit/shape_search.h"

#include "common/bracketed_root.h"
#include "quantilefit/limits.h"
#include "reference_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The host's distribution function is accurate to about 1e-13 for shapes near 1e7 and 1e-15
// for moderate ones; no reference statement is less sensitive to a relative change of a
// shape than 0.03, so 1e-11 bounds the shapes' relative error.
constexpr double kShapeTolerance = 1e-11;

TEST(ShapeSearch, BothShapesMatchTheExactSolutionOnEveryReferenceStatement) {
  const auto rows = betaplan::test::twoStatementRows();
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const betaplan::BetaShapes s = betaplan::shapesByBracketing({r.x1, r.p1}, {r.x2, r.p2});
    EXPECT_NEAR(s.shape1, r.alpha, kShapeTolerance * r.alpha) << r.name;
    EXPECT_NEAR(s.shape2, r.beta, kShapeTolerance * r.beta) << r.name;
  }
}

TEST(ShapeSearch, SecondShapeMatchesTheExactSolutionForEveryReferenceAlpha) {
  for (const auto& r : betaplan::test::secondShapeRows()) {
    const double beta = betaplan::secondShapeByBracketing({r.x1, r.p1}, r.alpha);
    EXPECT_NEAR(beta, r.beta, kShapeTolerance * r.beta) << r.name;
  }
}

TEST(ShapeSearch, SecondShapeOutsideTheRangeIsNaN) {
  // F(0.5; 1e15, beta) stays near 0 unless beta is near 1e15, above the range; with
  // alpha = 1e-20 and p = 0.5 the root lies near 1e-20, below it. Just inside the range both
  // are answered.
  EXPECT_TRUE(std::isnan(betaplan::secondShapeByBracketing({0.5, 0.5}, 1e15)));
  EXPECT_TRUE(std::isnan(betaplan::secondShapeByBracketing({0.5, 0.5}, 1e-20)));
  EXPECT_NEAR(betaplan::secondShapeByBracketing({0.5, 0.5}, 5e12), 5e12, 1.0);
  EXPECT_NEAR(betaplan::secondShapeByBracketing({0.5, 0.5}, 1e-17), 1e-17, 1e-25);
}

TEST(BracketedRoot, FindsTheSignChangeOfSmoothAndOfDiscontinuousFunctions) {
  const auto cubic = [](double x) { return (x - 1.25) * (x * x + 1.0); };
  EXPECT_NEAR(betaplan::bracketedRoot(cubic, -3.0, 4.0, cubic(-3.0), cubic(4.0), 0.0, 200), 1.25,
              1e-15);
  // A jump at 0.3 is no root, but the bracket closes on it.
  const auto step = [](double x) { return x < 0.3 ? -1.0 : 1.0; };
  EXPECT_NEAR(betaplan::bracketedRoot(step, 0.0, 1.0, -1.0, 1.0, 0.0, 200), 0.3, 1e-15);
  // An end that is already a root is returned at once.
  EXPECT_EQ(betaplan::bracketedRoot(cubic, 1.25, 4.0, 0.0, cubic(4.0), 0.0, 200), 1.25);
}

}  // namespace
