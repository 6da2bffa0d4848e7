// A set is used only when it is what it claims to be, a set {f >= level}: the density at
// every end inside (0, 1) equals the set's density level, and at an end at 0 or 1 it is at
// least that level. The mixture is searched in the orientation whose mean is at most 1/2;
// a set that fails the check there is searched in the other orientation, and when both fail
// a single-peaked posterior is answered by plain bisection (below); anything else gets NaN,
// which makes its criteria NaN rather than wrong.
//
// The orientation matters for the search of the falling side of a posterior whose mode is
// at or above 1/2 and whose density vanishes at 1: there a bracket [mode, 1] can be split at
// 1 itself, and the set then runs to 1. Reflecting puts the mode below 1/2, except for a
// posterior whose mode is 1/2 itself (a symmetric outcome), which the bisection answers.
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

// The fallback: for a density with one peak, the set {f >= h} is [l(h), u(h)], each end
// found by bisection on f - h on its side of the mode, and h by bisection on log h until
// the content is within kContentTolerance of the level.
constexpr int kGridPoints = 1000;
constexpr int kMaxBisections = 200;
constexpr double kContentTolerance = 1e-13;

// The mode of a density with one peak, or NaN when the grid shows more than one.
double singleMode(const posterior::BetaMixture& m) {
  std::vector<double> f(kGridPoints + 1);
  int top = 0;
  for (int i = 0; i <= kGridPoints; ++i) {
    f[i] = m.density(static_cast<double>(i) / kGridPoints);
    if (f[i] > f[top]) {
      top = i;
    }
  }
  for (int i = 0; i < kGridPoints; ++i) {
    if (i < top ? f[i] > f[i + 1] : f[i] < f[i + 1]) {
      return kNaN;
    }
  }
  double lo = static_cast<double>(std::max(top - 1, 0)) / kGridPoints;
  double hi = static_cast<double>(std::min(top + 1, kGridPoints)) / kGridPoints;
  for (int step = 0; step < kMaxBisections && hi - lo > 1e-15; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (m.densityWithSlope(mid).slope > 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

// Where f crosses h between a (f(a) < h) and b (f(b) >= h), by bisection.
double crossingBetween(const posterior::BetaMixture& m, double a, double b, double h) {
  for (int step = 0; step < kMaxBisections; ++step) {
    const double mid = 0.5 * (a + b);
    if (mid == a || mid == b) {
      break;
    }
    if (m.density(mid) >= h) {
      b = mid;
    } else {
      a = mid;
    }
  }
  return 0.5 * (a + b);
}

double bisectedLength(const posterior::BetaMixture& m, double level) {
  const double mode = singleMode(m);
  if (std::isnan(mode)) {
    return kNaN;
  }
  const double top = m.density(mode);
  double logHigh = std::log(top);  // content 0
  double logLow = logHigh - 1;     // lowered until the content exceeds the level
  const auto ends = [&](double logH) {
    const double h = std::exp(logH);
    const double l = m.density(0.0) >= h ? 0.0 : crossingBetween(m, 0.0, mode, h);
    const double u = m.density(1.0) >= h ? 1.0 : crossingBetween(m, 1.0, mode, h);
    return Ends{l, u};
  };
  const auto content = [&](Ends e) { return m.cdf(e.upper) - m.cdf(e.lower); };
  for (int step = 0; step < kMaxBisections && content(ends(logLow)) < level; ++step) {
    logLow = logHigh - 2 * (logHigh - logLow);
  }
  Ends e = ends(logLow);
  for (int step = 0; step < kMaxBisections; ++step) {
    const double mid = 0.5 * (logLow + logHigh);
    e = ends(mid);
    const double c = content(e);
    if (std::fabs(c - level) <= kContentTolerance) {
      break;
    }
    if (c > level) {
      logLow = mid;
    } else {
      logHigh = mid;
    }
  }
  return e.upper - e.lower;
}

}  // namespace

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
  return mixture_.valid() ? bisectedLength(mixture_, level) : kNaN;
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
