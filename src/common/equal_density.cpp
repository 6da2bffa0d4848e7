// Equal-density condition, the check of an engine's ends and the bisection safeguard; see
// equal_density.h.
#include "common/equal_density.h"

#include <cfloat>
#include <cmath>

#include "common/pair_results.h"
#include "host/rmath_host.h"

namespace betaplan {
namespace {

// Bisection splits the bracket at its midpoint, or at the geometric mean of its ends where
// they lie binades apart next to 0 (see splitPoint); from [0, 1] down to adjacent doubles
// that takes at most about 20 + 11 + 53 splits, so this budget is never the reason a
// bisection stops on a valid pair, and bounds its host calls at four per split.
constexpr int kMaxBisections = 160;

// Halvings of the check's own bracket [x, x +/- tolerance] where one probe cannot decide
// whether the upper end or the value is right (a whole distribution narrower than the
// tolerance, an upper end that moves fast near 1). Each halving narrows the range of the true
// value by about a factor 4; after 64 the bracket is adjacent doubles for any tolerance that
// a valid request can carry.
constexpr int kMaxRefinements = 64;

// Rounding allowances: the host's distribution functions and quantiles are accurate to a
// few ulps of values in [0, 1], so the check never calls an answer wrong by less than this.
constexpr double kEndSlack = 8 * DBL_EPSILON;
constexpr double kValueSlack = 64 * DBL_EPSILON;

// The one-value result may be this many tolerances off and still be right.
constexpr double kValueTolerances = 10;

// One trial lower end with what the conditions need of it.
struct Trial {
  double x;
  double u;      // u(x)
  double logFx;  // ln f(x)
  double logFu;  // ln f(u(x))
  double gap;    // h(x) = ln f(x) - ln f(u(x))
};

Trial evaluate(const PairSearch& p, double x, double u) {
  const double logFx = host::dbeta(x, p.a, p.b, 1);
  const double logFu = host::dbeta(u, p.a, p.b, 1);
  return {x, u, logFx, logFu, logFx - logFu};
}

Trial evaluate(const PairSearch& p, double x) {
  return evaluate(p, x, upperEnd(p, x));
}

// The root lies above x when the density at x is too low for a unimodal pair (x must move
// towards the mode) or too high for a U-shaped one (x must move towards the antimode).
bool rootAbove(const PairSearch& p, double gap) {
  return p.uShaped ? gap > 0 : gap < 0;
}

// +1 when the root lies above the trial point, -1 below, 0 at it or when h says nothing.
int rootSide(const PairSearch& p, const Trial& t) {
  if (t.gap == 0 || std::isnan(t.gap)) {
    return 0;
  }
  return rootAbove(p, t.gap) ? 1 : -1;
}

// What rounding can do to a computed gap: a few ulps of each log density, and the effect
// on ln f(u) of an upper end a few ulps off (the quantile function's error in probability
// mode, the rounded sum x + W in length mode).
double gapNoise(const PairSearch& p, const Trial& t) {
  const double logSlopeAtU = std::fabs((p.a - 1) / t.u - (p.b - 1) / (1 - t.u));
  return 16 * DBL_EPSILON * (std::fabs(t.logFx) + std::fabs(t.logFu) + 1) +
         64 * DBL_EPSILON * logSlopeAtU * std::fmin(t.u, 1 - t.u);
}

// How fast the one-value result changes with the lower end, at a trial point. The content of
// [t, t + W] changes at the rate f(t) - f(t + W); the length of [t, u(t)] at the rate
// f(t) / f(u(t)) - 1. Both vanish at the root and grow monotonically away from it while the
// centre lies between t and u(t), where the density is monotone on each side, so between
// such a trial point and the root the largest rate is the trial point's. Elsewhere the rate
// bounds nothing, and infinity says so.
double valueRate(const PairSearch& p, const Trial& t) {
  if (!(t.x <= p.m && t.u >= p.m)) {
    return INFINITY;
  }
  if (p.lengthMode) {
    return std::fabs(std::exp(t.logFx) - std::exp(t.logFu));
  }
  return std::fabs(std::exp(t.gap) - 1);
}

double valueAt(const PairSearch& p, const Trial& t) {
  return searchValue({t.x, t.u}, p.a, p.b, p.lengthMode);
}

// Distance times rate, with a zero distance contributing nothing even against an infinite
// rate (a point that is the root to the last bit).
double valueSpread(double distance, double rate) {
  return distance == 0 ? 0 : distance * rate;
}

// The largest lower end whose interval still fits in [0, 1]: 1 - W, or Q(1 - W), moved down
// by an ulp at a time while rounding still puts its u(x) past 1.
double lastFittingLower(const PairSearch& p) {
  double edge = p.lengthMode ? 1 - p.workingLevel : host::qbeta(1 - p.workingLevel, p.a, p.b, 1, 0);
  for (int step = 0; step < 4 && !(upperEnd(p, edge) <= 1); ++step) {
    edge = std::nextafter(edge, 0.0);
  }
  return edge;
}

// With the root known to lie between the trial points `near` and `far`, whether the delivered
// upper end and one-value result are right, wrong or not yet decided. Length mode's content
// is largest at the root and probability mode's length smallest, so the true value lies
// beyond the values of both points, and within distance times rate of each.
enum class Verdict { right, wrong, undecided };

// The delivered ends with their one-value result, computed when first needed (in length mode
// it costs two calls of the distribution function).
struct Delivered {
  Ends ends;
  bool valueKnown = false;
  double value = 0;
};

double deliveredValue(const PairSearch& p, Delivered& d) {
  if (!d.valueKnown) {
    d.value = searchValue(d.ends, p.a, p.b, p.lengthMode);
    d.valueKnown = true;
  }
  return d.value;
}

Verdict judgeBetween(const PairSearch& p, Delivered& delivered, const Trial& near,
                     const Trial& far) {
  const double tol = p.tolerance;
  const Ends e = delivered.ends;
  const double upperLow = std::fmin(near.u, far.u);
  const double upperHigh = std::fmax(near.u, far.u);
  if (e.upper < upperLow - tol - kEndSlack || e.upper > upperHigh + tol + kEndSlack) {
    return Verdict::wrong;
  }
  const bool upperDecided =
      e.upper - upperLow <= tol + kEndSlack && upperHigh - e.upper <= tol + kEndSlack;

  const double distance = std::fabs(far.x - near.x);
  const double spreadNear = valueSpread(distance, valueRate(p, near));
  const double allowed = kValueTolerances * tol + kValueSlack;
  if (e.lower == near.x && e.upper == near.u && spreadNear <= allowed) {
    // The delivered value is the near point's, and the true value lies beyond it by at most
    // its spread: right, whatever the far point's value.
    return upperDecided ? Verdict::right : Verdict::undecided;
  }
  const double spreadFar = valueSpread(distance, valueRate(p, far));
  const double valueNear = valueAt(p, near);
  const double valueFar = valueAt(p, far);
  double valueLow;
  double valueHigh;
  if (p.lengthMode) {
    valueLow = std::fmax(valueNear, valueFar);
    valueHigh = std::fmin(valueNear + spreadNear, valueFar + spreadFar);
  } else {
    valueHigh = std::fmin(valueNear, valueFar);
    valueLow = std::fmax(valueNear - spreadNear, valueFar - spreadFar);
  }
  const double value = deliveredValue(p, delivered);
  if (value < valueLow - allowed || value > valueHigh + allowed) {
    return Verdict::wrong;
  }
  const bool valueDecided = value - valueLow <= allowed && valueHigh - value <= allowed;
  return upperDecided && valueDecided ? Verdict::right : Verdict::undecided;
}

// Where the bisection splits [low, high]: the midpoint, except next to 0, where a root can
// lie hundreds of binades down (Beta(1e-5, 1e-5) at content 0.5 has its lower end at
// e^-69000): there the geometric mean, with the smallest subnormal standing in for 0, halves
// the number of binades at each split instead of a single one.
double splitPoint(double low, double high) {
  const double midpoint = low + (high - low) * 0.5;
  const double floor = low > 0 ? low : DBL_TRUE_MIN;
  if (high <= 0x1p-20 && high > 4 * floor) {
    const double geometric = std::sqrt(floor) * std::sqrt(high);
    if (geometric > low && geometric < high) {
      return geometric;
    }
  }
  return midpoint;
}

}  // namespace

double upperEnd(bool lengthMode, double workingLevel, double a, double b, double x) {
  if (lengthMode) {
    return x + workingLevel;
  }
  return host::qbeta(host::pbeta(x, a, b, 1, 0) + workingLevel, a, b, 1, 0);
}

double upperEnd(const PairSearch& p, double x) {
  return upperEnd(p.lengthMode, p.workingLevel, p.a, p.b, x);
}

Ends startingBracket(double a, double b, bool lengthMode, double level, double m, double fm) {
  const bool uShaped = a < 1;
  double lo;
  double up;
  if (uShaped) {
    lo = 0;
    up = level;
  } else {
    lo = (lengthMode ? m : fm) - level;
    up = 1 - level;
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

bool shownRight(const PairSearch& p, const SearchOutcome& o) {
  const EndRanges& r = o.shown;
  const Ends e = o.ends;
  const double tol = p.tolerance + kEndSlack;
  // Farthest the true end can lie from the delivered one.
  const double lowerOff =
      std::fmax(std::fabs(e.lower - r.lower.lower), std::fabs(e.lower - r.lower.upper));
  const double upperOff =
      std::fmax(std::fabs(e.upper - r.upper.lower), std::fabs(e.upper - r.upper.upper));
  if (!(lowerOff <= tol && upperOff <= tol)) {
    return false;  // NaN ranges (nothing shown) land here too
  }
  if (!p.lengthMode) {
    // The length of the set moves by at most the sum of the two ends' moves: 2 tolerances.
    return true;
  }
  // The content moves by at most each end's move times the largest density on the hull of
  // the end and its range. Each hull lies on one side of the centre, where the magnitude of
  // the log density's slope (a - 1) / x - (b - 1) / (1 - x) grows towards the hull's outer
  // end, so the log density on the hull exceeds its value at the delivered end by at most
  // that largest slope times the farthest distance.
  const Ends lowerHull{std::fmin(e.lower, r.lower.lower), std::fmax(e.lower, r.lower.upper)};
  const Ends upperHull{std::fmin(e.upper, r.upper.lower), std::fmax(e.upper, r.upper.upper)};
  if (!(lowerHull.lower > 0 && lowerHull.upper < p.m && upperHull.lower > p.m &&
        upperHull.upper < 1)) {
    return false;
  }
  auto logSlope = [&](double x) { return std::fabs((p.a - 1) / x - (p.b - 1) / (1 - x)); };
  const double logDensityLower = host::dbeta(e.lower, p.a, p.b, 1);
  const double logDensityUpper =
      r.equalDensity ? logDensityLower : host::dbeta(e.upper, p.a, p.b, 1);
  // ln 2 more absorbs the rounding of equal densities and of the slopes.
  const double lowerPeak =
      std::exp(logDensityLower + std::log(2.0) +
               lowerOff * std::fmax(logSlope(lowerHull.lower), logSlope(lowerHull.upper)));
  const double upperPeak =
      std::exp(logDensityUpper + std::log(2.0) +
               upperOff * std::fmax(logSlope(upperHull.lower), logSlope(upperHull.upper)));
  return lowerOff * lowerPeak + upperOff * upperPeak <= kValueTolerances * p.tolerance;
}

namespace {

// Ends that are wrong as they stand: NaN ends, ends out of order (a set is never a negative
// interval: rounding can leave them so when W is below the resolution of the ends), and ends
// more than a tolerance outside [0, 1], where every true end lies.
bool unusableEnds(Ends e, double tol) {
  return std::isnan(e.lower) || std::isnan(e.upper) || e.lower > e.upper || e.lower < -tol ||
         e.upper > 1 + tol;
}

// The condition at the delivered lower end, or, for a lower end beyond the last one whose
// interval fits in [0, 1] (the logit search can land a few ulps above 1 - L when its upper
// end saturates to 1), at that last one: the root lies below it. Sets `near` and the side of
// the root as seen from it, and gives a verdict when that alone decides.
Verdict judgeAtDelivered(const PairSearch& p, const SearchOutcome& o, Delivered& delivered,
                         Trial& near, int& side) {
  const Ends e = o.ends;
  double u = o.upperFollowsLower ? e.upper : upperEnd(p, e.lower);
  double x = e.lower;
  if (!(u <= 1) && x > 0) {
    x = lastFittingLower(p);
    if (e.lower - x > p.tolerance + kEndSlack) {
      return Verdict::wrong;
    }
    u = upperEnd(p, x);
  }
  near = evaluate(p, x, u);
  side = !(near.u <= 1) || x < e.lower ? -1 : rootSide(p, near);
  if (std::isnan(near.gap) && side == 0) {
    return Verdict::right;  // no sign to go by: infinite densities at both ends (a tiny U shape)
  }
  if (side == 0) {
    return judgeBetween(p, delivered, near, near);
  }
  return Verdict::undecided;
}

// A point on the root's side of `near` with the root between the two. The iteration's last
// point, when it lies within one tolerance on the root's side and the root lies back towards
// the delivered end from it, already brackets the root; otherwise a probe one tolerance from
// the delivered lower end, on the root's side, shows whether the root lies beyond. Sets `far`
// and leaves the verdict undecided when the root is bracketed.
Verdict bracketRoot(const PairSearch& p, const SearchOutcome& o, const Trial& near, int side,
                    Trial& far) {
  const Ends e = o.ends;
  const double tol = p.tolerance;
  const KnownPoint& last = o.last;
  if (last.rootSide == -side && (last.x - e.lower) * side > 0 &&
      std::fabs(last.x - e.lower) <= tol && last.u <= 1) {
    far = evaluate(p, last.x, last.u);
    if (rootSide(p, far) == -side) {
      return Verdict::undecided;
    }
  }
  double probe = e.lower + side * tol;
  if ((probe - e.lower) * side < tol) {
    probe = std::nextafter(probe, side * INFINITY);
  }
  bool atBoundary = false;
  if (probe <= 0) {
    probe = 0;
    atBoundary = true;
  }
  double probeUpper = upperEnd(p, probe);
  if (!(probeUpper <= 1)) {
    probe = lastFittingLower(p);
    probeUpper = upperEnd(p, probe);
    atBoundary = true;
    if ((probe - near.x) * side <= 0) {
      return Verdict::right;  // the delivered end is the last fitting one, to the rounding
    }
  }
  far = evaluate(p, probe, probeUpper);
  if (std::isnan(far.gap)) {
    return Verdict::right;
  }
  if (rootSide(p, far) == side) {
    // The root lies beyond the probe, more than one tolerance away, unless the probe sits at
    // the boundary (where the sign can only be rounding) or its gap is rounding noise.
    return !atBoundary && std::fabs(far.gap) > gapNoise(p, far) ? Verdict::wrong : Verdict::right;
  }
  return Verdict::undecided;
}

// Halves the bracket [near, far] of the root until the delivered ends are judged against
// it, at most kMaxRefinements times; right when no verdict is reached.
Verdict judgeByRefinement(const PairSearch& p, Delivered& delivered, Trial near, Trial far,
                          int side) {
  for (int refinement = 0; refinement <= kMaxRefinements; ++refinement) {
    const Verdict verdict = judgeBetween(p, delivered, near, far);
    if (verdict != Verdict::undecided) {
      return verdict;
    }
    const double mid = near.x + (far.x - near.x) * 0.5;
    if (mid == near.x || mid == far.x) {
      break;
    }
    const Trial between = evaluate(p, mid);
    const int midSide = rootSide(p, between);
    if (std::isnan(between.gap)) {
      break;
    }
    if (midSide == side) {
      near = between;
    } else if (midSide == 0) {
      near = between;
      far = between;
    } else {
      far = between;
    }
  }
  return Verdict::right;
}

}  // namespace

// Shown wrong: unusable ends, or a root of the equal-density condition that the delivered
// lower end misses by more than the tolerance (or a one-value result that misses by more than
// its tolerances), found in three steps: the condition at the delivered end, a second point
// that brackets the root, and halvings of that bracket.
bool shownWrong(const PairSearch& p, const SearchOutcome& o) {
  if (unusableEnds(o.ends, p.tolerance)) {
    return true;
  }
  Delivered delivered{o.ends};
  Trial near{};
  int side = 0;
  Verdict verdict = judgeAtDelivered(p, o, delivered, near, side);
  if (verdict != Verdict::undecided) {
    return verdict == Verdict::wrong;
  }
  Trial far{};
  verdict = bracketRoot(p, o, near, side, far);
  if (verdict != Verdict::undecided) {
    return verdict == Verdict::wrong;
  }
  return judgeByRefinement(p, delivered, near, far, side) == Verdict::wrong;
}

Ends checkedOrBisected(const PairSearch& p, const SearchOutcome& o) {
  if (o.converged && o.ends.lower <= o.ends.upper && (shownRight(p, o) || !shownWrong(p, o))) {
    return o.ends;
  }
  Ends bracket = o.bracket;
  if (std::isnan(bracket.lower) || std::isnan(bracket.upper)) {
    double fm = 0.0;
    if (!p.lengthMode) {
      fm = std::isnan(o.centreProbability) ? host::pbeta(p.m, p.a, p.b, 1, 0) : o.centreProbability;
    }
    bracket = startingBracket(p.a, p.b, p.lengthMode, p.level, p.m, fm);
  }
  const Ends bisected = bisectEqualDensity(p, bracket);
  if (std::isnan(bisected.lower) || std::isnan(bisected.upper)) {
    // No sound answer: never one end without the other.
    return {kNoAnswer, kNoAnswer};
  }
  return bisected;
}

Ends bisectEqualDensity(const PairSearch& p, Ends bracket) {
  Trial low = evaluate(p, bracket.lower);
  Trial high = evaluate(p, bracket.upper);
  for (int step = 0; step < kMaxBisections; ++step) {
    const double width = high.x - low.x;
    const double upperWidth = std::fabs(high.u - low.u);
    const double rate = std::fmax(valueRate(p, low), valueRate(p, high));
    if (width <= p.tolerance && upperWidth <= p.tolerance &&
        valueSpread(width, rate) <= p.tolerance) {
      break;
    }
    const double mid = splitPoint(low.x, high.x);
    if (!(mid > low.x && mid < high.x)) {
      break;  // the bracket is two adjacent doubles
    }
    const Trial trial = evaluate(p, mid);
    if (trial.gap == 0) {
      return {trial.x, std::fmax(trial.u, trial.x)};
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
