// Beta priors from a most likely value (mode) or an average (mean) together with one quantile
// statement, by a bracketed root search on the concentration.
//
// Both families are lines in the (alpha, beta) plane indexed by a concentration k > 0:
//   mode m:  alpha = 1 + m k,  beta = 1 + (1 - m) k,  so k = alpha + beta - 2 and
//            m = (alpha - 1) / (alpha + beta - 2), with alpha, beta > 1 (an interior mode);
//   mean mu: alpha = mu k,     beta = (1 - mu) k,     so k = alpha + beta.
// Along either line the density is proportional to exp(k g(x)) times a fixed factor, with
// g(x) = c log x + (1 - c) log(1 - x) largest at c (the mode or mean), so a large k gathers the
// mass at c. F(x) = P(X <= x) runs from its value at k -> 0 (x for the mode family, the
// uniform distribution; 1 - mu for the mean family, whose mass splits between 0 and 1) to 0
// or 1 as k -> infinity (x below or above c; 1/2 at c), but not always monotonically: see
// concentration_fit.cpp for the statements that two concentrations honour, and which one is
// returned. The root is found on log k over the concentration range.
#ifndef BETAPLAN_ELICITATION_CONCENTRATION_FIT_H
#define BETAPLAN_ELICITATION_CONCENTRATION_FIT_H

#include "quantilefit/statements.h"

namespace betaplan {

// How a fit ended.
enum class ElicitationStatus {
  fitted,        // shapes honouring the statements (or, for least squares, the minimiser)
  unusable,      // a value outside (0, 1) or NaN, or fewer than two statements
  noSolution,    // no Beta distribution of the family (in the shape range) honours it
  outsideRange,  // the solution lies outside the concentration or shape range
  notConverged,  // the least-squares fit reached its step cap (shapes are its last ones)
};

struct ConcentrationFit {
  BetaShapes shapes;     // NaN unless fitted
  double concentration;  // k, NaN unless fitted
  ElicitationStatus status;
};

// Beta(alpha, beta) with mode (alpha - 1) / (alpha + beta - 2) = mode, alpha, beta > 1, and
// F(s.x) = s.p.
ConcentrationFit fitModeAndQuantile(double mode, QuantileStatement s);

// Beta(alpha, beta) with mean alpha / (alpha + beta) = mean and F(s.x) = s.p.
ConcentrationFit fitMeanAndQuantile(double mean, QuantileStatement s);

}  // namespace betaplan

#endif
