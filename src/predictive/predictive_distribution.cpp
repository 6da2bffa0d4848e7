// Prior predictive distribution of positive test counts.
//
// Method: with the three Beta priors integrated out, a 2x2 table of k true positives, l false
// negatives, j - k false positives and n - j - l true negatives has a probability whose
// logarithm is logConstant plus one entry of each of five tables indexed by a count; P(T = j)
// is the sum of their exponentials over k and l. Each term is exponentiated on its own,
// without rescaling by a common maximum, so very concentrated priors (shapes of 1e9 and more)
// lose relative accuracy in proportion to the size of the log-gamma values that cancel in the
// exponent.
#include "predictive/predictive_distribution.h"

#include "predictive/limits.h"
#include "predictive/triple_sum.h"

namespace betaplan {

namespace {

// Marks every entry the caller owns, predictive[0..n], as carrying no distribution.
void writeNoDistribution(int n, double* predictive) {
  const std::size_t length = tableLength(n);
  for (std::size_t j = 0; j < length; ++j) {
    predictive[j] = predictive::kNoDistribution;
  }
}

}  // namespace

void predictiveDistribution(int n, const double* priorAlpha, const double* priorBeta,
                            double* predictive, Allocate allocate) {
  if (n < 0) {
    // The constant's log-gamma calls happen for every n; its value is not needed.
    static_cast<void>(predictiveLogConstant(n, priorAlpha, priorBeta));
    return;
  }
  if (n > predictive::kMaxSampleSize) {
    writeNoDistribution(n, predictive);
    return;
  }
  const LogTables tables(tableLength(n), allocate);
  if (!tables.allocated()) {
    writeNoDistribution(n, predictive);
    return;
  }
  const double logConstant = predictiveLogConstant(n, priorAlpha, priorBeta);
  fillLogTables(n, priorAlpha, priorBeta, tables);
  accumulatePredictive(static_cast<std::size_t>(n), tables, logConstant, predictive);
}

}  // namespace betaplan
