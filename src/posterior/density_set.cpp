// Highest-density sets of the posterior mixture; see density_set.h.
#include "posterior/density_set.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "host/rmath_host.h"
#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Points scanned for the density's turning points: up to this many component means spread
// over the kept components; for the components nearest either end, every mean and mode and
// points between the means; and points approaching 0 and 1 geometrically, where a spike of a
// shape below 1 can hide a turning point.
constexpr int kScanMeans = 256;
constexpr int kScanEndMeans = 16;
constexpr int kScanEndPoints = 120;
constexpr int kScanBetweenMeans = 8;

// One stretch of [0, 1] on which the density is monotone.
struct Segment {
  double from;
  double to;
  double densityFrom;
  double densityTo;
  double crossing;  // the last end found in it, the start of the next search
};

double densityAt(const BetaMixture& m, double x) {
  return m.density(x);
}

// The turning point of the density between two scan points whose slopes differ in sign,
// by bisection on the sign of the slope.
double turningPoint(const BetaMixture& m, double lo, double hi, bool rising) {
  for (int step = 0; step < kMaxModeSteps && hi - lo > 1e-12 * hi; ++step) {
    const double mid = splitBracket(lo, hi);
    if (!(mid > lo && mid < hi)) {
      break;
    }
    const double slope = m.densityWithSlope(mid).slope;
    if ((slope > 0.0) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

std::vector<double> scanPoints(const BetaMixture& m) {
  const double a = m.prior().shape1;
  const double s = a + m.prior().shape2 + m.n();
  std::vector<double> x;
  const int first = m.first();
  const int last = m.last();
  const int count = last - first + 1;
  const int stride = std::max(1, count / kScanMeans);
  for (int k = first; k <= last; ++k) {
    const bool nearEnd = k - first < kScanEndMeans || last - k < kScanEndMeans;
    if ((k - first) % stride == 0 || nearEnd) {
      x.push_back((a + k) / s);
    }
    // Near the ends the components are narrowest and a spike's weight changes fastest: their
    // modes and points between their means are scanned too (a shallow minimum and maximum
    // can sit between two means there).
    if (nearEnd) {
      const double p = a + k;
      const double q = s - p;
      if (p > 1.0 && q > 1.0) {
        x.push_back((p - 1.0) / (s - 2.0));
      }
      for (int j = 1; j < kScanBetweenMeans; ++j) {
        x.push_back((p + static_cast<double>(j) / kScanBetweenMeans) / s);
      }
    }
  }
  const double low = (a + first) / s;
  const double high = (a + last) / s;
  double step = 1.0;
  for (int i = 0; i < kScanEndPoints; ++i) {
    step *= 0.5;
    x.push_back(low * step);
    x.push_back(1.0 - (1.0 - high) * step);
  }
  x.erase(std::remove_if(x.begin(), x.end(), [](double v) { return !(v > 0.0 && v < 1.0); }),
          x.end());
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  return x;
}

// [0, 1] cut at the density's turning points into monotone segments.
std::vector<Segment> monotoneSegments(const BetaMixture& m) {
  std::vector<double> cuts{0.0};
  const std::vector<double> x = scanPoints(m);
  double previousX = 0.0;
  int previousSign = 0;
  for (double v : x) {
    const BetaMixture::DensityValue d = m.densityWithSlope(v);
    if (!(d.density > 0.0) || d.slope == 0.0 || std::isnan(d.slope)) {
      continue;
    }
    const int sign = d.slope > 0.0 ? 1 : -1;
    if (previousSign != 0 && sign != previousSign) {
      cuts.push_back(turningPoint(m, previousX, v, previousSign > 0));
    }
    previousSign = sign;
    previousX = v;
  }
  cuts.push_back(1.0);
  std::vector<Segment> segments;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double from = cuts[i];
    const double to = cuts[i + 1];
    segments.push_back({from, to, densityAt(m, from), densityAt(m, to), kNaN});
  }
  return segments;
}

// Where the density crosses `level` within a monotone segment whose end densities are on
// either side of it: safeguarded Newton on log f(x) - log(level), within the bracket.
double crossing(const BetaMixture& m, Segment& segment, double level, int& status, bool& resolved) {
  resolved = true;
  const bool rising = segment.densityTo > segment.densityFrom;
  double lo = segment.from;
  double hi = segment.to;
  const double logLevel = std::log(level);
  double x =
      segment.crossing > lo && segment.crossing < hi ? segment.crossing : splitBracket(lo, hi);
  for (int step = 0; step < kMaxCrossingSteps; ++step) {
    const BetaMixture::DensityValue d = m.densityWithSlope(x);
    const double g = std::log(d.density) - logLevel;
    if (g == 0.0) {
      segment.crossing = x;
      return x;
    }
    if ((g < 0.0) == rising) {
      lo = x;
    } else {
      hi = x;
    }
    // Relative to the distance to the nearer end, down to a few ulps of x near 1.
    if (std::fabs(g) < 1e-15) {
      segment.crossing = x;
      return x;
    }
    if (hi - lo <= std::max(kEndTolerance * std::min(hi, 1.0 - lo), 4.0 * DBL_EPSILON * hi)) {
      // The bracket is down to its last doubles. Where the density there is still far from
      // the level, the crossing lies between doubles (a spike at an end narrower than their
      // spacing): the end is kept, but its slope says nothing about the level.
      resolved = std::fabs(g) < 1e-6;
      segment.crossing = x;
      return x;
    }
    double next = x - g / (d.slope / d.density);
    if (!(next > lo && next < hi) || !(next > 0.1 * x) || !(1.0 - next > 0.1 * (1.0 - x))) {
      next = splitBracket(lo, hi);
    }
    if (!(next > lo && next < hi)) {
      break;
    }
    x = next;
  }
  status = 1;
  segment.crossing = x;
  return x;
}

// The set {f >= level}: pieces, and the sum over its inner ends of 1 / |f'|.
struct LevelSet {
  std::vector<Ends> pieces;
  double inverseSlopes;
  bool capReached;
};

LevelSet levelSet(const BetaMixture& m, std::vector<Segment>& segments, double level) {
  LevelSet out{{}, 0.0, false};
  bool open = false;
  double start = 0.0;
  for (Segment& seg : segments) {
    const bool inFrom = seg.densityFrom >= level;
    const bool inTo = seg.densityTo >= level;
    if (inFrom && !open) {
      open = true;
      start = seg.from;
    }
    if (inFrom != inTo) {
      int status = 0;
      bool resolved = true;
      const double x = crossing(m, seg, level, status, resolved);
      out.capReached = out.capReached || status != 0;
      const double slope = resolved ? m.densityWithSlope(x).slope : kNaN;
      if (std::isfinite(slope) && slope != 0.0) {
        out.inverseSlopes += 1.0 / std::fabs(slope);
      }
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
  // Pieces of a few doubles' width (spikes at an end narrower than the doubles there) hold
  // no content a double can show; they are dropped.
  out.pieces.erase(std::remove_if(out.pieces.begin(), out.pieces.end(),
                                  [](const Ends& p) {
                                    return !(p.upper - p.lower > 4.0 * DBL_EPSILON * p.upper);
                                  }),
                   out.pieces.end());
  return out;
}

double totalLength(const std::vector<Ends>& pieces) {
  double length = 0.0;
  for (const Ends& p : pieces) {
    length += p.upper - p.lower;
  }
  return length;
}

// Content of the pieces; each piece from the tail that keeps its accuracy.
double totalContent(const BetaMixture& m, const std::vector<Ends>& pieces) {
  double content = 0.0;
  for (const Ends& p : pieces) {
    if (p.lower > 0.5) {
      content += m.cdf(p.lower, false) - m.cdf(p.upper, false);
    } else {
      content += m.cdf(p.upper, true) - m.cdf(p.lower, true);
    }
  }
  return content;
}

DensitySet invalidSet() {
  return {{}, kNaN, kNaN, kNaN, 0, Status::invalid};
}

// The flat Beta(1, 1) component alone: every interval of the length is a highest-density
// set; the centred one is returned.
bool isFlat(const BetaMixture& m) {
  return m.first() == m.last() && m.prior().shape1 + m.first() == 1.0 &&
         m.prior().shape2 + (m.n() - m.last()) == 1.0;
}

// The level search shared by both requests: `target` is the content (byLength false) or
// the length of the set; safeguarded Newton on log(level).
DensitySet searchLevel(const BetaMixture& m, double target, bool byLength) {
  if (isFlat(m)) {
    const Ends piece{0.5 - 0.5 * target, 0.5 + 0.5 * target};
    return {{piece}, target, target, 1.0, 0, Status::converged};
  }
  std::vector<Segment> segments = monotoneSegments(m);
  // The highest finite density among the turning points and ends, the top of the search.
  double top = 0.0;
  for (const Segment& seg : segments) {
    for (double f : {seg.densityFrom, seg.densityTo}) {
      if (std::isfinite(f)) {
        top = std::max(top, f);
      }
    }
  }
  // A density falling from an infinite spike at an end has no finite top: the density at
  // the mean stands in.
  top = std::max(top, m.density(m.mean()));
  if (!(top > 0.0) || !std::isfinite(top)) {
    return invalidSet();
  }
  // Start from the level a normal density would have at the ends of its set of this content.
  const double z = host::qnorm(0.5 + 0.5 * (byLength ? 0.5 : target), 0.0, 1.0, 1, 0);
  double logLevel = std::log(top) - 0.5 * z * z;
  double lo = -kInfinity;  // log levels whose set is too large
  double hi = kInfinity;   // log levels whose set is too small
  DensitySet best = invalidSet();
  double bestError = kInfinity;
  double previousError = kInfinity;
  for (int step = 1; step <= kMaxLevelSteps; ++step) {
    const double level = std::exp(logLevel);
    LevelSet set = levelSet(m, segments, level);
    const double length = totalLength(set.pieces);
    const double content = totalContent(m, set.pieces);
    const double value = byLength ? length : content;
    const double error = value - target;
    if (std::fabs(error) < bestError) {
      bestError = std::fabs(error);
      best = {set.pieces, length, content,
              level,      step,   set.capReached ? Status::capReached : Status::converged};
    }
    if (std::fabs(error) <= kLevelTolerance) {
      return best;
    }
    if (error > 0.0) {
      lo = logLevel;
    } else {
      hi = logLevel;
    }
    if (hi - lo <= 1e-15 * std::max(1.0, std::fabs(logLevel))) {
      // The level cannot move further: a set whose value still misses the target by more
      // than the rounding of the content is not reported as converged.
      if (bestError > kLevelTolerance * 100.0) {
        best.status = Status::capReached;
      }
      return best;
    }
    // d value / d log(level): -level^2 sum 1/|f'| for the content, -level sum 1/|f'| for the
    // length.
    const double derivative = -(byLength ? level : level * level) * set.inverseSlopes;
    double next = logLevel - error / derivative;
    // Newton that no longer halves the error (a derivative dominated by an end the doubles
    // cannot resolve) gives way to the bracket.
    const bool slow = std::fabs(error) > 0.5 * previousError;
    previousError = std::fabs(error);
    if (slow || !(next > lo && next < hi) || !std::isfinite(next)) {
      if (std::isfinite(lo) && std::isfinite(hi)) {
        next = 0.5 * (lo + hi);
      } else if (std::isfinite(lo)) {
        next = lo + std::max(1.0, 2.0 * std::fabs(logLevel - lo));
      } else {
        next = hi - std::max(1.0, 2.0 * std::fabs(hi - logLevel));
      }
    }
    logLevel = next;
  }
  best.status = Status::capReached;
  return best;
}

}  // namespace

DensitySet highestDensitySet(const BetaMixture& mixture, double content) {
  if (!mixture.valid() || !(content > 0.0 && content < 1.0)) {
    return invalidSet();
  }
  return searchLevel(mixture, content, false);
}

DensitySet bestSetOfLength(const BetaMixture& mixture, double length) {
  if (!mixture.valid() || !(length > 0.0 && length < 1.0)) {
    return invalidSet();
  }
  return searchLevel(mixture, length, true);
}

}  // namespace betaplan::posterior
