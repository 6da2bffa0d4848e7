// The decisions of the quantile-fit library that its method leaves open, in one place.
#ifndef BETAPLAN_QUANTILEFIT_LIMITS_H
#define BETAPLAN_QUANTILEFIT_LIMITS_H

#include <limits>

#include "host/limits.h"
#include "host/no_answer.h"

namespace betaplan::quantilefit {

// Steps allowed to each Newton iteration (two shapes, or the second shape alone). On 400,000
// random statement pairs the two-shape iteration converged within 200 steps whenever it
// converged at all; the rest reached a NaN state, which ends the iteration at once, or (rarely,
// for beliefs concentrated to shapes of 1e7 and more) wandered without converging. A step costs
// six evaluations of the distribution function, so the cap bounds a call to a few milliseconds
// before the bracketing safeguard takes over.
constexpr int kMaxNewtonSteps = 1000;

// A fitted distribution honours a statement "below x with probability p" when its
// distribution function at x is within this fraction of min(p, 1 - p) of p. Converged Newton
// results honour their statements to 1.3e-3 of that scale at worst (shapes near 0.002, where
// the stopping step of 0.001 is half the shape) and to 1e-6 typically; a result that misses by
// more than 1% of the tail probability is not the statement's distribution, and the safeguard
// answers instead.
constexpr double kHonourFraction = 0.01;
// ... or within this many units in the last place of p, where that is the coarser: near
// p = 1 the doubles are 1.1e-16 apart, so 1% of 1 - p is finer than any distribution
// function value can be once 1 - p is below about 2e-14.
constexpr double kHonourUlps = 2.0;

// Range of shapes the library answers with, whichever method found them; a statement pair
// whose solution has a shape outside gets kNoAnswer. Below about 1.5e-19 a shape's
// distribution function is 1 (or 0) in doubles at every x, since x^shape rounds to 1 even at
// the smallest subnormal x, so no double statement can tell such shapes apart: 1e-18 leaves
// a margin. Above host::kAccurateShapeLimit the host's distribution function starts to lose
// digits.
constexpr double kMinShape = 1e-18;
constexpr double kMaxShape = host::kAccurateShapeLimit;

// Smallest quantile or probability a statement may state: the smallest normal double divided
// by kMinShape, so that a shape in the range times x stays a normal double. Below it the
// host's series for the distribution function underflow (its bgrat reports "underflow, hence
// inaccurate pbeta()" for x = 4e-308 and a shape of 1e-18), and a statement there cannot be
// honoured to a stated accuracy.
constexpr double kMinStatementValue = 2.2250738585072014e-308 / kMinShape;

// Largest shape a Newton step is started from. Start values from nearly equal quantiles, and
// steps of a wandering iteration, reach shapes of 1e170 and more, where the host's series
// for the distribution function fail to converge and print warnings of their own; the
// libraries print nothing, so an iteration that gets there ends (NewtonOutcome::tooLarge),
// and the safeguard answers. 1e14 lies above every shape the library answers with.
constexpr double kMaxIterationShape = 1e14;

// Evaluations allowed to one bracketed root search. Brent's method on a bracket of the log
// shape narrows it to rounding level within about 60 evaluations even when it falls back to
// bisection on every step.
constexpr int kMaxBracketSteps = 200;

// Answer for statements that no Beta distribution honours (degenerate or contradictory
// statements, values outside (0, 1), NaN) and for solutions outside [kMinShape, kMaxShape].
using host::kNoAnswer;

}  // namespace betaplan::quantilefit

#endif
