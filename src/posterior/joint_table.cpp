// The joint table P(K = k, T = t); see joint_table.h.
#include "posterior/joint_table.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "posterior/beta_binomial_terms.h"
#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

// A column is used as it stands when its sum is at least 2^60 times the table's absolute
// error bound, so that its weights keep a relative accuracy of 2^-60 from the flushed tails.
constexpr double kReliableColumnAbove = 0x1p60;

// The absolute error bound of a column of the table: each entry's flushed tails add at most
// 2 * kFlushBelow * (largest scaled entry, below 2) * P(K = k); each P(K = k) that underflows
// to 0 drops less than DBL_MIN.
double columnErrorBound(int n) {
  return 4.0 * kFlushBelow + (n + 1.0) * DBL_MIN;
}

// A range of scaled terms can be used when some term survived and their sum is a finite
// positive number.
bool usableTerms(double sum, int first) {
  return first >= 0 && sum > 0.0 && std::isfinite(sum);
}

// row[y + z] = sum Y[y] Z[z] over the retained ranges of the two scaled vectors, written
// into row[firstY + firstZ .. lastY + lastZ].
void convolve(const std::vector<double>& scaledY, int firstY, int lastY,
              const std::vector<double>& scaledZ, int firstZ, int lastZ, std::vector<double>& row) {
  std::fill(row.begin() + (firstY + firstZ), row.begin() + (lastY + lastZ) + 1, 0.0);
  const double* const z = scaledZ.data() + firstZ;
  const int zCount = lastZ - firstZ + 1;
  for (int y = firstY; y <= lastY; ++y) {
    const double py = scaledY[static_cast<std::size_t>(y)];
    if (py == 0.0) {
      continue;
    }
    double* const out = row.data() + y + firstZ;
    for (int j = 0; j < zCount; ++j) {
      out[j] += py * z[j];
    }
  }
}

}  // namespace

void JointTable::refuse() {
  joint_.clear();
  outcome_.clear();
  status_ = Status::invalid;
}

JointTable::JointTable(const StudyModel& model) : JointTable(model, nullptr) {}

JointTable::JointTable(const StudyModel& model, const std::function<bool()>& keepGoing)
    : n_(model.n), status_(Status::invalid) {
  if (!validModel(model) || model.n > kMaxTableSize) {
    n_ = model.n < 0 ? 0 : model.n;
    return;
  }
  const std::size_t size = static_cast<std::size_t>(n_) + 1;
  joint_.assign(size * size, 0.0);
  outcome_.assign(size, 0.0);
  std::vector<double> probabilityK;
  int firstK = 0, lastK = 0;
  if (!prevalenceProbabilities(model, probabilityK, firstK, lastK) ||
      !fillRows(model, probabilityK, firstK, lastK, keepGoing)) {
    refuse();
    return;
  }
  sumColumns();
  status_ = Status::converged;
}

bool JointTable::prevalenceProbabilities(const StudyModel& model, std::vector<double>& probability,
                                         int& first, int& last) {
  // P(K = k) as doubles: the scaled terms over their sum; those that underflow are 0.
  std::vector<double> mantissa;
  std::vector<int> exponent;
  const double sum = scaledBetaBinomial(n_, model.prevalence.shape1, model.prevalence.shape2,
                                        probability, mantissa, exponent, first, last);
  // Shapes so extreme that no term survives the scaling (or none is finite) leave nothing to
  // normalise: the table is refused rather than filled from an empty or NaN range.
  if (!usableTerms(sum, first)) {
    return false;
  }
  for (std::size_t k = 0; k <= static_cast<std::size_t>(n_); ++k) {
    probability[k] /= sum;
  }
  return true;
}

bool JointTable::fillRows(const StudyModel& model, const std::vector<double>& probabilityK,
                          int firstK, int lastK, const std::function<bool()>& keepGoing) {
  if (model.perfectTest) {
    for (int k = 0; k <= n_; ++k) {
      joint_[index(k, k)] = probabilityK[static_cast<std::size_t>(k)];
    }
    return true;
  }
  std::vector<double> scaledY, scaledZ, mantissaY, mantissaZ;
  std::vector<double> row(static_cast<std::size_t>(n_) + 1);
  std::vector<int> exponentY, exponentZ;
  for (int k = firstK; k <= lastK; ++k) {
    if (keepGoing && (k - firstK) % kRowsPerCheck == 0 && !keepGoing()) {
      interrupted_ = true;
      return false;
    }
    const double pk = probabilityK[static_cast<std::size_t>(k)];
    if (pk == 0.0) {
      continue;
    }
    int firstY = 0, lastY = 0, firstZ = 0, lastZ = 0;
    const double sumY = scaledBetaBinomial(k, model.sensitivity.shape1, model.sensitivity.shape2,
                                           scaledY, mantissaY, exponentY, firstY, lastY);
    const double sumZ =
        scaledBetaBinomial(n_ - k, model.specificity.shape2, model.specificity.shape1, scaledZ,
                           mantissaZ, exponentZ, firstZ, lastZ);
    if (!usableTerms(sumY, firstY) || !usableTerms(sumZ, firstZ)) {
      return false;
    }
    convolve(scaledY, firstY, lastY, scaledZ, firstZ, lastZ, row);
    const double factor = pk / (sumY * sumZ);
    for (int t = firstY + firstZ; t <= lastY + lastZ; ++t) {
      joint_[index(k, t)] = factor * row[static_cast<std::size_t>(t)];
    }
  }
  return true;
}

void JointTable::sumColumns() {
  for (int t = 0; t <= n_; ++t) {
    const double* const c = column(t);
    double total = 0.0;
    for (int k = 0; k <= n_; ++k) {
      total += c[k];
    }
    outcome_[static_cast<std::size_t>(t)] = total;
  }
}

MixtureWeights JointTable::weights(const StudyModel& model, int positives) const {
  if (status_ != Status::converged || positives < 0 || positives > n_ || model.n != n_) {
    return {{}, Status::invalid};
  }
  const double total = outcome(positives);
  if (!(total >= kReliableColumnAbove * columnErrorBound(n_))) {
    return mixtureWeights(model, positives);
  }
  const double* const c = column(positives);
  std::vector<double> weight(c, c + n_ + 1);
  for (double& w : weight) {
    w /= total;
  }
  return {weight, Status::converged};
}

}  // namespace betaplan::posterior
