// The second Beta shape for a fixed first shape, from one quantile statement, by a Newton
// iteration with a backward difference quotient in the second shape.
//
// Method: Newton's method in one variable with a finite-difference derivative (Dennis and
// Schnabel, 1983, section 2.6).
#ifndef BETAPLAN_QUANTILEFIT_SECOND_SHAPE_NEWTON_H
#define BETAPLAN_QUANTILEFIT_SECOND_SHAPE_NEWTON_H

#include "quantilefit/statements.h"
#include "quantilefit/two_quantile_newton.h"

namespace betaplan {

struct SecondShapeResult {
  double beta;  // the value after the last update
  int steps;
  NewtonOutcome outcome;
};

// Starting value: the beta that gives Beta(alpha, beta) the mean m, with m the median read
// off the line through (p1, x1) and (p2, x2). Not checked: it may be zero, negative or NaN.
double secondShapeStart(QuantileStatement first, QuantileStatement second, double alpha);

// Newton iteration on F(x1; alpha, beta) = p1 from `start`, at most maxSteps steps: slope by
// a backward difference with step 0.001, a step that would make beta negative replaced by
// half the pre-step value, stop when the step is below 0.001 in size.
SecondShapeResult secondShapeNewton(QuantileStatement first, double alpha, double start,
                                    int maxSteps);

}  // namespace betaplan

#endif
