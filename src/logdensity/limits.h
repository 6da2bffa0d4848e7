// The decisions of the log-density library that its method leaves open, in one place.
#ifndef BETAPLAN_LOGDENSITY_LIMITS_H
#define BETAPLAN_LOGDENSITY_LIMITS_H

namespace betaplan::logdensity {

// Newton passes allowed for one pair before the search gives up on Newton and answers the
// pair by bisection on the equal-density condition. Measured over 5,508 valid pairs (shapes
// 0.05 to 1e6, levels 0.01 to 0.99, tolerances 1e-6 to 1e-14; bench/newton_iterations):
// probability mode never needs more than 55 passes. In length mode the pairs whose ends lie
// where the densities differ by many orders of magnitude crawl with a nearly constant tiny
// step, some for 1e5 passes, and most of those stop at ends that fail the acceptance check
// anyway. 500 passes keep every probability-mode pair and about four in five of the
// length-mode pairs that Newton answers acceptably, and bound the crawl at a fraction of a
// millisecond before bisection takes over.
constexpr int kNewtonIterationCap = 500;

// Consecutive passes with a NaN Newton change after which the iteration gives up before its
// cap. Such a pass only halves the bracket, so after this many the bracket has shrunk by
// 2^64 and holds no point the iteration could still move to; where the host's functions
// answer NaN throughout (shapes next to the largest double, each call taking milliseconds),
// the pair goes to the safeguard after 64 passes instead of 500.
constexpr int kNaNChangeCap = 64;

}  // namespace betaplan::logdensity

#endif
