// The exported fits against high-precision two-quantile solutions and the Newton iterations'
// exact doubles, the statements they must honour, and the statements they must refuse.
#include "Dorvane.h"

#include "host/rmath_host.h"
#include "quantilefit/quantile_fit.h"
#include "reference_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using betaplan::test::secondShapeRows;
using betaplan::test::twoStatementRows;

using betaplan::testing::bitsOf;

// |F(x; alpha, beta) - p| as a fraction of min(p, 1 - p), the scale of the honouring rule.
double honouringError(double alpha, double beta, double x, double p) {
  return std::fabs(betaplan::host::pbeta(x, alpha, beta, 1, 0) - p) / std::min(p, 1.0 - p);
}

// Where the Newton iterations converge the library returns their doubles: the generator ran
// them in Python doubles, which are never contracted into fused multiply-adds, so equal bits
// also show that no step was reordered or fused. Elsewhere the safeguard answers.
TEST(QuantileFitReference, ReturnsTheNewtonDoublesWhereTheIterationsConverge) {
  const auto rows = twoStatementRows();
  ASSERT_GE(rows.size(), 25u) << "reference table missing or truncated";
  int newtonRows = 0;
  for (const auto& r : rows) {
    if (std::isnan(r.newtonAlpha)) {
      continue;
    }
    ++newtonRows;
    const double alpha = BetaParmFromQuantiles(r.x1, r.x2, r.p1, r.p2);
    EXPECT_EQ(bitsOf(alpha), bitsOf(r.newtonAlpha)) << r.name << ": " << alpha;
    const double beta = BetaParmBetaFromQ0AndAlpha(r.x1, r.x2, r.p1, r.p2, alpha);
    EXPECT_EQ(bitsOf(beta), bitsOf(r.newtonBeta)) << r.name << ": " << beta;
  }
  EXPECT_GE(newtonRows, 10);
}

TEST(QuantileFitReference, FittedShapesMatchTheExactTwoQuantileSolutions) {
  double worstHonouring = 0.0;
  std::string worstCase;
  for (const auto& r : twoStatementRows()) {
    const double alpha = BetaParmFromQuantiles(r.x1, r.x2, r.p1, r.p2);
    const double beta = BetaParmBetaFromQ0AndAlpha(r.x1, r.x2, r.p1, r.p2, alpha);
    if (std::isnan(r.newtonAlpha)) {
      // The safeguard: the host's distribution function is accurate to about 1e-13 for shapes
      // near 1e7 and 1e-15 for moderate ones, and no statement of the grid is less sensitive
      // to a relative change of alpha than 0.03, so 1e-11 bounds alpha's error.
      EXPECT_NEAR(alpha, r.alpha, 1e-11 * r.alpha) << r.name;
    } else {
      // The Newton iteration stops after a step below 0.001; for a contracting iteration the
      // error left is below that step.
      EXPECT_NEAR(alpha, r.alpha, 1e-3) << r.name;
    }
    // beta comes from the one-shape Newton iteration where it converges (error below its
    // final step of 0.001), plus alpha's error carried along the curve F(x1) = p1, whose
    // slope d beta / d alpha is about beta / alpha.
    EXPECT_NEAR(beta, r.beta, 1e-3 * (1.0 + r.beta / r.alpha)) << r.name;
    const double honouring =
        std::max(honouringError(alpha, beta, r.x1, r.p1), honouringError(alpha, beta, r.x2, r.p2));
    EXPECT_LE(honouring, 0.01) << r.name << " does not honour its statements";
    if (honouring > worstHonouring) {
      worstHonouring = honouring;
      worstCase = r.name;
    }
  }
  RecordProperty("worst_honouring_error", std::to_string(worstHonouring) + " " + worstCase);
}

TEST(QuantileFitReference, SecondShapeMatchesTheExactSolutionForAGivenAlpha) {
  const auto rows = secondShapeRows();
  ASSERT_GE(rows.size(), 8u) << "reference table missing or truncated";
  for (const auto& r : rows) {
    const double beta = BetaParmBetaFromQ0AndAlpha(r.x1, r.x2, r.p1, r.p2, r.alpha);
    if (std::isnan(r.newtonBeta)) {
      // The safeguard alone: the error of F divided by its sensitivity to log beta.
      EXPECT_NEAR(beta, r.beta, 1e-11 * r.beta) << r.name;
    } else {
      EXPECT_EQ(bitsOf(beta), bitsOf(r.newtonBeta)) << r.name << ": " << beta;
      EXPECT_NEAR(beta, r.beta, 1e-3) << r.name;
    }
  }
}

// Each statement pair that no Beta distribution honours, answered before any iteration.
TEST(QuantileFitRefusal, StatementsWithoutASolutionGiveNaNWithoutIterating) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double x1, x2, p1, p2;
  };
  const Case cases[] = {
      {"equal probabilities", 0.1, 0.3, 0.5, 0.5},
      {"equal quantiles", 0.3, 0.3, 0.2, 0.7},
      {"probabilities ordered against the quantiles", 0.1, 0.3, 0.9, 0.2},
      {"quantile at 0", 0.0, 0.3, 0.05, 0.95},
      {"quantile at 1", 0.1, 1.0, 0.05, 0.95},
      {"quantile below 0", -0.1, 0.3, 0.05, 0.95},
      {"quantile above 1", 0.1, 1.5, 0.05, 0.95},
      {"probability 0", 0.1, 0.3, 0.0, 0.95},
      {"probability 1", 0.1, 0.3, 0.05, 1.0},
      {"probability above 1", 0.1, 0.3, 0.05, 2.0},
      {"NaN quantile", nan, 0.3, 0.05, 0.95},
      {"NaN second quantile", 0.1, nan, 0.05, 0.95},
      {"NaN probability", 0.1, 0.3, nan, 0.95},
      {"NaN second probability", 0.1, 0.3, 0.05, nan},
      {"infinite quantile", 0.1, inf, 0.05, 0.95},
      // The host's series underflow below 2.2e-290 (and print that they do).
      {"subnormal quantile", 4e-316, 0.3, 0.05, 0.95},
      {"quantile below 2.2e-290", 4.004698360579248e-308, 5.25e-20, 0.8, 0.95},
      {"probability below 2.2e-290", 0.1, 0.3, 1e-300, 0.95},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(std::isnan(BetaParmFromQuantiles(c.x1, c.x2, c.p1, c.p2))) << c.what;
    const auto fit = betaplan::fitShapesFromQuantiles({c.x1, c.p1}, {c.x2, c.p2});
    EXPECT_EQ(fit.newtonSteps, 0) << c.what;
  }
}

TEST(QuantileFitRefusal, SecondShapeIsNaNForAnUnusableStatementOrAlpha) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double x1, p1, alpha;
  };
  const Case cases[] = {{"quantile at 0", 0.0, 0.05, 2.0},
                        {"quantile at 1", 1.0, 0.05, 2.0},
                        {"probability 0", 0.2, 0.0, 2.0},
                        {"probability 1", 0.2, 1.0, 2.0},
                        {"NaN quantile", nan, 0.05, 2.0},
                        {"NaN probability", 0.2, nan, 2.0},
                        {"alpha zero", 0.2, 0.05, 0.0},
                        {"alpha negative", 0.2, 0.05, -1.0},
                        {"alpha NaN", 0.2, 0.05, nan},
                        {"alpha infinite", 0.2, 0.05, inf},
                        // Outside the answer range: never handed to the host (found by
                        // fuzzing, where alpha = 4.7e281 made the host's series print).
                        {"alpha above the range", 0.2, 0.05, 4.7195366083577527e281},
                        {"alpha below the range", 0.2, 0.05, 1e-20}};
  for (const Case& c : cases) {
    EXPECT_TRUE(std::isnan(BetaParmBetaFromQ0AndAlpha(c.x1, 0.5, c.p1, 0.9, c.alpha))) << c.what;
    EXPECT_EQ(betaplan::fitSecondShape({c.x1, c.p1}, {0.5, 0.9}, c.alpha).newtonSteps, 0) << c.what;
  }
}

// Solutions beyond the safeguard's shape range (here shapes near 1e17) are not answered.
TEST(QuantileFitRefusal, SolutionsBeyondTheShapeRangeGiveNaN) {
  EXPECT_TRUE(std::isnan(BetaParmFromQuantiles(0.5 - 1e-9, 0.5 + 1e-9, 0.05, 0.95)));
}

// Alpha from both statements, then beta from alpha: the pair honours both statements to 1%
// of min(p, 1 - p), or alpha is NaN. The rows include statements whose solution lies beyond
// 1e10 (Newton's answer 3.4e11 for x = 0.5 -+ 1e-6 was returned while the documented range
// ended at 1e10) or below 1e-8, and pairs on which the second call's Newton beta missed the
// second statement by up to 1.07% (found among 4.2M uniform random pairs).
TEST(QuantileFitMend, TheTwoCallWorkflowHonoursBothStatements) {
  struct Case {
    const char* what;
    double x1, x2, p1, p2;
    bool answered;
  };
  const Case cases[] = {
      {"half-width 1e-6 about 0.5", 0.499999, 0.500001, 0.05, 0.95, true},
      {"solution near 3e12", 0.7499998539687082, 0.7500001460313372, 0.25, 0.75, true},
      {"tiny first shape, F from Beta(1e-10, 2)", 0.3, 0.7, 0.9999999999496028, 0.9999999999943325,
       true},
      {"near 1 with p near 1/2", 0.9999999999999966, 0.9999999999999859, 0.49999999999999756,
       0.49999999999998601, true},
      {"second call missed by 1.03%", 0.1712559519440727, 0.8964502826743056, 0.49884606077699617,
       0.51200351446111525, true},
      {"second call missed by 1.07%", 0.00036600856271275576, 0.99237181711523137,
       0.4954264575125481, 0.53094615614950946, true},
      {"second call missed by 1.02%", 0.14763151221485457, 0.97648412414486574, 0.50147307373397099,
       0.50976002146496735, true},
      {"second call missed by 1.3%", 0.99758961729096773, 0.79414362251850135, 0.99999999999999889,
       0.0016279648037816506, true},
      {"second call missed by 3.1%", 0.75225218973134678, 0.28071716195087709, 0.99999999999999978,
       0.99930584425506264, false},
  };
  for (const Case& c : cases) {
    const double alpha = BetaParmFromQuantiles(c.x1, c.x2, c.p1, c.p2);
    if (std::isnan(alpha)) {
      EXPECT_FALSE(c.answered) << c.what << ": a well-posed pair in range got NaN";
      continue;
    }
    EXPECT_GE(alpha, 1e-18) << c.what;
    EXPECT_LE(alpha, 1e13) << c.what;
    const double beta = BetaParmBetaFromQ0AndAlpha(c.x1, c.x2, c.p1, c.p2, alpha);
    ASSERT_FALSE(std::isnan(beta)) << c.what << ": alpha " << alpha << " has no beta";
    EXPECT_GE(beta, 1e-18) << c.what;
    EXPECT_LE(beta, 1e13) << c.what;
    EXPECT_LE(honouringError(alpha, beta, c.x1, c.p1), 0.01) << c.what;
    EXPECT_LE(honouringError(alpha, beta, c.x2, c.p2), 0.01) << c.what;
  }
}

// The example of a J-shaped belief: the normal approximation starts from negative
// shapes, on which the Newton iteration reaches NaN at once; the safeguard answers.
TEST(QuantileFitMend, JShapedBeliefWithNegativeStartShapesGetsItsSolution) {
  const auto fit = betaplan::fitShapesFromQuantiles({0.34, 0.05}, {0.88, 0.5});
  EXPECT_EQ(fit.method, betaplan::FitMethod::safeguard);
  EXPECT_EQ(fit.newtonSteps, 1);
  EXPECT_NEAR(fit.shapes.shape1, 1.98431350715496, 1e-12);
  EXPECT_NEAR(fit.shapes.shape2, 0.49595505684038, 1e-12);
}

TEST(BetaQuantileExport, ReturnsTheHostQuantile) {
  // Beta(2, 1) has distribution function x^2; Beta(1, 1) is uniform.
  EXPECT_DOUBLE_EQ(BetaQuantile(0.25, 2.0, 1.0), 0.5);
  for (double p : {0.0, 1e-300, 0.1, 0.5, 0.9, 1.0}) {
    EXPECT_DOUBLE_EQ(BetaQuantile(p, 1.0, 1.0), p);
  }
  EXPECT_TRUE(std::isnan(BetaQuantile(1.5, 2.0, 3.0)));
  EXPECT_TRUE(std::isnan(BetaQuantile(0.5, -1.0, 3.0)));
}

}  // namespace
