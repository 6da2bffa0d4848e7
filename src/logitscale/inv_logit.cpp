// Saturating logistic transform; see inv_logit.h.
//
// Beyond |x| = 30 the result is pinned at exactly 0 or 1 instead of the formula's value (which
// would still differ from 1 by about 1e-13 at x = 30, and underflow only far below -30): every
// end the logit-scale search returns passes through here, so which arguments saturate, and
// the strictness of both comparisons, are part of its results.
#include "logitscale/inv_logit.h"

#include <cmath>

namespace betaplan {

double invLogit(double x) {
  if (x > kLogitSaturation) {
    return 1.0;
  }
  if (x < -kLogitSaturation) {
    return 0.0;
  }
  return 1 / (std::exp(-x) + 1);
}

}  // namespace betaplan
