// .Call glue of the sample-size planning core: one call evaluates the criteria at one planned
// n. The R side checks every argument beforehand; this file checks only what it needs not to
// crash.
//
// The posteriors of one n are searched in blocks of outcomes, with a check for a user
// interrupt between blocks. The check cannot jump over the C++ objects of the evaluation
// (see glue_interrupt.h): an interrupt ends the evaluation, which is destroyed as the
// functions below return normally, and only then does R's own jump resume, so the user gets
// R's interrupt condition (or, for a time limit, R's error).
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <vector>
#include <new>

#include "glue_interrupt.h"
#include "status_labels.h"
#include "planning/imperfect_test.h"
#include "planning/large_n_limit.h"
#include "planning/limits.h"
#include "planning/outcomes.h"
#include "planning/perfect_test.h"

namespace {

// Outcomes searched between two interrupt checks: a few milliseconds of work. A perfect
// test's outcome is one Beta set (about 20 microseconds); an imperfect test's is a set of a
// mixture of up to n + 1 components (up to a millisecond or so).
constexpr std::size_t kPerfectOutcomesPerBlock = 256;
constexpr std::size_t kImperfectOutcomesPerBlock = 8;

// Runs an evaluation block by block; false when R asked to unwind (an interrupt).
template <class Evaluation>
bool evaluateInBlocks(Evaluation& evaluation, std::size_t block, SEXP token) {
  const std::size_t count = evaluation.outcomeCount();
  for (std::size_t begin = 0; begin < count; begin += block) {
    if (betaplan::glue::unwindRequested(token, static_cast<R_xlen_t>(begin))) {
      return false;
    }
    const std::size_t end = begin + block < count ? begin + block : count;
    evaluation.evaluate(begin, end);
  }
  return true;
}

// The names of the returned vector, in the order fillResult() writes it. fillResult() also
// writes the evaluation's status, as its code in the posterior's status table, into one more
// element, which the routine turns into the factor attribute `status` before returning.
constexpr const char* kResultNames[] = {"alc", "acc", "woc", "woc_lower", "skipped", "outcomes"};
constexpr int kResultLength = sizeof(kResultNames) / sizeof(kResultNames[0]);

bool fillResult(const betaplan::planning::CriteriaValues& values, double* out) {
  out[0] = values.alc;
  out[1] = values.acc;
  out[2] = values.woc;
  out[3] = values.wocLower;
  out[4] = values.skippedMass;
  out[5] = values.outcomes;
  out[kResultLength] =
      betaplan::glue::statusCode(betaplan::glue::kPosteriorStatusLabels, values.status);
  return true;
}

bool perfectTest(int n, const double* prevalence, const betaplan::planning::CriteriaRequest& r,
                 double* out, SEXP token) {
  betaplan::planning::PerfectTestEvaluation evaluation(n, prevalence[0], prevalence[1], r);
  return evaluateInBlocks(evaluation, kPerfectOutcomesPerBlock, token) &&
         fillResult(evaluation.finish(), out);
}

// The joint table is built in the constructor, before the first interrupt check.
bool imperfectTest(int n, const double* shapes, const betaplan::planning::CriteriaRequest& r,
                   double* out, SEXP token) {
  const betaplan::posterior::StudyModel model{
      n, {shapes[0], shapes[1]}, false, {shapes[2], shapes[3]}, {shapes[4], shapes[5]}};
  betaplan::planning::ImperfectTestEvaluation evaluation(model, r);
  if (!evaluation.valid()) {
    return fillResult(evaluation.finish(), out);
  }
  return evaluateInBlocks(evaluation, kImperfectOutcomesPerBlock, token) &&
         fillResult(evaluation.finish(), out);
}

// Two shapes c(shape1, shape2) of a Beta prior, or NULL.
bool twoDoubles(SEXP x) {
  return TYPEOF(x) == REALSXP && XLENGTH(x) == 2;
}

// The request of targets (level, width, worst: three doubles) and want (length criteria,
// coverage criterion: two logicals); an R error when they are not of that form.
betaplan::planning::CriteriaRequest requestOf(SEXP targets, SEXP want) {
  if (TYPEOF(targets) != REALSXP || XLENGTH(targets) != 3)
    Rf_error("`targets` must be three doubles");
  if (TYPEOF(want) != LGLSXP || XLENGTH(want) != 2)
    Rf_error("`want` must be two logicals");
  betaplan::planning::CriteriaRequest request;
  request.level = REAL(targets)[0];
  request.width = REAL(targets)[1];
  request.worst = REAL(targets)[2];
  request.wantLength = LOGICAL(want)[0] != 0;
  request.wantCoverage = LOGICAL(want)[1] != 0;
  return request;
}

}  // namespace

extern "C" {

// n: one whole number; prevalence, sensitivity, specificity: c(shape1, shape2) each, the test
// priors both NULL for a perfect test (as in the posterior routines); targets: level, width,
// worst; want: logical (length criteria, coverage criterion). Returns the named doubles
// c(alc, acc, woc, woc_lower, skipped, outcomes) with the factor attribute `status`:
// "converged" when every asked criterion is a number, "unresolved" when a criterion is NaN
// because a posterior is beyond what the computation resolves, "invalid" for a model outside
// the domain.
SEXP C_planning_criteria(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity, SEXP targets,
                         SEXP want) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0)
    Rf_error("`n` must be one whole number >= 0");
  const bool perfect = Rf_isNull(sensitivity) && Rf_isNull(specificity);
  if (!twoDoubles(prevalence) ||
      (!perfect && (!twoDoubles(sensitivity) || !twoDoubles(specificity))))
    Rf_error("the priors must be two doubles each, the test's both NULL for a perfect test");
  const betaplan::planning::CriteriaRequest request = requestOf(targets, want);
  const int size = INTEGER(n)[0];
  double shapes[6] = {REAL(prevalence)[0], REAL(prevalence)[1], 0, 0, 0, 0};
  if (!perfect) {
    shapes[2] = REAL(sensitivity)[0];
    shapes[3] = REAL(sensitivity)[1];
    shapes[4] = REAL(specificity)[0];
    shapes[5] = REAL(specificity)[1];
  }
  const int limit = perfect ? betaplan::planning::kMaxPerfectSampleSize
                            : betaplan::planning::kMaxImperfectSampleSize;
  if (size > limit)
    Rf_error("`n` is above the largest sample size of the method, %d", limit);

  SEXP token = PROTECT(R_MakeUnwindCont());
  double out[kResultLength + 1];
  bool done = false;
  bool outOfMemory = false;
  try {
    done = perfect ? perfectTest(size, shapes, request, out, token)
                   : imperfectTest(size, shapes, request, out, token);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) {
    UNPROTECT(1);
    Rf_error("not enough memory for the outcomes of n = %d", size);
  }
  if (!done) {
    // Every C++ object of the evaluation is gone: R's own jump resumes.
    R_ContinueUnwind(token);
  }
  SEXP result = PROTECT(Rf_allocVector(REALSXP, kResultLength));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, kResultLength));
  for (int k = 0; k < kResultLength; ++k) {
    REAL(result)[k] = out[k];
    SET_STRING_ELT(names, k, Rf_mkChar(kResultNames[k]));
  }
  Rf_setAttrib(result, R_NamesSymbol, names);
  SEXP status = PROTECT(Rf_ScalarInteger(static_cast<int>(out[kResultLength])));
  Rf_setAttrib(result, Rf_install("status"),
               betaplan::glue::asStatusFactor(status, betaplan::glue::kPosteriorStatusLabels));
  UNPROTECT(4);
  return result;
}

// P(T = 0), ..., P(T = n) for the positives of a perfect test under the prior `prevalence`,
// c(shape1, shape2): the beta-binomial of the planning core's ratio recurrence. The R vector
// is made after the C++ vector is gone, so a failed allocation jumps over no destructor.
SEXP C_beta_binomial(SEXP n, SEXP prevalence) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0 ||
      INTEGER(n)[0] > betaplan::planning::kMaxPerfectSampleSize)
    Rf_error("`n` must be one whole number from 0 to %d",
             betaplan::planning::kMaxPerfectSampleSize);
  if (!twoDoubles(prevalence))
    Rf_error("`prevalence` must be two doubles");
  const int size = INTEGER(n)[0];
  SEXP result = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(size) + 1));
  bool outOfMemory = false;
  try {
    const std::vector<double> p = betaplan::planning::betaBinomialProbabilities(
        size, REAL(prevalence)[0], REAL(prevalence)[1]);
    std::copy(p.begin(), p.end(), REAL(result));
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  UNPROTECT(1);
  if (outOfMemory)
    Rf_error("not enough memory for the predictive of n = %d", size);
  return result;
}

// The large-n limit of the criteria of an imperfect test: priors, targets and want as for
// C_planning_criteria, the test priors given. Returns the named doubles of C_planning_criteria:
// alc, acc, woc, woc (as woc_lower), 0 skipped, and the number of values of pi searched as
// `outcomes`; NaN values where the quadrature over pi did not meet its tolerance. A perfect
// test's limits (0, 1, 0) are R's to give.
SEXP C_planning_limit(SEXP prevalence, SEXP sensitivity, SEXP specificity, SEXP targets,
                      SEXP want) {
  if (!twoDoubles(prevalence) || !twoDoubles(sensitivity) || !twoDoubles(specificity))
    Rf_error("the priors must be two doubles each, of an imperfect test");
  const betaplan::planning::CriteriaRequest request = requestOf(targets, want);
  const betaplan::planning::TestPriors testPriors{{REAL(prevalence)[0], REAL(prevalence)[1]},
                                                  {REAL(sensitivity)[0], REAL(sensitivity)[1]},
                                                  {REAL(specificity)[0], REAL(specificity)[1]}};

  SEXP token = PROTECT(R_MakeUnwindCont());
  SEXP result = PROTECT(Rf_allocVector(REALSXP, kResultLength));
  bool outOfMemory = false;
  bool unwind = false;
  try {
    // The interrupt check runs before each value of pi (a few milliseconds of work each).
    R_xlen_t searched = 0;
    const betaplan::planning::LimitValues v =
        betaplan::planning::largeSampleLimit(testPriors, request, [&] {
          unwind = unwind || betaplan::glue::unwindRequested(token, searched++);
          return !unwind;
        });
    double* out = REAL(result);
    out[0] = v.alc;
    out[1] = v.acc;
    out[2] = v.woc;
    out[3] = v.woc;
    out[4] = 0.0;
    out[5] = v.positiveNodes;
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) {
    UNPROTECT(2);
    Rf_error("not enough memory for the large-n limit");
  }
  if (unwind) {
    // Every C++ object of the limit is gone: R's own jump resumes.
    R_ContinueUnwind(token);
  }
  SEXP names = PROTECT(Rf_allocVector(STRSXP, kResultLength));
  for (int k = 0; k < kResultLength; ++k)
    SET_STRING_ELT(names, k, Rf_mkChar(kResultNames[k]));
  Rf_setAttrib(result, R_NamesSymbol, names);
  UNPROTECT(3);
  return result;
}

SEXP C_planning_max_n(SEXP perfect) {
  const bool isPerfect =
      TYPEOF(perfect) == LGLSXP && XLENGTH(perfect) == 1 && LOGICAL(perfect)[0] == TRUE;
  return Rf_ScalarInteger(isPerfect ? betaplan::planning::kMaxPerfectSampleSize
                                    : betaplan::planning::kMaxImperfectSampleSize);
}

}  // extern "C"
