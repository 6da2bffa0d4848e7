// The decisions of the quantile-fit library that its method leaves open, in one place.
#ifndef BETAPLAN_QUANTILEFIT_LIMITS_H
#define BETAPLAN_QUANTILEFIT_LIMITS_H

#include <limits>

namespace betaplan::quantilefit {

// Passes allowed to each Newton iteration (two shapes, or the second shape alone). On 400,000
// random statement pairs the two-shape iteration converged within 200 passes whenever it
// converged at all; the rest reached a NaN state, which ends the iteration at once, or (rarely,
// for beliefs concentrated to shapes of 1e7 and more) wandered without converging. A pass costs
// six evaluations of the distribution function, so the cap bounds a call to a few milliseconds
// before the bracketing safeguard takes over.
constexpr int kMaxNewtonPasses = 1000;

// A fitted distribution honours a statement "below x with probability p" when its
// distribution function at x is within this fraction of min(p, 1 - p) of p. Converged Newton
// results honour their statements to 1.3e-3 of that scale at worst (shapes near 0.002, where
// the stopping step of 0.001 is half the shape) and to 1e-6 typically; a result that misses by
// more than 1% of the tail probability is not the statement's distribution, and the safeguard
// answers instead.
constexpr double kHonourFraction = 0.01;

// Range of shapes the bracketing safeguard searches, on a log scale. Statements whose
// solution lies outside get kNoAnswer. Below 1e-8 a shape puts all but a few millionths of
// its side's mass closer than 1e-300 to 0 or 1, where no double statement can tell shapes
// apart; above 1e10 the distribution pins the proportion to about five digits, past what the
// host's distribution function resolves reliably.
constexpr double kSafeguardMinShape = 1e-8;
constexpr double kSafeguardMaxShape = 1e10;

// Evaluations allowed to one bracketed root search. Brent's method on a bracket of the log
// shape narrows it to rounding level within about 60 evaluations even when it falls back to
// bisection on every step.
constexpr int kMaxBracketSteps = 200;

// Answer for statements that no Beta distribution honours (degenerate or contradictory
// statements, values outside (0, 1), NaN) and for solutions outside the safeguard's range.
constexpr double kNoAnswer = std::numeric_limits<double>::quiet_NaN();

}  // namespace betaplan::quantilefit

#endif
