// The posterior mixture's distribution function, density, moments and quantiles.
#include "posterior/beta_mixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "posterior_reference.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::parseDouble;
using betaplan::testing::readCase;
using betaplan::testing::readDataTable;

// Against 30-digit references over every component: both tails of the distribution function
// to 1e-13 absolute and, where below 1e-3, to 1e-10 relative (sums of positive terms from one
// pbeta call each; the weights' 1e-12 relative error moves them by less); the density to
// 1e-11 relative; the moments to 1e-12 relative.
TEST(BetaMixture, MatchesTheReferenceDistribution) {
  const auto rows = readDataTable("posterior_moments.csv");
  ASSERT_FALSE(rows.empty()) << "tests/cpp/data/posterior_moments.csv is missing";
  for (const auto& f : rows) {
    ASSERT_EQ(f.size(), 15u);
    const auto c = readCase(f);
    const BetaMixture m = BetaMixture::posterior(c.model, c.positives);
    ASSERT_TRUE(m.valid()) << c.name;
    const double x = parseDouble(f[11]);
    const double lower = parseDouble(f[12]);
    const double upper = parseDouble(f[13]);
    const double density = parseDouble(f[14]);
    const std::string what = c.name + " x = " + f[11];
    EXPECT_NEAR(m.mean(), parseDouble(f[9]), 1e-12 * parseDouble(f[9])) << c.name;
    EXPECT_NEAR(m.sd(), parseDouble(f[10]), 1e-12 * parseDouble(f[10])) << c.name;
    for (bool lowerTail : {true, false}) {
      const double want = lowerTail ? lower : upper;
      const double tolerance = want < 1e-3 ? 1e-10 * want : 1e-13;
      EXPECT_NEAR(m.cdf(x, lowerTail), want, tolerance)
          << what << (lowerTail ? " lower" : " upper");
    }
    EXPECT_NEAR(m.density(x), density, 1e-11 * density) << what;
  }
}

TEST(BetaMixture, QuantilesInvertTheDistributionFunction) {
  const StudyModel cases[] = {
      {80, {1.0, 1.0}, false, {45.0, 5.0}, {95.0, 5.0}},
      {100, {0.5, 4.0}, false, {45.0, 5.0}, {90.0, 10.0}},  // spike at 0 beside a mode
      {150, {1.0, 1.0}, false, {45.0, 5.0}, {95.0, 5.0}},
      {80, {1.0, 1.0}, true, {1.0, 1.0}, {1.0, 1.0}},
  };
  const int positives[] = {12, 8, 150, 0};
  for (int i = 0; i < 4; ++i) {
    const BetaMixture m = BetaMixture::posterior(cases[i], positives[i]);
    for (double p : {1e-12, 1e-6, 0.025, 0.5, 0.975, 1.0 - 1e-9}) {
      for (bool lower : {true, false}) {
        const double x = m.quantile(p, lower);
        ASSERT_TRUE(x >= 0.0 && x <= 1.0) << i << " " << p;
        // Round trip within the end tolerance: the distribution function's change over a
        // relative width of kEndTolerance around x.
        const double slack = 1e-13 * std::max(p, 1e-300) + 4e-14 * x * m.density(x);
        const double back = m.cdf(x, lower);
        const double tail = lower ? p : p;
        EXPECT_NEAR(back, tail, std::max(slack, 1e-15 * tail) + 1e-14 * std::min(tail, 1 - tail))
            << "case " << i << " p = " << p << (lower ? " lower" : " upper");
      }
    }
    EXPECT_EQ(m.quantile(0.0), 0.0);
    EXPECT_EQ(m.quantile(1.0), 1.0);
    EXPECT_TRUE(std::isnan(m.quantile(1.5)));
    EXPECT_TRUE(std::isnan(m.cdf(-0.1)));
    EXPECT_TRUE(std::isnan(m.density(std::nan(""))));
  }
}

TEST(BetaMixture, EndDensitiesFollowTheEndShapes) {
  // Prior shape 0.5 at 0 gives an infinite density there; at 1 the last component's shape
  // b = 4 gives 0. A perfect test with t = 0 and a flat prior: Beta(1, 81), density 81 at 0.
  const BetaMixture spike =
      BetaMixture::posterior({100, {0.5, 4.0}, false, {45.0, 5.0}, {90.0, 10.0}}, 8);
  EXPECT_EQ(spike.density(0.0), INFINITY);
  EXPECT_EQ(spike.density(1.0), 0.0);
  const BetaMixture none = BetaMixture::posterior({80, {1.0, 1.0}, true, {1, 1}, {1, 1}}, 0);
  EXPECT_DOUBLE_EQ(none.density(0.0), 81.0);
  EXPECT_LE(spike.droppedMass(), 1e-15);
  EXPECT_EQ(BetaMixture({1.0, 1.0}, 2, {0.5, -0.1, 0.6}).valid(), false);
  EXPECT_EQ(BetaMixture({1.0, 1.0}, 2, {0.5, 0.5}).valid(), false);
  EXPECT_EQ(BetaMixture({0.0, 1.0}, 1, {0.5, 0.5}).valid(), false);
}

}  // namespace
