// The choices of the elicitation fits that their methods leave open, in one place.
#ifndef BETAPLAN_ELICITATION_LIMITS_H
#define BETAPLAN_ELICITATION_LIMITS_H

#include <limits>

#include "host/no_answer.h"

namespace betaplan::elicitation {

// Range of the concentration searched by the mode and mean fits, and of both shapes in the
// least-squares fit. Below 1e-8 a mean fit puts all but about 1e-8 of its mass closer than
// 1e-300 to 0 and 1, and a mode fit is Beta(1, 1) to eight digits; above 1e10 the
// distribution pins the proportion to about five digits, past what the host's distribution
// function resolves reliably (the same range as the two-quantile safeguard).
constexpr double kMinConcentration = 1e-8;
constexpr double kMaxConcentration = 1e10;
constexpr double kMinShape = 1e-8;
constexpr double kMaxShape = 1e10;
// A least-squares fit ending within this factor of a limit of the shape range is answered as
// outside the range.
constexpr double kRangeMargin = 2.0;

// Step of the scan of log k that locates the root of a mode or mean fit, and the scan's cap
// (the range spans 41.4 in log k, so 42 steps cover it). A step of 1 (a factor e in k) leaves
// the two roots of a dip on one step only for probabilities within about 5e-4 of the dip's
// bottom (measured on dips of mode fits near 1), which the golden-section refinement catches.
constexpr double kLogScanStep = 1.0;
constexpr int kMaxScanSteps = 64;

// Steps of the golden-section search for the bottom of a dip, over two scan steps of log k:
// each shrinks the interval by 0.618, so 80 steps reach rounding level.
constexpr int kMaxGoldenSteps = 80;

// Evaluations allowed to the bracketed root search on the log concentration: Brent's method
// narrows the bracket to rounding level within about 60 evaluations even when it bisects on
// every step.
constexpr int kMaxBracketSteps = 200;

// Levenberg-Marquardt steps allowed to one least-squares fit, counting rejected trial steps.
// From the two-quantile start realistic statements converge in 5 to 15 steps; a rejected step
// multiplies the damping by 10, so 200 steps also cover a full climb of the damping from its
// floor to its ceiling several times over.
constexpr int kMaxLeastSquaresSteps = 200;

// A refused Levenberg-Marquardt step whose sum of squares differs from the current one by at
// most this fraction of it ends the damped phase: S is then flat to its rounding (a sum of a
// few squares carries a relative rounding error of a few eps), and only the polish, which
// does not compare values of S, can go further.
constexpr double kRoundingPlateau = 16.0 * std::numeric_limits<double>::epsilon();

// Statements met to rounding: the fit has converged when every residual could be rounding,
// that is when S is at most sum_i (kResidualRounding eps p_i)^2. F is computed to a few eps
// relative, so F - p cannot be resolved below eps p_i; near p = 1, where F's slope in the
// shapes is tiny, steps of the iteration otherwise wander on the rounding noise of S until
// the step cap, with shapes already exact to 1e-12.
constexpr double kResidualRounding = 4.0;

// Undamped Gauss-Newton passes allowed to polish a converged fit (they stop earlier as soon as
// a step fails to shrink); each pass gains at least a factor of a few in realistic fits.
constexpr int kMaxPolishSteps = 30;

// Damping of the Levenberg-Marquardt steps: start, floor and ceiling. At the ceiling no step
// along the gradient lowers the sum of squares any more, which ends the fit as converged to
// rounding level.
constexpr double kInitialDamping = 1e-3;
constexpr double kMinDamping = 1e-12;
constexpr double kMaxDamping = 1e16;

// The least-squares fit has converged when the undamped step from its point would change
// neither log shape by more than this (times max(1, |log shape|)): the shapes then agree with
// the minimiser to about this relative error.
constexpr double kLogStepTolerance = 1e-13;

// Step of the fourth-order central difference quotients of the distribution function in the
// log shapes, divided by sqrt(1 + alpha + beta) at each point; about eps^(1/5), where the
// truncation error (step^4 / 30 times the fifth derivative) and the rounding error
// (eps / step) of the quotients are both near 3e-13 of the derivative's scale.
constexpr double kDifferenceStep = 1e-3;

// Grid of log shapes scanned for a start when no pair of statements gives one (side by side
// points from 1e-3 to 1e5).
constexpr int kGridPoints = 25;
constexpr double kGridMinShape = 1e-3;
constexpr double kGridMaxShape = 1e5;

// Answer of a fit that has no solution, a value out of range, or fewer than two statements.
using host::kNoAnswer;

}  // namespace betaplan::elicitation

#endif
