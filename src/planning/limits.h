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

// Predictive probability of the outcomes whose set the default route's search cannot vouch
// for that may be left out, at most. Such outcomes lie in the far tails, where a column
// interpolated from rows cut at 1e-18 of their top keeps only the leading digits of the
// weights (P(T = t) of 1e-12 or less); they are left out with the skipped outcomes, their mass
// enters the error bound, and above this mass the criteria are NaN. Well below the 1e-8 that
// the route's bound stays under, and within the 1e-10 of its agreement with the exact route.
constexpr double kFailedOutcomeMassCap = 1e-10;

// Convergence tolerance handed to the interval search for every posterior. At 1e-10 the
// logit-scale search gives lengths and contents within about 1e-12 relative of 50-digit
// references on the posteriors of the reference table.
constexpr double kIntervalTolerance = 1e-10;

// The set searches' own accuracy on a criterion, which every reported error bound includes:
// their lengths and contents agree with 50-digit references to about 1e-12.
constexpr double kSetSearchAccuracy = 1e-12;

// Largest planned sample size for a perfect test. The work of one n is one interval search
// per kept outcome, about 20 microseconds each; at this n that is about two seconds.
constexpr int kMaxPerfectSampleSize = 100000;

// Largest planned sample size for an imperfect test on the default route (fast_criteria.h):
// rows at about 1000 nodes and a few hundred set searches, several seconds per n on 4 threads
// at this n, with a peak memory of about 420 MB (measured with a good test).
constexpr int kMaxImperfectSampleSize = 100000;

// Largest planned sample size for an imperfect test on the exact route (imperfect_test.h),
// which searches every outcome of a full joint table of (n + 1)^2 entries: the table's limit.
constexpr int kMaxExactImperfectSampleSize = 5000;

// The large-n limit of an imperfect test (large_n_limit.h, conditioned_prior.h).
//
// Relative tolerance of the inner integral h(pi | p) over the sensitivity, and of the mass
// m(pi) of the conditioned prior; the content of a part of a panel is integrated to this
// fraction of m(pi). QUADPACK's estimate puts a floor of 50 ulps of the integral of |f| on a
// panel's error, so these cannot be much smaller.
constexpr double kLikelihoodTolerance = 1e-10;
constexpr double kMassTolerance = 1e-12;
constexpr double kContentTolerance = 1e-14;
// The interpolants of log h(pi | p) over p (conditioned_prior.h): accurate to this (absolute
// in log h, so relative in h, as the quadrature's own tolerance), from kFirstLikelihoodNodes + 1
// to kMaxLikelihoodNodes + 1 Chebyshev points per range; a range that fails is halved, down to
// kMaxLikelihoodSplits halvings, and the interpolants of one g take at most
// kLikelihoodInterpolationBudget quadratures of h (what the quadrature alone needs for g),
// after which the rest keeps the quadrature.
constexpr double kLikelihoodInterpolationTolerance = 1e-10;
constexpr int kFirstLikelihoodNodes = 16;
constexpr int kMaxLikelihoodNodes = 128;
constexpr int kMaxLikelihoodSplits = 6;
constexpr int kLikelihoodInterpolationBudget = 1500;
// Panel caps of those integrals; a quadrature that reaches its cap makes the point NaN.
constexpr int kMaxLikelihoodPanels = 200;
constexpr int kMaxMassPanels = 400;
// The scan for the mass of f_prev(p) h(pi | p): logit(p) = -k .. k in steps of
// kScanLogitStep, with points about the prior's mean and the delta-method centre where the
// mass lies; the first panels span the scan points within kMassRange (in log units,
// e^-60 ~ 1e-26 of the top) of the largest value.
constexpr int kScanLogitRange = 24;
constexpr int kScanLogitStep = 2;
// The step of the central difference of log h(pi | p), as a fraction of the sd of g(. | pi):
// its truncation error is of order step^2 and its rounding error of order 1e-10 / step, so
// the slope is right to about 1e-6 relative, enough for the set search, which uses it for
// Newton steps and turning points and checks every set on log densities alone.
constexpr double kSlopeStep = 1e-4;
constexpr double kMassRange = 60.0;
// An integrand that overflows its scale (a peak the scale's points missed) is integrated
// again with the scale raised by kScaleRetryStep (e^600 of the e^709 a double holds), at most
// kMaxScaleRetries times.
constexpr double kScaleRetryStep = 600.0;
// An inner integral that cannot be resolved within its cap but is bounded by e^kNegligibleLog
// counts as 0 (met for a test prior like Beta(98000, 2000) at s of 0.01, some 470000 nats
// below its peak).
constexpr double kNegligibleLog = -1e4;
// Once the top of log f_prev h over the scan is known, an inner integral bounded below
// e^-kNegligibleGap of it counts as 0: the mass integrand exp(log f_prev h - top) is 0 in a
// double there (e^-750 < 2^-1074) whatever the integral's value. Met for the same test prior
// at pi near 1, where m(pi) itself is some e^-4000 and no point of the scan reaches
// e^kNegligibleLog.
constexpr double kNegligibleGap = 750.0;
constexpr int kMaxScaleRetries = 8;
// Steps for the peak of a concave log integrand of h (Newton's, or bisection where a step
// would leave the bracket; bisection alone needs about 50).
constexpr int kMaxPeakSteps = 200;
// The smallest Beta shape at an end the doubles cannot approach closer than an ulp (1 for the
// prevalence after mirroring, either end of a test prior): the mass lost within that ulp is
// about ulp^shape / shape, 2^(-53 * 0.45) / 0.45 ~ 1.5e-7 here, within the stated 1e-6.
constexpr double kSmallestShape = 0.45;
// The integrals over pi of m, m L and m C: relative tolerance and panel cap. At the cap the
// limit is NaN.
constexpr double kLimitTolerance = 1e-9;
constexpr int kMaxLimitPanels = 400;

}  // namespace betaplan::planning

#endif
