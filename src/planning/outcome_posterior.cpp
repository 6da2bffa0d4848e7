// A set is used only when it is what it claims to be, a set {f >= level}: the density at
// every end inside (0, 1) equals the set's density level, and at an end at 0 or 1 it is at
// least that level. The mixture is searched in the orientation whose mean is at most 1/2;
// a set that fails the check there is searched in the other orientation, and when both fail
// the set is found by plain bisection (below), slower but with no step that can leave its
// bracket.
//
// The orientation matters for the search of the falling side of a posterior whose mode is
// at or above 1/2 and whose density vanishes at 1: there a bracket [mode, 1] can be split at
// 1 itself, and the set then runs to 1. Reflecting puts the mode below 1/2, except for a
// posterior whose mode is 1/2 itself (a symmetric outcome) and for two-peaked posteriors
// with a peak on either side, which the bisection answers.
#include "planning/outcome_posterior.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "planning/single_interval.h"
#include "posterior/density_set.h"

namespace betaplan::planning {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relative agreement of the density at an inner end with the set's level. The ends are
// found to a relative bracket width of about 1e-14, where the density changes by far less.
constexpr double kEndDensityTolerance = 1e-6;

std::vector<double> reversed(const std::vector<double>& weight) {
  return std::vector<double>(weight.rbegin(), weight.rend());
}

bool isLevelSet(const posterior::BetaMixture& m, const posterior::DensitySet& set) {
  if (set.status == posterior::Status::invalid || set.pieces.empty() || !(set.densityLevel > 0)) {
    return false;
  }
  const double level = set.densityLevel;
  for (const Ends& piece : set.pieces) {
    for (double end : {piece.lower, piece.upper}) {
      const double f = m.density(end);
      if (end <= 0.0 || end >= 1.0) {
        if (!(f >= level * (1 - kEndDensityTolerance))) {
          return false;
        }
      } else if (!(std::fabs(f - level) <= kEndDensityTolerance * level)) {
        return false;
      }
    }
  }
  return true;
}

// The fallback. The density's turning points are bracketed on a grid even in logit(x)
// (kGridPoints points over logit -kGridLogitRange .. kGridLogitRange, dense enough to
// resolve a posterior peak of a few thousand subjects anywhere in (0, 1)) and refined by
// bisection on the sign of the slope, which cuts [0, 1] into segments where the density is
// monotone. For a density level h each segment holds at most one end of {f >= h}, found by
// bisection, and h is found by bisection on log h until the content is within
// kContentTolerance of the level.
constexpr int kGridPoints = 4000;
constexpr double kGridLogitRange = 36.0;
constexpr int kMaxBisections = 200;
constexpr double kContentTolerance = 1e-13;

// The density, with its one-sided limit at an end where the mixture gives NaN.
double densityAt(const posterior::BetaMixture& m, double x) {
  const double f = m.density(x);
  if (!std::isnan(f)) {
    return f;
  }
  return m.density(x <= 0.0 ? 0x1p-1074 : 1.0 - 0x1p-53);
}

struct Segment {
  double from, to;
  double densityFrom, densityTo;
};

// Also gives `top`, the largest finite density seen at the grid points and the cuts: the
// density level at which the search starts (a density falling from an infinite spike at an
// end has no finite maximum).
std::vector<Segment> monotoneSegments(const posterior::BetaMixture& m, double& top) {
  top = 0.0;
  std::vector<double> cuts{0.0};
  double previousX = 0.0;
  int previousSign = 0;
  for (int i = 0; i <= kGridPoints; ++i) {
    const double z = -kGridLogitRange + 2 * kGridLogitRange * i / kGridPoints;
    const double x = 1 / (1 + std::exp(-z));
    const posterior::BetaMixture::DensityValue d = m.densityWithSlope(x);
    if (std::isfinite(d.density)) {
      top = std::max(top, d.density);
    }
    const double slope = d.slope;
    if (!(slope != 0.0) || std::isnan(slope)) {
      continue;
    }
    const int sign = slope > 0 ? 1 : -1;
    if (previousSign != 0 && sign != previousSign) {
      double lo = previousX;
      double hi = x;
      for (int step = 0; step < kMaxBisections; ++step) {
        const double mid = 0.5 * (lo + hi);
        if (mid == lo || mid == hi) {
          break;
        }
        if ((m.densityWithSlope(mid).slope > 0) == (previousSign > 0)) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      cuts.push_back(0.5 * (lo + hi));
    }
    previousSign = sign;
    previousX = x;
  }
  cuts.push_back(1.0);
  std::vector<Segment> segments;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    segments.push_back({cuts[i], cuts[i + 1], densityAt(m, cuts[i]), densityAt(m, cuts[i + 1])});
  }
  return segments;
}

// Where the density crosses h within a monotone segment whose ends lie on either side.
double crossingIn(const posterior::BetaMixture& m, const Segment& s, double h) {
  const bool rising = s.densityTo > s.densityFrom;
  double lo = s.from;
  double hi = s.to;
  for (int step = 0; step < kMaxBisections; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) {
      break;
    }
    if ((densityAt(m, mid) >= h) == rising) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return 0.5 * (lo + hi);
}

// Total length and content of {f >= h}.
Ends lengthAndContent(const posterior::BetaMixture& m, const std::vector<Segment>& segments,
                      double h) {
  double length = 0.0;
  double content = 0.0;
  for (const Segment& s : segments) {
    const bool inFrom = s.densityFrom >= h;
    const bool inTo = s.densityTo >= h;
    double lower = s.from;
    double upper = s.to;
    if (!inFrom && !inTo) {
      continue;
    }
    if (inFrom != inTo) {
      const double x = crossingIn(m, s, h);
      (inFrom ? upper : lower) = x;
    }
    length += upper - lower;
    content += m.cdf(upper) - m.cdf(lower);
  }
  return {length, content};
}

}  // namespace

double bisectedHighestDensityLength(const posterior::BetaMixture& m, double level) {
  double top = 0.0;
  const std::vector<Segment> segments = monotoneSegments(m, top);
  for (const Segment& s : segments) {
    for (double f : {s.densityFrom, s.densityTo}) {
      if (std::isfinite(f)) {
        top = std::max(top, f);
      }
    }
  }
  if (!(top > 0.0)) {
    return kNaN;
  }
  double logHigh = std::log(top);  // content at most that of the top alone
  double logLow = logHigh - 1;     // lowered until the content exceeds the level
  for (int step = 0;
       step < kMaxBisections && lengthAndContent(m, segments, std::exp(logLow)).upper < level;
       ++step) {
    logLow = logHigh - 2 * (logHigh - logLow);
  }
  Ends result = lengthAndContent(m, segments, std::exp(logLow));
  for (int step = 0; step < kMaxBisections; ++step) {
    const double mid = 0.5 * (logLow + logHigh);
    result = lengthAndContent(m, segments, std::exp(mid));
    if (std::fabs(result.upper - level) <= kContentTolerance) {
      break;
    }
    if (result.upper > level) {
      logLow = mid;
    } else {
      logHigh = mid;
    }
  }
  return result.lower;
}

OutcomePosterior::OutcomePosterior(posterior::BetaShapes prior, int n,
                                   const std::vector<double>& weight)
    : mixture_(prior, n, weight),
      reflected_({prior.shape2, prior.shape1}, n, reversed(weight)),
      reflect_(mixture_.valid() && mixture_.mean() > 0.5) {}

double OutcomePosterior::highestDensityLength(double level) const {
  const posterior::BetaMixture* order[] = {reflect_ ? &reflected_ : &mixture_,
                                           reflect_ ? &mixture_ : &reflected_};
  for (const posterior::BetaMixture* m : order) {
    const posterior::DensitySet set = posterior::highestDensitySet(*m, level);
    if (isLevelSet(*m, set)) {
      return set.length;
    }
  }
  return mixture_.valid() ? bisectedHighestDensityLength(mixture_, level) : kNaN;
}

double OutcomePosterior::bestIntervalContent(double width) const {
  const posterior::BetaMixture* order[] = {reflect_ ? &reflected_ : &mixture_,
                                           reflect_ ? &mixture_ : &reflected_};
  for (const posterior::BetaMixture* m : order) {
    const posterior::DensitySet set = posterior::bestSetOfLength(*m, width);
    if (!isLevelSet(*m, set)) {
      continue;
    }
    // A two-peaked posterior's best set of this length is two pieces, but cov(t) is what one
    // interval can hold.
    return set.pieces.size() > 1 ? bestSingleIntervalContent(*m, width) : set.content;
  }
  return mixture_.valid() ? bestSingleIntervalContent(mixture_, width) : kNaN;
}

}  // namespace betaplan::planning
