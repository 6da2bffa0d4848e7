// Highest-density sets of a density on [0, 1]; see density_set.h.
#include "posterior/density_set.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "host/no_answer.h"
#include "host/rmath_host.h"
#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The scan's core: its points within kScanCore sd of the mean, evaluated first; a set found
// from them stands when the density's tail bound beyond them lies kTailMargin (in log) below
// the set's level.
constexpr double kScanCore = 4.0;
constexpr double kTailMargin = 1e-6;

// A point of the scan with its log density; `cut` marks a turning point or an end of [0, 1].
struct Sample {
  double x;
  double logDensity;
  bool cut;
};

// One stretch of [0, 1] on which the density is monotone, with the scan points inside it
// (the first and last are its ends).
struct Segment {
  std::vector<Sample> samples;
  double crossing;  // the last end found in it, the start of the next search
  // The log level and log slope at that end: a new level's end starts from the first-order
  // step there.
  double crossingLevel = host::kNoAnswer;
  double crossingSlope = host::kNoAnswer;
  double from() const { return samples.front().x; }
  double to() const { return samples.back().x; }
  double logFrom() const { return samples.front().logDensity; }
  double logTo() const { return samples.back().logDensity; }
};

// log f at an end of [0, 1], with the one-sided limit where the density gives NaN there.
double logDensityAtEnd(const SetDensity& f, double x) {
  const double value = f.logDensity(x);
  if (!std::isnan(value)) {
    return value;
  }
  return f.logDensity(x <= 0.0 ? DBL_TRUE_MIN : 1.0 - 0x1p-53);
}

// The turning point of the density between two scan points whose slopes differ in sign,
// by bisection on the sign of the slope.
double turningPoint(const SetDensity& f, double lo, double hi, bool rising) {
  for (int step = 0; step < kMaxModeSteps && hi - lo > 1e-12 * hi; ++step) {
    const double mid = splitBracket(lo, hi);
    if (!(mid > lo && mid < hi)) {
      break;
    }
    const double slope = f.logDensityWithSlope(mid).logSlope;
    if ((slope > 0.0) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

std::vector<double> scanPoints(const SetDensity& f) {
  std::vector<double> x;
  const double mu = f.mean();
  const double sigma = f.sd();
  if (std::isfinite(mu) && std::isfinite(sigma) && sigma > 0.0) {
    const double from = std::max(mu - kScanSpread * sigma, 0.0);
    const double to = std::min(mu + kScanSpread * sigma, 1.0);
    const double least = (to - from) / kMaxScanPoints;
    // From the mean outward, each step half the feature width at the point reached (a
    // single Beta: every 0.5 sd).
    // Each side has at most kMaxScanPoints steps, and stops where a step no longer moves
    // the point (an sd below the doubles' spacing at the mean).
    x.push_back(mu);
    double v = mu;
    for (int i = 0; i < kMaxScanPoints && v < to; ++i) {
      const double next = v + std::max(kScanStep * std::min(f.featureWidth(v), sigma), least);
      if (!(next > v)) {
        break;
      }
      v = next;
      x.push_back(v);
    }
    v = mu;
    for (int i = 0; i < kMaxScanPoints && v > from; ++i) {
      const double next = v - std::max(kScanStep * std::min(f.featureWidth(v), sigma), least);
      if (!(next < v)) {
        break;
      }
      v = next;
      x.push_back(v);
    }
  }
  x.erase(std::remove_if(x.begin(), x.end(), [](double v) { return !(v > 0.0 && v < 1.0); }),
          x.end());
  f.addScanPoints(x);
  x.erase(std::remove_if(x.begin(), x.end(), [](double v) { return !(v > 0.0 && v < 1.0); }),
          x.end());
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  return x;
}

// [0, 1] cut at the density's turning points, located from the scan points `points`, into
// monotone segments. `top` receives the largest finite log density seen.
std::vector<Segment> monotoneSegments(const SetDensity& f, const std::vector<double>& points,
                                      double& top) {
  top = -kInfinity;
  std::vector<Sample> samples{{0.0, logDensityAtEnd(f, 0.0), true},
                              {1.0, logDensityAtEnd(f, 1.0), true}};
  // The ends take part in the sign sequence: the density rises from 0 when it is lower
  // there than at the first scan point, and falls to 1 when it is lower there than at the
  // last, so a turning point between an end and the scan is found too.
  double previousX = 0.0;
  int previousSign = 0;
  double previousLog = host::kNoAnswer;
  bool first = true;
  for (double v : points) {
    const LogDensityValue d = f.logDensityWithSlope(v);
    if (!std::isfinite(d.logDensity) || std::isnan(d.logSlope)) {
      continue;
    }
    samples.push_back({v, d.logDensity, false});
    if (first) {
      first = false;
      previousSign = samples.front().logDensity < d.logDensity ? 1 : -1;
    }
    previousLog = d.logDensity;
    if (d.logSlope == 0.0) {
      continue;
    }
    const int sign = d.logSlope > 0.0 ? 1 : -1;
    if (sign != previousSign) {
      const double x = turningPoint(f, previousX, v, previousSign > 0);
      samples.push_back({x, f.logDensity(x), true});
    }
    previousSign = sign;
    previousX = v;
  }
  const int endSign = samples[1].logDensity < previousLog ? -1 : 1;
  if (!first && previousSign != 0 && endSign != previousSign) {
    const double x = turningPoint(f, previousX, 1.0, previousSign > 0);
    samples.push_back({x, f.logDensity(x), true});
  }
  std::sort(samples.begin(), samples.end(),
            [](const Sample& p, const Sample& q) { return p.x < q.x; });
  std::vector<Segment> segments;
  Segment current{{samples.front()}, host::kNoAnswer};
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    if (std::isfinite(s.logDensity)) {
      top = std::max(top, s.logDensity);
    }
    if (s.x == current.samples.back().x) {
      current.samples.back().cut = current.samples.back().cut || s.cut;
      continue;
    }
    current.samples.push_back(s);
    if (s.cut) {
      segments.push_back(current);
      current = Segment{{s}, host::kNoAnswer};
    }
  }
  return segments;
}

struct Crossing {
  double x;
  bool resolved;  // the density at x equals the level (else x is the last double before a jump)
  double lo;      // the final bracket
  double hi;
  bool capReached;
  double logSlope;  // d log f / dx at x, when resolved (x was the last point evaluated)
};

// Where log f crosses logLevel within a monotone segment whose ends lie on either side of it:
// safeguarded Newton on log f(x) - logLevel, within the two scan points that straddle it.
Crossing crossing(const SetDensity& f, Segment& segment, double logLevel) {
  const bool rising = segment.logTo() > segment.logFrom();
  const std::vector<Sample>& s = segment.samples;
  std::size_t i = 0;
  while (i + 2 < s.size() && (s[i + 1].logDensity < logLevel) == rising) {
    ++i;
  }
  double lo = s[i].x;
  double hi = s[i + 1].x;
  const double predicted =
      segment.crossing + (logLevel - segment.crossingLevel) / segment.crossingSlope;
  double x = predicted > lo && predicted < hi && predicted > 0.5 * segment.crossing &&
                     1.0 - predicted > 0.5 * (1.0 - segment.crossing)
                 ? predicted
             : segment.crossing > lo && segment.crossing < hi ? segment.crossing
                                                              : splitBracket(lo, hi);
  for (int step = 0; step < kMaxCrossingSteps; ++step) {
    const LogDensityValue d = f.logDensityWithSlope(x);
    const double g = d.logDensity - logLevel;
    if (std::fabs(g) < 1e-15) {
      segment.crossing = x;
      segment.crossingLevel = d.logDensity;
      segment.crossingSlope = d.logSlope;
      return {x, true, lo, hi, false, d.logSlope};
    }
    if ((g < 0.0) == rising) {
      lo = x;
    } else {
      hi = x;
    }
    // Relative to the distance to the nearer end, down to a few ulps of x near 1.
    if (hi - lo <= std::max(kEndTolerance * std::min(hi, 1.0 - lo), 4.0 * DBL_EPSILON * hi)) {
      // The bracket is down to its last doubles. Where the density there is still far from
      // the level, the crossing lies between doubles (a spike at an end narrower than their
      // spacing): the end is kept, but its slope says nothing about the level.
      segment.crossing = x;
      segment.crossingLevel = host::kNoAnswer;
      return {x, std::fabs(g) < kEndLogTolerance, lo, hi, false, d.logSlope};
    }
    double next = x - g / d.logSlope;
    if (!(next > lo && next < hi) || !(next > 0.1 * x) || !(1.0 - next > 0.1 * (1.0 - x))) {
      next = splitBracket(lo, hi);
    }
    if (!(next > lo && next < hi)) {
      // No double lies inside the bracket: as above, the end is between two doubles.
      segment.crossing = x;
      segment.crossingLevel = host::kNoAnswer;
      return {x, std::fabs(g) < kEndLogTolerance, lo, hi, false, d.logSlope};
    }
    x = next;
  }
  segment.crossing = x;
  segment.crossingLevel = host::kNoAnswer;
  return {x, false, lo, hi, true, host::kNoAnswer};
}

// The set {f >= level}: pieces, the sum over its inner ends of 1 / |(log f)'|, and the ends
// that fell between doubles.
struct LevelSet {
  std::vector<Ends> pieces;
  double inverseSlopes;
  bool capReached;
  double unresolvedContent;  // the largest content between the doubles around such an end
  std::vector<double> unresolvedEnds;
};

LevelSet levelSet(const SetDensity& f, std::vector<Segment>& segments, double logLevel) {
  LevelSet out{{}, 0.0, false, 0.0, {}};
  bool open = false;
  double start = 0.0;
  for (Segment& seg : segments) {
    const bool inFrom = seg.logFrom() >= logLevel;
    const bool inTo = seg.logTo() >= logLevel;
    if (inFrom && !open) {
      open = true;
      start = seg.from();
    }
    if (inFrom != inTo) {
      const Crossing c = crossing(f, seg, logLevel);
      out.capReached = out.capReached || c.capReached;
      if (c.resolved) {
        const double slope = c.logSlope;
        if (std::isfinite(slope) && slope != 0.0) {
          out.inverseSlopes += 1.0 / std::fabs(slope);
        }
      } else {
        out.unresolvedEnds.push_back(c.x);
        out.unresolvedContent = std::max(out.unresolvedContent, f.content(c.lo, c.hi));
      }
      if (inFrom) {
        out.pieces.push_back({start, c.x});
        open = false;
      } else {
        open = true;
        start = c.x;
      }
    }
  }
  if (open) {
    out.pieces.push_back({start, 1.0});
  }
  // Pieces of a few doubles' width (spikes at an end narrower than the doubles there) that
  // hold no content a double can show are dropped; one that holds more cannot be given.
  std::vector<Ends> kept;
  for (const Ends& p : out.pieces) {
    if (p.upper - p.lower > 4.0 * DBL_EPSILON * p.upper) {
      kept.push_back(p);
      continue;
    }
    out.unresolvedContent = std::max(out.unresolvedContent, f.content(p.lower, p.upper));
  }
  out.pieces.swap(kept);
  return out;
}

double totalLength(const std::vector<Ends>& pieces) {
  double length = 0.0;
  for (const Ends& p : pieces) {
    length += p.upper - p.lower;
  }
  return length;
}

double totalContent(const SetDensity& f, const std::vector<Ends>& pieces) {
  double content = 0.0;
  for (const Ends& p : pieces) {
    content += f.content(p.lower, p.upper);
  }
  return content;
}

DensitySet emptySet(Status status) {
  return {{}, host::kNoAnswer, host::kNoAnswer, host::kNoAnswer, host::kNoAnswer, 0, status};
}

// The check every set passes before it is returned: each inner end has the level's density
// (ends between doubles excepted, their content is below kUnresolvedContent), an end at 0
// or 1 at least that density, the middle of each piece at least and the middle of each gap
// at most that density.
bool isLevelSet(const SetDensity& f, const DensitySet& set,
                const std::vector<double>& unresolvedEnds) {
  if (set.pieces.empty() || !std::isfinite(set.logDensityLevel)) {
    return false;
  }
  const double level = set.logDensityLevel;
  const double tolerance = kEndLogTolerance * std::max(1.0, std::fabs(level));
  for (std::size_t i = 0; i < set.pieces.size(); ++i) {
    const Ends& piece = set.pieces[i];
    if (!(piece.lower >= 0.0 && piece.lower <= piece.upper && piece.upper <= 1.0)) {
      return false;
    }
    for (double end : {piece.lower, piece.upper}) {
      const double lf = f.logDensity(end);
      if (end <= 0.0 || end >= 1.0) {
        if (!(lf >= level - tolerance)) {
          return false;
        }
      } else if (!(std::fabs(lf - level) <= tolerance) &&
                 std::find(unresolvedEnds.begin(), unresolvedEnds.end(), end) ==
                     unresolvedEnds.end()) {
        return false;
      }
    }
    const double middle = piece.lower + 0.5 * (piece.upper - piece.lower);
    if (middle > piece.lower && middle < piece.upper &&
        !(f.logDensity(middle) >= level - tolerance)) {
      return false;
    }
    if (i + 1 < set.pieces.size()) {
      const double gapFrom = piece.upper;
      const double gapTo = set.pieces[i + 1].lower;
      if (!(gapTo > gapFrom)) {
        return false;
      }
      const double gap = gapFrom + 0.5 * (gapTo - gapFrom);
      if (gap > gapFrom && gap < gapTo && !(f.logDensity(gap) <= level + tolerance)) {
        return false;
      }
    }
  }
  return true;
}

// The bracket of the log level and the step the search takes next.
class LevelBracket {
 public:
  // Records that the set of logLevel misses the target by `error` (value - target).
  void record(double logLevel, double error) {
    if (error > 0.0) {
      lo_ = logLevel;
    } else {
      hi_ = logLevel;
    }
  }
  // True when the level cannot move further.
  bool closed(double logLevel) const {
    return hi_ - lo_ <= 1e-15 * std::max(1.0, std::fabs(logLevel));
  }
  // The next log level after the Newton step `next` from logLevel, whose error was `error`.
  double next(double logLevel, double error, double newton) {
    double next = newton;
    // Newton that no longer halves the error (a derivative dominated by an end the doubles
    // cannot resolve) gives way to the bracket.
    const bool slow = std::fabs(error) > 0.5 * previousError_;
    previousError_ = std::fabs(error);
    // Before the level is bracketed on both sides, a Newton step in the open direction is
    // taken even when slow, and a step that leaves the bracket gives way to a stretch that
    // doubles each time.
    const bool bracketed = std::isfinite(lo_) && std::isfinite(hi_);
    if (!bracketed && std::isfinite(next)) {
      // Unbracketed, a step moves the log level by at most the stretch: a derivative that
      // vanishes (the set's ends in a spike) would otherwise throw it to -1e60.
      next = std::min(std::max(next, logLevel - stretch_), logLevel + stretch_);
    }
    if ((slow && bracketed) || !(next > lo_ && next < hi_) || !std::isfinite(next)) {
      if (bracketed) {
        next = 0.5 * (lo_ + hi_);
      } else {
        next = std::isfinite(lo_) ? lo_ + stretch_ : hi_ - stretch_;
      }
    }
    if (!bracketed) {
      stretch_ *= 2.0;
    }
    return next;
  }

 private:
  double lo_ = -kInfinity;  // log levels whose set is too large
  double hi_ = kInfinity;   // log levels whose set is too small
  double previousError_ = kInfinity;
  double stretch_ = 1.0;  // the step that widens a one-sided bracket of the log level
};

// The best set the level search found and its level set (for the check).
struct LevelSearch {
  DensitySet best;
  LevelSet set;
};

// Safeguarded Newton on log(level) over the density's monotone segments: `target` is the
// content (byLength false) or the length of the set.
LevelSearch searchLevel(const SetDensity& f, std::vector<Segment> segments, double top,
                        double target, bool byLength) {
  // Start from the level a normal density of the same sd would have at the ends of its set
  // of this content or length.
  const double sd = f.sd();
  const double z = byLength && std::isfinite(sd) && sd > 0.0
                       ? 0.5 * target / sd
                       : host::qnorm(0.5 + 0.5 * (byLength ? 0.5 : target), 0.0, 1.0, 1, 0);
  double logLevel = top - 0.5 * z * z;
  LevelBracket bracket;
  LevelSearch out{emptySet(Status::invalid), {{}, 0.0, false, 0.0, {}}};
  double bestError = kInfinity;
  for (int step = 1; step <= kMaxLevelSteps; ++step) {
    LevelSet set = levelSet(f, segments, logLevel);
    const double length = totalLength(set.pieces);
    const double content = totalContent(f, set.pieces);
    const double error = (byLength ? length : content) - target;
    if (std::fabs(error) < bestError) {
      bestError = std::fabs(error);
      out.best = {set.pieces,
                  length,
                  content,
                  std::exp(logLevel),
                  logLevel,
                  step,
                  set.capReached ? Status::capReached : Status::converged};
      out.set = set;
    }
    if (std::fabs(error) <= kLevelTolerance) {
      break;
    }
    bracket.record(logLevel, error);
    if (bracket.closed(logLevel)) {
      // The level cannot move further: a set whose value still misses the target by more
      // than the rounding of the content is not reported as converged.
      if (bestError > kLevelTolerance * 100.0) {
        out.best.status = Status::capReached;
      }
      break;
    }
    // d value / d log(level): -level sum 1 / |(log f)'| for the content, -sum 1 / |(log f)'|
    // for the length.
    const double derivative = -(byLength ? 1.0 : std::exp(logLevel)) * set.inverseSlopes;
    logLevel = bracket.next(logLevel, error, logLevel - error / derivative);
    if (step == kMaxLevelSteps) {
      out.best.status = Status::capReached;
    }
  }
  return out;
}

// The set found, once it passes the checks: no end between doubles holding content, and
// the level-set check.
DensitySet checkedSet(const SetDensity& f, const LevelSearch& found) {
  if (found.best.status == Status::invalid) {
    return found.best;
  }
  if (found.set.unresolvedContent > kUnresolvedContent) {
    return emptySet(Status::unresolved);
  }
  if (!isLevelSet(f, found.best, found.set.unresolvedEnds)) {
    return emptySet(Status::notLevelSet);
  }
  return found.best;
}

// The mixture with its components in reverse order: the distribution of 1 - X.
BetaMixture reflected(const BetaMixture& m) {
  std::vector<double> weight(static_cast<std::size_t>(m.n()) + 1);
  for (int k = 0; k <= m.n(); ++k) {
    weight[static_cast<std::size_t>(k)] = m.weight(m.n() - k);
  }
  return BetaMixture({m.prior().shape2, m.prior().shape1}, m.n(), weight);
}

// A set of the reflected mixture mapped back to the mixture's own orientation.
DensitySet reflectedBack(DensitySet set) {
  std::reverse(set.pieces.begin(), set.pieces.end());
  // Mapped back, ends within an ulp of 1 round onto each other: pieces that then meet are
  // one piece at the doubles' resolution (the length and content stay those found).
  std::vector<Ends> pieces;
  for (const Ends& piece : set.pieces) {
    const Ends mapped{1.0 - piece.upper, 1.0 - piece.lower};
    if (!pieces.empty() && !(mapped.lower > pieces.back().upper)) {
      pieces.back().upper = std::max(pieces.back().upper, mapped.upper);
    } else {
      pieces.push_back(mapped);
    }
  }
  set.pieces.swap(pieces);
  return set;
}

}  // namespace

void SetDensity::addScanPoints(std::vector<double>& points) const {
  if (points.empty()) {
    return;
  }
  const auto range = std::minmax_element(points.begin(), points.end());
  const double low = *range.first;
  const double high = *range.second;
  double step = 1.0;
  for (int i = 0; i < kScanDefaultEndPoints; ++i) {
    step *= 0.5;
    points.push_back(low * step);
    points.push_back(1.0 - (1.0 - high) * step);
  }
}

double SetDensity::logTailBound(double x, bool upper) const {
  (void)x;
  (void)upper;
  return kInfinity;
}

double betaModeDensityBound(double p, double q) {
  const double s = p + q;
  if (!(p >= 1.0 && q >= 1.0) || !(s > 2.0)) {
    return p == 1.0 && q == 1.0 ? 1.0 : kInfinity;
  }
  if (p == 1.0 || q == 1.0) {
    return s - 1.0;
  }
  const double m = (p - 1.0) / (s - 2.0);
  const double pi = 3.14159265358979323846;
  return std::min(s - 1.0, 2.0 * std::sqrt((s - 1.0) / (2.0 * pi * m * (1.0 - m))));
}

double MixtureSetDensity::logTailBound(double x, bool upper) const {
  // Beyond x a component whose mode lies on the near side of x is monotone, at most its
  // density at x: together at most f(x). A component whose mode lies beyond x is at most its
  // density at the mode (betaModeDensityBound); a component with a shape below 1 at the far
  // end is unbounded there.
  if (!(x > 0.0 && x < 1.0)) {
    return kInfinity;
  }
  const double a = m_.prior().shape1;
  const double s = a + m_.prior().shape2 + m_.n();
  double beyond = 0.0;
  double kept = 0.0;
  for (int k = m_.first(); k <= m_.last(); ++k) {
    const double w = m_.weight(k);
    kept += w;
    const double p = a + k;
    const double q = s - p;
    // Modes: 0 for p <= 1, 1 for q <= 1, else (p - 1) / (s - 2).
    const bool modeBeyond = upper ? (q <= 1.0 || (p > 1.0 && p - 1.0 > x * (s - 2.0)))
                                  : (p <= 1.0 || (q > 1.0 && p - 1.0 < x * (s - 2.0)));
    if (!modeBeyond || w == 0.0) {
      continue;
    }
    if ((upper ? q : p) < 1.0) {
      return kInfinity;
    }
    beyond += w * betaModeDensityBound(p, q);
  }
  const double near = m_.logDensity(x);
  const double far = beyond > 0.0 ? std::log(beyond / kept) : -kInfinity;
  const double larger = std::max(near, far);
  if (!std::isfinite(larger)) {
    return larger;
  }
  // Twice the sum, against the rounding of both terms.
  return larger + std::log1p(std::exp(std::min(near, far) - larger)) + std::log(2.0);
}

double MixtureSetDensity::logDensity(double x) const {
  return m_.logDensity(x);
}

LogDensityValue MixtureSetDensity::logDensityWithSlope(double x) const {
  const BetaMixture::LogDensityValue v = m_.logDensityWithSlope(x);
  return {v.logDensity, v.logSlope};
}

double MixtureSetDensity::content(double lower, double upper) const {
  const double c = lower > 0.5 ? m_.cdf(lower, false) - m_.cdf(upper, false)
                               : m_.cdf(upper, true) - m_.cdf(lower, true);
  return std::max(c, 0.0);
}

double MixtureSetDensity::mean() const {
  return m_.mean();
}

double MixtureSetDensity::sd() const {
  return m_.sd();
}

double MixtureSetDensity::featureWidth(double x) const {
  const double s = m_.prior().shape1 + m_.prior().shape2 + m_.n();
  return std::max(std::sqrt(x * (1.0 - x) / (s + 1.0)), 1.0 / (s + 1.0));
}

void MixtureSetDensity::addScanPoints(std::vector<double>& x) const {
  const double a = m_.prior().shape1;
  const double s = a + m_.prior().shape2 + m_.n();
  const int first = m_.first();
  const int last = m_.last();
  const double reachLow = m_.mean() - kScanSpread * m_.sd();
  const double reachHigh = m_.mean() + kScanSpread * m_.sd();
  // An end is refined when a spike sits there (a kept end component with a shape below 1 at
  // that end) or when its outermost kept component lies beyond the scan: there the
  // components are narrowest and a spike's weight changes fastest, so the means, modes and
  // points between the means of the components nearest that end are scanned, and points
  // approaching the end geometrically, where a spike can hide a turning point. (Components
  // of tiny weight beyond the scan still make the density's far tail: a long set of a given
  // length reaches into it.)
  const bool refineLow = a + first < 1.0 || (a + first) / s < reachLow;
  const bool refineHigh = s - (a + last) < 1.0 || (a + last) / s > reachHigh;
  for (int k = first; k <= last; ++k) {
    const bool nearLow = refineLow && k - first < kScanEndMeans;
    const bool nearHigh = refineHigh && last - k < kScanEndMeans;
    if (!nearLow && !nearHigh) {
      continue;
    }
    const double p = a + k;
    const double q = s - p;
    x.push_back(p / s);
    if (p > 1.0 && q > 1.0) {
      x.push_back((p - 1.0) / (s - 2.0));
    }
    for (int j = 1; j < kScanBetweenMeans; ++j) {
      x.push_back((p + static_cast<double>(j) / kScanBetweenMeans) / s);
    }
  }
  const double low = (a + first) / s;
  const double high = (a + last) / s;
  double step = 1.0;
  for (int i = 0; i < kScanEndPoints; ++i) {
    step *= 0.5;
    if (refineLow) {
      x.push_back(low * step);
    }
    if (refineHigh) {
      x.push_back(1.0 - (1.0 - high) * step);
    }
  }
}

bool MixtureSetDensity::flat() const {
  return m_.first() == m_.last() && m_.prior().shape1 + m_.first() == 1.0 &&
         m_.prior().shape2 + (m_.n() - m_.last()) == 1.0;
}

// The density's monotone segments and the largest log density seen, found once from a set
// of scan points. A core landscape leaves out the scan points beyond lowCut (highCut) on
// that side, NaN where none is left out.
struct DensitySetSearch::Landscape {
  std::vector<Segment> segments;
  double top;
  double lowCut = host::kNoAnswer;
  double highCut = host::kNoAnswer;
};

namespace {

std::unique_ptr<DensitySetSearch::Landscape> makeLandscape(const SetDensity& f,
                                                           const std::vector<double>& points) {
  auto landscape = std::make_unique<DensitySetSearch::Landscape>();
  landscape->segments = monotoneSegments(f, points, landscape->top);
  // A density falling from an infinite spike at an end has no finite top: the density at
  // the mean stands in.
  const double atMean = f.logDensity(f.mean());
  if (std::isfinite(atMean)) {
    landscape->top = std::max(landscape->top, atMean);
  }
  return landscape;
}

}  // namespace

DensitySetSearch::DensitySetSearch(const SetDensity& density) : density_(density) {
  if (density.flat()) {
    return;
  }
  points_ = scanPoints(density);
  // The core: the scan points within kScanCore sd of the mean. Its sets are kept when the
  // density's bound beyond the core's outermost points lies below their level.
  const double mu = density.mean();
  const double sigma = density.sd();
  const double from = mu - kScanCore * sigma;
  const double to = mu + kScanCore * sigma;
  std::vector<double> core;
  for (double x : points_) {
    if (x >= from && x <= to) {
      core.push_back(x);
    }
  }
  if (!density.boundsTails() || !(std::isfinite(mu) && std::isfinite(sigma)) || core.size() < 2 ||
      core.size() == points_.size()) {
    full_ = makeLandscape(density, points_);
    return;
  }
  core_ = makeLandscape(density, core);
  if (core.front() > points_.front()) {
    core_->lowCut = core.front();
  }
  if (core.back() < points_.back()) {
    core_->highCut = core.back();
  }
}

DensitySetSearch::~DensitySetSearch() = default;

// The set found from `landscape`, checked.
DensitySet DensitySetSearch::searchOn(const Landscape& landscape, double target,
                                      bool byLength) const {
  if (!std::isfinite(landscape.top)) {
    return emptySet(Status::invalid);
  }
  // Each search starts its ends afresh from the scan, so a set does not depend on the
  // searches run before it.
  return checkedSet(density_,
                    searchLevel(density_, landscape.segments, landscape.top, target, byLength));
}

DensitySet DensitySetSearch::search(double target, bool byLength) const {
  if (!(target > 0.0 && target < 1.0)) {
    return emptySet(Status::invalid);
  }
  if (!core_ && !full_) {
    // Flat: every interval of a length is a highest-density set; the centred one is given.
    const Ends piece{0.5 - 0.5 * target, 0.5 + 0.5 * target};
    return {{piece}, target, target, 1.0, 0.0, 0, Status::converged};
  }
  if (core_) {
    // The core's set is the density's when the density beyond each cut lies below the level
    // (by kTailMargin): no piece and no end lies there, whatever turning points it has.
    const DensitySet set = searchOn(*core_, target, byLength);
    const double below = set.logDensityLevel - kTailMargin;
    if (set.status == Status::converged &&
        (std::isnan(core_->lowCut) || density_.logTailBound(core_->lowCut, false) < below) &&
        (std::isnan(core_->highCut) || density_.logTailBound(core_->highCut, true) < below)) {
      return set;
    }
  }
  if (!full_) {
    full_ = makeLandscape(density_, points_);
  }
  return searchOn(*full_, target, byLength);
}

DensitySet DensitySetSearch::highestDensitySet(double content) const {
  return search(content, false);
}

DensitySet DensitySetSearch::bestSetOfLength(double length) const {
  return search(length, true);
}

MixtureSetSearch::MixtureSetSearch(const BetaMixture& mixture) {
  if (!mixture.valid()) {
    return;
  }
  reflect_ = mixture.mean() > 0.5;
  if (reflect_) {
    reflected_ = std::make_unique<BetaMixture>(reflected(mixture));
  }
  density_ = std::make_unique<MixtureSetDensity>(reflect_ ? *reflected_ : mixture);
  search_ = std::make_unique<DensitySetSearch>(*density_);
}

MixtureSetSearch::~MixtureSetSearch() = default;

DensitySet MixtureSetSearch::search(double target, bool byLength) const {
  if (!search_ || !(target > 0.0 && target < 1.0)) {
    return emptySet(Status::invalid);
  }
  DensitySet set = byLength ? search_->bestSetOfLength(target) : search_->highestDensitySet(target);
  return reflect_ ? reflectedBack(std::move(set)) : set;
}

DensitySet MixtureSetSearch::highestDensitySet(double content) const {
  return search(content, false);
}

DensitySet MixtureSetSearch::bestSetOfLength(double length) const {
  return search(length, true);
}

DensitySet highestDensitySet(const SetDensity& density, double content) {
  if (!(content > 0.0 && content < 1.0)) {
    return emptySet(Status::invalid);
  }
  return DensitySetSearch(density).highestDensitySet(content);
}

DensitySet bestSetOfLength(const SetDensity& density, double length) {
  if (!(length > 0.0 && length < 1.0)) {
    return emptySet(Status::invalid);
  }
  return DensitySetSearch(density).bestSetOfLength(length);
}

DensitySet highestDensitySet(const BetaMixture& mixture, double content) {
  if (!mixture.valid() || !(content > 0.0 && content < 1.0)) {
    return emptySet(Status::invalid);
  }
  return MixtureSetSearch(mixture).highestDensitySet(content);
}

DensitySet bestSetOfLength(const BetaMixture& mixture, double length) {
  if (!mixture.valid() || !(length > 0.0 && length < 1.0)) {
    return emptySet(Status::invalid);
  }
  return MixtureSetSearch(mixture).bestSetOfLength(length);
}

}  // namespace betaplan::posterior
