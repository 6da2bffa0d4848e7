// The closed-form ends of a logit gap, the slope of their logit, and the iteration's own
// outcome on the pairs where it fails as it stands.
#include "logitscale/gap_iteration.h"

#include "common/safeguarded_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/rmath_host.h"
#include "logitscale/inv_logit.h"
#include "logitscale/limits.h"
#include "logitscale/starting_interval.h"

namespace betaplan {
namespace {

double centre(double a, double b) {
  return (a - 1) / ((a + b) - 2);
}

Ends endsOfGap(double m, double u) {
  const double k = lowerEndLogit(m, u, gapTerms(m, u));
  return {invLogit(k), invLogit(k + u)};
}

TEST(LirbanetGapIteration, EndsOfEveryGapHaveEqualDensityAndThatGap) {
  struct Shapes {
    double a, b;
  };
  const Shapes pairs[] = {{3, 5},     {2, 30},    {1.5, 1.5}, {40, 7},
                          {0.5, 0.7}, {0.2, 0.9}, {0.9, 0.05}};
  for (const Shapes& s : pairs) {
    const double m = centre(s.a, s.b);
    for (double u : {0.01, 0.5, 2.0, 6.0}) {
      const Ends e = endsOfGap(m, u);
      const double logitGap = std::log(e.upper / (1 - e.upper)) - std::log(e.lower / (1 - e.lower));
      EXPECT_NEAR(logitGap, u, 1e-12 * (1 + u)) << "Beta(" << s.a << ", " << s.b << "), u " << u;
      // ln of the unnormalised density (a - 1) ln x + (b - 1) ln(1 - x) at both ends.
      auto logKernel = [&](double x) {
        return (s.a - 1) * std::log(x) + (s.b - 1) * std::log1p(-x);
      };
      EXPECT_NEAR(logKernel(e.lower), logKernel(e.upper),
                  1e-12 * std::fabs(s.a + s.b - 2) * (1 + u))
          << "Beta(" << s.a << ", " << s.b << "), u " << u;
      EXPECT_LT(e.lower, m);
      EXPECT_GT(e.upper, m);
    }
  }
}

TEST(LirbanetGapIteration, SymmetricPairsGiveEndsSymmetricAboutOneHalf) {
  for (double u : {0.1, 1.0, 7.5}) {
    const GapTerms t = gapTerms(0.5, u);
    EXPECT_EQ(t.d1, t.d2);
    // K = (-u / 2 + ln D2) - ln D1 rounds twice at the magnitude of ln D1.
    EXPECT_NEAR(lowerEndLogit(0.5, u, t), -u / 2, 2.5e-16 * (u + std::fabs(std::log(t.d1))));
    const Ends e = endsOfGap(0.5, u);
    EXPECT_NEAR(e.lower + e.upper, 1.0, 2e-16);
  }
}

TEST(LirbanetGapIteration, LowerLogitSlopeIsTheDerivativeOfK) {
  for (double m : {0.05, 0.3, 0.5, 0.93}) {
    for (double u : {0.05, 1.0, 4.0}) {
      const double h = 1e-5 * u;
      const double central = (lowerEndLogit(m, u + h, gapTerms(m, u + h)) -
                              lowerEndLogit(m, u - h, gapTerms(m, u - h))) /
                             (2 * h);
      EXPECT_NEAR(lowerLogitSlope(m, gapTerms(m, u)), central, 1e-6 * (1 + std::fabs(central)))
          << "m " << m << ", u " << u;
    }
  }
}

// The iteration from the library's own starting interval.
SearchOutcome iterate(double a, double b, bool lengthMode, double level, double tol) {
  const PairSearch pair = pairSearchFor(a, b, lengthMode ? 1 : 0, level, tol);
  const double m = pair.m;
  const double w = pair.workingLevel;
  const StartingInterval start =
      lengthMode ? lengthModeStart(m, w) : probabilityModeStart(a, b, m, w);
  return logitGapNewton(pair, start.ends);
}

TEST(LirbanetGapIteration, ConvergesOnOrdinaryPairsWithinAFewSteps) {
  // Beta(3, 3) at length 0.75 starts from (0.25, 1.0) and ends at (0.125, 0.875).
  const SearchOutcome symmetric = iterate(3, 3, true, 0.75, 1e-10);
  EXPECT_TRUE(symmetric.converged);
  EXPECT_NEAR(symmetric.ends.lower, 0.125, 1e-10);
  EXPECT_NEAR(symmetric.ends.upper, 0.875, 1e-10);
  // Beta(2, 5) at content 0.95: ends about (0.0178267, 0.5906173).
  const SearchOutcome skewed = iterate(2, 5, false, 0.95, 1e-10);
  EXPECT_TRUE(skewed.converged);
  EXPECT_NEAR(skewed.ends.lower, 0.0178267, 1e-7);
  EXPECT_NEAR(skewed.ends.upper, 0.5906173, 1e-7);
  EXPECT_LE(symmetric.steps, 12);
  EXPECT_LE(skewed.steps, 12);
}

TEST(LirbanetGapIteration, GivesUpOnTheFailurePatternsOfTheMethodAsItStands) {
  struct Case {
    const char* pattern;
    double a, b;
    bool lengthMode;
    double level, tol;
    int steps;  // when it gives up: early on a dead gap, or at the cap
  };
  const int cap = logitscale::kMaxNewtonSteps;
  const Case cases[] = {
      // The starting gap is invLogit(upper0) - invLogit(lower0), about a quarter of the
      // width of the normal-approximation start, while the start's content differs from W.
      {"first step makes the gap negative", 2, 1800, false, 0.5, 1e-10, 1},
      {"first step makes the gap negative", 3, 1e5, false, 0.5, 1e-10, 1},
      {"first step makes the gap negative", 1800, 1.5, false, 0.05, 1e-10, 1},
      // A saturated end meets an infinite density: 0 x inf.
      {"lower end saturates to 0 in probability mode", 0.9, 0.1, false, 0.5, 1e-10, 3},
      {"upper end saturates to 1 in probability mode", 0.05, 0.9999, false, 0.9, 1e-10, 3},
      // lower = 0 exactly while its logit keeps moving: K + u loses the upper end's digits.
      {"upper end alternates beside a saturated lower end", 1.001, 1e7, true, 0.5, 1e-10, cap},
      {"upper end alternates beside a saturated lower end", 1.1, 1e5, true, 0.5, 1e-12, cap},
      // The length walk lands on m itself: the starting gap is 0.
      {"empty starting interval", 5, 5, true, 1e-17, 1e-10, 0},
  };
  for (const Case& c : cases) {
    const SearchOutcome out = iterate(c.a, c.b, c.lengthMode, c.level, c.tol);
    EXPECT_FALSE(out.converged) << c.pattern << ": Beta(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(out.steps, c.steps) << c.pattern << ": Beta(" << c.a << ", " << c.b << ")";
  }
}

TEST(LirbanetGapIteration, ZeroToleranceIsEndedByTheCap) {
  // The stop test is strict, so a tolerance of 0 never passes it.
  const SearchOutcome out = iterate(3, 5, true, 0.3, 0.0);
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(out.steps, logitscale::kMaxNewtonSteps);
}

}  // namespace
}  // namespace betaplan
