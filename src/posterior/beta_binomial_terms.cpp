// Beta-binomial terms by ratio recurrence; see beta_binomial_terms.h.
#include "posterior/beta_binomial_terms.h"

#include <climits>
#include <cmath>

#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

constexpr double kRenormaliseAbove = 0x1p256;
constexpr double kRenormaliseBelow = 0x1p-256;
// A ratio outside this range is applied through frexp, so that no product overflows even for
// extreme shapes (alpha / beta near the double range).
constexpr double kPlainRatioAbove = 0x1p600;
constexpr double kPlainRatioBelow = 0x1p-600;

}  // namespace

int scaledLog2(Scaled value) {
  if (!(value.mantissa > 0.0)) {
    return INT_MIN / 2;
  }
  if (!std::isfinite(value.mantissa)) {
    // An infinite term dominates every other: callers see it as the largest and the sums as
    // infinite, never as an overflowed exponent.
    return INT_MAX / 2;
  }
  return value.exponent + std::ilogb(value.mantissa);
}

double toDouble(Scaled value, int reference) {
  const long shift = static_cast<long>(value.exponent) - reference;
  if (shift < -2200) {
    return 0.0;
  }
  return std::ldexp(value.mantissa, static_cast<int>(shift > 2200 ? 2200 : shift));
}

static Scaled normalised(double mantissa, long exponent) {
  if (!(mantissa > 0.0) || !std::isfinite(mantissa)) {
    return {mantissa, 0};
  }
  int shift = 0;
  const double m = std::frexp(mantissa, &shift);
  return {m, static_cast<int>(exponent + shift)};
}

Scaled multiply(Scaled x, Scaled y) {
  return normalised(x.mantissa * y.mantissa, static_cast<long>(x.exponent) + y.exponent);
}

Scaled divide(Scaled x, Scaled y) {
  return normalised(x.mantissa / y.mantissa, static_cast<long>(x.exponent) - y.exponent);
}

Scaled sum(const std::vector<double>& mantissa, const std::vector<int>& exponent, int first,
           int last) {
  int reference = INT_MIN / 2;
  for (int i = first; i <= last; ++i) {
    const int e =
        scaledLog2({mantissa[static_cast<std::size_t>(i)], exponent[static_cast<std::size_t>(i)]});
    reference = e > reference ? e : reference;
  }
  if (reference == INT_MIN / 2) {
    return {0.0, 0};
  }
  double total = 0.0;
  for (int i = first; i <= last; ++i) {
    total += toDouble(
        {mantissa[static_cast<std::size_t>(i)], exponent[static_cast<std::size_t>(i)]}, reference);
  }
  return normalised(total, reference);
}

void betaBinomialTerms(int m, double alpha, double beta, std::vector<double>& mantissa,
                       std::vector<int>& exponent) {
  betaBinomialWalk(m, m, alpha, beta, {1.0, 0}, mantissa, exponent);
}

void betaBinomialWalk(int m, int last, double alpha, double beta, Scaled anchor,
                      std::vector<double>& mantissa, std::vector<int>& exponent) {
  const std::size_t size = static_cast<std::size_t>(last) + 1;
  if (mantissa.size() < size) {
    mantissa.resize(size);
    exponent.resize(size);
  }
  double u = anchor.mantissa;
  int e = anchor.exponent;
  mantissa[0] = u;
  exponent[0] = e;
  for (int i = 0; i < last; ++i) {
    const double numerator = static_cast<double>(m - i) * (alpha + i);
    const double denominator = static_cast<double>(i + 1) * (beta + (m - i - 1));
    const double ratio = numerator / denominator;
    if (ratio < kPlainRatioAbove && ratio > kPlainRatioBelow) {
      u *= ratio;
    } else if (!std::isfinite(numerator) || !std::isfinite(denominator)) {
      // A shape near the largest double makes a product overflow: the four factors are
      // multiplied as mantissas with their binary exponents added.
      int e1 = 0;
      int e2 = 0;
      int e3 = 0;
      int e4 = 0;
      const double fn = std::frexp(static_cast<double>(m - i), &e1) * std::frexp(alpha + i, &e2);
      const double fd =
          std::frexp(static_cast<double>(i + 1), &e3) * std::frexp(beta + (m - i - 1), &e4);
      u *= fn / fd;
      e += e1 + e2 - e3 - e4;
    } else {
      int en = 0;
      int ed = 0;
      const double fn = std::frexp(numerator, &en);
      const double fd = std::frexp(denominator, &ed);
      u *= fn / fd;
      e += en - ed;
    }
    if (u > kRenormaliseAbove || u < kRenormaliseBelow) {
      int shift = 0;
      u = std::frexp(u, &shift);
      e += shift;
    }
    mantissa[static_cast<std::size_t>(i) + 1] = u;
    exponent[static_cast<std::size_t>(i) + 1] = e;
  }
}

double scaledBetaBinomial(int m, double alpha, double beta, std::vector<double>& scaled,
                          std::vector<double>& mantissa, std::vector<int>& exponent, int& first,
                          int& last) {
  betaBinomialTerms(m, alpha, beta, mantissa, exponent);
  int reference = INT_MIN / 2;
  for (int i = 0; i <= m; ++i) {
    const int e =
        scaledLog2({mantissa[static_cast<std::size_t>(i)], exponent[static_cast<std::size_t>(i)]});
    reference = e > reference ? e : reference;
  }
  const std::size_t size = static_cast<std::size_t>(m) + 1;
  if (scaled.size() < size) {
    scaled.resize(size);
  }
  // The exponent changes only every few hundred binary orders of magnitude, so the power of
  // two is recomputed only when it does.
  double total = 0.0;
  first = -1;
  last = -1;
  int factorExponent = INT_MIN;
  double factor = 0.0;
  for (int i = 0; i <= m; ++i) {
    const int e = exponent[static_cast<std::size_t>(i)];
    if (e != factorExponent) {
      factorExponent = e;
      const long shift = static_cast<long>(e) - reference;
      // Below 2^-900 the factor would be subnormal or zero; such terms are scaled one by one.
      factor = shift < -900 ? -1.0 : std::ldexp(1.0, static_cast<int>(shift));
    }
    double value = factor >= 0.0 ? mantissa[static_cast<std::size_t>(i)] * factor
                                 : toDouble({mantissa[static_cast<std::size_t>(i)], e}, reference);
    if (value < kFlushBelow) {
      value = 0.0;
    } else {
      if (first < 0) {
        first = i;
      }
      last = i;
    }
    scaled[static_cast<std::size_t>(i)] = value;
    total += value;
  }
  return total;
}

}  // namespace betaplan::posterior
