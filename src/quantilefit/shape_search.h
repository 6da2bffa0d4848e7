// Bracketing safeguards for the Newton iterations: Beta shapes that honour quantile statements,
// found by bracketed root searches on the logarithms of the shapes.
#ifndef BETAPLAN_QUANTILEFIT_SHAPE_SEARCH_H
#define BETAPLAN_QUANTILEFIT_SHAPE_SEARCH_H

#include "quantilefit/statements.h"

namespace betaplan {

// The beta with F(x; alpha, beta) = p, for a usable statement and alpha > 0. F increases with
// beta from 0 (beta -> 0) to 1 (beta -> infinity), so the root is bracketed on log beta over
// the safeguard's shape range. kNoAnswer when it lies outside that range.
double secondShapeByBracketing(QuantileStatement s, double alpha);

// The shapes that honour both statements of a usable pair. With (xl, pl) the statement of
// the smaller quantile and (xu, pu) the other, every alpha has one beta(alpha) with
// F(xl; alpha, beta) = pl; along that curve F(xu) falls to pl as alpha -> 0 (the mass splits
// between 0 and 1) and rises to 1 as alpha -> infinity (the mass gathers at xl), so
// F(xu; alpha, beta(alpha)) = pu is bracketed on log alpha. Both shapes are kNoAnswer when the
// solution lies outside the safeguard's shape range.
BetaShapes shapesByBracketing(QuantileStatement first, QuantileStatement second);

}  // namespace betaplan

#endif
