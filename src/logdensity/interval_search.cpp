// Log-density interval search: a safeguarded Newton iteration on the lower end.
//
// The lower end x of [x, u(x)] moves alone; u(x) follows at the working length, or so that
// the interval holds the working content. Each pass asks for the Newton change of x towards
// f(x) = f(u(x)), shrinks a bracket that holds the root with the sign of that change, and
// takes the Newton point only when it lies strictly inside the shrunken bracket, else the
// bracket's midpoint. The iteration stops when the lower end (and in probability mode then
// also the upper end) moves by less than the tolerance between passes.
//
// That stopping test looks at step sizes, not at the condition itself. Where the densities at
// the two ends differ by many orders of magnitude the Newton change shrinks to a nearly
// constant tiny step, so the iteration either crawls for tens of thousands of passes or stops
// early at plainly wrong ends; and where the true lower end lies closer to 0 than a double can
// show, it stops about one tolerance inside, where the density is so high that the interval's
// content is off in the third decimal. So the ends the iteration delivers are checked against
// the equal-density condition and the accuracy the tolerance asks for, and a pair that fails
// the check, or exhausts the pass cap, is answered by bisection on that condition instead.
// Pairs that pass keep the iteration's ends exactly.
#include "logdensity/interval_search.h"

#include <cmath>

#include "common/equal_density.h"
#include "host/rmath_host.h"
#include "logdensity/density_slope.h"
#include "logdensity/limits.h"
#include "logdensity/newton_change.h"

namespace betaplan {

NewtonSearchOutcome logDensityNewtonSearch(double a, double b, int lengthMode, double workingLevel,
                                           Ends bracket, double logNormaliser, double tolerance) {
  const bool byLength = lengthMode != 0;
  double lo = bracket.lower;
  double up = bracket.upper;
  double x = (lo + up) * 0.5;
  // The upper end that goes with x: the convergence test computes it for each new point, and
  // the next Newton change needs exactly that value, so it is carried over, not recomputed.
  double u = matchingUpperEnd(x, lengthMode, workingLevel, a, b);
  double previousLower = -1;
  double previousUpper = -1;
  for (int pass = 1; pass <= logdensity::kNewtonIterationCap; ++pass) {
    const double change = newtonChangeWithUpper(x, u, lengthMode, a, b, logNormaliser);
    if (change > 0) {
      lo = x;
    } else {
      up = x;  // a zero change, or a NaN one, moves the top of the bracket down
    }
    double next = x + change;
    // Accept the Newton point only strictly inside the bracket; written so that a NaN point
    // (an upper end that rounded to 1, say) is rejected too and the midpoint taken instead.
    if (!(next > lo && next < up)) {
      next = (lo + up) * 0.5;
    }
    bool converged;
    double nextUpper;
    if (byLength) {
      converged = std::fabs(next - previousLower) < tolerance;
      previousLower = next;
      nextUpper = next + workingLevel;
    } else {
      nextUpper = host::qbeta(host::pbeta(next, a, b, 1, 0) + workingLevel, a, b, 1, 0);
      const double lowerStep = std::fabs(next - previousLower);
      previousLower = next;
      if (lowerStep >= tolerance) {
        converged = false;
      } else {
        const double upperStep = std::fabs(nextUpper - previousUpper);
        previousUpper = nextUpper;
        converged = upperStep < tolerance;
      }
    }
    x = next;
    u = nextUpper;
    if (converged) {
      return {{x, u}, true, pass};
    }
  }
  return {{x, u}, false, logdensity::kNewtonIterationCap};
}

Ends logDensityIntervalSearch(double a, double b, int lengthMode, double* levelStorage,
                              double tolerance) {
  const bool uShaped = a < 1;
  const bool byLength = lengthMode != 0;
  const double logNormaliser = logBetaFunction(a, b);
  const double m = (a - 1) / ((a + b) - 2);
  const double fm = byLength ? 0.0 : host::pbeta(m, a, b, 1, 0);
  const double v = *levelStorage;
  const Ends bracket = startingBracket(a, b, byLength, v, m, fm);
  if (uShaped) {
    *levelStorage = 1 - v;
  }
  const double workingLevel = *levelStorage;

  const NewtonSearchOutcome newton =
      logDensityNewtonSearch(a, b, lengthMode, workingLevel, bracket, logNormaliser, tolerance);
  const EqualDensityProblem problem{a, b, byLength, uShaped, workingLevel, tolerance, bracket};
  // The iteration's upper end is u(lower) as the check computes it: x + W, or Q(F(x) + W).
  const Ends ends =
      checkedOrBisected(problem, newton.ends, newton.converged, UpperEnd::matchesLower);

  if (uShaped) {
    *levelStorage = 1 - *levelStorage;
  }
  return ends;
}

}  // namespace betaplan
