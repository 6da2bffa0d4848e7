// The planning core's batch calls of the interval search.
#include "planning/interval_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace betaplan::planning {
namespace {

const double kPi = 3.141592653589793;

TEST(BestIntervalContents, ClosedFormsForMonotoneAndUShapedDensities) {
  // Beta(1, 3): [0, w] holds 1 - (1 - w)^3; Beta(3, 1): [1 - w, 1] holds the same.
  // Beta(0.5, 0.5): an end interval [0, w] holds (2 / pi) asin(sqrt(w)), both ends alike.
  const std::vector<double> alpha = {1.0, 3.0, 0.5};
  const std::vector<double> beta = {3.0, 1.0, 0.5};
  std::vector<double> out(3);
  bestIntervalContents(alpha.data(), beta.data(), 3, 0.3, 1e-10, out.data());
  const double cube = 1 - 0.7 * 0.7 * 0.7;
  EXPECT_NEAR(out[0], cube, 1e-15);
  EXPECT_NEAR(out[1], cube, 1e-15);
  EXPECT_NEAR(out[2], 2 / kPi * std::asin(std::sqrt(0.3)), 1e-15);
}

TEST(BestIntervalContents, NoLevelDriftBetweenPairsOfOneBatch) {
  // A U-shaped pair first must not change the width the next pair is answered at.
  const std::vector<double> alpha = {0.3, 1.0, 0.4};
  const std::vector<double> beta = {0.7, 3.0, 0.4};
  std::vector<double> batch(3);
  bestIntervalContents(alpha.data(), beta.data(), 3, 0.3, 1e-10, batch.data());
  double alone = 0;
  bestIntervalContents(alpha.data() + 1, beta.data() + 1, 1, 0.3, 1e-10, &alone);
  EXPECT_EQ(batch[1], alone);
}

TEST(HighestDensityLengths, UnimodalAndMonotonePosteriors) {
  // Beta(1, 3) at content p: [0, 1 - (1 - p)^(1/3)]. Beta(2, 2) is symmetric, so its set is
  // centred, [0.5 - d, 0.5 + d], with F(0.5 + d) - F(0.5 - d) = p for F(x) = 3x^2 - 2x^3.
  const std::vector<double> alpha = {1.0, 2.0};
  const std::vector<double> beta = {3.0, 2.0};
  std::vector<double> out(2);
  highestDensityLengths(alpha.data(), beta.data(), 2, 0.9, 1e-10, out.data());
  EXPECT_NEAR(out[0], 1 - std::cbrt(0.1), 1e-14);
  const auto cdf = [](double x) { return 3 * x * x - 2 * x * x * x; };
  const double d = out[1] / 2;
  EXPECT_NEAR(cdf(0.5 + d) - cdf(0.5 - d), 0.9, 1e-10);
}

}  // namespace
}  // namespace betaplan::planning
