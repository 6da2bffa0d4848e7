// The model of a prevalence study with a diagnostic test, and the value types the posterior
// code passes around.
//
// The prevalence has a Beta(a, b) prior. With an imperfect test the sensitivity has a
// Beta(aSe, bSe) prior and the specificity a Beta(aSp, bSp) prior, all three independent.
// Of n subjects, K ~ BetaBinomial(n, a, b) are diseased; given K = k the true positives are
// Y ~ BetaBinomial(k, aSe, bSe) and the false positives Z ~ BetaBinomial(n - k, bSp, aSp),
// independent, and the study sees T = Y + Z positives. The posterior of the prevalence given
// T = t is the mixture sum_k w_k(t) Beta(a + k, b + n - k), w_k(t) = P(K = k, T = t) / P(T = t).
// A perfect test (Y = K, Z = 0) gives the single component k = t.
#ifndef BETAPLAN_POSTERIOR_STUDY_MODEL_H
#define BETAPLAN_POSTERIOR_STUDY_MODEL_H

#include <vector>

#include "common/beta_shapes.h"

namespace betaplan::posterior {

using betaplan::BetaShapes;  // common/beta_shapes.h

struct StudyModel {
  int n;                   // subjects tested, 0 <= n
  BetaShapes prevalence;   // (a, b)
  bool perfectTest;        // when true, sensitivity and specificity are not read
  BetaShapes sensitivity;  // (aSe, bSe)
  BetaShapes specificity;  // (aSp, bSp)
};

// How a computation ended. `converged`: within the tolerance. `capReached`: the iteration cap
// was reached; the best values found are returned. `invalid`: the input was outside the
// domain (see each function); results are NaN. `unresolved`: the answer lies where doubles
// cannot resolve it (a set whose end sits between two adjacent doubles with content between
// them, a limit beyond the accurate shapes); results are NaN. `notLevelSet`: the set found
// failed its check that the density at every inner end equals its level; results are NaN.
enum class Status { converged, capReached, invalid, unresolved, notLevelSet };

// A short English label of each status, for messages.
const char* statusLabel(Status status);

// True when every shape is positive and finite and 0 <= n <= kMaxStudySize (limits.h).
bool validModel(const StudyModel& model);

}  // namespace betaplan::posterior

#endif
