#include "planning/outcomes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "host/rmath_host.h"

namespace betaplan::planning {

namespace {

double logBeta(double a, double b) {
  return (host::lgammafn(a) + host::lgammafn(b)) - host::lgammafn(a + b);
}

}  // namespace

std::vector<double> betaBinomialProbabilities(int n, double a, double b) {
  std::vector<double> probability(static_cast<std::size_t>(n) + 1);
  const double logChooseTop = host::lgammafn(n + 1.0);
  const double logPriorBeta = logBeta(a, b);
  for (int t = 0; t <= n; ++t) {
    const double logChoose =
        (logChooseTop - host::lgammafn(t + 1.0)) - host::lgammafn((n - t) + 1.0);
    probability[t] = std::exp((logChoose + logBeta(a + t, b + (n - t))) - logPriorBeta);
  }
  return probability;
}

KeptOutcomes keepOutcomes(const std::vector<double>& probability, double maxSkipped) {
  const int count = static_cast<int>(probability.size());
  std::vector<char> skip(probability.size(), 0);
  double skipped = 0.0;
  if (maxSkipped > 0) {
    std::vector<int> order(probability.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return probability[i] < probability[j]; });
    for (int i : order) {
      if (!(skipped + probability[i] <= maxSkipped)) {
        break;
      }
      skipped += probability[i];
      skip[i] = 1;
    }
  }
  KeptOutcomes kept;
  kept.skippedMass = skipped;
  for (int t = 0; t < count; ++t) {
    if (!skip[t]) {
      kept.positives.push_back(t);
      kept.probability.push_back(probability[t]);
    }
  }
  return kept;
}

}  // namespace betaplan::planning
