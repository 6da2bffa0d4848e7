// The decisions of the planning core that its definitions leave open, in one place.
#ifndef BETAPLAN_PLANNING_LIMITS_H
#define BETAPLAN_PLANNING_LIMITS_H

namespace betaplan::planning {

// Predictive probability that the criteria may leave out, at most. The outcomes of smallest
// probability are skipped while their summed probability stays within this mass. Every
// per-outcome value (a length or a content) lies in [0, 1], so the average criteria computed
// from the kept outcomes lie within this mass below the full sums; the worst-outcome
// criterion counts the skipped outcomes as the longest, so it can only be too large, and it
// is exact unless `worst` lies within this mass of a step of the distribution of len(T).
constexpr double kSkippedMassCap = 1e-12;

// Convergence tolerance handed to the interval search for every posterior. At 1e-10 the
// logit-scale search gives lengths and contents within about 1e-12 relative of 50-digit
// references on the posteriors of the reference table.
constexpr double kIntervalTolerance = 1e-10;

// Largest planned sample size for a perfect test. The work of one n is one interval search
// per kept outcome, about 20 microseconds each; at this n that is about two seconds.
constexpr int kMaxPerfectSampleSize = 100000;

// Largest planned sample size for an imperfect test. The joint table of one n takes work of
// order n^3; at this n one evaluation takes seconds.
constexpr int kMaxImperfectSampleSize = 2000;

}  // namespace betaplan::planning

#endif
