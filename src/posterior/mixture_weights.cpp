// Posterior mixture weights for one outcome; see mixture_weights.h.
//
// w_k(t) is proportional to P(K = k) P(Y + Z = t | K = k), where
// P(Y + Z = t | K = k) = sum_y P(Y = y) P(Z = t - y). Each k is first computed from the
// scaled, flushed probability vectors of Y and Z in plain doubles. When the flushed tails
// could matter to that sum (it is not at least 2^60 times their bound) and the k could carry
// a weight above 2^-996 of the largest, the k is computed again with every term's exponent.
#include "posterior/mixture_weights.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "posterior/beta_binomial_terms.h"
#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

constexpr double kResolvedAbove = 0x1p60;
constexpr int kUnresolvedWeightLog2 = -996;

struct Workspace {
  std::vector<double> scaledY, scaledZ;
  std::vector<double> mantissaY, mantissaZ;
  std::vector<int> exponentY, exponentZ;
};

// P(Y + Z = t | K = k) with every exponent kept: the terms P(Y = y) P(Z = t - y) as mantissa
// and exponent, summed on a common scale, over the normalising sums of both vectors.
Scaled exactConditional(const StudyModel& model, int k, int t, Workspace& w) {
  const int n = model.n;
  betaBinomialTerms(k, model.sensitivity.shape1, model.sensitivity.shape2, w.mantissaY,
                    w.exponentY);
  betaBinomialTerms(n - k, model.specificity.shape2, model.specificity.shape1, w.mantissaZ,
                    w.exponentZ);
  const Scaled sumY = sum(w.mantissaY, w.exponentY, 0, k);
  const Scaled sumZ = sum(w.mantissaZ, w.exponentZ, 0, n - k);
  const int yFirst = std::max(0, t - (n - k));
  const int yLast = std::min(k, t);
  std::vector<double> mantissa;
  std::vector<int> exponent;
  for (int y = yFirst; y <= yLast; ++y) {
    const Scaled term = multiply(
        {w.mantissaY[static_cast<std::size_t>(y)], w.exponentY[static_cast<std::size_t>(y)]},
        {w.mantissaZ[static_cast<std::size_t>(t - y)],
         w.exponentZ[static_cast<std::size_t>(t - y)]});
    mantissa.push_back(term.mantissa);
    exponent.push_back(term.exponent);
  }
  const Scaled total = sum(mantissa, exponent, 0, static_cast<int>(mantissa.size()) - 1);
  return divide(divide(total, sumY), sumZ);
}

}  // namespace

MixtureWeights mixtureWeights(const StudyModel& model, int positives) {
  if (!validModel(model) || positives < 0 || positives > model.n) {
    return {{}, Status::invalid};
  }
  const int n = model.n;
  const int t = positives;
  std::vector<double> weight(static_cast<std::size_t>(n) + 1, 0.0);
  if (model.perfectTest) {
    weight[static_cast<std::size_t>(t)] = 1.0;
    return {weight, Status::converged};
  }

  // P(K = k) up to a common factor.
  std::vector<double> mantissaK;
  std::vector<int> exponentK;
  betaBinomialTerms(n, model.prevalence.shape1, model.prevalence.shape2, mantissaK, exponentK);

  Workspace w;
  std::vector<Scaled> joint(static_cast<std::size_t>(n) + 1);
  std::vector<Scaled> upper(static_cast<std::size_t>(n) + 1);
  std::vector<char> resolved(static_cast<std::size_t>(n) + 1, 0);
  int largest = INT_MIN / 2;
  for (int k = 0; k <= n; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    int firstY = 0, lastY = 0, firstZ = 0, lastZ = 0;
    const double sumY = scaledBetaBinomial(k, model.sensitivity.shape1, model.sensitivity.shape2,
                                           w.scaledY, w.mantissaY, w.exponentY, firstY, lastY);
    const double sumZ =
        scaledBetaBinomial(n - k, model.specificity.shape2, model.specificity.shape1, w.scaledZ,
                           w.mantissaZ, w.exponentZ, firstZ, lastZ);
    const int yFirst = std::max({0, t - (n - k), firstY, t - lastZ});
    const int yLast = std::min({k, t, lastY, t - firstZ});
    double convolution = 0.0;
    for (int y = yFirst; y <= yLast; ++y) {
      convolution +=
          w.scaledY[static_cast<std::size_t>(y)] * w.scaledZ[static_cast<std::size_t>(t - y)];
    }
    // What the flushed tails can add to the sum: each flushed entry is below kFlushBelow and
    // meets entries of the other vector that sum to its total.
    const double bound = 2.0 * kFlushBelow * (sumY + sumZ);
    const Scaled k_term = {mantissaK[kk], exponentK[kk]};
    const Scaled denominator = {sumY * sumZ, 0};
    joint[kk] = divide(multiply(k_term, {convolution, 0}), denominator);
    upper[kk] = divide(multiply(k_term, {convolution + bound, 0}), denominator);
    if (convolution >= kResolvedAbove * bound) {
      resolved[kk] = 1;
      largest = std::max(largest, scaledLog2(joint[kk]));
    }
  }
  // Recompute the k whose tails could matter and whose weight could be above 2^-996.
  for (int k = 0; k <= n; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    if (resolved[kk] || scaledLog2(upper[kk]) < largest + kUnresolvedWeightLog2 - 2) {
      continue;
    }
    joint[kk] = multiply({mantissaK[kk], exponentK[kk]}, exactConditional(model, k, t, w));
  }

  std::vector<double> mantissa(static_cast<std::size_t>(n) + 1);
  std::vector<int> exponent(static_cast<std::size_t>(n) + 1);
  for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
    mantissa[k] = joint[k].mantissa;
    exponent[k] = joint[k].exponent;
  }
  const Scaled total = sum(mantissa, exponent, 0, n);
  if (!(total.mantissa > 0.0)) {
    return {{}, Status::invalid};
  }
  for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
    weight[k] = toDouble(divide(joint[k], total), 0);
  }
  return {weight, Status::converged};
}

}  // namespace betaplan::posterior
