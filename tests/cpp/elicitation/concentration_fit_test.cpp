// Mode and mean fits against the high-precision solutions of their statements, the statements
// they must refuse, and the choice between two concentrations.
#include "elicitation/concentration_fit.h"

#include "elicitation_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using betaplan::ConcentrationFit;
using betaplan::ElicitationStatus;
using betaplan::test::LineRow;

// The root is closed to rounding level of log k; what is left is the host distribution
// function's error (about 1e-15 relative) divided by the statement's sensitivity to a relative
// change of k, which is at least 1e-4 on the reference rows.
constexpr double kShapeTolerance = 1e-11;

void expectMatchesReference(const LineRow& r, const ConcentrationFit& fit) {
  if (std::isnan(r.alpha)) {
    EXPECT_EQ(fit.status, ElicitationStatus::noSolution) << r.name;
    EXPECT_TRUE(std::isnan(fit.shapes.shape1) && std::isnan(fit.shapes.shape2)) << r.name;
    return;
  }
  ASSERT_EQ(fit.status, ElicitationStatus::fitted) << r.name;
  EXPECT_NEAR(fit.shapes.shape1, r.alpha, kShapeTolerance * r.alpha) << r.name;
  EXPECT_NEAR(fit.shapes.shape2, r.beta, kShapeTolerance * r.beta) << r.name;
}

TEST(ModeFit, MatchesTheExactSolutionOrFindsNoneOnEveryReferenceStatement) {
  const auto rows = betaplan::test::lineRows("elicitation_mode.csv");
  ASSERT_GE(rows.size(), 10u) << "reference table missing or truncated";
  for (const auto& r : rows) {
    const ConcentrationFit fit = betaplan::fitModeAndQuantile(r.centre, {r.x, r.p});
    expectMatchesReference(r, fit);
    if (fit.status == ElicitationStatus::fitted) {
      // Both shapes above 1 and the stated mode, to rounding of alpha = 1 + mode k.
      EXPECT_GT(fit.shapes.shape1, 1.0) << r.name;
      EXPECT_GT(fit.shapes.shape2, 1.0) << r.name;
      const double mode = (fit.shapes.shape1 - 1.0) / (fit.shapes.shape1 + fit.shapes.shape2 - 2.0);
      EXPECT_NEAR(mode, r.centre, 1e-14) << r.name;
      EXPECT_NEAR(fit.concentration, fit.shapes.shape1 + fit.shapes.shape2 - 2.0,
                  1e-14 * fit.concentration)
          << r.name;
    }
  }
}

TEST(MeanFit, MatchesTheExactSolutionOrFindsNoneOnEveryReferenceStatement) {
  const auto rows = betaplan::test::lineRows("elicitation_mean.csv");
  ASSERT_GE(rows.size(), 10u) << "reference table missing or truncated";
  for (const auto& r : rows) {
    const ConcentrationFit fit = betaplan::fitMeanAndQuantile(r.centre, {r.x, r.p});
    expectMatchesReference(r, fit);
    if (fit.status == ElicitationStatus::fitted) {
      EXPECT_NEAR(fit.shapes.shape1 / (fit.shapes.shape1 + fit.shapes.shape2), r.centre, 1e-15)
          << r.name;
    }
  }
}

TEST(ModeFit, TakesTheLargerConcentrationWhenTwoHonourTheStatement) {
  // The generator wrote the largest root; the table must hold a row with two, or this test
  // checks nothing beyond the one above.
  int twoRootRows = 0;
  for (const auto& r : betaplan::test::lineRows("elicitation_mode.csv")) {
    if (r.roots == 2) {
      ++twoRootRows;
      const ConcentrationFit fit = betaplan::fitModeAndQuantile(r.centre, {r.x, r.p});
      EXPECT_NEAR(fit.shapes.shape1, r.alpha, kShapeTolerance * r.alpha) << r.name;
    }
  }
  EXPECT_GE(twoRootRows, 1);
}

TEST(ConcentrationFit, RefusesValuesOutsideTheOpenUnitInterval) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double centre, x, p;
  };
  const Case cases[] = {{0.0, 0.3, 0.9}, {1.0, 0.3, 0.9}, {nan, 0.3, 0.9}, {0.1, 0.0, 0.9},
                        {0.1, 1.0, 0.9}, {0.1, 0.3, 0.0}, {0.1, 0.3, 1.0}, {0.1, nan, 0.9},
                        {0.1, 0.3, nan}, {-0.2, 0.3, 0.9}};
  for (const Case& c : cases) {
    for (const ConcentrationFit& fit : {betaplan::fitModeAndQuantile(c.centre, {c.x, c.p}),
                                        betaplan::fitMeanAndQuantile(c.centre, {c.x, c.p})}) {
      EXPECT_EQ(fit.status, ElicitationStatus::unusable) << c.centre << " " << c.x << " " << c.p;
      EXPECT_TRUE(std::isnan(fit.shapes.shape1) && std::isnan(fit.concentration));
    }
  }
}

TEST(ModeFit, AProbabilityAtTheUniformLimitNeedsAConcentrationBelowTheRange) {
  // Beta(1, 1) gives F(0.5) = 0.5 exactly, and F(0.5) rises with k for the mode 0.2: a
  // probability 1e-12 above 0.5 is honoured only by k far below 1e-8.
  const ConcentrationFit fit = betaplan::fitModeAndQuantile(0.2, {0.5, 0.5 + 1e-12});
  EXPECT_EQ(fit.status, ElicitationStatus::noSolution);
  EXPECT_TRUE(std::isnan(fit.shapes.shape1));
}

}  // namespace
