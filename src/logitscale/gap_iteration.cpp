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
// gap u and lower logit k. Along the family of equal-density ends the lower end falls and the
// upper end rises as the gap grows (dK/du lies in (-1, 0)), so the length moves by the sum of
// the two ends' moves and neither end is farther from the true one than |length - W|. Only
// for ends inside the transform's unsaturated range, where both are on the family to the
// rounding of K (a few ulps of |K| + u, shrunk by the transform's slope of at most 1/4).
EndRanges lengthModeRanges(double w, Ends ends, double k, double u) {
  EndRanges shown;
  if (!(k >= -30 && k + u <= 30)) {
    return shown;
  }
  const double reach =
      std::fabs((ends.upper - ends.lower) - w) + 8 * DBL_EPSILON * (1 + std::fabs(k) + u);
  shown.lower = {ends.lower - reach, ends.lower + reach};
  shown.upper = {ends.upper - reach, ends.upper + reach};
  return shown;
}

}  // namespace

SearchOutcome logitGapNewton(const PairSearch& p, Ends start) {
  const double m = p.m;
  const double w = p.workingLevel;
  double u = invLogit(start.upper) - invLogit(start.lower);
  GapTerms terms = gapTerms(m, u);
  Ends ends = start;
  if (!usableGap(u)) {
    return searchOutcome(ends, false, 0);
  }
  for (int iteration = 1; iteration <= logitscale::kNewtonIterationCap; ++iteration) {
    const double g0 = lowerLogitSlope(m, terms);
    const double s = g0 * ends.lower * (1 - ends.lower);
    const double t = (g0 + 1) * ends.upper * (1 - ends.upper);
    double g;
    double slope;
    if (p.lengthMode) {
      g = (ends.upper - ends.lower) - w;
      slope = t - s;
    } else {
      g = (host::pbeta(ends.upper, p.a, p.b, 1, 0) - host::pbeta(ends.lower, p.a, p.b, 1, 0)) - w;
      slope = t * host::dbeta(ends.upper, p.a, p.b, 0) - s * host::dbeta(ends.lower, p.a, p.b, 0);
    }
    u = u - g / slope;
    if (!usableGap(u)) {
      return searchOutcome(ends, false, iteration);
    }
    terms = gapTerms(m, u);
    const double k = lowerEndLogit(m, u, terms);
    const Ends next{invLogit(k), invLogit(k + u)};
    // Both changes below the tolerance; a NaN change never stops the iteration.
    const bool converged = p.tolerance > std::fabs(next.upper - ends.upper) &&
                           p.tolerance > std::fabs(next.lower - ends.lower);
    ends = next;
    if (converged) {
      SearchOutcome outcome = searchOutcome(ends, true, iteration);
      if (p.lengthMode) {
        outcome.shown = lengthModeRanges(w, ends, k, u);
      }
      return outcome;
    }
  }
  return searchOutcome(ends, false, logitscale::kNewtonIterationCap);
}

}  // namespace betaplan
