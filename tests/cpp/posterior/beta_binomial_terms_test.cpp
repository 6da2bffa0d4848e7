// Beta-binomial terms by ratio recurrence against the closed form, and at extreme shapes.
#include "posterior/beta_binomial_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using betaplan::posterior::betaBinomialTerms;
using betaplan::posterior::scaledBetaBinomial;

// The closed form in long double: C(m, i) B(alpha + i, beta + m - i) / B(alpha, beta), for
// small m where log-gamma values are small and long double leaves a margin over double.
long double closedForm(int m, int i, long double alpha, long double beta) {
  auto lg = [](long double x) { return std::lgamma(x); };
  return std::exp(lg(m + 1.0L) - lg(i + 1.0L) - lg(m - i + 1.0L) + lg(alpha + i) +
                  lg(beta + m - i) - lg(alpha + beta + m) + lg(alpha + beta) - lg(alpha) -
                  lg(beta));
}

TEST(BetaBinomialTerms, ScaledTermsOverTheirSumAreTheProbabilities) {
  struct Case {
    int m;
    double alpha;
    double beta;
  };
  const Case cases[] = {{0, 2.0, 3.0},   {1, 1.0, 1.0},   {10, 0.5, 0.5},
                        {25, 45.0, 5.0}, {40, 0.25, 7.5}, {60, 3.0, 1e-3}};
  for (const Case& c : cases) {
    std::vector<double> scaled, mantissa;
    std::vector<int> exponent;
    int first = 0, last = 0;
    const double total =
        scaledBetaBinomial(c.m, c.alpha, c.beta, scaled, mantissa, exponent, first, last);
    for (int i = 0; i <= c.m; ++i) {
      const long double want = closedForm(c.m, i, c.alpha, c.beta);
      // A few ulps per ratio step, and the long double reference's own error.
      EXPECT_NEAR(scaled[i] / total, static_cast<double>(want), 1e-13 * static_cast<double>(want))
          << "m = " << c.m << ", alpha = " << c.alpha << ", beta = " << c.beta << ", i = " << i;
    }
  }
}

TEST(BetaBinomialTerms, ExtremeShapesNeitherOverflowNorUnderflow) {
  // Ratios beyond the double range early on: the running product moves its exponent out.
  std::vector<double> mantissa;
  std::vector<int> exponent;
  betaBinomialTerms(50, 1e300, 1e-300, mantissa, exponent);
  for (int i = 0; i <= 50; ++i) {
    EXPECT_TRUE(std::isfinite(mantissa[i]) && mantissa[i] > 0.0) << i;
  }
  // Nearly all mass at i = m: the last term is the largest, exponents rise steadily.
  EXPECT_GT(exponent[50], exponent[0] + 50 * 900);
  std::vector<double> scaled;
  int first = 0, last = 0;
  const double total =
      scaledBetaBinomial(2000, 900.0, 100.0, scaled, mantissa, exponent, first, last);
  EXPECT_GE(total, 1.0);
  EXPECT_GT(first, 0);  // the flushed lower tail of a test with sensitivity near 0.9
  EXPECT_EQ(last, 2000);
  EXPECT_EQ(scaled[first - 1], 0.0);
}

}  // namespace
