// Beta shapes from two quantile statements by a damped two-dimensional Newton iteration on the
// Beta distribution function, started from a normal approximation with moment shapes.
//
// Method: Newton's method for a system of two equations with a backward-difference Jacobian
// (J. E. Dennis and R. B. Schnabel, Numerical Methods for Unconstrained Optimization and
// Nonlinear Equations, 1983, chapters 5 and 6), a step that would make a shape negative damped.
#ifndef BETAPLAN_QUANTILEFIT_TWO_QUANTILE_NEWTON_H
#define BETAPLAN_QUANTILEFIT_TWO_QUANTILE_NEWTON_H

#include "quantilefit/statements.h"

namespace betaplan {

// How an iteration ended.
enum class NewtonOutcome {
  converged,  // the stopping test held
  notFinite,  // a shape became NaN or infinite: no later step could meet the stopping test
  stepLimit,  // the step cap was reached first
  tooLarge,   // a shape exceeded kMaxIterationShape before a step: the step was not made
};

struct NewtonResult {
  BetaShapes shapes;  // the shapes after the last update
  int steps;
  NewtonOutcome outcome;
};

// Start shapes: the median m read off the line through (p1, x1) and (p2, x2), the standard
// deviation s of the normal distribution with x1 and x2 as its p1 and p2 quantiles, and the
// Beta moment shapes for mean m and variance s^2. Not checked: they may be zero, negative or
// NaN.
BetaShapes normalApproximationStart(QuantileStatement first, QuantileStatement second);

// The stopping test: both components of the full Newton step below 0.001 in size. A NaN
// component never passes (a maximum taken with fmax would drop it).
bool newtonStepConverged(double dAlpha, double dBeta);

// The damped Newton iteration from `start`, at most maxSteps steps. Each step: backward
// difference quotients with step 0.001, the inverse formed entry by entry, a full step, halved
// along its direction to stay positive when it would make a shape negative, and stop when both
// components of the full step are below 0.001 in size.
NewtonResult twoQuantileNewton(QuantileStatement first, QuantileStatement second, BetaShapes start,
                               int maxSteps);

}  // namespace betaplan

#endif
