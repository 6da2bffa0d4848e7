// The decisions of the log-density library that its method leaves open, in one place.
#ifndef BETAPLAN_LOGDENSITY_LIMITS_H
#define BETAPLAN_LOGDENSITY_LIMITS_H

namespace betaplan::logdensity {

// Newton passes allowed for one pair before the search gives up on Newton and answers the
// pair by bisection on the equal-density condition. Across a broad grid of valid shapes and
// levels the Newton search converges within a few dozen passes; the passes it needs beyond
// that come from pairs on which its steps have stalled (densities at the two ends many orders
// of magnitude apart), where more passes would not help.
constexpr int kNewtonIterationCap = 100;

}  // namespace betaplan::logdensity

#endif
