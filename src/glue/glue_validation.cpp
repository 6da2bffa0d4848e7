// .Call glue of the criteria averaged over a planned validation study: one call evaluates the
// criteria of an imperfect test at one n, as C_planning_criteria does, and returns as well the
// distribution of the set lengths over the outcomes, which the R side pools over the
// validation outcomes for the worst-outcome criterion.
//
// The per-outcome distribution is, on the exact route, every kept outcome with its P(T = t)
// and len(t), each length within the set searches' accuracy; on the default route, the
// interpolated curves of P(T = t) and len(t) over the cut grid's range, each length within
// d(t) = |fine - doubled| + the set searches' accuracy (the bound the default route itself
// takes for WOC). The R side checks every argument beforehand; this file checks only what it
// needs not to crash. Interrupts are handled as in glue_planning.cpp: the evaluation is
// destroyed before R's jump resumes.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <cmath>
#include <cstddef>
#include <new>
#include <system_error>
#include <vector>

#include "criteria_result.h"
#include "glue_interrupt.h"
#include "planning/fast_criteria.h"
#include "planning/imperfect_test.h"
#include "planning/limits.h"

namespace {

namespace planning = betaplan::planning;

constexpr std::size_t kOutcomesPerBlock = 8;  // a few milliseconds of set searches
constexpr long kMaxSteps = 100000000;         // far beyond the steps of any n of the method

// The criteria and the per-outcome distribution of one evaluation.
struct Evaluated {
  betaplan::glue::CriteriaResult criteria;
  std::vector<double> probability, length, spread;
};

betaplan::posterior::StudyModel modelOf(int n, const double* shapes) {
  return {n, {shapes[0], shapes[1]}, false, {shapes[2], shapes[3]}, {shapes[4], shapes[5]}};
}

// The exact route: every outcome of the joint table; false on an interrupt.
bool exactRoute(int n, const double* shapes, const planning::CriteriaRequest& request, Evaluated& e,
                SEXP token) {
  R_xlen_t rows = 0;
  bool unwind = false;
  planning::ImperfectTestEvaluation evaluation(modelOf(n, shapes), request, [&] {
    unwind = unwind || betaplan::glue::unwindRequested(token, rows);
    rows += betaplan::posterior::JointTable::kRowsPerCheck;
    return !unwind;
  });
  if (unwind) {
    return false;
  }
  if (evaluation.valid()) {
    const std::size_t count = evaluation.outcomeCount();
    for (std::size_t begin = 0; begin < count; begin += kOutcomesPerBlock) {
      if (betaplan::glue::unwindRequested(token, static_cast<R_xlen_t>(begin))) {
        return false;
      }
      evaluation.evaluate(begin,
                          begin + kOutcomesPerBlock < count ? begin + kOutcomesPerBlock : count);
    }
    e.probability = evaluation.kept().probability;
    e.length = evaluation.lengths();
    e.spread.assign(e.length.size(), planning::kSetSearchAccuracy);
  }
  return betaplan::glue::fillResult(evaluation.finish(), e.criteria);
}

// The default route: the interpolated curves with their fine-to-doubled differences.
bool defaultRoute(int n, const double* shapes, const planning::CriteriaRequest& request,
                  int threads, Evaluated& e, SEXP token) {
  planning::FastImperfectEvaluation evaluation(modelOf(n, shapes), request, threads);
  for (long step = 0; step < kMaxSteps && evaluation.step(); ++step) {
    if (betaplan::glue::unwindRequested(token, static_cast<R_xlen_t>(step))) {
      return false;
    }
  }
  const planning::BoundedCriteria bounded = evaluation.finish();
  betaplan::glue::fillBounded(bounded, e.criteria);
  const planning::FastImperfectEvaluation::OutcomeCurves c = evaluation.outcomeCurves();
  e.probability = c.fine.probability;
  e.length = c.fine.length;
  e.spread.resize(e.length.size());
  for (std::size_t i = 0; i < e.length.size(); ++i) {
    e.spread[i] = std::fabs(c.fine.length[i] - c.doubled.length[i]) + planning::kSetSearchAccuracy;
  }
  return true;
}

SEXP doubles(const std::vector<double>& x) {
  SEXP out = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(x.size()));
  for (std::size_t i = 0; i < x.size(); ++i) {
    REAL(out)[i] = x[i];
  }
  return out;
}

bool twoDoubles(SEXP x) {
  return TYPEOF(x) == REALSXP && XLENGTH(x) == 2;
}

}  // namespace

extern "C" {

// n: one whole number; prevalence, sensitivity, specificity: c(shape1, shape2) each (an
// imperfect test); targets: level, width, worst; want: two logicals (length criteria,
// coverage criterion; the lengths are always computed here); exact: TRUE for the exact
// route (taken as well for worst = 1); threads: the default route's threads. Returns
// list(criteria = the named doubles of C_planning_criteria with their status, probability, length,
// spread): P(T = t), len(t) and the bound of |len(t) - its value| for each outcome.
SEXP C_validation_outcomes(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity,
                           SEXP targets, SEXP want, SEXP exact, SEXP threads) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1 || INTEGER(n)[0] < 0)
    Rf_error("`n` must be one whole number >= 0");
  if (!twoDoubles(prevalence) || !twoDoubles(sensitivity) || !twoDoubles(specificity))
    Rf_error("the priors must be two doubles each, of an imperfect test");
  if (TYPEOF(targets) != REALSXP || XLENGTH(targets) != 3)
    Rf_error("`targets` must be three doubles");
  if (TYPEOF(want) != LGLSXP || XLENGTH(want) != 2)
    Rf_error("`want` must be two logicals");
  if (TYPEOF(exact) != LGLSXP || XLENGTH(exact) != 1 || LOGICAL(exact)[0] == NA_LOGICAL)
    Rf_error("`exact` must be TRUE or FALSE");
  if (TYPEOF(threads) != INTSXP || XLENGTH(threads) != 1 || INTEGER(threads)[0] < 1)
    Rf_error("`threads` must be one whole number >= 1");
  planning::CriteriaRequest request;
  request.level = REAL(targets)[0];
  request.width = REAL(targets)[1];
  request.worst = REAL(targets)[2];
  request.wantLength = true;
  request.wantCoverage = LOGICAL(want)[1] != 0;
  const int size = INTEGER(n)[0];
  const bool exactRouteTaken = LOGICAL(exact)[0] != 0 || !(request.worst < 1);
  const int limit =
      exactRouteTaken ? planning::kMaxExactImperfectSampleSize : planning::kMaxImperfectSampleSize;
  if (size > limit)
    Rf_error("`n` is above the largest sample size of the method, %d", limit);
  const double shapes[6] = {REAL(prevalence)[0],  REAL(prevalence)[1],  REAL(sensitivity)[0],
                            REAL(sensitivity)[1], REAL(specificity)[0], REAL(specificity)[1]};

  SEXP token = PROTECT(R_MakeUnwindCont());
  bool done = false;
  bool outOfMemory = false;
  Evaluated* e = nullptr;
  try {
    e = new Evaluated();
    done = exactRouteTaken ? exactRoute(size, shapes, request, *e, token)
                           : defaultRoute(size, shapes, request, INTEGER(threads)[0], *e, token);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::system_error&) {
    outOfMemory = true;  // no thread could be started
  }
  if (outOfMemory || !done) {
    delete e;
    if (outOfMemory) {
      UNPROTECT(1);
      Rf_error("not enough memory for the outcomes of n = %d", size);
    }
    // Every C++ object of the evaluation is gone: R's own jump resumes.
    R_ContinueUnwind(token);
  }
  // The R vectors are made while `e`, a plain heap object, is alive: an allocation error of
  // R there jumps over no destructor (it would only leak `e`).
  SEXP criteria = PROTECT(betaplan::glue::resultToR(e->criteria));
  SEXP result = PROTECT(Rf_allocVector(VECSXP, 4));
  SET_VECTOR_ELT(result, 0, criteria);
  SET_VECTOR_ELT(result, 1, doubles(e->probability));
  SET_VECTOR_ELT(result, 2, doubles(e->length));
  SET_VECTOR_ELT(result, 3, doubles(e->spread));
  delete e;
  SEXP listNames = PROTECT(Rf_allocVector(STRSXP, 4));
  SET_STRING_ELT(listNames, 0, Rf_mkChar("criteria"));
  SET_STRING_ELT(listNames, 1, Rf_mkChar("probability"));
  SET_STRING_ELT(listNames, 2, Rf_mkChar("length"));
  SET_STRING_ELT(listNames, 3, Rf_mkChar("spread"));
  Rf_setAttrib(result, R_NamesSymbol, listNames);
  UNPROTECT(4);
  return result;
}

}  // extern "C"
