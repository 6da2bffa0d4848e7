// Log-density engine: a safeguarded Newton iteration on the lower end.
//
// The lower end x of [x, u(x)] moves alone; u(x) follows at the working length, or so that
// the interval holds the working content. Each step asks for the Newton change of x towards
// f(x) = f(u(x)), shrinks a bracket that holds the root with the sign of that change, and
// takes the Newton point only when it lies strictly inside the shrunken bracket, else the
// bracket's midpoint. The iteration stops when the lower end (and in probability mode then
// also the upper end) moves by less than the tolerance between steps.
//
// That stopping test looks at step sizes, not at the condition itself. Where the densities at
// the two ends differ by many orders of magnitude the Newton change shrinks to a nearly
// constant tiny step, so the iteration either crawls for tens of thousands of steps or stops
// early at plainly wrong ends; and where the true lower end lies closer to 0 than a double can
// show, it stops about one tolerance inside, where the density is so high that the interval's
// content is off in the third decimal. The safeguarded search around this engine checks the
// ends it delivers and replaces those it shows wrong, and those of a capped iteration.
#include "logdensity/interval_search.h"

#include <cmath>

#include "common/equal_density.h"
#include "host/rmath_host.h"
#include "logdensity/density_slope.h"
#include "logdensity/limits.h"
#include "logdensity/newton_change.h"

namespace betaplan {

SearchOutcome logDensityNewtonSearch(const PairSearch& pair, Ends bracket, double logNormaliser) {
  const double a = pair.a;
  const double b = pair.b;
  const int lengthMode = pair.lengthMode ? 1 : 0;
  const double tolerance = pair.tolerance;
  double lo = bracket.lower;
  double up = bracket.upper;
  double x = (lo + up) * 0.5;
  // The upper end that goes with x: the convergence test computes it for each new point, and
  // the next Newton change needs exactly that value, so it is carried over, not recomputed.
  double u = upperEnd(pair, x);
  double previousLower = -1;
  double previousUpper = -1;
  KnownPoint last;
  bool converged = false;
  int steps = 0;
  int nanChanges = 0;
  while (!converged && steps < logdensity::kMaxNewtonSteps &&
         nanChanges < logdensity::kMaxNaNChanges) {
    ++steps;
    const double change = newtonChangeWithUpper(x, u, lengthMode, a, b, logNormaliser);
    nanChanges = std::isnan(change) ? nanChanges + 1 : 0;
    if (change > 0) {
      lo = x;
    } else {
      up = x;  // a zero change, or a NaN one, moves the top of the bracket down
    }
    last = {x, u, change > 0 ? 1 : (change < 0 ? -1 : 0)};
    double next = x + change;
    // Accept the Newton point only strictly inside the bracket; written so that a NaN point
    // (an upper end that rounded to 1, say) is rejected too and the midpoint taken instead.
    if (!(next > lo && next < up)) {
      next = (lo + up) * 0.5;
    }
    const double nextUpper = upperEnd(pair, next);
    if (pair.lengthMode) {
      converged = std::fabs(next - previousLower) < tolerance;
      previousLower = next;
    } else {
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
  }
  SearchOutcome outcome = searchOutcome({x, u}, converged, steps);
  outcome.upperFollowsLower = true;
  outcome.bracket = bracket;
  outcome.last = last;
  return outcome;
}

SearchOutcome LogDensityEngine::iterate(const PairSearch& pair) {
  const double a = pair.a;
  const double b = pair.b;
  const double logNormaliser = logBetaFunction(a, b);
  const double fm = pair.lengthMode ? 0.0 : host::pbeta(pair.m, a, b, 1, 0);
  const Ends bracket = startingBracket(a, b, pair.lengthMode, pair.level, pair.m, fm);
  SearchOutcome outcome = logDensityNewtonSearch(pair, bracket, logNormaliser);
  if (!pair.lengthMode) {
    outcome.centreProbability = fm;
  }
  return outcome;
}

}  // namespace betaplan
