// The exported surface of Dorvane.so: Beta shapes from quantile statements, Beta quantiles.
#include "Dorvane.h"

#include "host/rmath_host.h"
#include "quantilefit/quantile_fit.h"

extern "C" {

// Fits both shapes but returns only the first, since a double carries one value; the second needs
// a separate call to BetaParmBetaFromQ0AndAlpha.
BETAPLAN_API double BetaParmFromQuantiles(double quantile1, double quantile2, double prob1,
                                          double prob2) {
  return betaplan::fitShapesFromQuantiles({quantile1, prob1}, {quantile2, prob2}).shapes.shape1;
}

BETAPLAN_API double BetaParmBetaFromQ0AndAlpha(double quantile1, double quantile2, double prob1,
                                               double prob2, double alpha) {
  // Here alpha is an input, and each quantile is paired with its own probability, not taken in
  // argument order.
  return betaplan::fitSecondShape({quantile1, prob1}, {quantile2, prob2}, alpha).beta;
}

BETAPLAN_API double BetaQuantile(double probability, double alpha, double beta) {
  // The flags 1, 0 select the lower tail and a plain, not logarithmic, probability: 0.5 asks for
  // the median.
  return betaplan::host::qbeta(probability, alpha, beta, 1, 0);
}

}  // extern "C"
