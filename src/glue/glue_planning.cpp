// .Call glue of the sample-size planning core: one call evaluates the criteria at one planned
// n. The R side checks every argument beforehand; this file checks only what it needs not to
// crash.
//
// The posteriors of one n are searched in blocks of outcomes, with a check for a user
// interrupt between blocks. The check runs under R_ToplevelExec, so an interrupt cannot jump
// over the C++ objects of the evaluation: it is seen as a failed check, the evaluation is
// destroyed as the function returns normally to its caller, and only then is the R error
// raised.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <cstddef>
#include <new>

#include "planning/imperfect_test.h"
#include "planning/large_n_limit.h"
#include "planning/limits.h"
#include "planning/perfect_test.h"

namespace {

// Outcomes searched between two interrupt checks: a few milliseconds of work. A perfect
// test's outcome is one Beta set (about 20 microseconds); an imperfect test's is a set of a
// mixture of up to n + 1 components (up to a millisecond or so).
constexpr std::size_t kPerfectOutcomesPerBlock = 256;
constexpr std::size_t kImperfectOutcomesPerBlock = 8;

void checkInterrupt(void*) {
  R_CheckUserInterrupt();
}

bool interruptPending() {
  return R_ToplevelExec(checkInterrupt, nullptr) == FALSE;
}

// Runs an evaluation block by block; false when the user interrupted it.
template <class Evaluation>
bool evaluateInBlocks(Evaluation& evaluation, std::size_t block) {
  const std::size_t count = evaluation.outcomeCount();
  for (std::size_t begin = 0; begin < count; begin += block) {
    if (interruptPending()) {
      return false;
    }
    const std::size_t end = begin + block < count ? begin + block : count;
    evaluation.evaluate(begin, end);
  }
  return true;
}

// alc, acc, woc, woc_lower, skipped, outcomes: the layout of the returned vector.
constexpr int kResultLength = 6;

bool fillResult(const betaplan::planning::CriteriaValues& values, double* out) {
  out[0] = values.alc;
  out[1] = values.acc;
  out[2] = values.woc;
  out[3] = values.wocLower;
  out[4] = values.skippedMass;
  out[5] = values.outcomes;
  return true;
}

bool perfectTest(int n, const double* prevalence, const betaplan::planning::CriteriaRequest& r,
                 double* out) {
  betaplan::planning::PerfectTestEvaluation evaluation(n, prevalence[0], prevalence[1], r);
  return evaluateInBlocks(evaluation, kPerfectOutcomesPerBlock) &&
         fillResult(evaluation.finish(), out);
}

// The joint table is built in the constructor, before the first interrupt check.
bool imperfectTest(int n, const double* shapes, const betaplan::planning::CriteriaRequest& r,
                   double* out) {
  const betaplan::posterior::StudyModel model{
      n, {shapes[0], shapes[1]}, false, {shapes[2], shapes[3]}, {shapes[4], shapes[5]}};
  betaplan::planning::ImperfectTestEvaluation evaluation(model, r);
  if (!evaluation.valid()) {
    return fillResult(evaluation.finish(), out);
  }
  return evaluateInBlocks(evaluation, kImperfectOutcomesPerBlock) &&
         fillResult(evaluation.finish(), out);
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

// n: one whole number; priors: 6 doubles (prevalence, sensitivity, specificity shapes; the
// last four NA for a perfect test); targets: level, width, worst; want: logical (length
// criteria, coverage criterion). Returns the 6 doubles described above.
SEXP C_planning_criteria(SEXP n, SEXP priors, SEXP targets, SEXP want) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0)
    Rf_error("`n` must be one whole number >= 0");
  if (TYPEOF(priors) != REALSXP || XLENGTH(priors) != 6)
    Rf_error("`priors` must be six doubles");
  const betaplan::planning::CriteriaRequest request = requestOf(targets, want);
  const int size = INTEGER(n)[0];
  const double* shapes = REAL(priors);
  const bool perfect = ISNAN(shapes[2]);
  const int limit = perfect ? betaplan::planning::kMaxPerfectSampleSize
                            : betaplan::planning::kMaxImperfectSampleSize;
  if (size > limit)
    Rf_error("`n` is above the largest sample size of the method, %d", limit);

  SEXP result = PROTECT(Rf_allocVector(REALSXP, kResultLength));
  bool done = false;
  bool outOfMemory = false;
  try {
    done = perfect ? perfectTest(size, shapes, request, REAL(result))
                   : imperfectTest(size, shapes, request, REAL(result));
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  UNPROTECT(1);
  if (outOfMemory)
    Rf_error("not enough memory for the outcomes of n = %d", size);
  if (!done)
    Rf_error("interrupted by the user");
  return result;
}

// The large-n limit of the criteria of an imperfect test: priors and targets as for
// C_planning_criteria (the test priors must be given). Returns alc, acc, woc, woc, 0 (no
// skipped outcomes) and the number of values of pi searched; NaN values where the quadrature
// over pi did not meet its tolerance. A perfect test's limits (0, 1, 0) are R's to give.
SEXP C_planning_limit(SEXP priors, SEXP targets, SEXP want) {
  if (TYPEOF(priors) != REALSXP || XLENGTH(priors) != 6 || ISNAN(REAL(priors)[2]))
    Rf_error("`priors` must be six doubles of an imperfect test");
  const betaplan::planning::CriteriaRequest request = requestOf(targets, want);
  const double* shapes = REAL(priors);
  const betaplan::planning::TestPriors testPriors{
      {shapes[0], shapes[1]}, {shapes[2], shapes[3]}, {shapes[4], shapes[5]}};

  SEXP result = PROTECT(Rf_allocVector(REALSXP, kResultLength));
  bool outOfMemory = false;
  bool interrupted = false;
  try {
    // The interrupt check runs before each value of pi (a few milliseconds of work each).
    const betaplan::planning::LimitValues v = betaplan::planning::largeSampleLimit(
        testPriors, request, [] { return !interruptPending(); });
    interrupted = v.interrupted;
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
  UNPROTECT(1);
  if (outOfMemory)
    Rf_error("not enough memory for the large-n limit");
  if (interrupted)
    Rf_error("interrupted by the user");
  return result;
}

// The largest n of the method: for a perfect test when `perfect` is TRUE, else for an
// imperfect one.
SEXP C_planning_max_n(SEXP perfect) {
  const bool isPerfect =
      TYPEOF(perfect) == LGLSXP && XLENGTH(perfect) == 1 && LOGICAL(perfect)[0] == TRUE;
  return Rf_ScalarInteger(isPerfect ? betaplan::planning::kMaxPerfectSampleSize
                                    : betaplan::planning::kMaxImperfectSampleSize);
}

}  // extern "C"
