// The worst-outcome quantile, the skipped mass a request allows, and the averages.
#include "planning/criteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "planning/limits.h"

namespace betaplan::planning {
namespace {

// Sorted by length: 0.1 (0.2), 0.2 (0.4), 0.3 (0.3), 0.4 (0.1); cumulative 0.2, 0.6, 0.9, 1.
const std::vector<double> kProbability = {0.1, 0.2, 0.3, 0.4};
const std::vector<double> kLength = {0.4, 0.1, 0.3, 0.2};

TEST(WorstOutcomeLength, IsTheQuantileOfTheLengths) {
  struct Case {
    double worst, skipped, upper, lower;
  };
  const Case cases[] = {
      {0.1, 0.0, 0.1, 0.1},
      {0.5, 0.0, 0.2, 0.2},
      {0.6, 0.0, 0.2, 0.2},  // 0.2 + 0.4 rounds to just above 0.6: the step is reached
      {0.95, 0.0, 0.4, 0.4},
      {1.0, 0.0, 0.4, 0.4},
      // Skipped mass counted against (upper) and in favour (lower).
      {0.7, 0.15, 0.3, 0.2},
      {0.3, 0.15, 0.2, 0.1},
  };
  for (const Case& c : cases) {
    const WorstOutcome w = worstOutcomeLength(kProbability, kLength, c.worst, c.skipped);
    EXPECT_EQ(w.upper, c.upper) << "worst = " << c.worst << ", skipped = " << c.skipped;
    EXPECT_EQ(w.lower, c.lower) << "worst = " << c.worst << ", skipped = " << c.skipped;
  }
}

TEST(WorstOutcomeLength, WorstOfAllIncludesOutcomesOfZeroProbability) {
  const WorstOutcome w = worstOutcomeLength({0.5, 0.5, 0.0}, {0.2, 0.3, 0.9}, 1.0, 0.0);
  EXPECT_EQ(w.upper, 0.9);
}

TEST(WorstOutcomeLength, NaNLengthGivesNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(worstOutcomeLength({0.5, 0.5}, {0.2, nan}, 0.5, 0.0).upper));
  EXPECT_TRUE(std::isnan(worstOutcomeLength({}, {}, 0.5, 0.0).upper));
}

TEST(AllowedSkippedMass, NoneForTheWorstOutcomeOfAll) {
  CriteriaRequest r;
  r.worst = 1.0;
  EXPECT_EQ(allowedSkippedMass(r), 0.0);
  r.worst = 0.95;
  EXPECT_EQ(allowedSkippedMass(r), kSkippedMassCap);
  r.worst = 1 - 1e-13;  // never more than half of what separates worst from 1
  EXPECT_LE(allowedSkippedMass(r), 0.5 * (1 - r.worst));
  r.worst = 1.0;
  r.wantLength = false;  // the averages alone may always skip up to the cap
  EXPECT_EQ(allowedSkippedMass(r), kSkippedMassCap);
}

// The terms 1, 2^-53 and 2^-53: added in this order each small term rounds away (1 + 2^-53 is
// a tie that rounds to even, 1), while added smallest first they make 1 + 2^-52. Both results
// are exact doubles, so only the order of the sum can give either.
TEST(ExpectedValue, SumsInTheGivenOrder) {
  const std::vector<double> ones = {1.0, 1.0, 1.0};
  EXPECT_EQ(expectedValue({1.0, 0x1p-53, 0x1p-53}, ones), 1.0);
  EXPECT_EQ(expectedValue({0x1p-53, 0x1p-53, 1.0}, ones), 1.0 + 0x1p-52);
  EXPECT_EQ(expectedValue(kProbability, kLength),
            ((0.1 * 0.4 + 0.2 * 0.1) + 0.3 * 0.3) + 0.4 * 0.2);
}

}  // namespace
}  // namespace betaplan::planning
