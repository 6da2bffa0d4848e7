// The prior predictive distribution of the number of positive results among n tested subjects,
// when prevalence, sensitivity and specificity each carry a Beta prior.
#ifndef BETAPLAN_PREDICTIVE_PREDICTIVE_DISTRIBUTION_H
#define BETAPLAN_PREDICTIVE_PREDICTIVE_DISTRIBUTION_H

#include <cstdlib>

#include "predictive/log_tables.h"

namespace betaplan {

// Adds P(T = j) to predictive[j] for j = 0..n. priorAlpha and priorBeta hold the shapes of the
// prevalence, sensitivity and specificity priors, in that order.
//   n < 0: predictive is not touched.
//   n > kMaxSampleSize, or scratch tables that `allocate` cannot provide: every entry
//   predictive[0..n] is set to kNoAnswer (NaN).
// Shapes are not checked: whatever the log-gamma function and exp give for them flows through.
void predictiveDistribution(int n, const double* priorAlpha, const double* priorBeta,
                            double* predictive, Allocate allocate = std::malloc);

}  // namespace betaplan

#endif
