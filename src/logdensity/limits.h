// The decisions of the log-density library that its method leaves open, in one place.
#ifndef BETAPLAN_LOGDENSITY_LIMITS_H
#define BETAPLAN_LOGDENSITY_LIMITS_H

namespace betaplan::logdensity {

// Newton steps allowed for one pair before the search gives up on Newton and answers the
// pair by bisection on the equal-density condition. Measured over 5,508 valid pairs (shapes
// 0.05 to 1e6, levels 0.01 to 0.99, tolerances 1e-6 to 1e-14; bench/newton_iterations):
// probability mode never needs more than 55 steps. In length mode the pairs whose ends lie
// where the densities differ by many orders of magnitude crawl with a nearly constant tiny
// step, some for 1e5 steps, and most of those stop at ends that fail the acceptance check
// anyway. 500 steps keep every probability-mode pair and about four in five of the
// length-mode pairs that Newton answers acceptably, and bound the crawl at a fraction of a
// millisecond before bisection takes over.
constexpr int kMaxNewtonSteps = 500;

// Consecutive steps with a NaN Newton change after which the iteration gives up before its
// cap. Such a step only halves the bracket, so after this many the bracket has shrunk by
// 2^64 and holds no point the iteration could still move to; where the host's functions
// answer NaN throughout (shapes next to the largest double, each call taking milliseconds),
// the pair goes to the safeguard after 64 steps instead of 500.
constexpr int kMaxNaNChanges = 64;

}  // namespace betaplan::logdensity

#endif
