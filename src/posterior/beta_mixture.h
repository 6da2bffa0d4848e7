// The posterior of the prevalence: the mixture sum_k w_k Beta(a + k, b + n - k).
//
// Every component has the same shape sum s = a + b + n, which lets one host call anchor the
// whole family at a point x: with p = a + k, q = s - p,
//   d_k(x) = x^p (1 - x)^(q - 1) / (p B(p, q)) = x dbeta(x; p, q) / p,
//   d_(k-1)(x) = d_k(x) (1 - x) / x * p / q,
//   I_x(p, q) = I_x(p + 1, q - 1) + d_k(x),
// so the component distribution functions are sums of positive terms taken from the top
// component down (no cancellation), and the densities are dbeta = p d_k / x. The d_k are
// computed from the k where they are largest outward, so the anchor never underflows.
//
// The mixture leaves out only its outermost components whose weights sum to at most
// kDroppedMass (droppedMass() is that sum); each evaluation then stops walking once the
// components left cannot change a sum by 2^-60 of it, so tails keep their relative accuracy.
#ifndef BETAPLAN_POSTERIOR_BETA_MIXTURE_H
#define BETAPLAN_POSTERIOR_BETA_MIXTURE_H

#include <vector>

#include "posterior/study_model.h"

namespace betaplan::posterior {

class BetaMixture {
 public:
  // Components Beta(a + k, b + n - k), k = 0..n, with the given weights (n + 1 of them,
  // summing to 1). valid() is false for bad shapes or weights.
  BetaMixture(BetaShapes prior, int n, const std::vector<double>& weight);
  // The posterior after t positives (weights by mixtureWeights()).
  static BetaMixture posterior(const StudyModel& model, int positives);

  bool valid() const { return valid_; }
  int n() const { return n_; }
  BetaShapes prior() const { return prior_; }
  int first() const { return first_; }  // kept components first..last
  int last() const { return last_; }
  double weight(int k) const { return weight_[static_cast<std::size_t>(k)]; }
  double droppedMass() const { return dropped_; }

  // Density at x in [0, 1]; +infinity at 0 (at 1) when a kept component has a + k < 1
  // (b + n - k < 1) and positive weight. NaN for x outside [0, 1] or NaN.
  double density(double x) const;
  // Density and its derivative at x in (0, 1).
  struct DensityValue {
    double density;
    double slope;
  };
  DensityValue densityWithSlope(double x) const;
  // log f(x) at x in [0, 1] (-infinity where f is 0, +infinity where it is infinite) and,
  // at x in (0, 1), with d log f / dx. Computed on the scale of the largest component at x,
  // so it stays finite where the density itself underflows.
  struct LogDensityValue {
    double logDensity;
    double logSlope;
  };
  double logDensity(double x) const;
  LogDensityValue logDensityWithSlope(double x) const;
  // P(X <= x) (lowerTail) or P(X > x); NaN for x outside [0, 1] or NaN.
  double cdf(double x, bool lowerTail = true) const;
  // The x with cdf(x, lowerTail) = p, by a safeguarded Newton search on [0, 1]; NaN for p
  // outside [0, 1]. Accurate to a relative bracket width of kEndTolerance.
  double quantile(double p, bool lowerTail = true) const;

  double mean() const;
  double sd() const;

 private:
  struct Evaluation {
    double density;
    double slope;
    double lower;     // P(X <= x), when asked for
    double upper;     // P(X > x), when asked for
    double logScale;  // density and slope are exp(logScale) times the values above
  };
  // Everything at one x in (0, 1) from one walk over the components. With logScale the
  // density and slope are left on the scale of the largest component (no distribution sums).
  Evaluation evaluate(double x, bool wantCdf, bool wantSlope, bool logScale = false) const;
  // The mean and sd of the kept components, once (the searches ask for them often).
  void computeMoments();

  BetaShapes prior_;
  int n_;
  bool valid_;
  std::vector<double> weight_;
  int first_;
  int last_;
  double dropped_;
  double kept_ = 0.0;  // sum of the kept weights
  double mean_ = 0.0;
  double sd_ = 0.0;
  std::vector<double> ratio_;      // p_k / q_k, k = first..last
  std::vector<double> below_;      // w_first + ... + w_k
  std::vector<double> above_;      // w_(k+1) + ... + w_last
  std::vector<double> peakBelow_;  // max(w_first, ..., w_k)
  std::vector<double> peakAbove_;  // max(w_k, ..., w_last)
};

// Splits a bracket [lo, hi] within [0, 1] (geometrically near the ends).
double splitBracket(double lo, double hi);

}  // namespace betaplan::posterior

#endif
