// The equal-density condition of a highest-density interval, the check of the ends an engine
// delivers, and the bisection that answers a pair when the check shows them wrong.
//
// Method: the highest-density interval of a unimodal density is the interval of the given
// content (or length) with equal densities at its ends (Box and Tiao, Bayesian Inference in
// Statistical Analysis, 1973, section 2.8); the check and the bisection work on the sign of
// the log-density gap alone.
//
// For a unimodal or U-shaped Beta(a, b) density and a working level W, the interval [x, u(x)]
// has u(x) = x + W (length mode) or F(u(x)) = F(x) + W (probability mode). The sought lower
// end is the root of the log-density gap h(x) = ln f(x) - ln f(u(x)). Wherever u(x) lies in
// [0, 1] the sign of h points to the root: below the mode (or antimode) h is monotone in x,
// and beyond it the densities at x and u(x) are ordered the same way. So the sign of h at a
// point tells on which side of it the root lies, and both the check and the bisection below
// work with signs alone, on the log scale.
#ifndef BETAPLAN_COMMON_EQUAL_DENSITY_H
#define BETAPLAN_COMMON_EQUAL_DENSITY_H

#include "common/interval_types.h"

namespace betaplan {

// u(x): x + W in length mode, Q(F(x) + W) in probability mode. Every caller that pairs a
// lower end with its upper end (both engines, the check, the bisection, NewtonRaphsonChange)
// goes through this one function, so that an upper end an engine carries is bit-identical
// to the one the check would compute.
double upperEnd(bool lengthMode, double workingLevel, double a, double b, double x);
double upperEnd(const PairSearch& pair, double x);

// The starting bracket of the lower end, from the caller's level v (not yet complemented):
// unimodal [max(0, m - v), min(1 - v, m)] and U-shaped [0, min(v, m)] on the x scale in length
// mode; the same on the distribution-function scale, mapped back by the quantile function, in
// probability mode. `fm` is F(m) in probability mode and ignored in length mode.
Ends startingBracket(double a, double b, bool lengthMode, double level, double m, double fm);

// True when the ends the engine delivered are shown to be wrong: an end more than one
// tolerance from the true end, or the one-value result (content in length mode, length in
// probability mode) more than ten tolerances from the true value. Ends that the check cannot
// show to be wrong pass, whatever doubles they are (an end of exactly 0 or 1 included).
bool shownWrong(const PairSearch& pair, const SearchOutcome& outcome);

// True when the ranges an engine has shown to hold the true ends (outcome.shown) put the
// delivered ends within the tolerance and the one-value result within ten tolerances; such
// ends are right without further host calls.
bool shownRight(const PairSearch& pair, const SearchOutcome& outcome);

// Bisection on the sign of h inside the bracket, down to the tolerance for both ends and for
// the one-value result; always ends (adjacent doubles or a fixed budget at worst). Returns
// (x, u(x)) for the x it settles on.
Ends bisectEqualDensity(const PairSearch& pair, Ends bracket);

// The engine's ends, exactly as it computed them, when it converged and they are not shown
// wrong; otherwise the bisection's answer, in the engine's bracket or the starting bracket.
Ends checkedOrBisected(const PairSearch& pair, const SearchOutcome& outcome);

}  // namespace betaplan

#endif
