// The triple sum of the predictive distribution: P(T = j) for j = 0..n as a sum of
// exponentials of log table probabilities.
#ifndef BETAPLAN_PREDICTIVE_TRIPLE_SUM_H
#define BETAPLAN_PREDICTIVE_TRIPLE_SUM_H

#include <cstddef>

#include "predictive/log_tables.h"

namespace betaplan {

// Exponents at or below this give exp(s) = +0 exactly: exp is below 2^-1075, half the
// smallest subnormal, for s < -745.1332191019411, so any exponent below -745.2 rounds to zero
// with a margin that covers every faithful exp. Testing the exponent first skips the
// runtime's slow underflow path without changing a single sum.
constexpr double kExpIsZeroBelow = -745.2;

// For j = 0..n adds P(T = j) to predictive[j]: the sum over k = 0..j (true positives) and
// l = 0..n - j (false negatives), in that order, of exp(s) with
//   s = ((((diseased[k + l] + logConstant) + truePositive[k]) + falseNegative[l])
//         + trueNegative[n - j - l]) + falsePositive[j - k],
// each exponential added to the running sum of predictive[j] as it is formed. Tables hold n + 1
// filled entries; predictive holds n + 1 entries.
void accumulatePredictive(std::size_t n, const LogTables& tables, double logConstant,
                          double* predictive);

}  // namespace betaplan

#endif
