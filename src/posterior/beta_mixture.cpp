// The posterior mixture of Beta distributions; see beta_mixture.h.
//
// One evaluation at x walks the kept components outward from the k where d_k(x) is largest
// (d_(k+1) / d_k = x / (1 - x) * (q_k - 1) / (p_k + 1) decreases in k, so that k is the first
// with x s - a - 1 <= k), using the precomputed ratios p_k / q_k. The distribution function
// is gathered without storing the d_k:
//   sum_k w_k I_x(p_k, q_k) = W I_x(p_last, q_last) + sum_(j < last) d_j C_j,
//   sum_k w_k (1 - I_x(p_k, q_k)) = W (1 - I_x(p_first, q_first)) + sum_(j < last) d_j (W - C_j),
// with C_j = w_first + ... + w_j and W the kept weight; both are sums of positive terms.
//
// The walk stops once the components left cannot change any sum asked for by kWalkStop of
// it. Their terms are bounded by the d_k reached times their count, times the largest weight
// (or partial weight sum) among them: past the components that carry the weight, the walk
// stops where the weights have fallen, not where d_k alone has. The slope, a sum of terms of
// both signs, is held to kWalkStop of the larger of its value and the rounding of its terms
// (DBL_EPSILON times the sum of their magnitudes): at a turning point its value is below
// that rounding, and terms the rounding already swamps need not be walked.
#include "posterior/beta_mixture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "host/no_answer.h"
#include "host/rmath_host.h"
#include "posterior/limits.h"
#include "posterior/mixture_weights.h"

namespace betaplan::posterior {

namespace {

// The walk over the components stops when what is left cannot change the density or either
// distribution sum by more than this fraction.
constexpr double kWalkStop = 0x1p-60;
// The test runs at every kWalkCheck-th component: the few components walked past the point
// where it would first hold only add to the accuracy, and the test costs more than a term.
constexpr int kWalkCheck = 4;

}  // namespace

BetaMixture::BetaMixture(BetaShapes prior, int n, const std::vector<double>& weight)
    : prior_(prior), n_(n), valid_(false), first_(0), last_(-1), dropped_(0.0) {
  if (n < 0 || weight.size() != static_cast<std::size_t>(n) + 1 ||
      !(std::isfinite(prior.shape1) && prior.shape1 > 0.0) ||
      !(std::isfinite(prior.shape2) && prior.shape2 > 0.0)) {
    return;
  }
  double total = 0.0;
  for (double w : weight) {
    if (!(w >= 0.0) || !std::isfinite(w)) {
      return;
    }
    total += w;
  }
  if (!(total > 0.0)) {
    return;
  }
  weight_ = weight;
  // Drop the smaller of the two outer weights while the dropped total stays within the bound.
  first_ = 0;
  last_ = n;
  while (first_ < last_) {
    const double left = weight_[static_cast<std::size_t>(first_)];
    const double right = weight_[static_cast<std::size_t>(last_)];
    const double smaller = std::min(left, right);
    if (dropped_ + smaller > kDroppedMass * total) {
      break;
    }
    dropped_ += smaller;
    if (left <= right) {
      ++first_;
    } else {
      --last_;
    }
  }
  dropped_ /= total;
  const std::size_t count = static_cast<std::size_t>(last_ - first_) + 1;
  ratio_.resize(count);
  below_.resize(count);
  above_.resize(count);
  peakBelow_.resize(count);
  peakAbove_.resize(count);
  double running = 0.0;
  double peak = 0.0;
  for (int k = first_; k <= last_; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - first_);
    ratio_[i] = (prior_.shape1 + k) / (prior_.shape2 + (n_ - k));
    running += weight_[static_cast<std::size_t>(k)];
    below_[i] = running;
    peak = std::max(peak, weight_[static_cast<std::size_t>(k)]);
    peakBelow_[i] = peak;
  }
  kept_ = running;
  running = 0.0;
  peak = 0.0;
  for (int k = last_; k >= first_; --k) {
    const std::size_t i = static_cast<std::size_t>(k - first_);
    above_[i] = running;  // kept weight of the components above k
    running += weight_[static_cast<std::size_t>(k)];
    peak = std::max(peak, weight_[static_cast<std::size_t>(k)]);
    peakAbove_[i] = peak;
  }
  computeMoments();
  valid_ = true;
}

BetaMixture BetaMixture::posterior(const StudyModel& model, int positives) {
  const MixtureWeights w = mixtureWeights(model, positives);
  if (w.status == Status::invalid) {
    return BetaMixture(model.prevalence, -1, {});
  }
  return BetaMixture(model.prevalence, model.n, w.weight);
}

BetaMixture::Evaluation BetaMixture::evaluate(double x, bool wantCdf, bool wantSlope,
                                              bool logScale) const {
  Evaluation out{0.0, 0.0, 0.0, 0.0, 0.0};
  const double a = prior_.shape1;
  const double b = prior_.shape2;
  const double s = a + b + n_;
  const double oddsBelow = (1.0 - x) / x;  // d_(k-1) = d_k * oddsBelow * p_k / q_k
  // The k of the largest d_k, within the kept range.
  double start = std::ceil(x * s - a - 1.0);
  start = std::min(std::max(start, static_cast<double>(first_)), static_cast<double>(last_));
  const int top = static_cast<int>(start);
  const double p0 = a + top;
  const double q0 = b + (n_ - top);
  const double logD0 = std::log(x) + host::dbeta(x, p0, q0, 1) - std::log(p0);
  // On the log scale the walk runs relative to the largest term, which never underflows, and
  // the factor 1 / x of every density term goes into the scale (it overflows for subnormal x).
  const double d0 = logScale ? 1.0 : std::exp(logD0);
  out.logScale = logScale ? logD0 - std::log(x) : 0.0;
  const double invX = 1.0 / x;
  const double densityFactor = logScale ? 1.0 : invX;
  const double invOneMinusX = 1.0 / (1.0 - x);
  // The anchors of the two distribution sums come first: the walk's stopping test needs them.
  double lowerSum = 0.0;
  double upperSum = 0.0;
  if (wantCdf) {
    lowerSum = kept_ * host::pbeta(x, a + last_, b + (n_ - last_), 1, 0);
    upperSum = kept_ * host::pbeta(x, a + first_, b + (n_ - first_), 0, 0);
  }
  double density = 0.0;
  double slope = 0.0;
  double slopeMagnitude = 0.0;  // the sum of the slope terms' magnitudes
  auto add = [&](int k, double d) {
    const std::size_t i = static_cast<std::size_t>(k - first_);
    const double p = a + k;
    const double q = b + (n_ - k);
    const double component = weight_[static_cast<std::size_t>(k)] * p * d * densityFactor;
    density += component;
    const double slopeTerm = component * ((p - 1.0) * invX - (q - 1.0) * invOneMinusX);
    slope += slopeTerm;
    slopeMagnitude += std::fabs(slopeTerm);
    if (k < last_) {
      lowerSum += d * below_[i];
      upperSum += d * above_[i];
    }
  };
  // The d_k decrease away from the top and p_k is at most s: `remaining` components whose
  // d_k are at most d, whose weights are at most `peak` and whose partial weight sums are
  // at most `lowerCap` and `upperCap`, cannot add more than kWalkStop of a sum once the test
  // holds. A component negligible in the density can still carry the slope: near 0, where
  // the density of a = 1 is flat, the slope of the next component is of the same size as
  // the density. Each slope term is at most its density term times s / x + s / (1 - x).
  const double slopeScale = s * invX + s * invOneMinusX;
  auto negligible = [&](double d, int remaining, double peak, double lowerCap, double upperCap) {
    const double rest = d * remaining;
    const double densityRest = rest * peak * s * densityFactor;
    return densityRest <= kWalkStop * density &&
           (!wantSlope ||
            densityRest * slopeScale <=
                kWalkStop * std::max(std::fabs(slope), DBL_EPSILON * slopeMagnitude)) &&
           (!wantCdf ||
            (rest * lowerCap <= kWalkStop * lowerSum && rest * upperCap <= kWalkStop * upperSum));
  };
  if (d0 > 0.0) {
    add(top, d0);
    double d = d0;
    // Down: the partial sums C_j fall with j, the W - C_j are at most W.
    for (int k = top; k > first_; --k) {
      d *= oddsBelow * ratio_[static_cast<std::size_t>(k - first_)];
      const std::size_t i = static_cast<std::size_t>(k - 1 - first_);
      if (!(d > 0.0) || ((top - k) % kWalkCheck == 0 &&
                         negligible(d, k - first_, peakBelow_[i], below_[i], kept_))) {
        break;
      }
      add(k - 1, d);
    }
    d = d0;
    // Up: the C_j are at most W, the W - C_j fall with j.
    for (int k = top + 1; k <= last_; ++k) {
      d /= oddsBelow * ratio_[static_cast<std::size_t>(k - first_)];
      const std::size_t i = static_cast<std::size_t>(k - first_);
      if (!(d > 0.0) || ((k - top) % kWalkCheck == 0 &&
                         negligible(d, last_ - k + 1, peakAbove_[i], kept_, above_[i]))) {
        break;
      }
      add(k, d);
    }
  }
  out.density = density / kept_;
  out.slope = slope / kept_;
  out.lower = lowerSum / kept_;
  out.upper = upperSum / kept_;
  return out;
}

double BetaMixture::density(double x) const {
  if (!valid_ || std::isnan(x) || x < 0.0 || x > 1.0) {
    return host::kNoAnswer;
  }
  if (x == 0.0 || x == 1.0) {
    // Only the components with a shape at most 1 at that end have a non-zero density there.
    const int k = x == 0.0 ? 0 : n_;
    if (k < first_ || k > last_) {
      return 0.0;
    }
    const double w = weight_[static_cast<std::size_t>(k)];
    const double d = host::dbeta(x, prior_.shape1 + k, prior_.shape2 + (n_ - k), 0);
    return w == 0.0 ? 0.0 : w * d / kept_;
  }
  if (x < DBL_MIN) {
    // 1 / x overflows at a subnormal x: the density comes from the log scale.
    return std::exp(logDensity(x));
  }
  return evaluate(x, false, false).density;
}

double BetaMixture::logDensity(double x) const {
  if (!valid_ || !(x > 0.0 && x < 1.0)) {
    return std::log(density(x));
  }
  const Evaluation e = evaluate(x, false, false, true);
  return e.logScale + std::log(e.density);
}

BetaMixture::LogDensityValue BetaMixture::logDensityWithSlope(double x) const {
  if (!valid_ || !(x > 0.0 && x < 1.0)) {
    return {host::kNoAnswer, host::kNoAnswer};
  }
  const Evaluation e = evaluate(x, false, true, true);
  return {e.logScale + std::log(e.density), e.slope / e.density};
}

BetaMixture::DensityValue BetaMixture::densityWithSlope(double x) const {
  if (!valid_ || !(x > 0.0 && x < 1.0)) {
    return {host::kNoAnswer, host::kNoAnswer};
  }
  const Evaluation e = evaluate(x, false, true);
  return {e.density, e.slope};
}

double BetaMixture::cdf(double x, bool lowerTail) const {
  if (!valid_ || std::isnan(x) || x < 0.0 || x > 1.0) {
    return host::kNoAnswer;
  }
  if (x == 0.0 || x == 1.0) {
    return (x == 0.0) == lowerTail ? 0.0 : 1.0;
  }
  const Evaluation e = evaluate(x, true, false);
  return lowerTail ? e.lower : e.upper;
}

// Splits a bracket [lo, hi] of [0, 1]: geometrically in x near 0 and in 1 - x near 1, so that
// a quantile or an end at 1e-200 is reached in tens of steps, arithmetically in between.
double splitBracket(double lo, double hi) {
  double split = 0.5 * (lo + hi);
  if (hi <= 0.5 && (lo == 0.0 || hi > 4.0 * lo)) {
    split = lo > 0.0 ? std::sqrt(lo) * std::sqrt(hi) : hi * 0x1p-64;
  } else if (lo >= 0.5 && (hi == 1.0 || 1.0 - lo > 4.0 * (1.0 - hi))) {
    const double l = 1.0 - hi;
    const double h = 1.0 - lo;
    split = 1.0 - (l > 0.0 ? std::sqrt(l) * std::sqrt(h) : h * 0x1p-64);
  }
  // Near 1 the geometric split can round onto an end: the midpoint is taken instead.
  return split > lo && split < hi ? split : 0.5 * (lo + hi);
}

double BetaMixture::quantile(double p, bool lowerTail) const {
  if (!valid_ || std::isnan(p) || p < 0.0 || p > 1.0) {
    return host::kNoAnswer;
  }
  // The smaller tail is solved, for its accuracy.
  bool lower = lowerTail;
  double target = p;
  if (target > 0.5) {
    target = 1.0 - target;
    lower = !lower;
  }
  if (target == 0.0) {
    return lower ? 0.0 : 1.0;
  }
  double lo = 0.0;
  double hi = 1.0;
  double x = std::min(std::max(mean(), 1e-300), 1.0 - 1e-16);
  for (int step = 0; step < kMaxQuantileSteps; ++step) {
    const Evaluation e = evaluate(x, true, false);
    // g(x) = F(x) - target for the lower tail, target - F_upper(x) for the upper: increasing.
    const double g = lower ? e.lower - target : target - e.upper;
    if (g == 0.0) {
      return x;
    }
    if (g < 0.0) {
      lo = x;
    } else {
      hi = x;
    }
    // Relative to the distance to the nearer end, so that quantiles near 0 or 1 keep digits.
    if (hi - lo <= std::max(kEndTolerance * std::min(hi, 1.0 - lo), 4.0 * DBL_EPSILON * hi)) {
      break;
    }
    double next = e.density > 0.0 ? x - g / e.density : host::kNoAnswer;
    // Newton moves towards the root at most tenfold per step in the distance to an end.
    if (!(next > lo && next < hi) || next < 0.1 * x || 1.0 - next < 0.1 * (1.0 - x)) {
      next = splitBracket(lo, hi);
    }
    x = next;
  }
  return x;
}

double BetaMixture::mean() const {
  return valid_ ? mean_ : host::kNoAnswer;
}

double BetaMixture::sd() const {
  return valid_ ? sd_ : host::kNoAnswer;
}

void BetaMixture::computeMoments() {
  const double s = prior_.shape1 + prior_.shape2 + n_;
  double total = 0.0;
  for (int k = first_; k <= last_; ++k) {
    total += weight_[static_cast<std::size_t>(k)] * ((prior_.shape1 + k) / s);
  }
  mean_ = total / kept_;
  // Within-component variance plus the spread of the component means about the mean.
  const double m = mean_;
  total = 0.0;
  for (int k = first_; k <= last_; ++k) {
    const double mk = (prior_.shape1 + k) / s;
    const double spread = mk - m;
    total += weight_[static_cast<std::size_t>(k)] * (mk * (1.0 - mk) / (s + 1.0) + spread * spread);
  }
  sd_ = std::sqrt(total / kept_);
}

}  // namespace betaplan::posterior
