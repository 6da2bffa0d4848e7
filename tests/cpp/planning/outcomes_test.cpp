// Predictive probabilities of a perfect test and the choice of outcomes a criterion skips.
#include "planning/outcomes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace betaplan::planning {
namespace {

TEST(BetaBinomialProbabilities, MatchExactSmallCases) {
  // n = 3 under Beta(1, 2): C(3, t) (1)_t (2)_(3-t) / (3)_3 = 24, 18, 12, 6 over 60.
  // n = 2 under Beta(1, 1): uniform on 0, 1, 2.
  struct Case {
    int n;
    double a, b;
    std::vector<double> exact;
  };
  const Case cases[] = {{3, 1.0, 2.0, {0.4, 0.3, 0.2, 0.1}},
                        {2, 1.0, 1.0, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
                        {0, 2.5, 0.5, {1.0}}};
  for (const Case& c : cases) {
    const std::vector<double> p = betaBinomialProbabilities(c.n, c.a, c.b);
    ASSERT_EQ(p.size(), c.exact.size());
    for (std::size_t t = 0; t < p.size(); ++t) {
      // At most three ratio steps and one division: a few ulps of relative error.
      EXPECT_NEAR(p[t], c.exact[t], 1e-14 * c.exact[t]) << "n = " << c.n << ", t = " << t;
    }
  }
}

TEST(BetaBinomialProbabilities, SumToOneAtLargeN) {
  // The terms are divided by their own sum: what is left is the rounding of 20001 additions.
  const std::vector<double> p = betaBinomialProbabilities(20000, 3.5, 17.25);
  EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-12);
}

TEST(KeepOutcomes, SkipsTheLeastProbableWithinTheMass) {
  const std::vector<double> p = {1e-13, 0.5, 4e-13, 0.5 - 1e-12, 5e-13, 0.0};
  struct Case {
    double maxSkipped;
    std::vector<int> kept;
    double skipped;
  };
  const Case cases[] = {
      {0.0, {0, 1, 2, 3, 4, 5}, 0.0},  // nothing skipped, zero probability included
      {1e-12, {1, 3}, 1e-12},          // 0 + 1e-13 + 4e-13 + 5e-13 stays within 1e-12
      {5.5e-13, {1, 3, 4}, 5e-13},     // 5e-13 more would overrun: the walk stops there
  };
  for (const Case& c : cases) {
    const KeptOutcomes kept = keepOutcomes(p, c.maxSkipped);
    EXPECT_EQ(kept.positives, c.kept) << "maxSkipped = " << c.maxSkipped;
    EXPECT_NEAR(kept.skippedMass, c.skipped, 1e-27);
    ASSERT_EQ(kept.probability.size(), kept.positives.size());
    for (std::size_t i = 0; i < kept.positives.size(); ++i) {
      EXPECT_EQ(kept.probability[i], p[kept.positives[i]]);
    }
  }
}

}  // namespace
}  // namespace betaplan::planning
