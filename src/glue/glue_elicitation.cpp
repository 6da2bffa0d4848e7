// .Call routines of the elicitation fits: a mode or mean with one quantile statement, and
// least-squares fits to groups of quantile statements. The R side recycles and checks the
// arguments and turns NA rows into NA; here each element (or group) is one fit, answered by
// the numerical code in src/elicitation, which knows nothing of R.
//
// Interrupts are checked between blocks of fits (through the package's one interrupt check,
// which the tests can trigger), at points where no C++ object is alive in
// this frame (the fits' own scratch lives and dies inside each call), so the long jump of an
// interrupt skips no destructor.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "elicitation/concentration_fit.h"
#include "elicitation/least_squares_fit.h"
#include "glue.h"
#include "quantilefit/limits.h"
#include "status_labels.h"

namespace {

constexpr R_xlen_t kFitsPerInterruptCheck = 256;

int statusCode(betaplan::ElicitationStatus status) {
  return betaplan::glue::statusCode(betaplan::glue::kElicitationStatusLabels, status);
}

SEXP statusFactor(SEXP codes) {
  return betaplan::glue::asStatusFactor(codes, betaplan::glue::kElicitationStatusLabels);
}

SEXP namedList(const char* const* names, SEXP* values, int count) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, count));
  SEXP outNames = PROTECT(Rf_allocVector(STRSXP, count));
  for (int i = 0; i < count; ++i) {
    SET_VECTOR_ELT(out, i, values[i]);
    SET_STRING_ELT(outNames, i, Rf_mkChar(names[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, outNames);
  UNPROTECT(2);
  return out;
}

void checkDoubles(SEXP v, R_xlen_t n, const char* what) {
  if (TYPEOF(v) != REALSXP || XLENGTH(v) != n) {
    Rf_error("`%s` must be a double vector of the common length", what);
  }
}

using LineFit = betaplan::ConcentrationFit (*)(double, betaplan::QuantileStatement);

SEXP fitLine(LineFit fit, SEXP centre, SEXP x, SEXP p) {
  if (TYPEOF(centre) != REALSXP) {
    Rf_error("`centre` must be a double vector");
  }
  const R_xlen_t n = XLENGTH(centre);
  checkDoubles(x, n, "x");
  checkDoubles(p, n, "p");
  SEXP values[3];
  values[0] = PROTECT(Rf_allocVector(REALSXP, n));
  values[1] = PROTECT(Rf_allocVector(REALSXP, n));
  values[2] = PROTECT(Rf_allocVector(INTSXP, n));
  const double* c = REAL(centre);
  const double* xs = REAL(x);
  const double* ps = REAL(p);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i > 0 && i % kFitsPerInterruptCheck == 0) {
      betaplan_check_interrupt(i);
    }
    const betaplan::ConcentrationFit f = fit(c[i], {xs[i], ps[i]});
    REAL(values[0])[i] = f.shapes.shape1;
    REAL(values[1])[i] = f.shapes.shape2;
    INTEGER(values[2])[i] = statusCode(f.status);
  }
  statusFactor(values[2]);
  const char* names[] = {"shape1", "shape2", "status"};
  SEXP out = namedList(names, values, 3);
  UNPROTECT(3);
  return out;
}

}  // namespace

extern "C" {

// Mode fits element by element: list(shape1, shape2, status).
SEXP C_fit_mode_quantile(SEXP mode, SEXP x, SEXP p) {
  return fitLine(&betaplan::fitModeAndQuantile, mode, x, p);
}

// Mean fits element by element: list(shape1, shape2, status).
SEXP C_fit_mean_quantile(SEXP mean, SEXP x, SEXP p) {
  return fitLine(&betaplan::fitMeanAndQuantile, mean, x, p);
}

// Least-squares fits to consecutive groups of statements: group g holds sizes[g] statements,
// taken in order from x and p. Returns list(shape1, shape2, sum_of_squares, steps, status) with
// one element per group, and achieved, F(x_i) at each group's shapes, one per statement.
SEXP C_fit_quantile_statements(SEXP x, SEXP p, SEXP sizes) {
  if (TYPEOF(x) != REALSXP) {
    Rf_error("`x` must be a double vector");
  }
  const R_xlen_t total = XLENGTH(x);
  checkDoubles(p, total, "p");
  if (TYPEOF(sizes) != INTSXP) {
    Rf_error("`sizes` must be an integer vector");
  }
  const R_xlen_t groups = XLENGTH(sizes);
  R_xlen_t counted = 0;
  for (R_xlen_t g = 0; g < groups; ++g) {
    const int size = INTEGER(sizes)[g];
    if (size == NA_INTEGER || size < 0) {
      Rf_error("`sizes` must be counts of statements");
    }
    counted += size;
  }
  if (counted != total) {
    Rf_error("`sizes` must add up to the number of statements");
  }
  // The statements are passed to the fit as (x, p) pairs, built in an R vector so that no
  // C++ allocation is alive across an interrupt check.
  SEXP pairs = PROTECT(Rf_allocVector(RAWSXP, total * sizeof(betaplan::QuantileStatement)));
  auto* statements = reinterpret_cast<betaplan::QuantileStatement*>(RAW(pairs));
  for (R_xlen_t i = 0; i < total; ++i) {
    statements[i] = {REAL(x)[i], REAL(p)[i]};
  }
  SEXP values[6];
  values[0] = PROTECT(Rf_allocVector(REALSXP, groups));
  values[1] = PROTECT(Rf_allocVector(REALSXP, groups));
  values[2] = PROTECT(Rf_allocVector(REALSXP, groups));
  values[3] = PROTECT(Rf_allocVector(INTSXP, groups));
  values[4] = PROTECT(Rf_allocVector(INTSXP, groups));
  values[5] = PROTECT(Rf_allocVector(REALSXP, total));
  R_xlen_t offset = 0;
  bool outOfMemory = false;
  for (R_xlen_t g = 0; g < groups; ++g) {
    if (g > 0 && g % kFitsPerInterruptCheck == 0) {
      betaplan_check_interrupt(g);
    }
    const std::size_t size = static_cast<std::size_t>(INTEGER(sizes)[g]);
    betaplan::LeastSquaresFit f;
    try {
      f = betaplan::fitQuantileStatements(statements + offset, size, REAL(values[5]) + offset);
    } catch (...) {
      // The only exception a fit can raise is a failed allocation of its few indices.
      outOfMemory = true;
      break;
    }
    REAL(values[0])[g] = f.shapes.shape1;
    REAL(values[1])[g] = f.shapes.shape2;
    REAL(values[2])[g] = f.sumOfSquares;
    INTEGER(values[3])[g] = f.steps;
    INTEGER(values[4])[g] = statusCode(f.status);
    offset += static_cast<R_xlen_t>(size);
  }
  if (outOfMemory) {
    Rf_error("not enough memory for the least-squares fits");
  }
  statusFactor(values[4]);
  const char* names[] = {"shape1", "shape2", "sum_of_squares", "steps", "status", "achieved"};
  SEXP out = namedList(names, values, 6);
  UNPROTECT(7);
  return out;
}

// The smallest quantile or probability a statement may state (below it the host's Beta
// distribution function underflows), for the R side's checks and messages.
SEXP C_elicitation_limits(void) {
  SEXP out = PROTECT(Rf_ScalarReal(betaplan::quantilefit::kMinStatementValue));
  Rf_setAttrib(out, R_NamesSymbol, Rf_mkString("min_statement"));
  UNPROTECT(1);
  return out;
}

}  // extern "C"
