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

#include <functional>
#include <vector>

#include "posterior/beta_binomial_terms.h"
#include "posterior/study_model.h"

namespace betaplan::posterior {

struct MixtureWeights {
  std::vector<double> weight;  // w_k for k = 0..n, summing to 1 up to rounding
  Status status;               // invalid: bad model or t outside 0..n; weight is then empty
  // The weights computed, first..last; those outside are 0 and together at most
  // droppedBound (below kWeightTailMass).
  int first = 0;
  int last = -1;
  double droppedBound = 0.0;
};

// Weights of the posterior mixture after t positives. A perfect test gives w_t = 1.
//
// Only the k that carry all but kWeightTailMass of the weight are computed, found before
// their weights are: P(T = t) is bounded from below by the largest joint term at a few k
// (where t is explained on average, the prior's mode of K, the ends), and the weight of
// the k below (above) a cut from above by a tail of Z (of Y) times a tail of K, both
// monotone in the cut, so each cut is found by bisection (keptComponents()).
// Above kLargestFullStudy subjects, unless `everyK` asks for all of them (the reference the
// tests compare the cut with).
MixtureWeights mixtureWeights(const StudyModel& model, int positives, bool everyK = false);

// The range first..last of k kept for one outcome t of the counting model (Y ~ BB(k, y),
// Z ~ BB(n - k, z), anchors P(Y = 0), P(Z = 0) for every count, the K terms up to a common
// factor, and the joint term of one k on the same scale), with an upper bound of the joint
// mass left out, on that scale.
struct KeptComponents {
  int first, last;
  Scaled droppedBound;
};
KeptComponents keptComponents(int n, int t, BetaShapes y, BetaShapes z,
                              const std::vector<Scaled>& anchorY,
                              const std::vector<Scaled>& anchorZ,
                              const std::vector<double>& mantissaK,
                              const std::vector<int>& exponentK,
                              const std::function<Scaled(int)>& jointAt);

}  // namespace betaplan::posterior

#endif
