// Logit-scale interval search: starting interval, Newton's method on the logit gap, and the
// safeguard for pairs on which that iteration does not deliver the set.
//
// Run as it stands, the iteration fails on parts of the valid domain: the first step can
// drive the gap negative, a saturated end in probability mode meets an infinite density
// times a zero factor, a saturated lower end with a tiny tolerance can leave the upper end
// alternating between two values, and a working level below half an ulp of the centre keeps
// a starting walk from ever stopping. So the walk and the iteration run under caps, the
// iteration's ends are checked against the equal-density condition and the accuracy the
// tolerance asks for, and a pair that fails anywhere on the way is answered by bisection on
// that condition instead. Pairs that pass keep the iteration's ends exactly.
#include "logitscale/interval_search.h"

#include <cmath>

#include "common/equal_density.h"
#include "host/rmath_host.h"
#include "logitscale/gap_iteration.h"
#include "logitscale/starting_interval.h"

namespace betaplan {

Ends logitScaleIntervalSearch(double a, double b, int lengthMode, double* levelStorage,
                              double tolerance) {
  const bool uShaped = a < 1;
  const bool byLength = lengthMode != 0;
  const double v = *levelStorage;
  if (uShaped) {
    *levelStorage = 1 - v;
  }
  const double m = (a - 1) / ((a + b) - 2);
  const double workingLevel = *levelStorage;

  const StartingInterval start =
      byLength ? lengthModeStart(m, workingLevel) : probabilityModeStart(a, b, m, workingLevel);
  GapIterationOutcome newton{start.ends, false, 0};
  if (start.found) {
    newton = logitGapNewton({a, b, byLength, m, workingLevel, tolerance}, start.ends);
  }

  // The safeguard's bracket of the lower end, from the caller's level v; F(m) is taken from
  // the start when it computed it.
  double fm = 0.0;
  if (!byLength) {
    fm = std::isnan(start.centreProbability) ? host::pbeta(m, a, b, 1, 0) : start.centreProbability;
  }
  const EqualDensityProblem problem{
      a, b, byLength, uShaped, workingLevel, tolerance, startingBracket(a, b, byLength, v, m, fm)};
  const Ends ends =
      checkedOrBisected(problem, newton.ends, newton.converged, UpperEnd::independent);

  if (uShaped) {
    *levelStorage = 1 - *levelStorage;
  }
  return ends;
}

}  // namespace betaplan
