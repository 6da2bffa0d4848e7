// Log constant and log tables of the predictive distribution; see log_tables.h.
#include "predictive/log_tables.h"

#include <cmath>
#include <limits>

#include "host/rmath_host.h"

namespace betaplan {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Upper bound on |d lgamma(x) / dx| for x > 0: |psi(x)| <= 1 / x + 0.58 below 1 and
// psi(x) <= log(x) above; +infinity for an argument that is not positive.
double slopeBound(double x) {
  if (!(x > 0.0)) {
    return std::numeric_limits<double>::infinity();
  }
  return 1.0 / x + std::log1p(x) + 1.0;
}

// Rounding error that one log-gamma value brings into an exponent: its own (a few eps of
// its size, at least eps near its zeros at 1 and 2) and that of its argument, whose rounding
// in the additions that formed it is at most `argumentRounding`.
double valueError(double value, double argument, double argumentRounding) {
  return kEps * (std::fabs(value) + 1.0) + argumentRounding * slopeBound(argument);
}

// The larger of two error estimates; a NaN estimate (from unusable shapes) is kept.
double worse(double a, double b) {
  return (b > a || std::isnan(b)) ? b : a;
}

}  // namespace

std::size_t tableLength(int n) {
  return static_cast<std::size_t>(n) + 1;
}

LogTables::LogTables(std::size_t length, Allocate allocate) {
  // Checked before the multiplication by sizeof(double), which would wrap for a length this
  // large on a 32-bit host.
  if (length > static_cast<std::size_t>(-1) / sizeof(double)) {
    return;
  }
  const std::size_t bytes = length * sizeof(double);
  double** const tables[] = {&diseased, &truePositive, &falseNegative, &trueNegative,
                             &falsePositive};
  for (double** table : tables) {
    *table = static_cast<double*>(allocate(bytes));
    if (*table == nullptr) {
      release();
      return;
    }
  }
}

LogTables::~LogTables() {
  release();
}

void LogTables::release() {
  double** const tables[] = {&diseased, &truePositive, &falseNegative, &trueNegative,
                             &falsePositive};
  for (double** table : tables) {
    std::free(*table);
    *table = nullptr;
  }
}

double predictiveLogConstant(int n, const double* priorAlpha, const double* priorBeta,
                             double* roundingError) {
  const double nd = static_cast<double>(n);
  const double first = host::lgammafn(nd + 1.0);
  double logConstant = first;
  double error = valueError(first, nd + 1.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    const double sum = priorAlpha[i] + priorBeta[i];
    const double ofSum = host::lgammafn(sum);
    const double ofAlpha = host::lgammafn(priorAlpha[i]);
    const double ofBeta = host::lgammafn(priorBeta[i]);
    logConstant += ofSum;
    logConstant -= ofAlpha;
    logConstant -= ofBeta;
    error += valueError(ofSum, sum, kEps * sum) + valueError(ofAlpha, priorAlpha[i], 0.0) +
             valueError(ofBeta, priorBeta[i], 0.0);
  }
  const double prevalenceSum = priorAlpha[0] + priorBeta[0];
  const double last = prevalenceSum + nd;
  const double ofLast = host::lgammafn(last);
  logConstant -= ofLast;
  error += valueError(ofLast, last, kEps * (prevalenceSum + last));
  if (roundingError != nullptr) {
    *roundingError = error;
  }
  return logConstant;
}

double fillLogTables(int n, const double* priorAlpha, const double* priorBeta,
                     const LogTables& tables) {
  const double nd = static_cast<double>(n);
  const double prevalenceAlpha = priorAlpha[0];
  const double prevalenceBeta = priorBeta[0];
  const double sensitivityAlpha = priorAlpha[1];
  const double sensitivityBeta = priorBeta[1];
  const double specificityAlpha = priorAlpha[2];
  const double specificityBeta = priorBeta[2];
  const double sensitivitySum = sensitivityAlpha + sensitivityBeta;
  const double specificitySum = specificityAlpha + specificityBeta;
  const double specificityWithN = specificitySum + nd;
  const double prevalenceBetaWithN = nd + prevalenceBeta;
  // Largest error per table over h; a term's exponent takes one entry of each table.
  double diseasedError = 0.0;
  double countError[4] = {0.0, 0.0, 0.0, 0.0};
  const std::size_t length = tableLength(n);
  for (std::size_t h = 0; h < length; ++h) {
    const double hd = static_cast<double>(h);
    const double x0 = prevalenceAlpha + hd;
    const double x1 = prevalenceBetaWithN - hd;
    const double x2 = sensitivitySum + hd;
    const double x3 = specificityWithN - hd;
    const double g0 = host::lgammafn(x0);
    const double g1 = host::lgammafn(x1);
    const double g2 = host::lgammafn(x2);
    const double g3 = host::lgammafn(x3);
    tables.diseased[h] = g0 + g1 - g2 - g3;
    diseasedError =
        worse(diseasedError,
              valueError(g0, x0, kEps * x0) +
                  valueError(g1, x1, kEps * (prevalenceBetaWithN + std::fabs(x1))) +
                  valueError(g2, x2, kEps * (sensitivitySum + x2)) +
                  valueError(g3, x3, kEps * (specificitySum + specificityWithN + std::fabs(x3))));
    const double logFactorial = host::lgammafn(hd + 1.0);
    const double factorialError = valueError(logFactorial, hd + 1.0, 0.0);
    const double shapes[4] = {sensitivityAlpha, sensitivityBeta, specificityAlpha, specificityBeta};
    double* const counts[4] = {tables.truePositive, tables.falseNegative, tables.trueNegative,
                               tables.falsePositive};
    for (int t = 0; t < 4; ++t) {
      const double x = shapes[t] + hd;
      const double g = host::lgammafn(x);
      counts[t][h] = g - logFactorial;
      countError[t] = worse(countError[t], valueError(g, x, kEps * x) + factorialError);
    }
  }
  return diseasedError + countError[0] + countError[1] + countError[2] + countError[3];
}

}  // namespace betaplan
