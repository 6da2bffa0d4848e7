/*
 * Computes the sample-size criteria for one n from a single joint table. The constructor builds
 * the table and picks the outcomes to keep, evaluate fills per-outcome lengths and coverages from
 * each outcome's mixture posterior, and finish reduces them to the criteria. Blocks may be
 * evaluated in pieces, but all must be done before finish, since slots not yet reached still hold
 * 0.
 */
#include "planning/imperfect_test.h"

#include <limits>

#include "planning/outcome_posterior.h"

namespace betaplan::planning {

// table_ reads accurate_, so accurate_ must stay declared before it in the class; shapes out of
// range pass n = -1 instead of the model.
ImperfectTestEvaluation::ImperfectTestEvaluation(const posterior::StudyModel& model,
                                                 const CriteriaRequest& request,
                                                 const std::function<bool()>& keepGoing)
    : model_(model),
      request_(request),
      accurate_(withinAccurateShapes(model.prevalence.shape1, model.prevalence.shape2, model.n)),
      table_(accurate_ ? model : posterior::StudyModel{-1, model.prevalence, true, {}, {}},
             keepGoing) {
  // Returning here leaves kept_ empty, so outcomeCount() is 0 and a full evaluate does nothing.
  if (!valid()) {
    return;
  }
  kept_ = keepOutcomes(table_.outcomes(), allowedSkippedMass(request));
  length_.resize(request.wantLength ? kept_.positives.size() : 0);
  coverage_.resize(request.wantCoverage ? kept_.positives.size() : 0);
}

void ImperfectTestEvaluation::evaluate(std::size_t begin, std::size_t end) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = begin; i < end; ++i) {
    const posterior::MixtureWeights w = table_.weights(model_, kept_.positives[i]);
    // One unusable outcome becomes NaN in its own slot and the rest of the block continues.
    if (w.status == posterior::Status::invalid) {
      if (request_.wantLength)
        length_[i] = nan;
      if (request_.wantCoverage)
        coverage_[i] = nan;
      continue;
    }
    const OutcomePosterior posterior(model_.prevalence, model_.n, w.weight);
    if (request_.wantLength) {
      length_[i] = posterior.highestDensityLength(request_.level);
    }
    if (request_.wantCoverage) {
      coverage_[i] = posterior.bestIntervalContent(request_.width);
    }
  }
}

CriteriaValues ImperfectTestEvaluation::finish() const {
  // Tested before valid(), which is also false here and would turn unresolved into invalid.
  if (!accurate_) {
    return unresolvedCriteria();
  }
  if (!valid()) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan, nan, 0, posterior::Status::invalid};
  }
  return summariseOutcomes(request_, kept_, length_, coverage_);
}

CriteriaValues imperfectTestCriteria(const posterior::StudyModel& model,
                                     const CriteriaRequest& request) {
  ImperfectTestEvaluation evaluation(model, request);
  evaluation.evaluate(0, evaluation.outcomeCount());
  return evaluation.finish();
}

}  // namespace betaplan::planning
