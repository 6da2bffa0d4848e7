// The starting walks of length and probability mode, the branch between the distribution-
// function walk and the normal approximation, and the move cap.
#include "logitscale/starting_interval.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/rmath_host.h"
#include "logitscale/limits.h"

namespace betaplan {
namespace {

double centre(double a, double b) {
  return (a - 1) / ((a + b) - 2);
}

TEST(LirbanetStartingInterval, LengthWalkMovesByHalves) {
  // Every end is a sum of halvings of m, so these values are exact.
  struct Case {
    double a, b, width;
    double lower, upper;
    int steps;
  };
  const Case cases[] = {
      {3, 3, 0.75, 0.25, 1.0, 1},             // an upper end of exactly 1 is accepted
      {3, 3, 0.1, 0.4375, 0.5375, 3},         // too low twice, then accepted
      {2, 5, 0.5, 0.1, 0.6, 1},               // m = 0.2
      {0.5, 0.5, 0.95, 0.03125, 0.98125, 4},  // U-shaped at length 0.05: W = 0.95
  };
  for (const Case& c : cases) {
    const StartingInterval s = lengthModeStart(centre(c.a, c.b), c.width);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.ends.lower, c.lower) << "Beta(" << c.a << ", " << c.b << "), W " << c.width;
    EXPECT_EQ(s.ends.upper, c.upper) << "Beta(" << c.a << ", " << c.b << "), W " << c.width;
    EXPECT_EQ(s.steps, c.steps) << "Beta(" << c.a << ", " << c.b << "), W " << c.width;
  }
}

TEST(LirbanetStartingInterval, WalksEndOnAnIntervalThatHoldsTheCentre) {
  for (double m : {1e-7, 0.003, 0.2, 0.5, 0.81, 1 - 1e-9}) {
    for (double w : {1e-12, 0.01, 0.5, 0.99, 1 - 1e-12}) {
      const StartingInterval s = halvingWalk(m, w);
      ASSERT_TRUE(s.found) << "centre " << m << ", width " << w;
      EXPECT_GT(s.ends.lower, 0);
      EXPECT_LE(s.ends.lower, m);
      EXPECT_LE(m, s.ends.upper);
      EXPECT_LE(s.ends.upper, 1.0);
      EXPECT_LE(s.steps, 60);
    }
  }
}

TEST(LirbanetStartingInterval, WalkBelowHalfAnUlpOfTheCentreStopsAtTheCap) {
  // lower + W rounds back to lower, so no interval reaches the centre: Beta(4, 2) at length
  // 1e-17 (m = 0.75) and Beta(2, 3) at content 1e-17 (F(m) = 0.4074...).
  const StartingInterval length = lengthModeStart(centre(4, 2), 1e-17);
  EXPECT_FALSE(length.found);
  EXPECT_EQ(length.steps, logitscale::kMaxWalkSteps);
  const StartingInterval content = probabilityModeStart(2, 3, centre(2, 3), 1e-17);
  EXPECT_FALSE(content.found);
  EXPECT_EQ(content.steps, logitscale::kMaxWalkSteps);
  // Where the halvings land on the centre itself the walk stops on an empty interval.
  const StartingInterval onCentre = lengthModeStart(0.5, 1e-17);
  EXPECT_TRUE(onCentre.found);
  EXPECT_EQ(onCentre.ends.lower, 0.5);
  EXPECT_EQ(onCentre.ends.upper, 0.5);
  // Just above half an ulp of 0.75 the width counts again, and the walk ends.
  EXPECT_TRUE(lengthModeStart(centre(4, 2), 6e-17).found);
}

TEST(LirbanetStartingInterval, LogStandardDeviationOnBothSidesOfTheBranch) {
  // sd of Beta(a, a) is 1 / (2 sqrt(2a + 1)): ln sd = -ln 2 - ln(2a + 1) / 2.
  EXPECT_NEAR(logStandardDeviation(150000, 150000), -6.99892, 1e-5);
  EXPECT_NEAR(logStandardDeviation(150326, 150326), -7.0000032, 1e-7);
  for (double a : {2.0, 150000.0, 150326.0}) {
    EXPECT_NEAR(logStandardDeviation(a, a), -std::log(2.0) - std::log(2 * a + 1) / 2, 1e-13);
  }
  EXPECT_NEAR(logStandardDeviation(2, 5), std::log(std::sqrt(10.0 / (49 * 8))), 1e-14);
}

TEST(LirbanetStartingInterval, ProbabilityStartTakesTheWalkAboveSdEToTheMinus7) {
  // Beta(150000, 150000) at content 0.95: the walk on the distribution-function scale from
  // F(m) = 0.5 moves down to B = 0.03125 (U = 0.98125), as in length mode from m = 0.5.
  const StartingInterval s = probabilityModeStart(150000, 150000, 0.5, 0.95);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.steps, 4);
  EXPECT_NEAR(host::pbeta(s.ends.lower, 150000, 150000, 1, 0), 0.03125, 1e-12);
  EXPECT_NEAR(host::pbeta(s.ends.upper, 150000, 150000, 1, 0), 0.98125, 1e-12);
}

TEST(LirbanetStartingInterval, ProbabilityStartTakesTheNormalApproximationAtOrBelow) {
  // Beta(150326, 150326): m -/+ sd z with z = 1.959963984540054, symmetric about 0.5.
  const double a = 150326;
  const double sd = 1 / (2 * std::sqrt(2 * a + 1));
  const StartingInterval s = probabilityModeStart(a, a, 0.5, 0.95);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.steps, 0);
  EXPECT_NEAR(s.ends.lower, 0.5 - sd * 1.959963984540054, 1e-15);
  EXPECT_NEAR(s.ends.upper, 0.5 + sd * 1.959963984540054, 1e-15);
}

TEST(LirbanetStartingInterval, NormalApproximationClampsEachEndOnItsOwn) {
  // Beta(2, 1e7) at 0.95: m = 1e-7 and h = sd z = 2.77e-7 > m, so the lower end becomes m / 2;
  // the upper end m + h stays. The mirror pair clamps only the upper end, to (m + 1) / 2.
  const double m = centre(2, 1e7);
  const StartingInterval low = probabilityModeStart(2, 1e7, m, 0.95);
  EXPECT_EQ(low.ends.lower, m * 0.5);
  EXPECT_NEAR(low.ends.upper, 3.7718e-7, 1e-11);
  const double mirrored = centre(1e7, 2);
  const StartingInterval high = probabilityModeStart(1e7, 2, mirrored, 0.95);
  EXPECT_EQ(high.ends.upper, (mirrored + 1) * 0.5);
  EXPECT_NEAR(high.ends.lower, 1 - 3.7718e-7, 1e-11);
}

}  // namespace
}  // namespace betaplan
