// The decisions of the logit-scale library that its method leaves open, in one place.
#ifndef BETAPLAN_LOGITSCALE_LIMITS_H
#define BETAPLAN_LOGITSCALE_LIMITS_H

namespace betaplan::logitscale {

// Moves allowed to either starting walk (the length-mode walk and the distribution-function
// walk of probability mode) before it gives up and the pair goes to the safeguard.
constexpr int kStartingWalkMoveCap = 200;

// Newton steps on the logit gap allowed for one pair before the search gives up on the
// iteration and answers the pair by the safeguard.
constexpr int kNewtonIterationCap = 100;

}  // namespace betaplan::logitscale

#endif
