/*
 * Scales Beta-binomial terms to sum to 1, and separately splits a probability vector indexed by t
 * into kept outcomes and a skipped mass.
 */
#include "planning/outcomes.h"

#include <algorithm>
#include <numeric>

#include "posterior/beta_binomial_terms.h"

namespace betaplan::planning {

std::vector<double> betaBinomialProbabilities(int n, double a, double b) {
  std::vector<double> scaled;
  std::vector<double> mantissa;
  std::vector<int> exponent;
  int first = 0;
  int last = 0;
  const double total =
      posterior::scaledBetaBinomial(n, a, b, scaled, mantissa, exponent, first, last);
  for (double& p : scaled) {
    p /= total;
  }
  return scaled;
}

KeptOutcomes keepOutcomes(const std::vector<double>& probability, double maxSkipped) {
  const int count = static_cast<int>(probability.size());
  std::vector<char> skip(probability.size(), 0);
  double skipped = 0.0;
  // Without this guard a cap of 0 would still drop outcomes of probability 0, since 0 + 0 <= 0
  // holds.
  if (maxSkipped > 0) {
    std::vector<int> order(probability.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return probability[i] < probability[j]; });
    for (int i : order) {
      // Later outcomes are at least as probable, so none of them fits either: with 0.1, 0.2, 0.7
      // and a cap of 0.15, only 0.1 is skipped.
      if (!(skipped + probability[i] <= maxSkipped)) {
        break;
      }
      skipped += probability[i];
      skip[i] = 1;
    }
  }
  KeptOutcomes kept;
  kept.skippedMass = skipped;
  // Walks t itself, not the sorted order, so positives come out increasing.
  for (int t = 0; t < count; ++t) {
    if (!skip[t]) {
      kept.positives.push_back(t);
      kept.probability.push_back(probability[t]);
    }
  }
  return kept;
}

}  // namespace betaplan::planning
