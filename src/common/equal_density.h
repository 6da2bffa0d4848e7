// The equal-density condition of a highest-density interval, and the safeguard that answers a
// pair when a library's Newton search does not deliver it.
//
// For a unimodal or U-shaped Beta(a, b) density and a working level W, the interval [x, u(x)]
// has u(x) = x + W (length mode) or F(u(x)) = F(x) + W (probability mode). The sought lower
// end is the root of the log-density gap h(x) = ln f(x) - ln f(u(x)). Below the mode (or the
// antimode) h is monotone in x: increasing for a unimodal density, decreasing for a U-shaped
// one. So the sign of h at any point tells on which side the root lies, which lets both the
// acceptance check and the bisection below work with signs alone, robustly, on the log scale.
#ifndef BETAPLAN_COMMON_EQUAL_DENSITY_H
#define BETAPLAN_COMMON_EQUAL_DENSITY_H

#include "common/interval_types.h"

namespace betaplan {

struct EqualDensityProblem {
  double a;
  double b;
  bool lengthMode;
  bool uShaped;
  double workingLevel;  // W: the level, or 1 - level for a U-shaped pair
  double tolerance;
  Ends bracket;  // an interval of x known to hold the root
};

// The starting bracket of the lower end, from the caller's level v (not yet complemented):
// unimodal [max(0, m - v), min(1 - v, m)] and U-shaped [0, min(v, m)] on the x scale in length
// mode; the same on the distribution-function scale, mapped back by the quantile function, in
// probability mode. `fm` is F(m) in probability mode and ignored in length mode.
Ends startingBracket(double a, double b, bool lengthMode, double v, double m, double fm);

// The upper end u(x) that goes with the lower end x.
double upperEndFor(const EqualDensityProblem& problem, double x);

// True when ends returned by a Newton search are the pair's set to the accuracy the tolerance
// asks for: the root is shown to lie within one tolerance of ends.lower by a sign change of
// h, the upper end is within two tolerances of the true one, and the one-value result (content
// in length mode, length in probability mode) is within two tolerances of the true value.
//
// `upper` says whether ends.upper is u(ends.lower) as upperEndFor computes it (the
// log-density search carries exactly that value), which saves computing it again.
enum class UpperEnd { matchesLower, independent };
bool endsAreAcceptable(const EqualDensityProblem& problem, Ends ends,
                       UpperEnd upper = UpperEnd::independent);

// The ends a Newton search delivered when it converged and they pass endsAreAcceptable,
// exactly as it computed them; otherwise the bisection's answer.
Ends checkedOrBisected(const EqualDensityProblem& problem, Ends newtonEnds, bool converged,
                       UpperEnd upper);

// Bisection on the sign of h inside the problem's bracket, down to the tolerance for both ends
// and for the one-value result; always ends (adjacent doubles or a fixed budget at worst).
// Returns (x, u(x)) for the x it settles on.
Ends bisectEqualDensity(const EqualDensityProblem& problem);

}  // namespace betaplan

#endif
