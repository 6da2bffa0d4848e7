// The decisions of the posterior code that its method leaves open, in one place.
#ifndef BETAPLAN_POSTERIOR_LIMITS_H
#define BETAPLAN_POSTERIOR_LIMITS_H

namespace betaplan::posterior {

// Largest study for the posterior of one outcome. Its mixture weights cost about
// 2 (last - first + 1) min(t, n - t) ratio steps over the kept k (mixture_weights.h); the
// mixture has up to n + 1 components.
constexpr int kMaxStudySize = 100000;

// The weights of one outcome leave out the k whose summed weight is bounded by this
// (mixture_weights.h), in studies of more than kLargestFullStudy subjects; up to it every
// k is computed, as before the cut existed (every weight to its full relative accuracy,
// down to the least double). Each cut is found by at most kMaxTailSteps bisection steps
// (log2 of the largest study is 17).
constexpr double kWeightTailMass = 1e-16;
constexpr int kLargestFullStudy = 10000;
constexpr int kMaxTailSteps = 64;

// Largest study for the joint table of every outcome: its convolution costs about n^3 / 6
// multiply-adds with flat test priors (about 1.3e9 at n = 2000, 2.1e10 at this bound) and
// (n + 1)^2 doubles of memory (200 MB at this bound).
constexpr int kMaxTableSize = 5000;

// In the joint table, scaled probabilities of Y and Z below this fraction of the largest in
// their vector are set to 0: 2^-1000, about 9.3e-302. An entry P(K = k, T = t) then loses at
// most 4 * kFlushBelow * P(K = k); see joint_table.h for the bound on a column. The weights of
// one outcome (mixture_weights.h) flush nothing.
constexpr double kFlushBelow = 0x1p-1000;

// The mixture leaves out its outermost components while their weights sum to at most this
// (they cannot move any value it gives by more than that). Every other component is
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

// The set search's scan for turning points: points every kScanStep sd from the mean out to
// kScanSpread sd either side (49 points), and, near an end the scan does not reach or where an
// end component has a shape at most 1, the kScanEndMeans component means nearest that end
// with their modes and kScanBetweenMeans - 1 points between consecutive means, and
// kScanEndPoints points approaching the end geometrically (halving the distance each time).
constexpr double kScanSpread = 12.0;
constexpr double kScanStep = 0.5;
// The spread-scaled scan has at most this many points (its step widens to keep to it).
constexpr int kMaxScanPoints = 4096;
constexpr int kScanEndMeans = 16;
constexpr int kScanBetweenMeans = 8;
constexpr int kScanEndPoints = 120;
// A density other than the mixture, by default: points approaching each end geometrically
// from the outermost spread-scaled point.
constexpr int kScanDefaultEndPoints = 24;

// The check of every set: the log density at an inner end within kEndLogTolerance of the log
// level. An end between two adjacent doubles with more than kUnresolvedContent of content
// between them (or a piece too narrow for doubles holding more than that) makes the set
// unresolved.
constexpr double kEndLogTolerance = 1e-6;
constexpr double kUnresolvedContent = 1e-11;

// Stopping tolerances: a set's content (or length) within kLevelTolerance of what is asked;
// ends and quantiles to a relative bracket width of kEndTolerance.
constexpr double kLevelTolerance = 1e-13;
constexpr double kEndTolerance = 1e-14;

}  // namespace betaplan::posterior

#endif
