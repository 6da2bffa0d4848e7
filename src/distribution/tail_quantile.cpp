// Quantiles in either tail from a lower-tail quantile function; see tail_quantile.h.
#include "distribution/tail_quantile.h"

#include <cmath>

namespace betaplan::distribution {

double tailQuantile(LowerQuantile quantile, double probability, double alpha, double beta,
                    bool lowerTail, bool logP) {
  if (lowerTail && !logP) {
    return quantile(probability, alpha, beta);
  }
  const double here = logP ? std::exp(probability) : probability;
  // For a log of -1e-20, exp rounds to 1 and 1 - exp would give 0; expm1 keeps the complement
  // 1e-20.
  const double other = logP ? -std::expm1(probability) : 1 - probability;
  const double lowerProb = lowerTail ? here : other;
  const double upperProb = lowerTail ? other : here;
  // Upper tail 1e-20 makes lowerProb round to 1, so the still exact upperProb is passed, with the
  // shapes swapped. NaN takes the direct call.
  return lowerProb > 0.5 ? 1 - quantile(upperProb, beta, alpha) : quantile(lowerProb, alpha, beta);
}

}  // namespace betaplan::distribution
