// The weights w_k(t) = P(K = k | T = t) of the posterior mixture, for one outcome t.
//
// Method. Each Beta-binomial probability (of K, and of Y and Z for every k) comes from the
// ratio of consecutive probabilities, p(i + 1) / p(i), carried with its own binary exponent
// so that nothing overflows or underflows; the vectors of Y and Z are anchored at their
// first probability, a product over the study size. No log-gamma function enters, so each
// weight keeps a relative accuracy of a few ulps per ratio step (about 1e-12 at n = 2000 in
// the worst case) instead of eps times log-gamma values of size n log n, and weights keep
// that accuracy down to the least double (no P(T = t) is too small). The cost is about
// 2 (n + 1) min(t, n - t) ratio steps.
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
