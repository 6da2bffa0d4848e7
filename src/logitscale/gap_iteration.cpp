// Newton iteration on the logit gap; see gap_iteration.h.
//
// With lower = invLogit(K(u)) and upper = invLogit(K(u) + u), the ends move with u at the
// rates S = G lower (1 - lower) and T = (G + 1) upper (1 - upper), G = dK/du. The condition
// is g = (upper - lower) - W with g' = T - S in length mode, and g = (F(upper) - F(lower)) - W
// with g' = T f(upper) - S f(lower) in probability mode; the step is u - g / g'.
//
// Two ways the iteration dies are final, and it stops on them at once rather than running on
// to its cap. A step that makes u zero or negative makes D1 and D2 non-positive and both ends
// NaN. The first step does so where the start lacks or exceeds the working content by much
// more than the starting gap can absorb: that gap is a difference of logistic transforms of
// the starting ends, not of their logits, so it is far too small (Beta(2, 1800) at content
// 0.5: the normal-approximation start holds 0.58, its logit gap is 3.7, the starting gap
// 0.00026, and the first step takes u to -0.3). An end at exactly 0 or 1 in probability mode
// meets an infinite density for a shape below 1 and a zero factor in S or T, and
// 0 x inf = NaN makes the next u NaN (Beta(0.9, 0.1) at content 0.5). In both cases every
// later value is NaN, so no further step could converge.
#include "logitscale/gap_iteration.h"

#include <cfloat>
#include <cmath>

#include "host/rmath_host.h"
#include "logitscale/inv_logit.h"
#include "logitscale/limits.h"

namespace betaplan {

GapTerms gapTerms(double m, double u) {
  const double e1 = std::exp((m - 1) * u);
  const double e2 = std::exp(-m * u);
  return {e1, e2, 1 - e1, 1 - e2};
}

double lowerEndLogit(double m, double u, const GapTerms& t) {
  return ((m - 1) * u + std::log(t.d2)) - std::log(t.d1);
}

double lowerLogitSlope(double m, const GapTerms& t) {
  return (m - 1) * t.e1 / t.d1 + (m * t.e2 / t.d2 + (m - 1));
}

namespace {

bool usableGap(double u) {
  return u > 0 && u < INFINITY;
}

// Where the true ends lie, from the length condition at converged ends (lower, upper) with
// gap u and lower logit k, for the working level W (here a length). Along the family of
// equal-density ends the lower end falls and the upper end rises as the gap grows (dK/du lies
// in (-1, 0)), so the length moves by the sum of the two ends' moves and neither end is
// farther from the true one than |length - W|. Only for ends inside the transform's
// unsaturated range, where both are on the family to the rounding of K (a few ulps of |K| + u,
// shrunk by the transform's slope of at most 1/4).
EndRanges lengthModeRanges(double workingLevel, Ends ends, double k, double u) {
  EndRanges shown;
  if (!(k >= -kLogitSaturation && k + u <= kLogitSaturation)) {
    return shown;
  }
  const double reach = std::fabs((ends.upper - ends.lower) - workingLevel) +
                       8 * DBL_EPSILON * (1 + std::fabs(k) + u);
  shown.lower = {ends.lower - reach, ends.lower + reach};
  shown.upper = {ends.upper - reach, ends.upper + reach};
  shown.equalDensity = true;
  return shown;
}

// Rounding allowance of a content F(upper) - F(lower) - W computed from the host's
// distribution function: a few ulps of values in [0, 1].
constexpr double kContentNoise = 8 * DBL_EPSILON;

// The ends of gap u, and how far their content misses W, for the probes below; NaN where an
// end saturates, where the ends leave the equal-density family.
struct GapProbe {
  Ends ends;
  double k;
  double condition;
};

GapProbe probeGap(const PairSearch& p, double u) {
  const double k = lowerEndLogit(p.m, u, gapTerms(p.m, u));
  if (!(usableGap(u) && k >= -kLogitSaturation && k + u <= kLogitSaturation)) {
    return {{kNoAnswer, kNoAnswer}, k, kNoAnswer};
  }
  const Ends ends{invLogit(k), invLogit(k + u)};
  const double condition =
      (host::pbeta(ends.upper, p.a, p.b, 1, 0) - host::pbeta(ends.lower, p.a, p.b, 1, 0)) -
      p.workingLevel;
  return {ends, k, condition};
}

bool missesOppositeWays(double first, double second) {
  return std::fabs(first) > kContentNoise && std::fabs(second) > kContentNoise &&
         (first > 0) != (second > 0);
}

EndRanges hullOf(const GapProbe& first, const GapProbe& second, double largestGap) {
  EndRanges shown;
  const double reach =
      8 * DBL_EPSILON * (1 + std::fmax(std::fabs(first.k), std::fabs(second.k)) + largestGap);
  shown.lower = {std::fmin(first.ends.lower, second.ends.lower) - reach,
                 std::fmax(first.ends.lower, second.ends.lower) + reach};
  shown.upper = {std::fmin(first.ends.upper, second.ends.upper) - reach,
                 std::fmax(first.ends.upper, second.ends.upper) + reach};
  shown.equalDensity = true;
  return shown;
}

// Where the true ends lie in probability mode. The last step went from `previousGap`, where
// the content missed W by `previousCondition`, to `gap`; gaps whose contents miss W in
// opposite directions bracket the true gap, and their ends bracket the true ends (the lower
// end falls and the upper end rises with the gap). The delivered ends lie between the two
// pairs, within the tolerance of both, since the stop test held for the last step.
// - A clear miss at the previous gap: one probe a hundredth of the last step beyond the
//   delivered gap, or where the content moves by four times its rounding if that is farther
//   (the last step's condition over its length gives the slope). Two pbeta calls.
// - A miss within rounding at the previous gap (the iteration took one more step at noise
//   level): a probe on either side of it at that distance. Four pbeta calls.
// Shows nothing where a sign is rounding noise or an end saturates.
EndRanges probabilityModeRanges(const PairSearch& p, double previousGap, Ends previousEnds,
                                double previousCondition, double gap) {
  const double step = gap - previousGap;
  if (step == 0 || previousCondition == 0 || std::isnan(previousCondition)) {
    return {};
  }
  const double reachAtNoise = 4 * kContentNoise * std::fabs(step / previousCondition);
  if (std::fabs(previousCondition) > kContentNoise) {
    const double previousK = lowerEndLogit(p.m, previousGap, gapTerms(p.m, previousGap));
    if (!(previousK >= -kLogitSaturation && previousK + previousGap <= kLogitSaturation)) {
      return {};
    }
    const GapProbe far =
        probeGap(p, gap + (step > 0 ? 1 : -1) * std::fmax(0.01 * std::fabs(step), reachAtNoise));
    // The previous gap's condition is the one the step took; its ends are the step's own.
    if (!missesOppositeWays(previousCondition, far.condition)) {
      return {};
    }
    const GapProbe taken{previousEnds, previousK, previousCondition};
    return hullOf(taken, far, std::fmax(gap, previousGap) + std::fabs(step));
  }
  const GapProbe below = probeGap(p, previousGap - reachAtNoise);
  const GapProbe above = probeGap(p, previousGap + reachAtNoise);
  if (!missesOppositeWays(below.condition, above.condition) || !(std::fabs(step) < reachAtNoise)) {
    return {};
  }
  return hullOf(below, above, previousGap + reachAtNoise);
}

}  // namespace

EndRanges logitGapRanges(const PairSearch& p, const SearchOutcome& o) {
  const NewtonStep& step = o.lastStep;
  if (!o.converged || std::isnan(step.next)) {
    return {};
  }
  if (p.lengthMode) {
    const double u = step.next;
    return lengthModeRanges(p.workingLevel, o.ends, lowerEndLogit(p.m, u, gapTerms(p.m, u)), u);
  }
  // From the second step on, the previous ends are those of the previous gap; the first
  // step's are the starting ends, which need not have equal density.
  if (o.steps < 2) {
    return {};
  }
  return probabilityModeRanges(p, step.parameter, step.ends, step.condition, step.next);
}

SearchOutcome logitGapNewton(const PairSearch& p, Ends start) {
  const double m = p.m;
  const double workingLevel = p.workingLevel;
  double u = invLogit(start.upper) - invLogit(start.lower);
  GapTerms terms = gapTerms(m, u);
  Ends ends = start;
  if (!usableGap(u)) {
    return searchOutcome(ends, false, 0);
  }
  for (int steps = 1; steps <= logitscale::kMaxNewtonSteps; ++steps) {
    const double g0 = lowerLogitSlope(m, terms);
    const double s = g0 * ends.lower * (1 - ends.lower);
    const double t = (g0 + 1) * ends.upper * (1 - ends.upper);
    double g;
    double slope;
    if (p.lengthMode) {
      g = (ends.upper - ends.lower) - workingLevel;
      slope = t - s;
    } else {
      g = (host::pbeta(ends.upper, p.a, p.b, 1, 0) - host::pbeta(ends.lower, p.a, p.b, 1, 0)) -
          workingLevel;
      slope = t * host::dbeta(ends.upper, p.a, p.b, 0) - s * host::dbeta(ends.lower, p.a, p.b, 0);
    }
    const double previousGap = u;
    u = u - g / slope;
    if (!usableGap(u)) {
      return searchOutcome(ends, false, steps);
    }
    terms = gapTerms(m, u);
    const double k = lowerEndLogit(m, u, terms);
    const Ends next{invLogit(k), invLogit(k + u)};
    // Both changes below the tolerance; a NaN change never stops the iteration.
    const bool converged = p.tolerance > std::fabs(next.upper - ends.upper) &&
                           p.tolerance > std::fabs(next.lower - ends.lower);
    const Ends previous = ends;
    ends = next;
    if (converged) {
      SearchOutcome outcome = searchOutcome(ends, true, steps);
      outcome.lastStep = {previousGap, g, u, previous};
      return outcome;
    }
  }
  return searchOutcome(ends, false, logitscale::kMaxNewtonSteps);
}

}  // namespace betaplan
