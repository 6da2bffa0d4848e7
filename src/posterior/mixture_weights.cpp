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
#include <functional>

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

Scaled sumOfTwo(Scaled a, Scaled b) {
  const std::vector<double> m = {a.mantissa, b.mantissa};
  const std::vector<int> e = {a.exponent, b.exponent};
  return sum(m, e, 0, 1);
}

// a <= b for positive Scaled values (zero mantissas allowed).
bool atMost(Scaled a, Scaled b) {
  if (!(a.mantissa > 0.0)) {
    return true;
  }
  if (!(b.mantissa > 0.0)) {
    return false;
  }
  const Scaled ratio = divide(a, b);
  return toDouble(ratio, 0) <= 1.0 && scaledLog2(ratio) <= 1;
}

}  // namespace

MixtureWeights mixtureWeights(const StudyModel& model, int positives, bool everyK) {
  if (!validModel(model) || positives < 0 || positives > model.n) {
    return {{}, Status::invalid};
  }
  const int n = model.n;
  std::vector<double> weight(static_cast<std::size_t>(n) + 1, 0.0);
  if (model.perfectTest) {
    weight[static_cast<std::size_t>(positives)] = 1.0;
    MixtureWeights out{weight, Status::converged};
    out.first = positives;
    out.last = positives;
    return out;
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
  // P(K = k, T = t), up to the common factor of the K terms.
  const auto jointAt = [&](int k) {
    const int yFirst = std::max(0, t - (n - k));
    const int yLast = std::min(k, t);
    betaBinomialWalk(k, yLast, ySuccess, yFailure, anchorY[static_cast<std::size_t>(k)], mantissaY,
                     exponentY);
    betaBinomialWalk(n - k, t - yFirst, zSuccess, zFailure,
                     anchorZ[static_cast<std::size_t>(n - k)], mantissaZ, exponentZ);
    const Scaled conditional =
        convolutionTerm(yFirst, yLast, t, mantissaY, exponentY, mantissaZ, exponentZ);
    return multiply(
        {mantissaK[static_cast<std::size_t>(k)], exponentK[static_cast<std::size_t>(k)]},
        conditional);
  };

  const KeptComponents kept = everyK || n <= kLargestFullStudy
                                  ? KeptComponents{0, n, {0.0, 0}}
                                  : keptComponents(n, t, {ySuccess, yFailure}, {zSuccess, zFailure},
                                                   anchorY, anchorZ, mantissaK, exponentK, jointAt);
  std::vector<double> jointMantissa(static_cast<std::size_t>(n) + 1, 0.0);
  std::vector<int> jointExponent(static_cast<std::size_t>(n) + 1, 0);
  for (int k = kept.first; k <= kept.last; ++k) {
    const Scaled joint = jointAt(k);
    jointMantissa[static_cast<std::size_t>(k)] = joint.mantissa;
    jointExponent[static_cast<std::size_t>(k)] = joint.exponent;
  }

  const Scaled total = sum(jointMantissa, jointExponent, kept.first, kept.last);
  if (!(total.mantissa > 0.0)) {
    return {{}, Status::invalid};
  }
  for (int k = kept.first; k <= kept.last; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    weight[i] = toDouble(divide({jointMantissa[i], jointExponent[i]}, total), 0);
  }
  MixtureWeights out{weight, Status::converged};
  out.first = kept.first;
  out.last = kept.last;
  out.droppedBound = toDouble(divide(kept.droppedBound, total), 0);
  return out;
}

KeptComponents keptComponents(int n, int t, BetaShapes y, BetaShapes z,
                              const std::vector<Scaled>& anchorY,
                              const std::vector<Scaled>& anchorZ,
                              const std::vector<double>& mantissaK,
                              const std::vector<int>& exponentK,
                              const std::function<Scaled(int)>& jointAt) {
  // A first P(T = t) from below: the largest joint term at a few k where the mass may lie
  // (the k that explains t on average, the prior's mode of K, and both ends).
  const double meanY = y.shape1 / (y.shape1 + y.shape2);
  const double meanZ = z.shape1 / (z.shape1 + z.shape2);
  std::vector<int> pilots = {0, n};
  if (meanY != meanZ) {
    const double centre = (t - n * meanZ) / (meanY - meanZ);
    pilots.push_back(static_cast<int>(std::clamp(std::round(centre), 0.0, static_cast<double>(n))));
  }
  int priorMode = 0;
  for (int k = 1; k <= n; ++k) {
    if (!atMost({mantissaK[static_cast<std::size_t>(k)], exponentK[static_cast<std::size_t>(k)]},
                {mantissaK[static_cast<std::size_t>(priorMode)],
                 exponentK[static_cast<std::size_t>(priorMode)]})) {
      priorMode = k;
    }
  }
  pilots.push_back(priorMode);
  Scaled floor{0.0, 0};
  int peak = 0;
  for (int k : pilots) {
    const Scaled j = jointAt(k);
    if (!atMost(j, floor)) {
      floor = j;
      peak = k;
    }
  }
  KeptComponents out{0, n, {0.0, 0}};
  if (!(floor.mantissa > 0.0)) {
    return out;
  }
  // Each tail may leave out half the allowed share of that lower bound.
  const Scaled allowed = multiply(floor, {0.5 * kWeightTailMass, 0});
  std::vector<double> mantissa;
  std::vector<int> exponent;
  // Below k: T = t needs t - k <= Z <= t among the n - j healthy of every j < k, and both
  // tails of Z rise with j (Z gains a subject with each healthy one fewer; the threshold
  // t - j falls with it), so sum_{j < k} P(K = j, T = t) <= P(K < k) times the smaller of
  // P(Z >= t - k + 1) and P(Z <= t), Z among n - k + 1. Rising in k.
  const auto lowerTail = [&](int k) -> Scaled {
    if (k <= 0) {
      return {0.0, 0};
    }
    const int m = n - (k - 1);
    const int need = t - (k - 1);
    betaBinomialWalk(m, m, z.shape1, z.shape2, anchorZ[static_cast<std::size_t>(m)], mantissa,
                     exponent);
    const Scaled atLeast = need <= 0  ? Scaled{1.0, 0}
                           : need > m ? Scaled{0.0, 0}
                                      : sum(mantissa, exponent, need, m);
    const Scaled atMostT = t >= m ? Scaled{1.0, 0} : sum(mantissa, exponent, 0, t);
    const Scaled tail = atMost(atLeast, atMostT) ? atLeast : atMostT;
    return multiply(tail, sum(mantissaK, exponentK, 0, k - 1));
  };
  // Above k: T = t needs t - (n - j) <= Y <= t among the j diseased of every j > k, and both
  // tails of Y fall with j, so sum_{j > k} P(K = j, T = t) <= P(K > k) times the smaller of
  // P(Y <= t) and P(Y >= t - n + k + 1), Y among k + 1. Falling in k.
  const auto upperTail = [&](int k) -> Scaled {
    if (k >= n) {
      return {0.0, 0};
    }
    const int m = k + 1;
    const int need = t - (n - m);
    betaBinomialWalk(m, m, y.shape1, y.shape2, anchorY[static_cast<std::size_t>(m)], mantissa,
                     exponent);
    const Scaled atMostT = t >= m ? Scaled{1.0, 0} : sum(mantissa, exponent, 0, t);
    const Scaled atLeast = need <= 0  ? Scaled{1.0, 0}
                           : need > m ? Scaled{0.0, 0}
                                      : sum(mantissa, exponent, need, m);
    const Scaled tail = atMost(atLeast, atMostT) ? atLeast : atMostT;
    return multiply(tail, sum(mantissaK, exponentK, k + 1, n));
  };
  // The largest first k (at most the peak) whose lower tail is within the allowed share,
  // and the smallest last k (at least the peak) whose upper tail is: bisections on the
  // monotone bounds.
  int a = 0;
  int b = peak;
  for (int step = 0; step < kMaxTailSteps && b > a; ++step) {
    const int mid = a + (b - a + 1) / 2;
    if (atMost(lowerTail(mid), allowed)) {
      a = mid;
    } else {
      b = mid - 1;
    }
  }
  out.first = a;
  a = peak;
  b = n;
  for (int step = 0; step < kMaxTailSteps && b > a; ++step) {
    const int mid = a + (b - a) / 2;
    if (atMost(upperTail(mid), allowed)) {
      b = mid;
    } else {
      a = mid + 1;
    }
  }
  out.last = b;
  const Scaled low = lowerTail(out.first);
  const Scaled high = upperTail(out.last);
  out.droppedBound = sumOfTwo(low, high);
  return out;
}

}  // namespace betaplan::posterior
