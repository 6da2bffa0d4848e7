// The triple sum with its underflow shortcut gives the doubles of the plain term-by-term sum.
#include "predictive/triple_sum.h"

#include "predictive/log_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// The sum as the method states it: every term exponentiated and added, the entry stored back
// after each term.
void plainSum(std::size_t n, const betaplan::LogTables& t, double logConstant,
              volatile double* predictive) {
  for (std::size_t j = 0; j <= n; ++j) {
    for (std::size_t k = 0; k <= j; ++k) {
      for (std::size_t l = 0; l <= n - j; ++l) {
        const double s =
            ((((t.diseased[k + l] + logConstant) + t.truePositive[k]) + t.falseNegative[l]) +
             t.trueNegative[n - j - l]) +
            t.falsePositive[j - k];
        predictive[j] = predictive[j] + std::exp(s);
      }
    }
  }
}

TEST(TripleSum, UnderflowShortcutGivesTheDoublesOfThePlainSum) {
  struct Case {
    const char* name;
    int n;
    double alpha[3];
    double beta[3];
  };
  // Flat priors (no term underflows), concentrated ones (most terms underflow, some land on
  // subnormals) and a rare-positive set whose last entries underflow completely.
  const Case cases[] = {{"uniform", 90, {1, 1, 1}, {1, 1, 1}},
                        {"concentrated", 400, {2e5, 9e5, 9.5e5}, {8e5, 1e5, 5e4}},
                        {"rare_positive", 150, {1e3, 9e5, 9.999e5}, {9.99e5, 1e5, 1e2}}};
  const double held[] = {0.0, -0.0, 5e-324, 0.75};
  for (const Case& c : cases) {
    const betaplan::LogTables tables(betaplan::tableLength(c.n), std::malloc);
    ASSERT_TRUE(tables.allocated());
    betaplan::fillLogTables(c.n, c.alpha, c.beta, tables);
    const double logConstant = betaplan::predictiveLogConstant(c.n, c.alpha, c.beta);
    const std::size_t n = static_cast<std::size_t>(c.n);
    for (double start : held) {
      std::vector<double> fast(n + 1, start);
      std::vector<double> plain(n + 1, start);
      betaplan::accumulatePredictive(n, tables, logConstant, fast.data());
      plainSum(n, tables, logConstant, plain.data());
      for (std::size_t j = 0; j <= n; ++j) {
        ASSERT_EQ(bitsOf(fast[j]), bitsOf(plain[j]))
            << c.name << " held " << start << " j=" << j << ": " << fast[j] << " vs " << plain[j];
      }
    }
  }
}

TEST(TripleSum, ExponentsBelowTheShortcutBoundHaveAnExactZeroExponential) {
  double x = std::nextafter(betaplan::kExpIsZeroBelow, -INFINITY);
  for (int i = 0; i < 1000000; ++i) {
    ASSERT_EQ(std::exp(x), 0.0) << x;
    x = std::nextafter(x, -INFINITY);
  }
  for (double y = -746.0; y > -1e6; y *= 1.001) {
    ASSERT_EQ(std::exp(y), 0.0) << y;
  }
  EXPECT_EQ(std::exp(-std::numeric_limits<double>::max()), 0.0);
  EXPECT_EQ(std::exp(-INFINITY), 0.0);
}

}  // namespace
