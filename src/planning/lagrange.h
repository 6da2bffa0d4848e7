// Local Lagrange interpolation on the nodes of the default route: the k of the rows, the t of
// the sampled outcomes and of the predictive's grid.
#ifndef BETAPLAN_PLANNING_LAGRANGE_H
#define BETAPLAN_PLANNING_LAGRANGE_H

#include <algorithm>
#include <cmath>

namespace betaplan::planning {

// Points of one interpolant: 8, fewer only where fewer nodes are at hand.
constexpr int kStencilPoints = 8;

// The first of `count` consecutive nodes, among nodes lo .. hi, around the gap after node i:
// as many on either side of the gap as the ends allow.
inline int stencilStart(int i, int count, int lo, int hi) {
  return std::max(lo, std::min(i - kStencilPoints / 2 + 1, hi - count + 1));
}

// weight[l] = prod_{r != l} (at - x(r)) / (x(l) - x(r)), l = 0 .. count - 1.
template <class Point>
void lagrangeWeights(int count, Point x, double at, double* weight) {
  for (int l = 0; l < count; ++l) {
    const double xl = x(l);
    double product = 1.0;
    for (int r = 0; r < count; ++r) {
      if (r != l) {
        const double xr = x(r);
        product *= (at - xr) / (xl - xr);
      }
    }
    weight[l] = product;
  }
}

// exp of the interpolant of log y(l) at `at`; 0 when some y(l) is not positive.
template <class Point, class Value>
double logLagrange(int count, Point x, Value y, double at) {
  double weight[kStencilPoints];
  lagrangeWeights(count, x, at, weight);
  double logValue = 0.0;
  for (int l = 0; l < count; ++l) {
    const double v = y(l);
    if (!(v > 0.0)) {
      return 0.0;
    }
    logValue += weight[l] * std::log(v);
  }
  return std::exp(logValue);
}

}  // namespace betaplan::planning

#endif
