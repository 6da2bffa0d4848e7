#include "planning/conditioned_prior.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "host/no_answer.h"
#include "host/rmath_host.h"
#include "planning/limits.h"

namespace betaplan::planning {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// log(shape - 1) * log(x), with the limit at x = 0 where the shape is exactly 1.
double powerTerm(double shapeMinusOne, double logX) {
  return shapeMinusOne == 0.0 ? 0.0 : shapeMinusOne * logX;
}

// The largest Chebyshev coefficient of the last quarter of the degrees of the polynomial
// through values f_j at t_j = cos(pi j / n), j = 0..n (the discrete cosine transform
// a_k = (2 / n) sum'' f_j cos(pi j k / n), the end terms halved, a_n halved too).
double chebyshevTail(const std::vector<double>& f) {
  const int n = static_cast<int>(f.size()) - 1;
  const double pi = std::acos(-1.0);
  std::vector<double> cosine(static_cast<std::size_t>(2 * n));
  for (int m = 0; m < 2 * n; ++m) {
    cosine[static_cast<std::size_t>(m)] = std::cos(pi * m / n);
  }
  double largest = 0.0;
  for (int k = n - n / 4; k <= n; ++k) {
    double sum = 0.0;
    for (int j = 0; j <= n; ++j) {
      const double term =
          f[static_cast<std::size_t>(j)] * cosine[static_cast<std::size_t>((j * k) % (2 * n))];
      sum += j == 0 || j == n ? 0.5 * term : term;
    }
    const double a = (k == n ? 1.0 : 2.0) * sum / n;
    largest = std::max(largest, std::fabs(a));
  }
  return largest;
}

void addSpread(std::vector<double>& points, double centre, double sd,
               std::initializer_list<double> multiples) {
  if (!std::isfinite(centre) || !(sd > 0.0) || !std::isfinite(sd)) {
    return;
  }
  for (double k : multiples) {
    points.push_back(centre + k * sd);
  }
}

}  // namespace

LogBetaDensity::LogBetaDensity(posterior::BetaShapes shapes)
    : a_(shapes.shape1),
      b_(shapes.shape2),
      logNormaliser_(host::lgammafn(a_ + b_) - host::lgammafn(a_) - host::lgammafn(b_)) {}

double LogBetaDensity::operator()(double x) const {
  if (!(x >= 0.0 && x <= 1.0)) {
    return -kInfinity;
  }
  return powerTerm(a_ - 1.0, std::log(x)) + powerTerm(b_ - 1.0, std::log1p(-x)) + logNormaliser_;
}

double LogBetaDensity::at(double x, double oneMinusX) const {
  if (!(x >= 0.0 && x <= 1.0 && oneMinusX >= 0.0 && oneMinusX <= 1.0)) {
    return -kInfinity;
  }
  return powerTerm(a_ - 1.0, std::log(x)) + powerTerm(b_ - 1.0, std::log(oneMinusX)) +
         logNormaliser_;
}

double LogBetaDensity::mean() const {
  return a_ / (a_ + b_);
}

double LogBetaDensity::sd() const {
  const double s = a_ + b_;
  return std::sqrt(a_ * b_ / (s * s * (s + 1.0)));
}

ConditionedPrior::LinearImage ConditionedPrior::linearImage(double wx, double wy, double x) const {
  // Each numerator with one rounding (fused), and 1 - y from wy - pi, which is exact where it
  // cancels (Sterbenz): y and 1 - y are each right to a few ulps even where they are tiny,
  // as at a sharp test prior's tail, where (1 - y)^(shape - 1) with a shape of thousands
  // turns an absolute error of an ulp of 1 into noise far above the inner tolerance.
  return {std::clamp(std::fma(-wx, x, pi_) / wy, 0.0, 1.0),
          std::clamp(std::fma(wx, x, wy - pi_) / wy, 0.0, 1.0)};
}

double ConditionedPrior::logLikelihood(double p) const {
  if (!likelihoodPieces_.empty() && p >= likelihoodPieces_.front().low &&
      p <= likelihoodPieces_.back().high) {
    // The last piece that starts at or below p, if it reaches p.
    const auto after =
        std::upper_bound(likelihoodPieces_.begin(), likelihoodPieces_.end(), p,
                         [](double x, const LikelihoodPiece& piece) { return x < piece.low; });
    const LikelihoodPiece& piece = *(after - 1);
    if (p <= piece.high) {
      return interpolatedLogLikelihood(piece, p);
    }
  }
  return exactLogLikelihood(p);
}

std::vector<ConditionedPrior::CoveredRange> ConditionedPrior::interpolatedRanges() const {
  std::vector<CoveredRange> out;
  for (const LikelihoodPiece& piece : likelihoodPieces_) {
    out.push_back({piece.low, piece.high});
  }
  return out;
}

double ConditionedPrior::interpolatedLogLikelihood(const LikelihoodPiece& piece, double p) const {
  // The barycentric formula of the second kind for Chebyshev points: weights (-1)^j, halved
  // at both ends.
  const double z = piece.logit ? std::log(p) - std::log1p(-p) : p;
  const double t = 2.0 * (z - piece.from) / (piece.to - piece.from) - 1.0;
  const std::size_t last = piece.node.size() - 1;
  double numerator = 0.0;
  double denominator = 0.0;
  for (std::size_t j = 0; j <= last; ++j) {
    const double d = t - piece.node[j];
    if (d == 0.0) {
      return piece.logValue[j];
    }
    double w = (j % 2 == 0 ? 1.0 : -1.0) / d;
    if (j == 0 || j == last) {
      w *= 0.5;
    }
    numerator += w * piece.logValue[j];
    denominator += w;
  }
  return numerator / denominator;
}

void ConditionedPrior::interpolateLikelihood(double low, double high) {
  // Below both kinks and above both, h is analytic up to p = 0 and p = 1 (where it is f_U(pi)
  // and f_Se(pi)): the end ranges are covered to the ends, which the end panels of the mass
  // reach (a prevalence spike at 0 holds mass there).
  const double lowerKink = std::min(pi_, 1.0 - pi_);
  const double upperKink = std::max(pi_, 1.0 - pi_);
  if (low < lowerKink) {
    low = 0.0;
  }
  if (high > upperKink) {
    high = 1.0;
  }
  std::vector<double> cuts{low};
  for (double kink : {lowerKink, upperKink}) {
    if (kink > cuts.back() && kink < high) {
      cuts.push_back(kink);
    }
  }
  cuts.push_back(high);
  interpolationBudget_ = kLikelihoodInterpolationBudget;
  // Between the kinks, h(pi | p) is an integral up to x = pi / p (or down to the mirror
  // image's), singular at p = 0 and p = 1 only: log h there runs like a multiple of log p
  // near the lower kink and of log(1 - p) near the upper, which polynomials in p resolve only
  // on ranges cut geometrically towards the kink, and polynomials in logit p at once.
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const bool between = cuts[i] >= lowerKink && cuts[i + 1] <= upperKink;
    const auto z = [&](double p) { return between ? std::log(p) - std::log1p(-p) : p; };
    addLikelihoodPiece(z(cuts[i]), z(cuts[i + 1]), between, 0);
  }
}

void ConditionedPrior::addLikelihoodPiece(double from, double to, bool logit, int depth) {
  if (!(to > from)) {
    return;
  }
  const double pi = std::acos(-1.0);
  // p at t in [-1, 1], and its range.
  const auto p = [&](double z) { return logit ? 1.0 / (1.0 + std::exp(-z)) : z; };
  const double low = p(from);
  const double high = p(to);
  const auto at = [&](double t) {
    return std::clamp(p(from + 0.5 * (to - from) * (1.0 + t)), low, high);
  };
  // h by quadrature, within the budget (NaN beyond it, which leaves the range to the
  // quadrature as any value it cannot resolve does).
  const auto exact = [&](double x) {
    if (interpolationBudget_ <= 0) {
      return host::kNoAnswer;
    }
    --interpolationBudget_;
    return exactLogLikelihood(x);
  };
  LikelihoodPiece piece{low, high, logit, from, to, {}, {}};
  int n = kFirstLikelihoodNodes;
  bool finite = true;
  for (int j = 0; j <= n && finite; ++j) {
    const double t = std::cos(pi * j / n);
    piece.node.push_back(t);
    piece.logValue.push_back(exact(at(t)));
    finite = std::isfinite(piece.logValue.back());
  }
  // Each round doubles the points (the old ones stay), until the Chebyshev coefficients of
  // the last quarter of the degrees fall below the tolerance; the interpolant is then checked
  // against h by quadrature at two points between the nodes. The coefficients fall
  // geometrically with the degree on a range where log h is analytic: a round whose fall,
  // continued up to the largest n, would still miss the tolerance halves the range at once.
  double previous = HUGE_VAL;
  while (finite) {
    const double tail = chebyshevTail(piece.logValue);
    if (tail <= 0.125 * kLikelihoodInterpolationTolerance) {
      bool matches = true;
      for (int k : {n / 4, (3 * n) / 4}) {
        const double x = at(std::cos(pi * (2 * k + 1) / (2 * n)));
        const double v = exact(x);
        matches =
            matches && std::isfinite(v) &&
            std::fabs(interpolatedLogLikelihood(piece, x) - v) <= kLikelihoodInterpolationTolerance;
      }
      if (matches) {
        likelihoodPieces_.push_back(std::move(piece));
        return;
      }
    }
    // Where the coefficients fall like rho^-k, each doubling of n squares the ratio of
    // successive tails: the tail expected at the largest n, from the last ratio.
    double expected = tail;
    for (double ratio = tail / previous, m = n; m < kMaxLikelihoodNodes; m *= 2) {
      ratio *= ratio;
      expected *= ratio;
    }
    if (n >= kMaxLikelihoodNodes || !(expected <= 0.125 * kLikelihoodInterpolationTolerance)) {
      break;
    }
    previous = tail;
    std::vector<double> node, value;
    for (int k = 0; k <= 2 * n && finite; ++k) {
      if (k % 2 == 0) {
        node.push_back(piece.node[static_cast<std::size_t>(k / 2)]);
        value.push_back(piece.logValue[static_cast<std::size_t>(k / 2)]);
        continue;
      }
      const double t = std::cos(pi * k / (2 * n));
      node.push_back(t);
      value.push_back(exact(at(t)));
      finite = std::isfinite(value.back());
    }
    piece.node = std::move(node);
    piece.logValue = std::move(value);
    n *= 2;
  }
  if (depth < kMaxLikelihoodSplits && interpolationBudget_ > 0) {
    const double mid = 0.5 * (from + to);
    addLikelihoodPiece(from, mid, logit, depth + 1);
    addLikelihoodPiece(mid, to, logit, depth + 1);
  }
}

double ConditionedPrior::exactLogLikelihood(double p) const {
  if (p <= 0.0) {
    return falsePositive_(pi_);
  }
  if (p >= 1.0) {
    return sensitivity_(pi_);
  }
  // pi = p s + q u: integrated over s while p <= 1/2 and over u beyond, so that the variable
  // of integration ranges over at least as much of [0, 1] as the other one.
  const double q = 1.0 - p;
  // Once the scan has found the top of f_prev h, an unresolved h whose bound puts f_prev h
  // below negligibleJoint_ counts as 0 (see there); before, only one below e^kNegligibleLog.
  const double negligible =
      std::isnan(negligibleJoint_) ? kNegligibleLog : negligibleJoint_ - prevalence_(p);
  return p <= 0.5 ? logLinearConvolution(sensitivity_, falsePositive_, p, q, negligible)
                  : logLinearConvolution(falsePositive_, sensitivity_, q, p, negligible);
}

double ConditionedPrior::logLinearConvolution(const LogBetaDensity& fx, const LogBetaDensity& fy,
                                              double wx, double wy, double negligible) const {
  // log int f_x(x) f_y(y(x)) / wy dx, y(x) = (pi - wx x) / wy, over the x that keep x and
  // y(x) in [0, 1].
  const double low = std::max(0.0, (pi_ - wy) / wx);
  const double high = std::min(1.0, pi_ / wx);
  if (!(high > low)) {
    return -kInfinity;
  }
  const double logWy = std::log(wy);
  const auto logIntegrand = [&](double x) {
    const LinearImage y = linearImage(wx, wy, x);
    return fx(x) + fy.at(y.value, y.complement) - logWy;
  };
  // The product of the two densities in x, each approximated by a normal one: f_x centred at
  // E x, f_y(y(x)) at (pi - wy E y) / wx with spread sd(y) wy / wx.
  const double varianceX = fx.sd() * fx.sd();
  const double centreY = (pi_ - wy * fy.mean()) / wx;
  const double sdY = fy.sd() * wy / wx;
  const double precision = 1.0 / varianceX + 1.0 / (sdY * sdY);
  const double centre =
      std::clamp((fx.mean() / varianceX + centreY / (sdY * sdY)) / precision, low, high);
  const double sd = 1.0 / std::sqrt(precision);
  // With no shape below 1 the log integrand is concave in x (a sum of concave functions of
  // affine maps of x), and its peak and curvature there are found exactly; the breaks are
  // spread about that peak. The normal approximation misses it by many of its widths when f_y
  // is taken far in its tail (a very well-known test, p near pi), and the scale at its breaks
  // then lies thousands of nats below the peak; it sets the breaks only where the peak is not
  // found (a shape below 1).
  std::vector<double> breaks;
  const LogConcavePeak peak = concavePeak(fx, fy, wx, wy, low, high, centre);
  const bool concave = std::isfinite(peak.x) && peak.sd > 0.0 && std::isfinite(peak.sd);
  if (concave) {
    addSpread(breaks, peak.x, peak.sd, {-10.0, -5.0, -2.0, 0.0, 2.0, 5.0, 10.0});
  } else {
    addSpread(breaks, centre, sd, {-10.0, -5.0, -2.0, 0.0, 2.0, 5.0, 10.0});
  }
  // The integrand is taken relative to its largest value: the peak's when the log integrand
  // is concave, else the largest at the breaks and the midpoint.
  double scale = concave ? logIntegrand(peak.x) : logIntegrand(0.5 * (low + high));
  if (!concave) {
    for (double x : breaks) {
      if (x > low && x < high) {
        scale = std::max(scale, logIntegrand(x));
      }
    }
  }
  if (!std::isfinite(scale)) {
    return scale > 0.0 ? scale : -kInfinity;
  }
  const auto integrand = [&](double x) { return std::exp(logIntegrand(x) - scale); };
  // The end powers: at x = low either x = 0 (f_x's first shape) or y = 1 (f_y's second); at
  // x = high either x = 1 (f_x's second shape) or y = 0 (f_y's first).
  EndPowers powers;
  powers.low = std::min(0.0, (low == 0.0 ? fx.shape1() : fy.shape2()) - 1.0);
  powers.high = std::min(0.0, (high == 1.0 ? fx.shape2() : fy.shape1()) - 1.0);
  QuadratureResult r = integrateAdaptive(integrand, piecesOf(low, high, breaks, powers),
                                         kLikelihoodTolerance, 0.0, kMaxLikelihoodPanels);
  // A peak narrower than the points that set the scale (at an end of the range, where the
  // normal approximation's centre is clamped) can overflow: the scale is raised until the
  // integrand fits, which cannot underflow its peak.
  for (int retry = 0; retry < kMaxScaleRetries && !std::isfinite(r.value); ++retry) {
    scale += kScaleRetryStep;
    r = integrateAdaptive(integrand, piecesOf(low, high, breaks, powers), kLikelihoodTolerance, 0.0,
                          kMaxLikelihoodPanels);
  }
  if (!r.converged || !(r.value > 0.0)) {
    if (r.value == 0.0) {
      return -kInfinity;
    }
    // A peak too narrow for the panel cap. Where the integrand is below e^kNegligibleLog
    // everywhere (an upper bound from the two densities' largest values over the range), no
    // caller can see it: a joint density that small is 0 in a double next to the e^-745 that
    // m(pi) would need, whatever the scale it is taken against within e^(-kNegligibleLog / 2).
    const double bound = largestLogIntegrand(fx, fy, wx, wy, low, high) + std::log(high - low);
    return bound < negligible ? -kInfinity : host::kNoAnswer;
  }
  return scale + std::log(r.value);
}

ConditionedPrior::LogConcaveSlope ConditionedPrior::concaveSlope(const LogBetaDensity& fx,
                                                                 const LogBetaDensity& fy,
                                                                 double wx, double wy,
                                                                 double x) const {
  const double ax = fx.shape1() - 1.0, bx = fx.shape2() - 1.0;
  const double ay = fy.shape1() - 1.0, by = fy.shape2() - 1.0;
  const double ratio = wx / wy;  // -dy/dx
  const LinearImage y = linearImage(wx, wy, x);
  return {(ax / x - bx / (1.0 - x)) - ratio * (ay / y.value - by / y.complement),
          -(ax / (x * x) + bx / ((1.0 - x) * (1.0 - x))) -
              ratio * ratio * (ay / (y.value * y.value) + by / (y.complement * y.complement))};
}

ConditionedPrior::LogConcavePeak ConditionedPrior::concavePeak(const LogBetaDensity& fx,
                                                               const LogBetaDensity& fy, double wx,
                                                               double wy, double low, double high,
                                                               double start) const {
  if (!(std::min({fx.shape1(), fx.shape2(), fy.shape1(), fy.shape2()}) >= 1.0) || !(high > low)) {
    return {host::kNoAnswer, 0.0};
  }
  // Newton's method on the slope, which decreases in x, kept inside the bracket [a, b] of the
  // sign change and bisecting it whenever a step would leave it. The peak only places the
  // breaks, so 1e-12 of the range is ample.
  double a = low;
  double b = high;
  double x = start > a && start < b ? start : 0.5 * (a + b);
  for (int step = 0; step < kMaxPeakSteps && b - a > 1e-15 * b; ++step) {
    const LogConcaveSlope at = concaveSlope(fx, fy, wx, wy, x);
    if (at.slope > 0.0) {
      a = x;
    } else {
      b = x;
    }
    double next = x - at.slope / at.curvature;
    if (!(next > a && next < b)) {
      next = 0.5 * (a + b);
    }
    const bool done = std::fabs(next - x) <= 1e-12 * (high - low);
    x = next;
    if (done) {
      break;
    }
  }
  const double curvature = concaveSlope(fx, fy, wx, wy, x).curvature;
  const double sd = curvature < 0.0 ? 1.0 / std::sqrt(-curvature) : 0.0;
  return {x, std::isfinite(sd) ? sd : 0.0};
}

double ConditionedPrior::largestLogIntegrand(const LogBetaDensity& fx, const LogBetaDensity& fy,
                                             double wx, double wy, double low, double high) const {
  // Each density is unimodal for shapes above 1: its largest value over a range is at its
  // mode clamped into the range. Otherwise it may be infinite at an end: no bound.
  const auto largest = [](const LogBetaDensity& f, double from, double to) {
    if (!(f.shape1() > 1.0 && f.shape2() > 1.0)) {
      return kInfinity;
    }
    const double mode = (f.shape1() - 1.0) / (f.shape1() + f.shape2() - 2.0);
    return f(std::clamp(mode, from, to));
  };
  const double yLow = std::clamp((pi_ - wx * high) / wy, 0.0, 1.0);
  const double yHigh = std::clamp((pi_ - wx * low) / wy, 0.0, 1.0);
  return largest(fx, low, high) + largest(fy, yLow, yHigh) - std::log(wy);
}

double ConditionedPrior::logJoint(double p) const {
  return prevalence_(p) + logLikelihood(p);
}

double ConditionedPrior::scaledJoint(double p) const {
  return std::exp(logJoint(p) - shift_);
}

ConditionedPrior::ConditionedPrior(const TestPriors& priors, double pi)
    : prevalence_(priors.prevalence),
      sensitivity_(priors.sensitivity),
      falsePositive_({priors.specificity.shape2, priors.specificity.shape1}),
      pi_(pi) {
  if (!(pi > 0.0 && pi < 1.0)) {
    logMarginal_ = host::kNoAnswer;
    return;
  }
  // Where the mass of f_prev h lies: a logit grid, the prior's spread, and the delta-method
  // centre of p = (pi - u) / (s - u) with its spread.
  std::vector<double> scan;
  for (int i = -kScanLogitRange; i <= kScanLogitRange; i += kScanLogitStep) {
    scan.push_back(1.0 / (1.0 + std::exp(-static_cast<double>(i))));
  }
  addSpread(scan, prevalence_.mean(), prevalence_.sd(), {-4.0, -2.0, -1.0, 0.0, 1.0, 2.0, 4.0});
  const double gap = sensitivity_.mean() - falsePositive_.mean();
  if (gap > 0.0) {
    const double centre = std::clamp((pi - falsePositive_.mean()) / gap, 0.0, 1.0);
    const double spread =
        std::hypot((1.0 - centre) * falsePositive_.sd(), centre * sensitivity_.sd()) / gap;
    addSpread(scan, centre, spread,
              {-12.0, -8.0, -5.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 5.0, 8.0, 12.0});
  }
  // h(pi | p) changes form where an end of its range of s does: at p = pi and p = 1 - pi.
  scan.push_back(pi);
  scan.push_back(1.0 - pi);
  scan.erase(
      std::remove_if(scan.begin(), scan.end(), [](double x) { return !(x > 0.0 && x < 1.0); }),
      scan.end());
  std::sort(scan.begin(), scan.end());
  scan.erase(std::unique(scan.begin(), scan.end()), scan.end());
  std::vector<double> logValue(scan.size());
  shift_ = -kInfinity;
  // First with every unresolved h counted as 0, which finds the top of the resolved values;
  // the unresolved points are then taken again against that top.
  negligibleJoint_ = kInfinity;
  std::vector<std::size_t> unresolved;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    logValue[i] = logJoint(scan[i]);
    if (std::isnan(logValue[i])) {
      unresolved.push_back(i);
      continue;
    }
    shift_ = std::max(shift_, logValue[i]);
  }
  // The mass integrand is exp(log f_prev h - shift): a joint value below e^-kNegligibleGap
  // of the scan's top is 0 in it whether or not h is resolved. The true top is at least the
  // scan's, so the level holds for any shift the retries below raise it to.
  negligibleJoint_ = std::isfinite(shift_) ? shift_ - kNegligibleGap : -kInfinity;
  for (std::size_t i : unresolved) {
    logValue[i] = std::isfinite(negligibleJoint_) ? logJoint(scan[i]) : host::kNoAnswer;
    if (std::isnan(logValue[i])) {
      logMarginal_ = logValue[i];
      return;
    }
  }
  if (!std::isfinite(shift_)) {
    // No mass that a double can show: m(pi) is 0 to double precision.
    logMarginal_ = shift_ < 0.0 ? -kInfinity : host::kNoAnswer;
    return;
  }
  // The scan points within kMassRange of the top, and one more on either side, cut the range
  // into the first panels; beyond them one panel to each end.
  std::size_t first = scan.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    if (logValue[i] >= shift_ - kMassRange) {
      first = std::min(first, i);
      last = i;
    }
  }
  first = first > 0 ? first - 1 : 0;
  last = std::min(scan.size() - 1, last + 1);
  std::vector<double> breaks(scan.begin() + static_cast<std::ptrdiff_t>(first),
                             scan.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  interpolateLikelihood(breaks.front(), breaks.back());
  breaks.push_back(pi);
  breaks.push_back(1.0 - pi);
  EndPowers powers;
  powers.low = std::min(prevalence_.shape1() - 1.0, 0.0);
  powers.high = std::min(prevalence_.shape2() - 1.0, 0.0);
  // The mass and the first two moments in one quadrature.
  const auto integrand = [&](double p) {
    const double y = scaledJoint(p);
    return std::array<double, 3>{y, p * y, p * p * y};
  };
  QuadratureResultOf<3> r = integrateAdaptiveOf<3>(integrand, piecesOf(0.0, 1.0, breaks, powers),
                                                   kMassTolerance, 0.0, kMaxMassPanels);
  for (int retry = 0; retry < kMaxScaleRetries && !std::isfinite(r.value[0]); ++retry) {
    shift_ += kScaleRetryStep;  // a peak between the scan points, far above them
    r = integrateAdaptiveOf<3>(integrand, piecesOf(0.0, 1.0, breaks, powers), kMassTolerance, 0.0,
                               kMaxMassPanels);
  }
  if (!r.converged || !(r.value[0] > 0.0) || !std::isfinite(r.value[0])) {
    logMarginal_ = host::kNoAnswer;
    return;
  }
  total_ = r.value[0];
  mean_ = r.value[1] / total_;
  sd_ = std::sqrt(std::max(0.0, r.value[2] / total_ - mean_ * mean_));
  logMarginal_ = shift_ + std::log(total_);
  pieces_ = std::move(r.pieces);
  for (const QuadraturePanelOf<3>& q : r.panels) {
    QuadraturePanel one;
    one.piece = q.piece;
    one.t0 = q.t0;
    one.t1 = q.t1;
    one.value[0] = q.value[0];
    one.error[0] = q.error[0];
    one.x = q.x;
    for (int i = 0; i < 15; ++i) {
      one.y[i][0] = q.y[i][0];
    }
    panels_.push_back(one);
  }
  const auto lowOf = [&](const QuadraturePanel& q) {
    const PieceMap& m = pieces_[static_cast<std::size_t>(q.piece)];
    return std::min(m.x(q.t0), m.x(q.t1));
  };
  std::sort(
      panels_.begin(), panels_.end(),
      [&](const QuadraturePanel& x, const QuadraturePanel& y) { return lowOf(x) < lowOf(y); });
  double sum = 0.0;
  for (const QuadraturePanel& q : panels_) {
    const PieceMap& m = pieces_[static_cast<std::size_t>(q.piece)];
    panelLow_.push_back(std::min(m.x(q.t0), m.x(q.t1)));
    panelHigh_.push_back(std::max(m.x(q.t0), m.x(q.t1)));
    before_.push_back(sum);
    sum += q.value[0];
  }
  panelEnds_ = panelLow_;
  panelEnds_.push_back(1.0);
  panelEnds_.front() = 0.0;
  // The nodes of the accepted panels, in increasing order, with their normalised densities.
  std::vector<std::pair<double, double>> samples;
  for (const QuadraturePanel& q : panels_) {
    for (int i = 0; i < 15; ++i) {
      samples.emplace_back(q.x[i], q.y[i][0] / total_);
    }
  }
  std::sort(samples.begin(), samples.end());
  for (const auto& [x, f] : samples) {
    sampleX_.push_back(x);
    sampleDensity_.push_back(f);
  }
  valid_ = true;
}

double ConditionedPrior::density(double p) const {
  return scaledJoint(p) / total_;
}

double ConditionedPrior::logDensity(double p) const {
  return logJoint(p) - shift_ - std::log(total_);
}

double ConditionedPrior::logSlope(double p) const {
  const double a = prevalence_.shape1() - 1.0;
  const double b = prevalence_.shape2() - 1.0;
  const double prior = (a == 0.0 ? 0.0 : a / p) - (b == 0.0 ? 0.0 : b / (1.0 - p));
  const double step = std::min({kSlopeStep * sd_, 0.5 * p, 0.5 * (1.0 - p)});
  const double likelihood = (logLikelihood(p + step) - logLikelihood(p - step)) / (2.0 * step);
  return prior + likelihood;
}

double ConditionedPrior::partialContent(std::size_t panel, double lo, double hi) const {
  const QuadraturePanel& q = panels_[panel];
  PieceMap m = pieces_[static_cast<std::size_t>(q.piece)];
  const double ta = m.t(lo);
  const double tb = m.t(hi);
  m.t0 = std::min(ta, tb);
  m.t1 = std::max(ta, tb);
  if (!(m.t1 > m.t0)) {
    return 0.0;
  }
  const auto integrand = [&](double p) { return scaledJoint(p); };
  const QuadratureResult r =
      integrateAdaptive(integrand, {m}, 0.0, kContentTolerance * total_, kMaxMassPanels);
  return r.value;
}

double ConditionedPrior::content(double lo, double hi) const {
  lo = std::max(lo, 0.0);
  hi = std::min(hi, 1.0);
  if (!(hi > lo)) {
    return 0.0;
  }
  // The panels that hold lo and hi.
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(panelLow_.begin(), panelLow_.end(), lo) - panelLow_.begin());
  i = i > 0 ? i - 1 : 0;
  std::size_t j = static_cast<std::size_t>(
      std::upper_bound(panelLow_.begin(), panelLow_.end(), hi) - panelLow_.begin());
  j = j > 0 ? j - 1 : 0;
  double sum = 0.0;
  if (i == j) {
    sum =
        lo <= panelLow_[i] && hi >= panelHigh_[i] ? panels_[i].value[0] : partialContent(i, lo, hi);
  } else {
    sum += lo <= panelLow_[i] ? panels_[i].value[0] : partialContent(i, lo, panelHigh_[i]);
    sum += before_[j] - before_[i + 1];
    sum += hi >= panelHigh_[j] ? panels_[j].value[0] : partialContent(j, panelLow_[j], hi);
  }
  return sum / total_;
}

}  // namespace betaplan::planning
