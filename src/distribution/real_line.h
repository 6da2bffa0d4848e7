// R's d/p conventions for a distribution on [0, 1] evaluated anywhere on the real line: the
// density is 0 outside [0, 1]; the distribution function is 0 below 0 and 1 above 1 (the
// other way round for the upper tail). Inside [0, 1], and for NaN, the distribution answers
// itself. `Distribution` has density(x) and cdf(x, lowerTail) defined on [0, 1].
#ifndef BETAPLAN_DISTRIBUTION_REAL_LINE_H
#define BETAPLAN_DISTRIBUTION_REAL_LINE_H

#include <cmath>

namespace betaplan::distribution {

template <class Distribution>
double densityOnLine(const Distribution& d, double x) {
  if (x < 0.0 || x > 1.0) {
    return 0.0;
  }
  return d.density(x);
}

template <class Distribution>
double cdfOnLine(const Distribution& d, double x, bool lowerTail) {
  if (x < 0.0) {
    return lowerTail ? 0.0 : 1.0;
  }
  if (x > 1.0) {
    return lowerTail ? 1.0 : 0.0;
  }
  return d.cdf(x, lowerTail);
}

}  // namespace betaplan::distribution

#endif
