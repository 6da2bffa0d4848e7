// Equal-density condition, acceptance check and bisection safeguard; see equal_density.h.
#include "common/equal_density.h"

#include <cfloat>
#include <cmath>

#include "host/rmath_host.h"

namespace betaplan {
namespace {

// Bisection halves the bracket at every step; from [0, 1] down to adjacent doubles takes at
// most about 1,100 halvings (the binades down to the smallest subnormal, then 52 bits), so
// this budget is never the reason a bisection stops on a valid pair.
constexpr int kBisectionBudget = 2200;

// How far outside the bracket a returned lower end may lie and still be checked: a few ulps
// of values in [0, 1].
constexpr double kBracketSlack = 8 * DBL_EPSILON;

// The acceptance check's probes: the first one tolerance from the lower end, each further one
// closer by this factor, down to about 1e-14 tolerances.
constexpr int kProbeCount = 13;
constexpr double kProbeShrink = 16;

// One trial lower end with what the conditions need of it.
struct Trial {
  double x;
  double u;      // u(x)
  double logFx;  // ln f(x)
  double logFu;  // ln f(u(x))
  double gap;    // h(x) = ln f(x) - ln f(u(x))
};

Trial evaluate(const EqualDensityProblem& p, double x, double u) {
  const double logFx = host::dbeta(x, p.a, p.b, 1);
  const double logFu = host::dbeta(u, p.a, p.b, 1);
  return {x, u, logFx, logFu, logFx - logFu};
}

Trial evaluate(const EqualDensityProblem& p, double x) {
  return evaluate(p, x, upperEndFor(p, x));
}

// The root lies above x when the density at x is too low for a unimodal pair (x must move
// towards the mode) or too high for a U-shaped one (x must move towards the antimode).
bool rootAbove(const EqualDensityProblem& p, double gap) {
  return p.uShaped ? gap > 0 : gap < 0;
}
bool rootBelow(const EqualDensityProblem& p, double gap) {
  return p.uShaped ? gap < 0 : gap > 0;
}

// How fast the one-value result changes with the lower end, at a trial point. The content of
// [t, t + W] changes at the rate f(t) - f(t + W); the length of [t, u(t)] at the rate
// f(t) / f(u(t)) - 1. Both vanish at the root and grow monotonically away from it inside the
// bracket, so over an interval of trial points the largest rate is at one of its ends.
double valueRate(const EqualDensityProblem& p, const Trial& t) {
  if (p.lengthMode) {
    return std::fabs(std::exp(t.logFx) - std::exp(t.logFu));
  }
  return std::fabs(std::exp(t.gap) - 1);
}

// Distance times rate, with a zero distance contributing nothing even against an infinite
// rate (a point that is the root to the last bit).
double valueError(double distance, double rate) {
  return distance == 0 ? 0 : distance * rate;
}

}  // namespace

Ends startingBracket(double a, double b, bool lengthMode, double v, double m, double fm) {
  const bool uShaped = a < 1;
  double lo;
  double up;
  if (uShaped) {
    lo = 0;
    up = v;
  } else {
    lo = (lengthMode ? m : fm) - v;
    up = 1 - v;
    if (lo < 0) {
      lo = 0;
    }
  }
  const double centre = lengthMode ? m : fm;
  if (up > centre) {
    up = centre;
  }
  if (!lengthMode) {
    if (lo > 0) {
      lo = host::qbeta(lo, a, b, 1, 0);
    }
    up = host::qbeta(up, a, b, 1, 0);
  }
  return {lo, up};
}

double upperEndFor(const EqualDensityProblem& p, double x) {
  if (p.lengthMode) {
    return x + p.workingLevel;
  }
  return host::qbeta(host::pbeta(x, p.a, p.b, 1, 0) + p.workingLevel, p.a, p.b, 1, 0);
}

bool endsAreAcceptable(const EqualDensityProblem& p, Ends ends, UpperEnd upper) {
  // A lower end a few ulps outside the bracket (the logit search can land just above
  // 1 - L when its upper end saturates to 1) is judged at the bracket's end, the shift
  // counted into its error.
  const double x = std::fmin(std::fmax(ends.lower, p.bracket.lower), p.bracket.upper);
  const double shift = std::fabs(ends.lower - x);
  if (!(shift <= kBracketSlack)) {
    return false;
  }
  const Trial at =
      upper == UpperEnd::matchesLower && shift == 0 ? evaluate(p, x, ends.upper) : evaluate(p, x);
  if (std::isnan(at.gap)) {
    return false;
  }
  // The returned upper end may differ from u(x) (a search that iterates on both ends).
  const double offset = std::fabs(ends.upper - at.u);
  const double allowed = 2 * p.tolerance;
  // Errors of the ends and of the one-value result when the root is known to lie within
  // `distance` of x and u(x) to move by `upperSpread` over that distance.
  auto withinTolerance = [&](double distance, double upperSpread) {
    distance += shift;
    double upperError;
    double valueErr = valueError(distance, valueRate(p, at));
    if (p.lengthMode) {
      upperError = distance + offset;
      if (offset != 0) {
        valueErr +=
            std::fabs(host::pbeta(ends.upper, p.a, p.b, 1, 0) - host::pbeta(at.u, p.a, p.b, 1, 0));
      }
    } else {
      upperError = upperSpread + offset;
      valueErr += offset;
    }
    return upperError <= allowed && valueErr <= allowed;
  };
  if (at.gap == 0) {
    return withinTolerance(0, 0);
  }
  // Show by a sign change of h that the root lies within one tolerance of x, on the side the
  // sign of h at x points to. Where the bounds that distance gives are too wide (a whole
  // distribution narrower than the tolerance, Beta(2, 1e6) at 1e-6; an upper end that moves
  // fast near 0 or 1), closer probes narrow them for as long as the sign change holds.
  const bool above = rootAbove(p, at.gap);
  double reach = p.tolerance;
  for (int probeCount = 0; probeCount < kProbeCount; ++probeCount, reach /= kProbeShrink) {
    const double probe =
        above ? std::fmin(p.bracket.upper, x + reach) : std::fmax(p.bracket.lower, x - reach);
    if (probe == x) {
      return false;
    }
    const Trial beyond = evaluate(p, probe);
    if (std::isnan(beyond.gap)) {
      continue;  // no answer here (a probe at the bracket's end whose u(x) rounds past 1)
    }
    const bool bracketed = above ? !rootAbove(p, beyond.gap) : !rootBelow(p, beyond.gap);
    if (!bracketed) {
      return false;  // the root lies farther than this probe, so farther than any closer one
    }
    if (withinTolerance(std::fabs(probe - x), std::fabs(beyond.u - at.u))) {
      return true;
    }
  }
  return false;
}

Ends checkedOrBisected(const EqualDensityProblem& p, Ends newtonEnds, bool converged,
                       UpperEnd upper) {
  if (converged && endsAreAcceptable(p, newtonEnds, upper)) {
    return newtonEnds;
  }
  return bisectEqualDensity(p);
}

Ends bisectEqualDensity(const EqualDensityProblem& p) {
  Trial low = evaluate(p, p.bracket.lower);
  Trial high = evaluate(p, p.bracket.upper);
  for (int step = 0; step < kBisectionBudget; ++step) {
    const double width = high.x - low.x;
    const double upperWidth = std::fabs(high.u - low.u);
    const double rate = std::fmax(valueRate(p, low), valueRate(p, high));
    if (width <= p.tolerance && upperWidth <= p.tolerance &&
        valueError(width, rate) <= p.tolerance) {
      break;
    }
    const double mid = low.x + width * 0.5;
    if (!(mid > low.x && mid < high.x)) {
      break;  // the bracket is two adjacent doubles
    }
    const Trial trial = evaluate(p, mid);
    if (trial.gap == 0) {
      return {trial.x, trial.u};
    }
    if (rootAbove(p, trial.gap)) {
      low = trial;
    } else {
      high = trial;  // a NaN gap also lands here, keeping the bracket well ordered
    }
  }
  // Of the two ends, the one nearer equal density; an end whose gap is NaN loses to any other.
  // Equal infinite gaps on two adjacent doubles with the low one at 0 (where a U-shaped
  // density is infinite whatever the upper end): Beta(1e-5, 1e-5) with content 0.5 has its
  // true ends e^-69000 and 1 - e^-69000, the bracket closes on [0, smallest subnormal], and
  // the subnormal end, whose upper end is 1, gives the doubles nearest the true ends.
  const bool lowUsable = !std::isnan(low.gap);
  const bool highUsable = !std::isnan(high.gap);
  const double lowGap = std::fabs(low.gap);
  const double highGap = std::fabs(high.gap);
  const bool takeHigh =
      highUsable && (!lowUsable || highGap < lowGap || (highGap == lowGap && low.x == 0));
  const Trial& best = takeHigh ? high : low;
  // Below the resolution of the distribution function (a working content of 1e-17, say) the
  // quantile of F(x) + W can come back an ulp below x: the interval is then empty, never
  // negative.
  return {best.x, std::fmax(best.u, best.x)};
}

}  // namespace betaplan
