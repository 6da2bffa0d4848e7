// The decisions of the logit-scale library that its method leaves open, in one place.
#ifndef BETAPLAN_LOGITSCALE_LIMITS_H
#define BETAPLAN_LOGITSCALE_LIMITS_H

namespace betaplan::logitscale {

// Steps allowed to either starting walk (the length-mode walk and the distribution-function
// walk of probability mode) before it gives up and the pair goes to the safeguard. The k-th
// step is c / 2^k for a centre c, and the lower end stays within [c / 2, c], where doubles
// lie at least c / 2^54 apart; from the 57th step on a step is below half that spacing, so
// the lower end, and with it every later decision of the walk, no longer changes. A walk
// that has not stopped by then never stops (a working level below half an ulp of the
// centre). Measured: on shapes 0.05 .. 1e6 and levels 0.01 .. 0.99 the walks stop within 21
// steps, and within 53 for any level down to the centre's ulp.
constexpr int kMaxWalkSteps = 64;

// Newton steps on the logit gap allowed for one pair before the search gives up on the
// iteration and answers the pair by the safeguard. Measured on shapes 0.05 .. 1e6, levels
// 0.01 .. 0.99, both modes: every pair whose iteration stops at all stops within 11 steps
// at tolerances 1e-6 .. 1e-10 and within 16 at 1e-12. Only at tolerances near the spacing
// of the ends' doubles (1e-14) do longer runs appear, 1 in 1,000 beyond 50 steps: there the
// ends move by rounding noise and the stop test passes by chance or never (an upper end
// alternating between two doubles). Steps beyond 100 would buy nothing the safeguard does
// not give.
constexpr int kMaxNewtonSteps = 100;

}  // namespace betaplan::logitscale

#endif
