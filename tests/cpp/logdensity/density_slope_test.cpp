// Log normalising constant and density slope, through the exported functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Quenor.h"
#include "host/rmath_host.h"
#include "test_support.h"

namespace betaplan {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LogNormalizingConstant, MatchesLogBetaFunction) {
  EXPECT_NEAR(dbetaLogNormalizingConstant(2, 3), std::log(1.0 / 12), 1e-15);
  EXPECT_NEAR(dbetaLogNormalizingConstant(0.5, 0.5), std::log(M_PI), 1e-15);
  EXPECT_NEAR(dbetaLogNormalizingConstant(1e5, 2e5),
              host::lgammafn(1e5) + host::lgammafn(2e5) - host::lgammafn(3e5),
              1e-9 * 2e5);  // lgamma(3e5) is about 3.5e6: a relative 1e-15 of the terms
}

struct Slope {
  double value;
  double sign;
};

Slope plainSlope(double x, double a, double b) {
  Slope s{};
  dbetaPrime(x, a, b, dbetaLogNormalizingConstant(a, b), 0, &s.value, &s.sign);
  return s;
}

Slope logSlope(double x, double a, double b) {
  Slope s{};
  dbetaPrime(x, a, b, dbetaLogNormalizingConstant(a, b), 1, &s.value, &s.sign);
  return s;
}

// f'(x) = f(x) ((a - 1) / x - (b - 1) / (1 - x)), with f from the host's density: an
// independent route to the same slope.
double analyticSlope(double x, double a, double b) {
  return host::dbeta(x, a, b, 0) * ((a - 1) / x - (b - 1) / (1 - x));
}

TEST(DensitySlope, KnownValues) {
  struct Case {
    double x, a, b, slope, logSlope, sign;
  };
  const Case cases[] = {
      {0.4, 2, 2, 1.2, 0.182322, 1.0},
      {0.3, 2.5, 4, 1.453048, 0.373663, 1.0},
      {0.2, 0.5, 0.7, -2.027549, 0.706828, -1.0},
      {0.9, 0.5, 0.7, 2.051697, std::log(2.051697), 1.0},
      {0.4, 0.5, 1, -0.988212, std::log(0.988212), -1.0},
      {0.4, 1, 2, -2, std::log(2.0), -1.0},
  };
  for (const Case& c : cases) {
    const Slope plain = plainSlope(c.x, c.a, c.b);
    const Slope logged = logSlope(c.x, c.a, c.b);
    EXPECT_NEAR(plain.value, c.slope, 5e-7) << "Beta(" << c.a << ", " << c.b << ") at " << c.x;
    EXPECT_NEAR(logged.value, c.logSlope, 5e-7) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(plain.sign, c.sign);
    EXPECT_EQ(logged.sign, c.sign);
  }
}

TEST(DensitySlope, ExactZerosAtModeAndAntimode) {
  // Mode of Beta(2, 2): the two terms cancel; the zero carries the sign +1.
  const Slope atMode = plainSlope(0.5, 2, 2);
  EXPECT_EQ(logSlope(0.5, 2, 2).value, -kInf);
  EXPECT_EQ(atMode.value, 0.0);
  EXPECT_EQ(atMode.sign, 1.0);
  // Antimode of Beta(0.5, 0.5): the sign of the cancelled sum is turned, giving -0.0.
  const Slope atAntimode = plainSlope(0.5, 0.5, 0.5);
  EXPECT_EQ(atAntimode.sign, -1.0);
  EXPECT_EQ(testing::bitsOf(atAntimode.value), testing::bitsOf(-0.0));
}

TEST(DensitySlope, AtAModeWhereTheTermsOnlyNearlyCancelTheSignIsTheRoundedSums) {
  // Beta(2, 4) at its mode 0.25: the two terms' logarithms differ in the last bits, so the
  // slope is rounding of either sign, as the header says, not an exact zero with sign +1.
  const Slope s = plainSlope(0.25, 2, 4);
  EXPECT_LT(std::fabs(s.value), 1e-14);
  EXPECT_EQ(s.sign, s.value < 0 ? -1.0 : 1.0);
}

TEST(DensitySlope, AgreesWithAnalyticSlopeForEveryShapeClass) {
  // Same-side shapes follow the fixed-sign rule; the shapes on opposite sides of 1 and the
  // flat density get their true slope too.
  const double shapes[][2] = {{2, 2},   {2.5, 4},   {30, 7},  {0.5, 0.7}, {0.05, 0.3},
                              {0.5, 1}, {1, 2},     {1, 0.5}, {2, 0.5},   {0.5, 2},
                              {0.3, 5}, {1.5, 0.2}, {1, 1}};
  const double points[] = {0.01, 0.2, 0.45, 0.7, 0.99};
  for (const auto& s : shapes) {
    for (double x : points) {
      const double expected = analyticSlope(x, s[0], s[1]);
      const Slope plain = plainSlope(x, s[0], s[1]);
      // Both routes round a handful of times; 1e-12 relative leaves room for that.
      EXPECT_NEAR(plain.value, expected, 1e-12 * (1 + std::fabs(expected)))
          << "Beta(" << s[0] << ", " << s[1] << ") at " << x;
      if (expected != 0) {
        EXPECT_EQ(plain.sign, expected > 0 ? 1.0 : -1.0);
      }
    }
  }
}

TEST(DensitySlope, NaNOutsideTheOpenUnitInterval) {
  for (double x : {0.0, 1.0, -0.5, 1.5}) {
    EXPECT_TRUE(std::isnan(plainSlope(x, 2, 3).value)) << x;
    EXPECT_TRUE(std::isnan(logSlope(x, 0.5, 0.5).value)) << x;
    EXPECT_TRUE(std::isnan(plainSlope(x, 1, 1).value)) << x;
  }
}

}  // namespace
}  // namespace betaplan
