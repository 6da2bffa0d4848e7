// The worst-outcome quantile, the skipped mass a request allows, and the averages.
#include "planning/criteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "planning/imperfect_test.h"
#include "planning/limits.h"
#include "planning/perfect_test.h"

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

namespace betaplan::planning {
namespace {

// Priors so concentrated that some posterior has a shape at or beyond the host's accurate
// limit get NaN criteria with status unresolved (they once gave ALC = 1 for Beta(1e300,
// 1e300), 8.1e-12 for Beta(1e20, 1e20) against a truth of 1.39e-10); just below it the
// criteria are those of the normal limit.
TEST(ConcentratedPriors, AreAnsweredRightOrNotAtAll) {
  struct Case {
    double a, b;
    int n;
    bool perfect;
  };
  const Case beyond[] = {
      {1e300, 1e300, 10, true}, {1e100, 1e100, 10, true},  {1e20, 1e20, 10, true},
      {2.0, 1e13, 10, true},    {1e13 - 5, 2.0, 10, true}, {1e20, 1e20, 10, false},
      {2.0, 1e300, 20, false},
  };
  const CriteriaRequest request;
  for (const Case& c : beyond) {
    const posterior::StudyModel model{c.n, {c.a, c.b}, false, {45.0, 5.0}, {95.0, 5.0}};
    const CriteriaValues v = c.perfect ? perfectTestCriteria(c.n, c.a, c.b, request)
                                       : imperfectTestCriteria(model, request);
    EXPECT_EQ(v.status, posterior::Status::unresolved) << c.a << " " << c.b;
    EXPECT_TRUE(std::isnan(v.alc) && std::isnan(v.acc) && std::isnan(v.woc)) << c.a << " " << c.b;
  }
  for (double s : {1e8, 1e12}) {
    const CriteriaValues v = perfectTestCriteria(10, s, s, request);
    ASSERT_EQ(v.status, posterior::Status::converged) << s;
    const double normal = 2.0 * 1.959963984540054 * std::sqrt(0.25 / (2.0 * s + 11.0));
    EXPECT_NEAR(v.alc / normal, 1.0, 1e-5) << s;
    EXPECT_NEAR(v.woc / normal, 1.0, 1e-5) << s;
    EXPECT_NEAR(v.acc, 1.0, 1e-12) << s;
  }
  EXPECT_TRUE(withinAccurateShapes(1e13 - 11, 1.0, 10));
  EXPECT_FALSE(withinAccurateShapes(1e13 - 10, 1.0, 10));
}

}  // namespace
}  // namespace betaplan::planning
