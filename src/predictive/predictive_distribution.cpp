// Prior predictive distribution of positive test counts.
//
// Method: with the three Beta priors integrated out, a 2x2 table of k true positives, l false
// negatives, j - k false positives and n - j - l true negatives has a probability whose
// logarithm is logConstant plus one entry of each of five tables indexed by a count; P(T = j)
// is the sum of their exponentials over k and l. Each term is exponentiated on its own,
// without rescaling by a common maximum.
//
// The tables are first formed from log-gamma values, whose rounding errors do not cancel in
// the exponent: very concentrated priors (shapes of 1e7 and more) and shapes below about
// eps n lose relative accuracy in proportion to the size of those values, up to returning a
// distribution that is plainly wrong (shapes of 1e15 give 4, 6, 6, 4 for n = 3). When the
// estimated exponent error of those tables exceeds kMaxExponentError and the shapes are all
// finite and positive, the tables are formed again from ratios of rising factorials, which
// keep their accuracy at every such shape (stable_tables.h); the triple sum is the same.
#include "predictive/predictive_distribution.h"

#include <cmath>

#include "predictive/limits.h"
#include "predictive/stable_tables.h"
#include "predictive/triple_sum.h"

namespace betaplan {

namespace {

// Marks every entry predictive[0..n] as carrying no distribution; only for an n the call
// accepts, whose n + 1 entries the caller has provided.
void writeNoDistribution(int n, double* predictive) {
  const std::size_t length = tableLength(n);
  for (std::size_t j = 0; j < length; ++j) {
    predictive[j] = predictive::kNoAnswer;
  }
}

// True when all six shapes are finite and positive. Other shapes flow through the log-gamma
// tables unchanged, as NaN or infinities.
bool shapesUsable(const double* priorAlpha, const double* priorBeta) {
  for (int i = 0; i < 3; ++i) {
    if (!(priorAlpha[i] > 0.0 && std::isfinite(priorAlpha[i]) && priorBeta[i] > 0.0 &&
          std::isfinite(priorBeta[i]))) {
      return false;
    }
  }
  return true;
}

// The largest argument the log-gamma tables would pass to the host: a0 + b0 + n and the
// like. Shapes must be usable (finite and positive).
double largestArgument(int n, const double* priorAlpha, const double* priorBeta) {
  double largest = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double sum = priorAlpha[i] + priorBeta[i];
    largest = sum > largest ? sum : largest;
  }
  return largest + (n > 0 ? static_cast<double>(n) : 0.0);
}

}  // namespace

void predictiveDistribution(int n, const double* priorAlpha, const double* priorBeta,
                            double* predictive, Allocate allocate) {
  const bool usable = shapesUsable(priorAlpha, priorBeta);
  // Beyond its largest argument the host's log-gamma function returns +infinity and, in its
  // standalone build, prints a warning; the rising-factorial tables need no log-gamma value.
  const bool beyondLogGamma =
      usable && largestArgument(n, priorAlpha, priorBeta) > predictive::kLargestLogGammaArgument;
  if (n < 0) {
    // Nothing is written, so nothing is computed: the log constant would take the host's
    // log-gamma function to negative arguments (n + 1, a0 + b0 + n), where its standalone
    // build prints precision warnings.
    return;
  }
  if (n > predictive::kMaxSampleSize) {
    // Such an n is most likely a mistake, and the caller's array may be far shorter than
    // n + 1 entries: one NaN in the first entry says "refused" and writes nothing else.
    predictive[0] = predictive::kNoAnswer;
    return;
  }
  const LogTables tables(tableLength(n), allocate);
  if (!tables.allocated()) {
    writeNoDistribution(n, predictive);
    return;
  }
  double logConstant = 0.0;
  bool stable = beyondLogGamma;
  if (!beyondLogGamma) {
    double constantError = 0.0;
    logConstant = predictiveLogConstant(n, priorAlpha, priorBeta, &constantError);
    const double tableError = fillLogTables(n, priorAlpha, priorBeta, tables);
    const double exponentError = constantError + tableError;
    stable = usable && !(exponentError <= predictive::kMaxExponentError);
  }
  if (stable && !fillStableTables(n, priorAlpha, priorBeta, tables, &logConstant)) {
    writeNoDistribution(n, predictive);
    return;
  }
  accumulatePredictive(static_cast<std::size_t>(n), tables, logConstant, predictive);
}

}  // namespace betaplan
