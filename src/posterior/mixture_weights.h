// The weights w_k(t) = P(K = k | T = t) of the posterior mixture, for one outcome t.
//
// Method. Each Beta-binomial probability vector (of K, and of Y and Z for every k) is built
// from the ratio of consecutive probabilities, p(i + 1) / p(i), starting at 1 and carrying a
// binary exponent so that no value overflows or underflows, and is normalised by its own sum.
// No log-gamma function enters, so the weights keep a relative accuracy of a few ulps times
// the number of ratio steps (below 1e-12 at n = 2000) instead of eps times log-gamma values of
// size n log n.
//
// Dropped terms. Probabilities of Y and Z below kFlushBelow of their vector's largest are set
// to 0; a sum P(T = t | K = k) computed from such vectors is exact to within
// kFlushBelow * (n + 2) of its vector maxima, and is recomputed with every exponent kept when
// that bound could reach 2^-60 of it and its k could carry a weight above 2^-996 (1.5e-300).
// Weights below 2^-996 are therefore not resolved: each is within 2^-996 of its true value.
#ifndef BETAPLAN_POSTERIOR_MIXTURE_WEIGHTS_H
#define BETAPLAN_POSTERIOR_MIXTURE_WEIGHTS_H

#include <vector>

#include "posterior/study_model.h"

namespace betaplan::posterior {

struct MixtureWeights {
  std::vector<double> weight;  // w_k for k = 0..n, summing to 1 up to rounding
  Status status;               // invalid: bad model or t outside 0..n; weight is then empty
};

// Weights of the posterior mixture after t positives. A perfect test gives w_t = 1.
MixtureWeights mixtureWeights(const StudyModel& model, int positives);

}  // namespace betaplan::posterior

#endif
