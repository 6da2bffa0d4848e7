// The criteria of one planned n as the glue hands them to R: named doubles (alc, acc, woc,
// woc_lower, skipped, outcomes and the error bounds of alc, acc and woc) with the status as the
// attribute "status", a factor of kPosteriorStatusLabels: "converged" when every asked
// criterion is a number, "unresolved" when a criterion is NaN because a posterior is beyond
// what the computation resolves, "invalid" for a model outside the domain. Shared by the
// planning and the validation-study entry points, so that both give R the same result.
#ifndef BETAPLAN_GLUE_CRITERIA_RESULT_H
#define BETAPLAN_GLUE_CRITERIA_RESULT_H

#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <Rinternals.h>

#include "planning/criteria.h"
#include "planning/fast_criteria.h"

namespace betaplan::glue {

constexpr int kCriteriaResultLength = 9;

// The doubles of a result and its status: plain data, so that R's allocation errors jump over
// no destructor.
struct CriteriaResult {
  double values[kCriteriaResultLength];
  posterior::Status status = posterior::Status::invalid;
};

// An exact route's result. Its bounds: the skipped outcomes for the averages (their values lie
// in [0, 1]) and the range the skipped outcomes leave for the worst outcome, each with the set
// searches' own accuracy. Returns true, so that it can end a chain of steps.
bool fillResult(const planning::CriteriaValues& values, CriteriaResult& out);
// The default route's result, with the bounds it reports.
bool fillBounded(const planning::BoundedCriteria& r, CriteriaResult& out);
// The named R doubles with their status factor (allocates; unprotected on return).
SEXP resultToR(const CriteriaResult& result);

}  // namespace betaplan::glue

#endif
