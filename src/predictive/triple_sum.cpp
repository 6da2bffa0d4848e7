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
    // The running sum lives in a register and is stored once per entry; nothing reads the
    // entry in between, so the doubles are those of a store after every term. Adding +0
    // first does what the first term's addition does to the two values that skipping an
    // underflowing term could otherwise leave behind: -0 becomes +0 and a signalling NaN
    // becomes quiet. Every other running sum is unchanged by adding +0.
    double sum = predictive[j] + 0.0;
    const std::size_t negatives = n - j;
    for (std::size_t k = 0; k <= j; ++k) {
      const double* const diseasedFromK = diseased + k;
      const double truePositiveK = truePositive[k];
      const double falsePositiveJK = falsePositive[j - k];
      for (std::size_t l = 0; l <= negatives; ++l) {
        const double s =
            ((((diseasedFromK[l] + logConstant) + truePositiveK) + falseNegative[l]) +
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
