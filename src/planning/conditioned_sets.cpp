#include "planning/conditioned_sets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/ends.h"
#include "host/no_answer.h"

namespace betaplan::planning {

namespace {

// Cap of the Illinois steps for one root of g(x + width) - g(x).
constexpr int kMaxRootSteps = 200;

// The x in [lo, hi] where phi changes sign, phi(lo) and phi(hi) of opposite signs (either may
// be infinite): Illinois steps where both values are finite, else a split that approaches
// an infinite end geometrically.
template <class Phi>
double signChange(const Phi& phi, double lo, double hi, double phiLo, double phiHi) {
  int side = 0;
  for (int step = 0; step < kMaxRootSteps; ++step) {
    if (!(hi - lo > 4.0 * DBL_EPSILON * std::max(std::fabs(lo), std::fabs(hi)))) {
      break;
    }
    double x;
    if (std::isfinite(phiLo) && std::isfinite(phiHi)) {
      x = lo + (hi - lo) * (phiLo / (phiLo - phiHi));
    } else if (!std::isfinite(phiLo)) {
      // Toward a spike at 0 (p^(a - 1), a < 1) the crossing can lie at 1e-250 or below.
      x = lo == 0.0 ? hi * 0x1p-64 : 0.5 * (lo + hi);
    } else {
      x = hi == 1.0 ? 1.0 - (1.0 - lo) * 0x1p-64 : 0.5 * (lo + hi);
    }
    if (!(x > lo && x < hi)) {
      x = 0.5 * (lo + hi);
    }
    const double value = phi(x);
    if (value == 0.0 || std::isnan(value)) {
      return x;
    }
    if ((value > 0.0) == (phiLo > 0.0)) {
      lo = x;
      phiLo = value;
      if (side == -1) {
        phiHi *= 0.5;  // Illinois: the end kept twice has its value halved
      }
      side = -1;
    } else {
      hi = x;
      phiHi = value;
      if (side == 1) {
        phiLo *= 0.5;
      }
      side = 1;
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace

double ConditionedSetDensity::logDensity(double x) const {
  return g_.logDensity(x);
}

posterior::LogDensityValue ConditionedSetDensity::logDensityWithSlope(double x) const {
  return {g_.logDensity(x), g_.logSlope(x)};
}

double ConditionedSetDensity::content(double lower, double upper) const {
  return g_.content(lower, upper);
}

void ConditionedSetDensity::addScanPoints(std::vector<double>& points) const {
  posterior::SetDensity::addScanPoints(points);
  for (double x : g_.panelEnds()) {
    if (x > 0.0 && x < 1.0) {
      points.push_back(x);
    }
  }
}

ConditionedSet conditionedHighestDensitySet(const ConditionedPrior& g, double level) {
  if (!g.valid()) {
    return {host::kNoAnswer, 0};
  }
  const posterior::DensitySet set = posterior::highestDensitySet(ConditionedSetDensity(g), level);
  if (set.status != posterior::Status::converged) {
    return {host::kNoAnswer, 0};
  }
  return {set.length, static_cast<int>(set.pieces.size())};
}

double conditionedBestWindow(const ConditionedPrior& g, double width) {
  if (!g.valid() || !(width > 0.0 && width < 1.0)) {
    return host::kNoAnswer;
  }
  const posterior::DensitySet set = posterior::bestSetOfLength(ConditionedSetDensity(g), width);
  if (set.status == posterior::Status::converged && set.pieces.size() == 1) {
    return set.content;
  }
  const double span = 1.0 - width;
  std::vector<double> starts{0.0, span};
  for (double x : g.panelEnds()) {
    for (double s : {x, x - width}) {
      if (s > 0.0 && s < span) {
        starts.push_back(s);
      }
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  const auto slope = [&](double x) { return g.density(x + width) - g.density(x); };
  std::vector<double> slopes(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    slopes[i] = slope(starts[i]);
  }
  std::vector<double> candidates{0.0, span};
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    if (slopes[i] > 0.0 && slopes[i + 1] < 0.0) {
      candidates.push_back(signChange(slope, starts[i], starts[i + 1], slopes[i], slopes[i + 1]));
    }
  }
  double best = 0.0;
  for (double x : candidates) {
    best = std::max(best, g.content(x, x + width));
  }
  return best;
}

}  // namespace betaplan::planning
