// The log-density library's search for unimodal and U-shaped pairs.
#ifndef BETAPLAN_LOGDENSITY_INTERVAL_SEARCH_H
#define BETAPLAN_LOGDENSITY_INTERVAL_SEARCH_H

#include "common/interval_types.h"

namespace betaplan {

// The bracketed Newton search on the lower end, with its result checked against the
// equal-density condition and replaced by bisection when it fails the check or does not
// converge within the cap. Writes the level storage for U-shaped pairs only (1 - level while
// it searches, complemented back before it returns).
Ends logDensityIntervalSearch(double a, double b, int lengthMode, double* levelStorage,
                              double tolerance);

// What the Newton iteration alone delivers: its ends, and whether its convergence test
// passed within the cap. Exposed for tests and for measuring iteration counts.
struct NewtonSearchOutcome {
  Ends ends;
  bool converged;
  int iterations;
};
NewtonSearchOutcome logDensityNewtonSearch(double a, double b, int lengthMode, double workingLevel,
                                           Ends bracket, double logNormaliser, double tolerance);

}  // namespace betaplan

#endif
