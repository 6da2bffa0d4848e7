// Posterior sets after every outcome of a planned study; see outcome_sets.h.
#include "posterior/outcome_sets.h"

#include <limits>

namespace betaplan::posterior {

// Carries each outcome from its column of the joint table to mixture weights, then to a Beta
// mixture, then to a set of the requested content or length.
OutcomeSet outcomeSet(const StudyModel& model, const JointTable& table, int positives,
                      SetRequest request) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  OutcomeSet out{positives, kNaN, kNaN, kNaN, 0, Status::invalid};
  const MixtureWeights w = table.weights(model, positives);
  // Invalid weights hand back the initial record, with NaN for the probability too and zero
  // pieces.
  if (w.status == Status::invalid) {
    return out;
  }
  out.probability = table.outcome(positives);
  const BetaMixture mixture(model.prevalence, model.n, w.weight);
  const DensitySet set = request.byLength ? bestSetOfLength(mixture, request.level)
                                          : highestDensitySet(mixture, request.level);
  out.length = set.length;
  out.content = set.content;
  out.pieces = static_cast<int>(set.pieces.size());
  out.status = set.status;
  return out;
}

std::vector<OutcomeSet> outcomeSets(const StudyModel& model, const JointTable& table,
                                    SetRequest request, double minProbability) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<OutcomeSet> sets;
  for (int t = 0; t <= table.n(); ++t) {
    // The status is tested first because a failed build leaves the table empty, so outcome(t)
    // would index past its end. The comparison is strict: the default threshold 0 skips nothing,
    // even a probability of exactly 0.
    if (table.status() == Status::converged && table.outcome(t) < minProbability) {
      sets.push_back({t, table.outcome(t), kNaN, kNaN, 0, Status::converged});
      continue;
    }
    sets.push_back(outcomeSet(model, table, t, request));
  }
  return sets;
}

}  // namespace betaplan::posterior
