// The best single interval of a two-peaked mixture, where the best set has two pieces.
#include "planning/single_interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/rmath_host.h"

namespace betaplan::planning {
namespace {

// Content of [l, l + w] under the mixture of Beta(a + k, b + n - k), k = 0..n, with the
// given weights, from the host's Beta distribution function.
double contentOf(double a, double b, const std::vector<double>& weight, double l, double w) {
  const int n = static_cast<int>(weight.size()) - 1;
  double sum = 0;
  for (int k = 0; k <= n; ++k) {
    sum += weight[k] * (host::pbeta(std::min(1.0, l + w), a + k, b + (n - k), 1, 0) -
                        host::pbeta(l, a + k, b + (n - k), 1, 0));
  }
  return sum;
}

TEST(BestSingleIntervalContent, MatchesADenseScanOnTwoPeakedMixtures) {
  // Prevalence prior Beta(0.5, 2) after n = 4: component k = 0 is Beta(0.5, 6), a spike at
  // 0, and the heavy components k = 3, 4 peak near 0.6 .. 0.8.
  struct Case {
    std::vector<double> weight;
    double width;
  };
  const Case cases[] = {{{0.3, 0.0, 0.0, 0.3, 0.4}, 0.1},
                        {{0.45, 0.05, 0.0, 0.1, 0.4}, 0.25},
                        {{0.9, 0.0, 0.0, 0.0, 0.1}, 0.05}};
  for (const Case& c : cases) {
    const posterior::BetaMixture mixture({0.5, 2.0}, 4, c.weight);
    ASSERT_TRUE(mixture.valid());
    // A scan at 2e5 starts, then the best start's neighbourhood at 2e3 more: a lower bound
    // within about 1e-9 of the maximum for these smooth contents.
    const int points = 200000;
    double best = 0;
    int at = 0;
    for (int i = 0; i <= points; ++i) {
      const double v = contentOf(0.5, 2.0, c.weight, (1 - c.width) * i / points, c.width);
      if (v > best) {
        best = v;
        at = i;
      }
    }
    for (int j = -1000; j <= 1000; ++j) {
      const double l = (1 - c.width) * (at + j / 1000.0) / points;
      if (l >= 0 && l <= 1 - c.width) {
        best = std::max(best, contentOf(0.5, 2.0, c.weight, l, c.width));
      }
    }
    const double got = bestSingleIntervalContent(mixture, c.width);
    EXPECT_GE(got, best - 1e-12) << "width " << c.width;
    EXPECT_LE(got, best + 1e-9) << "width " << c.width;
  }
}

}  // namespace
}  // namespace betaplan::planning
