// Running maximum and signed-logarithm addition.
#include "logdensity/signed_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Quenor.h"

namespace betaplan {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RunningMax, FirstOfEqualValuesAndNaNRule) {
  struct Case {
    double values[3];
    int n;
    double expected;  // NaN means "expect NaN"
  };
  const Case cases[] = {
      {{1, 5, 3}, 3, 5},           {{1, 5, 3}, 1, 1},       {{1, 5, 3}, 0, 1},
      {{1, 5, 3}, -1, 1},          {{kNaN, 1, 2}, 3, kNaN}, {{3, kNaN, 9}, 3, 9},
      {{-kInf, -kInf, -1}, 3, -1}, {{2, 2, 2}, 3, 2},
  };
  for (const Case& c : cases) {
    const double got = Max(c.n, c.values);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << "n = " << c.n;
    } else {
      EXPECT_EQ(got, c.expected) << "n = " << c.n;
    }
  }
}

TEST(SignedLogSum, CancellationAndZeroTermsAreExact) {
  const SignedLog cancelled = signedLogSum({0.7, 1.0}, {0.7, -1.0});
  EXPECT_EQ(cancelled.logMagnitude, -kInf);
  EXPECT_EQ(cancelled.sign, 1.0);

  // A zero term (log -inf) beside one finite term gives that term back to the bit.
  const SignedLog kept = signedLogSum({-kInf, 1.0}, {2.0, -1.0});
  EXPECT_EQ(kept.logMagnitude, 2.0);
  EXPECT_EQ(kept.sign, -1.0);

  const SignedLog allZero = signedLogSum({-kInf, 1.0}, {-kInf, -1.0});
  EXPECT_TRUE(std::isnan(allZero.logMagnitude));
  EXPECT_EQ(allZero.sign, 1.0);
}

TEST(SignedLogSum, AddsFarBeyondTheRangeOfADouble) {
  // e^2000 - e^1999 = e^1999 (e - 1): each term overflows, the sum's logarithm does not.
  const SignedLog sum = signedLogSum({2000.0, 1.0}, {1999.0, -1.0});
  EXPECT_NEAR(sum.logMagnitude, 1999.0 + std::log(std::exp(1.0) - 1), 1e-12);
  EXPECT_EQ(sum.sign, 1.0);
  const SignedLog negative = signedLogSum({-1500.0, 1.0}, {-1499.0, -1.0});
  EXPECT_NEAR(negative.logMagnitude, -1500.0 + std::log(std::exp(1.0) - 1), 1e-12);
  EXPECT_EQ(negative.sign, -1.0);
}

}  // namespace
}  // namespace betaplan
