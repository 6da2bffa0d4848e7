// Method. The content g(l) = F(l + width) - F(l) has slope f(l + width) - f(l). A scan of g
// at kScanPoints evenly spaced starts finds the best one; the maximum lies within one
// spacing of it (g is smooth, and a local maximum of g narrower than a spacing would need a
// density mode narrower than that, which a posterior of a few thousand subjects does not
// have at the spacing used). There the slope changes sign from + to -, and bisection on its
// sign locates the stationary point to a width of kEndWidth; at an end of [0, 1 - width]
// where the slope does not change sign the end itself is the answer.
#include "planning/single_interval.h"

#include <algorithm>
#include <cmath>

namespace betaplan::planning {

namespace {

constexpr int kScanPoints = 2048;
constexpr double kEndWidth = 1e-15;
constexpr int kMaxBisectionSteps = 64;  // halves 1 / kScanPoints below kEndWidth

}  // namespace

SingleInterval bestSingleInterval(const posterior::BetaMixture& mixture, double width) {
  const double span = 1 - width;
  const auto content = [&](double l) {
    return mixture.cdf(std::min(1.0, l + width)) - mixture.cdf(l);
  };
  int best = 0;
  double bestContent = content(0.0);
  for (int i = 1; i <= kScanPoints; ++i) {
    const double c = content(span * i / kScanPoints);
    if (c > bestContent) {
      bestContent = c;
      best = i;
    }
  }
  const auto slope = [&](double l) { return mixture.density(l + width) - mixture.density(l); };
  double lo = span * std::max(0, best - 1) / kScanPoints;
  double hi = span * std::min(kScanPoints, best + 1) / kScanPoints;
  for (int step = 0; step < kMaxBisectionSteps && hi - lo > kEndWidth; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (slope(mid) > 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  SingleInterval result{bestContent, span * best / kScanPoints};
  for (double l : {lo, hi}) {
    const double c = content(l);
    if (c > result.content) {
      result = {c, l};
    }
  }
  return result;
}

double bestSingleIntervalContent(const posterior::BetaMixture& mixture, double width) {
  return bestSingleInterval(mixture, width).content;
}

}  // namespace betaplan::planning
