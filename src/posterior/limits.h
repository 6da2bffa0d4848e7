// The decisions of the posterior code that its method leaves open, in one place.
#ifndef BETAPLAN_POSTERIOR_LIMITS_H
#define BETAPLAN_POSTERIOR_LIMITS_H

namespace betaplan::posterior {

// Largest study for the posterior of one outcome. Its mixture weights cost O(n^2) ratio
// steps (about 0.3 s at this bound); the mixture has up to n + 1 components.
constexpr int kMaxStudySize = 10000;

// Largest study for the joint table of every outcome: its convolution costs about n^3 / 6
// multiply-adds with flat test priors (about 1.3e9 at n = 2000, 2.1e10 at this bound) and
// (n + 1)^2 doubles of memory (200 MB at this bound).
constexpr int kMaxTableSize = 5000;

// Scaled probabilities below this fraction of the largest one in their vector are set to 0:
// 2^-1000, about 9.3e-302. What this drops from one P(T = t | K = k) is at most
// kFlushBelow * (n + 2) of the largest term; see joint_table.h for the bound on a column.
constexpr double kFlushBelow = 0x1p-1000;

// The mixture leaves out its outermost components while their weights sum to at most this
// (weights that small are not resolved; see mixture_weights.h). Every other component is
// kept: an evaluation walks outward from the component that matters most at x and stops
// once what is left is below 2^-60 of each sum (see beta_mixture.cpp), which keeps the
// relative accuracy of far tails at the cost of a walk of a few sqrt(n) components.
constexpr double kDroppedMass = 1e-300;

// Caps of the safeguarded searches; on reaching one the search returns its best bracket
// midpoint with Status::capReached.
constexpr int kMaxLevelSteps = 200;     // steps on the density level of a set
constexpr int kMaxCrossingSteps = 200;  // steps for one end (a crossing of the level)
constexpr int kMaxModeSteps = 200;      // steps locating one turning point of the density
constexpr int kMaxQuantileSteps = 200;  // steps of one quantile

// Stopping tolerances: a set's content (or length) within kLevelTolerance of what is asked;
// ends and quantiles to a relative bracket width of kEndTolerance.
constexpr double kLevelTolerance = 1e-13;
constexpr double kEndTolerance = 1e-14;

}  // namespace betaplan::posterior

#endif
