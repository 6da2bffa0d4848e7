// .Call glue of the sample-size planning core: one call evaluates the criteria at one planned
// n. The R side checks every argument beforehand; this file checks only what it needs not to
// crash.
//
// An imperfect test takes the default route (fast_criteria.h) unless the caller asks for the
// exact one or for the worst outcome of all (`worst = 1`), which needs every outcome. The
// default route runs its threads inside one step of its work and calls no R from them.
//
// The posteriors of one n are searched in blocks of outcomes (on the default route, in its
// steps; on the exact route, also between blocks of the joint table's rows), with a check for a
// user interrupt between blocks. The check cannot jump over the C++ objects of the evaluation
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
#include <system_error>

#include "criteria_result.h"
#include "glue_interrupt.h"
#include "status_labels.h"
#include "planning/fast_criteria.h"
#include "planning/imperfect_test.h"
#include "planning/large_n_limit.h"
#include "planning/limits.h"
#include "planning/outcomes.h"
#include "planning/perfect_test.h"
#include "planning/table_predictive.h"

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

bool perfectTest(int n, const double* prevalence, const betaplan::planning::CriteriaRequest& r,
                 betaplan::glue::CriteriaResult& out, SEXP token) {
  betaplan::planning::PerfectTestEvaluation evaluation(n, prevalence[0], prevalence[1], r);
  return evaluateInBlocks(evaluation, kPerfectOutcomesPerBlock, token) &&
         betaplan::glue::fillResult(evaluation.finish(), out);
}

betaplan::posterior::StudyModel imperfectModel(int n, const double* shapes) {
  return {n, {shapes[0], shapes[1]}, false, {shapes[2], shapes[3]}, {shapes[4], shapes[5]}};
}

// The joint table is built in the constructor, with interrupt checks between its rows.
bool exactImperfectTest(int n, const double* shapes, const betaplan::planning::CriteriaRequest& r,
                        betaplan::glue::CriteriaResult& out, SEXP token) {
  // The table's build checks for an interrupt between blocks of its rows.
  R_xlen_t rows = 0;
  bool unwind = false;
  betaplan::planning::ImperfectTestEvaluation evaluation(imperfectModel(n, shapes), r, [&] {
    unwind = unwind || betaplan::glue::unwindRequested(token, rows);
    rows += betaplan::posterior::JointTable::kRowsPerCheck;
    return !unwind;
  });
  if (unwind) {
    return false;
  }
  if (!evaluation.valid()) {
    return betaplan::glue::fillResult(evaluation.finish(), out);
  }
  return evaluateInBlocks(evaluation, kImperfectOutcomesPerBlock, token) &&
         betaplan::glue::fillResult(evaluation.finish(), out);
}

// Two shapes c(shape1, shape2) of a Beta prior, or NULL.
bool twoDoubles(SEXP x) {
  return TYPEOF(x) == REALSXP && XLENGTH(x) == 2;
}

// Steps of the default route are a few rows or set searches per thread.
bool fastImperfectTest(int n, const double* shapes, const betaplan::planning::CriteriaRequest& r,
                       int threads, betaplan::glue::CriteriaResult& out, SEXP token) {
  betaplan::planning::FastImperfectEvaluation evaluation(imperfectModel(n, shapes), r, threads);
  constexpr long kMaxSteps = 100000000;  // far beyond the steps of any n of the method
  for (long step = 0; step < kMaxSteps && evaluation.step(); ++step) {
    if (betaplan::glue::unwindRequested(token, static_cast<R_xlen_t>(step))) {
      return false;
    }
  }
  return betaplan::glue::fillBounded(evaluation.finish(), out);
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
// worst; want: logical (length criteria, coverage criterion); exact: logical, the exact route
// for an imperfect test; threads: the default route's threads. Returns the named doubles
// described in criteria_result.h.
SEXP C_planning_criteria(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity, SEXP targets,
                         SEXP want, SEXP exact, SEXP threads) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0)
    Rf_error("`n` must be one whole number >= 0");
  const bool perfect = Rf_isNull(sensitivity) && Rf_isNull(specificity);
  if (!twoDoubles(prevalence) ||
      (!perfect && (!twoDoubles(sensitivity) || !twoDoubles(specificity))))
    Rf_error("the priors must be two doubles each, the test's both NULL for a perfect test");
  const betaplan::planning::CriteriaRequest request = requestOf(targets, want);
  if (TYPEOF(exact) != LGLSXP || XLENGTH(exact) != 1 || LOGICAL(exact)[0] == NA_LOGICAL)
    Rf_error("`exact` must be TRUE or FALSE");
  if (TYPEOF(threads) != INTSXP || XLENGTH(threads) != 1 || INTEGER(threads)[0] < 1)
    Rf_error("`threads` must be one whole number >= 1");
  const int size = INTEGER(n)[0];
  double shapes[6] = {REAL(prevalence)[0], REAL(prevalence)[1], 0, 0, 0, 0};
  if (!perfect) {
    shapes[2] = REAL(sensitivity)[0];
    shapes[3] = REAL(sensitivity)[1];
    shapes[4] = REAL(specificity)[0];
    shapes[5] = REAL(specificity)[1];
  }
  const bool exactRoute = !perfect && (LOGICAL(exact)[0] != 0 || !(REAL(targets)[2] < 1));
  const int limit = perfect      ? betaplan::planning::kMaxPerfectSampleSize
                    : exactRoute ? betaplan::planning::kMaxExactImperfectSampleSize
                                 : betaplan::planning::kMaxImperfectSampleSize;
  if (size > limit)
    Rf_error("`n` is above the largest sample size of the method, %d", limit);

  const int threadCount = INTEGER(threads)[0];

  SEXP token = PROTECT(R_MakeUnwindCont());
  betaplan::glue::CriteriaResult result;
  bool done = false;
  bool outOfMemory = false;
  try {
    done = perfect      ? perfectTest(size, shapes, request, result, token)
           : exactRoute ? exactImperfectTest(size, shapes, request, result, token)
                        : fastImperfectTest(size, shapes, request, threadCount, result, token);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::system_error&) {
    outOfMemory = true;  // no thread could be started
  }
  if (outOfMemory) {
    UNPROTECT(1);
    Rf_error("not enough memory for the outcomes of n = %d", size);
  }
  if (!done) {
    // Every C++ object of the evaluation is gone: R's own jump resumes.
    R_ContinueUnwind(token);
  }
  SEXP out = betaplan::glue::resultToR(result);
  UNPROTECT(1);
  return out;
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
// alc, acc, woc, woc (as woc_lower), 0 skipped, the number of values of pi searched as
// `outcomes`, and NA bounds, with the status "converged" ("unresolved" where the quadrature
// over pi did not meet its tolerance, the values then NaN): the limit's accuracy is its
// quadrature's tolerance, not a bound of the kind the routes at finite n give. When the lengths
// were asked for, the attribute "lengths" holds their distribution under m (LengthBands:
// list(from, to, mass, unknown)), for pooling over a validation study's outcomes. A perfect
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
  betaplan::glue::CriteriaResult result;
  // The distribution of the lengths, on the heap so that R's allocation errors below jump over
  // no destructor (they would only leak it).
  betaplan::planning::LengthBands* bands = nullptr;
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
    double* out = result.values;
    out[0] = v.alc;
    out[1] = v.acc;
    out[2] = v.woc;
    out[3] = v.woc;
    out[4] = 0.0;
    out[5] = v.positiveNodes;
    out[6] = NA_REAL;
    out[7] = NA_REAL;
    out[8] = NA_REAL;
    result.status = v.converged ? betaplan::posterior::Status::converged
                                : betaplan::posterior::Status::unresolved;
    bands = new betaplan::planning::LengthBands(v.lengths);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) {
    delete bands;
    UNPROTECT(1);
    Rf_error("not enough memory for the large-n limit");
  }
  if (unwind) {
    // Every C++ object of the limit is gone: R's own jump resumes.
    delete bands;
    R_ContinueUnwind(token);
  }
  SEXP out = PROTECT(betaplan::glue::resultToR(result));
  if (!bands->mass.empty()) {
    SEXP lengths = PROTECT(Rf_allocVector(VECSXP, 4));
    const std::vector<double>* columns[] = {&bands->from, &bands->to, &bands->mass};
    for (int c = 0; c < 3; ++c) {
      SEXP column = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(columns[c]->size()));
      SET_VECTOR_ELT(lengths, c, column);
      std::copy(columns[c]->begin(), columns[c]->end(), REAL(column));
    }
    SET_VECTOR_ELT(lengths, 3, Rf_ScalarReal(bands->unknown));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 4));
    const char* labels[] = {"from", "to", "mass", "unknown"};
    for (int c = 0; c < 4; ++c)
      SET_STRING_ELT(names, c, Rf_mkChar(labels[c]));
    Rf_setAttrib(lengths, R_NamesSymbol, names);
    Rf_setAttrib(out, Rf_install("lengths"), lengths);
    UNPROTECT(2);
  }
  delete bands;
  UNPROTECT(2);
  return out;
}

// The largest n of the method: for a perfect test when `perfect` is TRUE, else for an
// imperfect one on the exact route when `exact` is TRUE, on the default route when FALSE.
SEXP C_planning_max_n(SEXP perfect, SEXP exact) {
  const bool isPerfect =
      TYPEOF(perfect) == LGLSXP && XLENGTH(perfect) == 1 && LOGICAL(perfect)[0] == TRUE;
  const bool isExact = TYPEOF(exact) == LGLSXP && XLENGTH(exact) == 1 && LOGICAL(exact)[0] == TRUE;
  return Rf_ScalarInteger(isPerfect ? betaplan::planning::kMaxPerfectSampleSize
                          : isExact ? betaplan::planning::kMaxExactImperfectSampleSize
                                    : betaplan::planning::kMaxImperfectSampleSize);
}

// The predictive of the positives of an imperfect test from the rows of the joint table:
// n, one whole number up to the default route's limit; prevalence, sensitivity, specificity:
// c(shape1, shape2) each; threads. Returns the n + 1 probabilities, NA when the rows cannot be
// built.
SEXP C_planning_predictive(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity,
                           SEXP threads) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0 ||
      INTEGER(n)[0] > betaplan::planning::kMaxImperfectSampleSize)
    Rf_error("`n` must be one whole number from 0 to %d",
             betaplan::planning::kMaxImperfectSampleSize);
  if (!twoDoubles(prevalence) || !twoDoubles(sensitivity) || !twoDoubles(specificity))
    Rf_error("the priors must be two doubles each, of an imperfect test");
  if (TYPEOF(threads) != INTSXP || XLENGTH(threads) != 1 || INTEGER(threads)[0] < 1)
    Rf_error("`threads` must be one whole number >= 1");
  const int size = INTEGER(n)[0];
  const double shapes[6] = {REAL(prevalence)[0],  REAL(prevalence)[1],  REAL(sensitivity)[0],
                            REAL(sensitivity)[1], REAL(specificity)[0], REAL(specificity)[1]};
  // The result is allocated first, so that no C++ object is alive when R raises an error.
  SEXP token = PROTECT(R_MakeUnwindCont());
  SEXP result = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(size) + 1));
  double* const out = REAL(result);
  bool done = true, outOfMemory = false;
  try {
    betaplan::planning::TablePredictive predictive(imperfectModel(size, shapes),
                                                   INTEGER(threads)[0]);
    constexpr long kMaxSteps = 100000000;  // far beyond the steps of any n of the method
    for (long step = 0; step < kMaxSteps && predictive.step(); ++step) {
      if (betaplan::glue::unwindRequested(token, static_cast<R_xlen_t>(step))) {
        done = false;
        break;
      }
    }
    const bool valid =
        predictive.valid() && predictive.probability().size() == static_cast<std::size_t>(size) + 1;
    for (int t = 0; done && t <= size; ++t) {
      out[t] = valid ? predictive.probability()[static_cast<std::size_t>(t)] : NA_REAL;
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::system_error&) {
    outOfMemory = true;
  }
  if (outOfMemory) {
    UNPROTECT(2);
    Rf_error("not enough memory for the predictive of n = %d", size);
  }
  if (!done) {
    // Every C++ object of the predictive is gone: R's own jump resumes.
    R_ContinueUnwind(token);
  }
  UNPROTECT(2);
  return result;
}

}  // extern "C"
