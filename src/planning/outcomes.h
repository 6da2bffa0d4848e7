// The outcomes of a planned study that the criteria sum over, and the ones they may skip.
#ifndef BETAPLAN_PLANNING_OUTCOMES_H
#define BETAPLAN_PLANNING_OUTCOMES_H

#include <vector>

namespace betaplan::planning {

// P(T = t), t = 0 .. n, for T ~ BetaBinomial(n, a, b): the predictive of the positives of a
// perfect test under a Beta(a, b) prevalence prior. The posterior core's ratio recurrence
// gives the terms to a common factor (a few ulps of relative error per step, no log-gamma
// cancellation); they are divided by their sum. Terms below 2^-1000 of the largest are 0.
std::vector<double> betaBinomialProbabilities(int n, double a, double b);

// The outcomes a criterion sums over: the positives t in increasing order, with P(T = t),
// and the predictive probability left out.
struct KeptOutcomes {
  std::vector<int> positives;
  std::vector<double> probability;
  double skippedMass = 0.0;
};

// Keeps every outcome except the least probable ones whose summed probability stays within
// `maxSkipped` (the probabilities are added smallest first; ties are broken by t). With
// maxSkipped = 0 every outcome is kept, those of probability 0 included.
KeptOutcomes keepOutcomes(const std::vector<double>& probability, double maxSkipped);

}  // namespace betaplan::planning

#endif
