// Posterior mixture weights for one outcome; see mixture_weights.h.
//
// w_k(t) is proportional to P(K = k) P(Y + Z = t | K = k), with
// P(Y + Z = t | K = k) = sum_y P(Y = y) P(Z = t - y). Only the terms the sum needs are
// built: each Beta-binomial vector is walked by its ratio recurrence from i = 0, anchored at
//   P(X = 0) = prod_(j < m) (beta + j) / (alpha + beta + j)   for X ~ BetaBinomial(m, alpha, beta),
// itself a recurrence in m, so no vector is normalised by a sum over terms the outcome does
// not reach. Every value keeps its own binary exponent: no term underflows, whatever P(T = t).
// When t > n / 2 the negatives are counted instead (n - t = (K - Y) + (n - K - Z), with the
// shapes of both test priors swapped), which bounds the walks by min(t, n - t) per k.
#include "posterior/mixture_weights.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "posterior/beta_binomial_terms.h"
#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

// P(X = 0) for X ~ BetaBinomial(m, alpha, beta), m = 0..n: anchor[m].
std::vector<Scaled> zeroProbabilities(int n, double alpha, double beta) {
  std::vector<Scaled> anchor(static_cast<std::size_t>(n) + 1);
  Scaled value{0.5, 1};
  anchor[0] = value;
  // (beta + m) / (alpha + beta + m), divided as mantissas and exponents (beta subnormal
  // beside a large alpha would underflow to 0); where alpha + beta overflows (shapes near
  // the largest double) as 1 / (1 + alpha / (beta + m)).
  const bool overflows = !std::isfinite(alpha + beta);
  for (int m = 0; m < n; ++m) {
    Scaled ratio{1.0 / (1.0 + alpha / (beta + m)), 0};
    if (!overflows) {
      int numeratorExponent = 0;
      int denominatorExponent = 0;
      const double numerator = std::frexp(beta + m, &numeratorExponent);
      const double denominator = std::frexp((alpha + beta) + m, &denominatorExponent);
      ratio = {numerator / denominator, numeratorExponent - denominatorExponent};
    }
    value = multiply(value, ratio);
    anchor[static_cast<std::size_t>(m) + 1] = value;
  }
  return anchor;
}

// sum_y P(Y = y) P(Z = t - y) over y = first..last, on the scale of the largest exponent.
// Mantissas lie within [2^-256, 2^256], so each product is an ordinary double and the
// exponents alone choose the scale; a term 2^-1074 below the largest exponent is below
// 2^-560 of the sum and is left out.
Scaled convolutionTerm(int first, int last, int t, const std::vector<double>& mantissaY,
                       const std::vector<int>& exponentY, const std::vector<double>& mantissaZ,
                       const std::vector<int>& exponentZ) {
  int reference = INT_MIN / 2;
  for (int y = first; y <= last; ++y) {
    reference = std::max(reference, exponentY[static_cast<std::size_t>(y)] +
                                        exponentZ[static_cast<std::size_t>(t - y)]);
  }
  double total = 0.0;
  int factorExponent = INT_MIN;
  double factor = 0.0;
  for (int y = first; y <= last; ++y) {
    const std::size_t z = static_cast<std::size_t>(t - y);
    const int e = exponentY[static_cast<std::size_t>(y)] + exponentZ[z];
    if (e != factorExponent) {
      factorExponent = e;
      factor = e - reference < -1074 ? 0.0 : std::ldexp(1.0, e - reference);
    }
    total += (mantissaY[static_cast<std::size_t>(y)] * mantissaZ[z]) * factor;
  }
  return multiply({total, reference}, {1.0, 0});
}

}  // namespace

MixtureWeights mixtureWeights(const StudyModel& model, int positives) {
  if (!validModel(model) || positives < 0 || positives > model.n) {
    return {{}, Status::invalid};
  }
  const int n = model.n;
  std::vector<double> weight(static_cast<std::size_t>(n) + 1, 0.0);
  if (model.perfectTest) {
    weight[static_cast<std::size_t>(positives)] = 1.0;
    return {weight, Status::converged};
  }
  // Counting the negatives swaps each test prior's shapes.
  const bool negatives = 2 * positives > n;
  const int t = negatives ? n - positives : positives;
  // Y ~ BetaBinomial(k, ySuccess, yFailure), Z ~ BetaBinomial(n - k, zSuccess, zFailure).
  const double ySuccess = negatives ? model.sensitivity.shape2 : model.sensitivity.shape1;
  const double yFailure = negatives ? model.sensitivity.shape1 : model.sensitivity.shape2;
  const double zSuccess = negatives ? model.specificity.shape1 : model.specificity.shape2;
  const double zFailure = negatives ? model.specificity.shape2 : model.specificity.shape1;
  const std::vector<Scaled> anchorY = zeroProbabilities(n, ySuccess, yFailure);
  const std::vector<Scaled> anchorZ = zeroProbabilities(n, zSuccess, zFailure);

  // P(K = k) up to a common factor.
  std::vector<double> mantissaK;
  std::vector<int> exponentK;
  betaBinomialTerms(n, model.prevalence.shape1, model.prevalence.shape2, mantissaK, exponentK);

  const std::size_t width = static_cast<std::size_t>(t) + 1;
  std::vector<double> mantissaY(width), mantissaZ(width);
  std::vector<int> exponentY(width), exponentZ(width);
  std::vector<double> jointMantissa(static_cast<std::size_t>(n) + 1);
  std::vector<int> jointExponent(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    const int yFirst = std::max(0, t - (n - k));
    const int yLast = std::min(k, t);
    betaBinomialWalk(k, yLast, ySuccess, yFailure, anchorY[static_cast<std::size_t>(k)], mantissaY,
                     exponentY);
    betaBinomialWalk(n - k, t - yFirst, zSuccess, zFailure,
                     anchorZ[static_cast<std::size_t>(n - k)], mantissaZ, exponentZ);
    const Scaled conditional =
        convolutionTerm(yFirst, yLast, t, mantissaY, exponentY, mantissaZ, exponentZ);
    const Scaled joint =
        multiply({mantissaK[static_cast<std::size_t>(k)], exponentK[static_cast<std::size_t>(k)]},
                 conditional);
    jointMantissa[static_cast<std::size_t>(k)] = joint.mantissa;
    jointExponent[static_cast<std::size_t>(k)] = joint.exponent;
  }

  const Scaled total = sum(jointMantissa, jointExponent, 0, n);
  if (!(total.mantissa > 0.0)) {
    return {{}, Status::invalid};
  }
  for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
    weight[k] = toDouble(divide({jointMantissa[k], jointExponent[k]}, total), 0);
  }
  return {weight, Status::converged};
}

}  // namespace betaplan::posterior
