// The d/p conventions outside [0, 1], on a distribution whose answers inside are marked.
#include "distribution/real_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using betaplan::distribution::cdfOnLine;
using betaplan::distribution::densityOnLine;

// Answers inside [0, 1] that no convention could produce, so a test sees who answered.
struct Marked {
  double density(double x) const { return 10 + x; }
  // Inside [0, 1] the lower tail runs from 0.25 to 0.5 and the upper from 0.75 to 0.5, so neither
  // can equal a convention's 0 or 1; x = 0.3 gives 0.325 and 0.675.
  double cdf(double x, bool lowerTail) const { return lowerTail ? 0.25 + x / 4 : 0.75 - x / 4; }
};

TEST(RealLine, OutsideTheUnitIntervalTheConventionsAnswer) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    double density, lower, upper;
  };
  // The rows just past each end allow no slack: 1 + 1e-15 is still a double above 1, where the
  // marked lower tail would give about 0.5, not 1.
  const Case cases[] = {
      {-inf, 0, 0, 1},      {-1e-300, 0, 0, 1}, {-2, 0, 0, 1},
      {1 + 1e-15, 0, 1, 0}, {3, 0, 1, 0},       {inf, 0, 1, 0},
  };
  const Marked d;
  for (const Case& c : cases) {
    EXPECT_EQ(densityOnLine(d, c.x), c.density) << c.x;
    EXPECT_EQ(cdfOnLine(d, c.x, true), c.lower) << c.x;
    EXPECT_EQ(cdfOnLine(d, c.x, false), c.upper) << c.x;
  }
}

TEST(RealLine, InsideTheUnitIntervalAndForNaNTheDistributionAnswers) {
  const Marked d;
  // Both endpoints belong to the distribution: the density at 0 must be 10, not 0.
  for (double x : {0.0, 0.3, 1.0}) {
    EXPECT_EQ(densityOnLine(d, x), d.density(x)) << x;
    EXPECT_EQ(cdfOnLine(d, x, true), d.cdf(x, true)) << x;
    EXPECT_EQ(cdfOnLine(d, x, false), d.cdf(x, false)) << x;
  }
  // NaN compares false with both bounds, and the marked arithmetic carries it through; a
  // convention's constant would hide it.
  EXPECT_TRUE(std::isnan(densityOnLine(d, std::nan(""))));
  EXPECT_TRUE(std::isnan(cdfOnLine(d, std::nan(""), true)));
}

}  // namespace
