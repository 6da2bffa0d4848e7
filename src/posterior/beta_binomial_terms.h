// Beta-binomial probabilities up to a common factor, by the ratio of consecutive terms.
//
// For X ~ BetaBinomial(m, alpha, beta), P(X = i + 1) / P(X = i) =
// (m - i)(alpha + i) / ((i + 1)(beta + m - i - 1)). Starting from 1 at i = 0, the running
// product is held as a mantissa and a binary exponent: whenever the mantissa leaves
// [2^-256, 2^256] its exponent is moved into the integer, which is exact. No log-gamma
// function enters, and each term carries a relative error of a few ulps per step.
#ifndef BETAPLAN_POSTERIOR_BETA_BINOMIAL_TERMS_H
#define BETAPLAN_POSTERIOR_BETA_BINOMIAL_TERMS_H

#include <vector>

namespace betaplan::posterior {

// A positive number mantissa * 2^exponent, for values beyond the range of a double.
struct Scaled {
  double mantissa;
  int exponent;
};

// Approximate binary logarithm of a Scaled value (exact to within 1): for comparisons and
// for choosing a common scale. Zero gives a very negative number.
int scaledLog2(Scaled value);
// value * 2^-reference as a double (0 when it underflows).
double toDouble(Scaled value, int reference);
Scaled multiply(Scaled x, Scaled y);
Scaled divide(Scaled x, Scaled y);
// Sum of values held as mantissa and exponent, exact up to the rounding of each addition.
Scaled sum(const std::vector<double>& mantissa, const std::vector<int>& exponent, int first,
           int last);

// Terms proportional to P(X = i), i = 0..m, X ~ BetaBinomial(m, alpha, beta), written into
// mantissa[0..m] and exponent[0..m] (resized as needed).
void betaBinomialTerms(int m, double alpha, double beta, std::vector<double>& mantissa,
                       std::vector<int>& exponent);

// The walk behind both: anchor * P(X = i) / P(X = 0), i = 0..last (last <= m), written into
// mantissa[0..last] and exponent[0..last] (resized as needed). With the anchor P(X = 0) the
// terms are the probabilities themselves.
void betaBinomialWalk(int m, int last, double alpha, double beta, Scaled anchor,
                      std::vector<double>& mantissa, std::vector<int>& exponent);

// The same terms scaled so that the largest is in [1, 2), those below kFlushBelow set to 0,
// written into scaled[0..m]; returns their sum. The work vectors hold the unscaled terms.
// first and last receive the range of the non-zero entries.
double scaledBetaBinomial(int m, double alpha, double beta, std::vector<double>& scaled,
                          std::vector<double>& mantissa, std::vector<int>& exponent, int& first,
                          int& last);

}  // namespace betaplan::posterior

#endif
