// The logit-scale library's search for unimodal and U-shaped pairs.
#ifndef BETAPLAN_LOGITSCALE_INTERVAL_SEARCH_H
#define BETAPLAN_LOGITSCALE_INTERVAL_SEARCH_H

#include "common/interval_types.h"

namespace betaplan {

// Starting interval, then Newton's method on the logit gap; ends that the iteration does not
// deliver within its cap, or that fail the equal-density acceptance check, are replaced by the
// shared bisection safeguard, and so is every pair whose starting walk reaches its cap. Writes
// the level storage for U-shaped pairs only (1 - level while it searches, complemented back
// before it returns).
Ends logitScaleIntervalSearch(double a, double b, int lengthMode, double* levelStorage,
                              double tolerance);

}  // namespace betaplan

#endif
