// Rising-factorial form of the predictive distribution's log tables; see stable_tables.h.
#include "predictive/stable_tables.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace betaplan {

namespace {

// A sum of many terms with the rounding error of each addition carried along (Neumaier's
// variant of compensated summation), so that a sum of n terms is exact to about 2 eps of its
// value plus n eps^2 of its terms' sizes.
class CompensatedSum {
 public:
  void add(double term) {
    const double t = sum_ + term;
    if (std::fabs(sum_) >= std::fabs(term)) {
      carry_ += (sum_ - t) + term;
    } else {
      carry_ += (term - t) + sum_;
    }
    sum_ = t;
  }
  double value() const { return sum_ + carry_; }

 private:
  double sum_ = 0.0;
  double carry_ = 0.0;
};

// One prior Beta(a, b) with s = a + b, and log s even where a + b overflows.
struct Prior {
  double a;
  double b;
  double s;
  double logS;
};

Prior priorOf(double a, double b) {
  const double s = a + b;
  if (std::isfinite(s)) {
    return {a, b, s, std::log(s)};
  }
  const double larger = a > b ? a : b;
  const double smaller = a > b ? b : a;
  return {a, b, s, std::log(larger) + std::log1p(smaller / larger)};
}

// log((shape + i) / s). The ratio is formed directly where it is a normal double (three
// roundings, so the log is off by a few eps at most); where it would overflow, underflow or s
// is infinite, as the difference of the two logs.
double logRatio(double shape, double i, const Prior& prior) {
  const double x = shape + i;
  const double q = x / prior.s;
  if (q >= DBL_MIN && q <= DBL_MAX) {
    return std::log(q);
  }
  return std::log(x) - prior.logS;
}

// log((s + i) / s) = log1p(i / s); for a subnormal s, where i / s overflows, log(s + i) - log s.
double logGrowth(double i, const Prior& prior) {
  const double t = i / prior.s;
  if (t <= DBL_MAX) {
    return std::log1p(t);
  }
  return std::log(prior.s + i) - prior.logS;
}

// Calls sink(c, sum over i < c of term(i)) for c = 0..n.
template <class Term, class Sink>
void cumulative(std::size_t n, Term term, Sink sink) {
  CompensatedSum sum;
  sink(0, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    sum.add(term(static_cast<double>(i)));
    sink(i + 1, sum.value());
  }
}

// table[h] = log (shape)_h / s^h - log h! for h = 0..n.
void fillCountTable(std::size_t n, double shape, const Prior& prior, double* table) {
  CompensatedSum sum;
  table[0] = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double id = static_cast<double>(i);
    sum.add(logRatio(shape, id, prior));
    sum.add(-std::log(id + 1.0));
    table[i + 1] = sum.value();
  }
}

}  // namespace

bool fillStableTables(int n, const double* priorAlpha, const double* priorBeta,
                      const LogTables& tables, double* logConstant) {
  const std::size_t count = static_cast<std::size_t>(n);
  const Prior prevalence = priorOf(priorAlpha[0], priorBeta[0]);
  const Prior sensitivity = priorOf(priorAlpha[1], priorBeta[1]);
  const Prior specificity = priorOf(priorAlpha[2], priorBeta[2]);
  double* const diseased = tables.diseased;

  cumulative(
      count, [&](double i) { return logRatio(prevalence.a, i, prevalence); },
      [&](std::size_t c, double v) { diseased[c] = v; });
  cumulative(
      count, [&](double i) { return logRatio(prevalence.b, i, prevalence); },
      [&](std::size_t c, double v) { diseased[count - c] += v; });
  cumulative(
      count, [&](double i) { return logGrowth(i, sensitivity); },
      [&](std::size_t c, double v) { diseased[c] -= v; });
  cumulative(
      count, [&](double i) { return logGrowth(i, specificity); },
      [&](std::size_t c, double v) { diseased[count - c] -= v; });

  fillCountTable(count, sensitivity.a, sensitivity, tables.truePositive);
  fillCountTable(count, sensitivity.b, sensitivity, tables.falseNegative);
  fillCountTable(count, specificity.a, specificity, tables.trueNegative);
  fillCountTable(count, specificity.b, specificity, tables.falsePositive);

  // log n! - G0(n).
  CompensatedSum constant;
  for (std::size_t i = 0; i < count; ++i) {
    const double id = static_cast<double>(i);
    constant.add(std::log(id + 1.0));
    constant.add(-logGrowth(id, prevalence));
  }
  *logConstant = constant.value();

  bool finite = std::isfinite(*logConstant);
  double* const all[] = {tables.diseased, tables.truePositive, tables.falseNegative,
                         tables.trueNegative, tables.falsePositive};
  for (const double* table : all) {
    for (std::size_t h = 0; h <= count; ++h) {
      finite = finite && std::isfinite(table[h]);
    }
  }
  return finite;
}

}  // namespace betaplan
