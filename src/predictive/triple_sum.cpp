// Triple sum of the predictive distribution; see triple_sum.h.
#include "predictive/triple_sum.h"

#include <cmath>

namespace betaplan {

void accumulatePredictive(std::size_t n, const LogTables& tables, double logConstant,
                          double* predictive) {
  const double* const diseased = tables.diseased;
  const double* const truePositive = tables.truePositive;
  const double* const falseNegative = tables.falseNegative;
  const double* const trueNegative = tables.trueNegative;
  const double* const falsePositive = tables.falsePositive;
  for (std::size_t j = 0; j <= n; ++j) {
    // The running sum is held in a register and stored once per entry; nothing reads the
    // entry in between, so this gives the doubles of a store after every term. Skipping a
    // term whose exponential is +0 leaves the sum as adding it would, except for two values
    // that only the first addition can meet: -0 (which becomes +0) and a signalling NaN
    // (which becomes quiet). Adding +0 before the first term makes those two changes up
    // front and leaves every other value as it is.
    double sum = predictive[j] + 0.0;
    const std::size_t negatives = n - j;
    for (std::size_t k = 0; k <= j; ++k) {
      const double* const diseasedFromK = diseased + k;
      const double truePositiveK = truePositive[k];
      const double falsePositiveJK = falsePositive[j - k];
      for (std::size_t l = 0; l <= negatives; ++l) {
        const double s = ((((diseasedFromK[l] + logConstant) + truePositiveK) + falseNegative[l]) +
                          trueNegative[negatives - l]) +
                         falsePositiveJK;
        // A NaN exponent fails the comparison and reaches exp, as it must.
        if (s < kExpIsZeroBelow) {
          continue;
        }
        sum += std::exp(s);
      }
    }
    predictive[j] = sum;
  }
}

}  // namespace betaplan
