// Newton iteration on the gap between the logits of the two interval ends.
//
// Method: Newton's method in one variable on the logit gap, with the equal-density condition
// of a highest-density interval (Box and Tiao, 1973, section 2.8) solved in closed form for
// the lower end.
//
// For a gap u > 0 and a centre 0 < m < 1 there is exactly one pair of ends with
// logit(upper) - logit(lower) = u and equal Beta density at both: the lower end's logit is
//   K(u) = ((m - 1) u + ln(1 - e^(-m u))) - ln(1 - e^((m - 1) u)),
// and upper = invLogit(K + u). Newton's method on u alone then meets the length condition
// upper - lower = W or the content condition F(upper) - F(lower) = W.
#ifndef BETAPLAN_LOGITSCALE_GAP_ITERATION_H
#define BETAPLAN_LOGITSCALE_GAP_ITERATION_H

#include "common/interval_types.h"

namespace betaplan {

// The exponentials of a gap and their complements: E1 = exp((m - 1) u), E2 = exp(-m u),
// D1 = 1 - E1, D2 = 1 - E2.
struct GapTerms {
  double e1;
  double e2;
  double d1;
  double d2;
};
GapTerms gapTerms(double m, double u);

// K, the logit of the lower end of the equal-density pair with gap u.
double lowerEndLogit(double m, double u, const GapTerms& terms);

// G = dK/du = (m - 1) E1 / D1 + (m E2 / D2 + (m - 1)).
double lowerLogitSlope(double m, const GapTerms& terms);

// The iteration from the starting ends: the starting gap is invLogit(upper0) -
// invLogit(lower0), and the first step's condition is taken at the starting ends themselves.
// It stops when both ends move by less than the tolerance, and gives up (converged false) at
// the cap or as soon as the gap is no longer finite and positive, after which every later
// value would be NaN. The outcome records the last step (outcome.lastStep, in the gap).
SearchOutcome logitGapNewton(const PairSearch& pair, Ends start);

// Where the true ends of a converged outcome lie, or NaN ranges where that is not shown.
// Every gap gives ends of equal density, and along that family the lower end falls and the
// upper end rises as the gap grows. In length mode each end therefore lies within
// |(upper - lower) - W| of the true one; in probability mode the true ends lie between those
// of the last step's starting gap and of a gap just beyond the delivered one, when the
// content misses W on opposite sides at the two (two calls of the distribution function).
EndRanges logitGapRanges(const PairSearch& pair, const SearchOutcome& outcome);

}  // namespace betaplan

#endif
