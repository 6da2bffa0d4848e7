/*
 * Computes the planning criteria for one n by listing the outcomes worth keeping, searching their
 * posteriors in blocks and condensing the results. Slot i of the shape and result arrays belongs
 * to the i-th kept outcome, so blocks can be done in any order. finish() reads the slots, so none
 * may be left undone by then.
 */
#include "planning/perfect_test.h"

#include "planning/interval_engine.h"
#include "planning/limits.h"

namespace betaplan::planning {

// kept_ is chosen by accurate_, so accurate_ must stay declared before it.
PerfectTestEvaluation::PerfectTestEvaluation(int n, double a, double b,
                                             const CriteriaRequest& request)
    : request_(request),
      accurate_(withinAccurateShapes(a, b, n)),
      kept_(accurate_
                ? keepOutcomes(betaBinomialProbabilities(n, a, b), allowedSkippedMass(request))
                : KeptOutcomes{}) {
  const std::size_t count = kept_.positives.size();
  alpha_.resize(count);
  beta_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int t = kept_.positives[i];
    // With a = b = 1, n = 10 and t = 3 this is Beta(4, 8).
    alpha_[i] = a + t;
    beta_[i] = b + (n - t);
  }
  // A criterion not asked for keeps an empty array, which evaluate() leaves alone.
  length_.resize(request.wantLength ? count : 0);
  coverage_.resize(request.wantCoverage ? count : 0);
}

void PerfectTestEvaluation::evaluate(std::size_t begin, std::size_t end) {
  if (request_.wantLength) {
    highestDensityLengths(alpha_.data() + begin, beta_.data() + begin, end - begin, request_.level,
                          kIntervalTolerance, length_.data() + begin);
  }
  if (request_.wantCoverage) {
    bestIntervalContents(alpha_.data() + begin, beta_.data() + begin, end - begin, request_.width,
                         kIntervalTolerance, coverage_.data() + begin);
  }
}

CriteriaValues PerfectTestEvaluation::finish() const {
  if (!accurate_) {
    return unresolvedCriteria();
  }
  return summariseOutcomes(request_, kept_, length_, coverage_);
}

CriteriaValues perfectTestCriteria(int n, double a, double b, const CriteriaRequest& request) {
  PerfectTestEvaluation evaluation(n, a, b, request);
  evaluation.evaluate(0, evaluation.outcomeCount());
  return evaluation.finish();
}

}  // namespace betaplan::planning
