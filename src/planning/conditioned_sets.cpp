#include "planning/conditioned_sets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/ends.h"

namespace betaplan::planning {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Caps and tolerances of the searches below. A turning point is refined to a bracket of
// 1e-9 of its neighbours' spacing (the density is flat to about 1e-18 there); the content of
// the set to 1e-12 (its length is then right to about 1e-12 / (L h), far below 1e-9 relative
// for the sets met); an end's density must match the level to 1e-6 relative (ends are found
// to a few ulps, where the density changes by far less).
constexpr int kMaxGoldenSteps = 60;
constexpr int kMaxRootSteps = 200;
constexpr int kMaxLevelSteps = 200;
constexpr double kSetContentTolerance = 1e-12;
constexpr double kSetEndTolerance = 1e-6;

struct Segment {
  double from, to;
  double densityFrom, densityTo;
};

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

// Golden-section search for the largest (sign 1) or smallest (sign -1) density in [lo, hi].
double turningPoint(const ConditionedPrior& g, double lo, double hi, double sign) {
  const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
  double a = lo;
  double b = hi;
  double c = b - ratio * (b - a);
  double d = a + ratio * (b - a);
  double fc = sign * g.density(c);
  double fd = sign * g.density(d);
  for (int step = 0; step < kMaxGoldenSteps && b - a > 1e-9 * (hi - lo); ++step) {
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - ratio * (b - a);
      fc = sign * g.density(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + ratio * (b - a);
      fd = sign * g.density(d);
    }
  }
  return 0.5 * (a + b);
}

std::vector<Segment> monotoneSegments(const ConditionedPrior& g) {
  std::vector<double> x{0.0};
  std::vector<double> f{g.density(0.0)};
  for (std::size_t i = 0; i < g.sampleX().size(); ++i) {
    if (g.sampleX()[i] > x.back() && g.sampleX()[i] < 1.0) {
      x.push_back(g.sampleX()[i]);
      f.push_back(g.sampleDensity()[i]);
    }
  }
  x.push_back(1.0);
  f.push_back(g.density(1.0));
  std::vector<double> cuts{0.0};
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    const bool peak = f[i] > f[i - 1] && f[i] >= f[i + 1];
    const bool trough = f[i] < f[i - 1] && f[i] <= f[i + 1];
    if (peak || trough) {
      cuts.push_back(turningPoint(g, x[i - 1], x[i + 1], peak ? 1.0 : -1.0));
    }
  }
  cuts.push_back(1.0);
  std::vector<Segment> segments;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i + 1] > cuts[i]) {
      segments.push_back({cuts[i], cuts[i + 1], g.density(cuts[i]), g.density(cuts[i + 1])});
    }
  }
  return segments;
}

struct LevelSet {
  std::vector<Ends> pieces;
  double length;
  double content;
};

LevelSet levelSet(const ConditionedPrior& g, const std::vector<Segment>& segments, double level) {
  LevelSet out{{}, 0.0, 0.0};
  const double logLevel = std::log(level);
  const auto phi = [&](double x) { return std::log(g.density(x)) - logLevel; };
  bool open = false;
  double start = 0.0;
  for (const Segment& s : segments) {
    const bool inFrom = s.densityFrom >= level;
    const bool inTo = s.densityTo >= level;
    if (inFrom && !open) {
      open = true;
      start = s.from;
    }
    if (inFrom != inTo) {
      const double x = signChange(phi, s.from, s.to, std::log(s.densityFrom) - logLevel,
                                  std::log(s.densityTo) - logLevel);
      if (inFrom) {
        out.pieces.push_back({start, x});
        open = false;
      } else {
        open = true;
        start = x;
      }
    }
  }
  if (open) {
    out.pieces.push_back({start, 1.0});
  }
  for (const Ends& p : out.pieces) {
    out.length += p.upper - p.lower;
    out.content += g.content(p.lower, p.upper);
  }
  return out;
}

bool isLevelSet(const ConditionedPrior& g, const LevelSet& set, double level) {
  if (set.pieces.empty()) {
    return false;
  }
  for (const Ends& p : set.pieces) {
    for (double end : {p.lower, p.upper}) {
      const double f = g.density(end);
      if (end <= 0.0 || end >= 1.0) {
        if (!(f >= level * (1.0 - kSetEndTolerance))) {
          return false;
        }
      } else if (!(std::fabs(f - level) <= kSetEndTolerance * level)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

ConditionedSet conditionedHighestDensitySet(const ConditionedPrior& g, double level) {
  const ConditionedSet failed{kNaN, 0};
  if (!g.valid() || !(level > 0.0 && level < 1.0)) {
    return failed;
  }
  const std::vector<Segment> segments = monotoneSegments(g);
  double top = 0.0;
  for (const Segment& s : segments) {
    for (double f : {s.densityFrom, s.densityTo}) {
      if (std::isfinite(f)) {
        top = std::max(top, f);
      }
    }
  }
  for (double f : g.sampleDensity()) {
    top = std::max(top, f);
  }
  if (!(top > 0.0) || !std::isfinite(top)) {
    return failed;
  }
  // Bracket log h: at the top the set holds less than `level`; lowered until it holds more.
  double hi = std::log(top);
  double valueHi = levelSet(g, segments, top).content - level;
  double lo = hi - 1.0;
  double valueLo = levelSet(g, segments, std::exp(lo)).content - level;
  for (int step = 0; step < kMaxLevelSteps && valueLo < 0.0; ++step) {
    hi = lo;
    valueHi = valueLo;
    lo -= std::max(1.0, 2.0 * (std::log(top) - lo));
    valueLo = levelSet(g, segments, std::exp(lo)).content - level;
  }
  if (!(valueLo >= 0.0)) {
    return failed;
  }
  if (valueHi > 0.0) {
    // A density whose top already holds more than the level: only a spike at an end of a
    // width the doubles cannot show.
    return failed;
  }
  // Illinois on content(log h) - level, decreasing in log h.
  int side = 0;
  double logLevel = lo;
  LevelSet set = levelSet(g, segments, std::exp(lo));
  for (int step = 0; step < kMaxLevelSteps; ++step) {
    if (std::fabs(set.content - level) <= kSetContentTolerance && step > 0) {
      break;
    }
    if (!(hi - lo > 1e-15 * std::max(1.0, std::fabs(lo)))) {
      break;
    }
    double next = lo + (hi - lo) * (valueLo / (valueLo - valueHi));
    if (!(next > lo && next < hi)) {
      next = 0.5 * (lo + hi);
    }
    logLevel = next;
    set = levelSet(g, segments, std::exp(next));
    const double value = set.content - level;
    if (value == 0.0) {
      break;
    }
    if (value > 0.0) {
      lo = next;
      valueLo = value;
      if (side == -1) {
        valueHi *= 0.5;
      }
      side = -1;
    } else {
      hi = next;
      valueHi = value;
      if (side == 1) {
        valueLo *= 0.5;
      }
      side = 1;
    }
  }
  if (!(std::fabs(set.content - level) <= 100.0 * kSetContentTolerance) ||
      !isLevelSet(g, set, std::exp(logLevel))) {
    return failed;
  }
  return {set.length, static_cast<int>(set.pieces.size())};
}

double conditionedBestWindow(const ConditionedPrior& g, double width) {
  if (!g.valid() || !(width > 0.0 && width < 1.0)) {
    return kNaN;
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
