// The .Call routine behind hpd_beta(): the per-pair checks, the class of each density, one
// call of an interval library per pair, and the length and content of each set.
//
// R checks the types of the arguments and recycles them; this file owns every rule about
// their values, so that the R function stays one call. Each pair is answered by its own call of the
// library's entry point with a fresh copy of the level: the library rewrites its level storage
// while it searches a U-shaped pair (it leaves 1 - (1 - level) behind), and a batch call would hand
// that drifted value to the pairs after it. Calling through the function pointer costs a few
// nanoseconds, far below one search.
//
// The class comes from the interval libraries' own classification, and the length and
// content of a searched set from their own one-value output rule, so the R layer cannot
// drift from them. No C++ object with a destructor is alive while R may jump out of this
// routine (an interrupt or an error): every buffer is an R vector.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include <algorithm>
#include <cmath>
#include <climits>

#include "betaplan_interval.h"
#include "common/interval_types.h"
#include "common/pair_results.h"
#include "glue.h"
#include "host/limits.h"
#include "host/rmath_host.h"
#include "status_labels.h"

namespace {

using betaplan::Ends;
using betaplan::PairClass;

using IntervalEntry = void (*)(const int*, double*, const int*, const double*, const double*,
                               const double*, const int*, double*);

using betaplan::host::kAccurateShapeLimit;

// Pairs between two checks for a user interrupt: about 5 ms of the slowest searches.
constexpr R_xlen_t kPairsPerInterruptCheck = 256;

// What went wrong in a row, handed back to R per row as a factor (NA for a row answered in
// full), so that R's warnings can name the rows. One line per value.
enum class RowProblem { invalidValue, noConvergence, hugeShape };

constexpr betaplan::glue::StatusLabel<RowProblem> kRowProblemLabels[] = {
    {RowProblem::invalidValue, "invalid"},
    {RowProblem::noConvergence, "no convergence"},
    {RowProblem::hugeShape, "inaccurate"},
};

const char* className(PairClass pairClass) {
  switch (pairClass) {
    case PairClass::flat:
      return "flat";
    case PairClass::decreasing:
      return "decreasing";
    case PairClass::increasing:
      return "increasing";
    case PairClass::unimodal:
      return "unimodal";
    case PairClass::uShaped:
      return "U-shaped";
  }
  return "";
}

bool validShape(double s) {
  return std::isfinite(s) && s > 0;
}

// Length and content of the set with these ends, by the libraries' own output rules, so that
// no rule is computed twice. A searched set (unimodal or U-shaped) is measured by the
// one-value rule of searches, asked once in each mode. A closed-form set (flat, decreasing,
// increasing) is one interval, measured by the one-value rule of closed forms: its content
// is that rule in length mode at the set's length (for an increasing density an upper tail,
// which keeps its accuracy when it is small). The length is the rule in probability mode at
// `level` when `level` is a content, and the span of the ends when it is a length. Both
// describe the set as it is in doubles: Beta(2, 1)'s set of content 1e-20 is [1, 1], of
// content 0.
void measureSet(PairClass pairClass, double a, double b, int mode, double level, Ends ends,
                double* length, double* content) {
  if (pairClass == PairClass::unimodal || pairClass == PairClass::uShaped) {
    betaplan::writeSearchResult(ends, a, b, 0, false, length);
    betaplan::writeSearchResult(ends, a, b, 1, false, content);
    return;
  }
  if (mode == 0) {
    betaplan::writeClosedFormPair(pairClass, a, b, 0, level, false, length);
  } else {
    *length = ends.upper - ends.lower;
  }
  betaplan::writeClosedFormPair(pairClass, a, b, 1, *length, false, content);
}

SEXP column(SEXP list, int index, SEXPTYPE type, R_xlen_t n) {
  SEXP v = Rf_allocVector(type, n);
  SET_VECTOR_ELT(list, index, v);
  return v;
}

// The columns of the result, as the loop over the pairs fills them.
struct Columns {
  double *shape1, *shape2, *level, *lower, *upper, *length, *content;
  int *pieces, *problem;
  SEXP pairClass, by;
};

constexpr const char* kColumnNames[] = {"shape1", "shape2", "class",  "level",  "by",
                                        "lower",  "upper",  "pieces", "length", "content"};
constexpr int kColumnCount = sizeof(kColumnNames) / sizeof(kColumnNames[0]);

void checkArguments(SEXP entry, SEXP shape1, SEXP shape2, SEXP level, SEXP lengthMode,
                    SEXP tolerance, SEXP by, SEXP engine) {
  if (TYPEOF(entry) != EXTPTRSXP || R_ExternalPtrAddrFn(entry) == NULL)
    Rf_error("`entry` must be the address of an interval entry point");
  if (TYPEOF(shape1) != REALSXP || TYPEOF(shape2) != REALSXP || TYPEOF(level) != REALSXP)
    Rf_error("`shape1`, `shape2` and `level` must be double vectors");
  if (XLENGTH(shape2) != XLENGTH(shape1) || XLENGTH(level) != XLENGTH(shape1))
    Rf_error("`shape1`, `shape2` and `level` must be recycled to one length");
  if (XLENGTH(shape1) > INT_MAX)
    Rf_error("at most %d pairs in one call", INT_MAX);
  if (TYPEOF(lengthMode) != LGLSXP || XLENGTH(lengthMode) != 1 ||
      LOGICAL(lengthMode)[0] == NA_LOGICAL)
    Rf_error("`lengthMode` must be TRUE or FALSE");
  if (TYPEOF(tolerance) != REALSXP || XLENGTH(tolerance) != 1)
    Rf_error("`tolerance` must be a single double");
  if (TYPEOF(by) != STRSXP || XLENGTH(by) != 1)
    Rf_error("`by` must be a single string");
  if (TYPEOF(engine) != STRSXP || XLENGTH(engine) != 1)
    Rf_error("`engine` must be a single string");
}

// The result list of n rows with its columns allocated (protected by the caller); the
// problem codes go into `problems`.
SEXP newResult(R_xlen_t n, SEXP problems, Columns* c) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, kColumnCount));
  SEXP outNames = PROTECT(Rf_allocVector(STRSXP, kColumnCount));
  for (int k = 0; k < kColumnCount; ++k)
    SET_STRING_ELT(outNames, k, Rf_mkChar(kColumnNames[k]));
  Rf_setAttrib(out, R_NamesSymbol, outNames);
  c->shape1 = REAL(column(out, 0, REALSXP, n));
  c->shape2 = REAL(column(out, 1, REALSXP, n));
  c->pairClass = column(out, 2, STRSXP, n);
  c->level = REAL(column(out, 3, REALSXP, n));
  c->by = column(out, 4, STRSXP, n);
  c->lower = REAL(column(out, 5, REALSXP, n));
  c->upper = REAL(column(out, 6, REALSXP, n));
  c->pieces = INTEGER(column(out, 7, INTSXP, n));
  c->length = REAL(column(out, 8, REALSXP, n));
  c->content = REAL(column(out, 9, REALSXP, n));
  c->problem = INTEGER(problems);
  UNPROTECT(2);
  return out;
}

void setValues(const Columns& c, R_xlen_t i, double value) {
  c.lower[i] = c.upper[i] = c.length[i] = c.content[i] = value;
}

// Row i: the pair, checked, classified and searched by the library's entry point with a
// fresh copy of the level.
void answerPair(IntervalEntry search, int mode, double tol, SEXP classChars, const Columns& c,
                R_xlen_t i) {
  const double ai = c.shape1[i], bi = c.shape2[i], level = c.level[i];
  c.pieces[i] = NA_INTEGER;
  c.problem[i] = NA_INTEGER;
  SET_STRING_ELT(c.pairClass, i, NA_STRING);
  if (ISNAN(ai) || ISNAN(bi) || ISNAN(level)) {
    // NA in gives NA out, NaN in gives NaN out, as in R's arithmetic.
    setValues(c, i, ai + bi + level);
    return;
  }
  if (!validShape(ai) || !validShape(bi) || !(level > 0 && level < 1)) {
    c.problem[i] = betaplan::glue::statusCode(kRowProblemLabels, RowProblem::invalidValue);
    setValues(c, i, R_NaN);
    return;
  }
  const PairClass pairClass = betaplan::classifyPair(ai, bi);
  if (ai >= kAccurateShapeLimit || bi >= kAccurateShapeLimit)
    c.problem[i] = betaplan::glue::statusCode(kRowProblemLabels, RowProblem::hugeShape);
  const int one = 1, wantEnds = 1;
  double levelStorage = level;
  double ends[2];
  search(&mode, &levelStorage, &one, &ai, &bi, &tol, &wantEnds, ends);
  SET_STRING_ELT(c.pairClass, i, STRING_ELT(classChars, static_cast<int>(pairClass)));
  c.pieces[i] = pairClass == PairClass::uShaped ? 2 : 1;
  if (ISNAN(ends[0]) || ISNAN(ends[1])) {
    c.problem[i] = betaplan::glue::statusCode(kRowProblemLabels, RowProblem::noConvergence);
    setValues(c, i, NA_REAL);
    return;
  }
  c.lower[i] = ends[0];
  c.upper[i] = ends[1];
  measureSet(pairClass, ai, bi, mode, level, Ends{ends[0], ends[1]}, &c.length[i], &c.content[i]);
}

// Row names, class and attributes of the data frame.
void finishResult(SEXP out, R_xlen_t n, SEXP engine, SEXP tolerance, SEXP problems) {
  SEXP rowNames = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(rowNames)[0] = NA_INTEGER;
  INTEGER(rowNames)[1] = -static_cast<int>(n);
  Rf_setAttrib(out, R_RowNamesSymbol, rowNames);
  SEXP resultClass = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(resultClass, 0, Rf_mkChar("betaplan_hpd"));
  SET_STRING_ELT(resultClass, 1, Rf_mkChar("data.frame"));
  Rf_classgets(out, resultClass);
  Rf_setAttrib(out, Rf_install("engine"), engine);
  Rf_setAttrib(out, Rf_install("tol"), tolerance);
  Rf_setAttrib(out, Rf_install("problem"),
               betaplan::glue::asStatusFactor(problems, kRowProblemLabels));
  UNPROTECT(2);
}

}  // namespace

// The pairs come recycled to one length by the R side. Returns the result as a data frame of
// class betaplan_hpd with attributes `engine` and `tol`, and an attribute `problem` (a factor,
// NA for rows answered in full) for the R side to turn into warnings and drop.
extern "C" SEXP C_hpd_beta(SEXP entry, SEXP shape1, SEXP shape2, SEXP level, SEXP lengthMode,
                           SEXP tolerance, SEXP by, SEXP engine) {
  checkArguments(entry, shape1, shape2, level, lengthMode, tolerance, by, engine);
  // Through void (*)(void), the type that stands for any function pointer in a cast.
  const IntervalEntry search =
      reinterpret_cast<IntervalEntry>(reinterpret_cast<void (*)(void)>(R_ExternalPtrAddrFn(entry)));
  const R_xlen_t n = XLENGTH(shape1);
  const int mode = LOGICAL(lengthMode)[0] ? 1 : 0;
  const double tol = REAL(tolerance)[0];
  SEXP problems = PROTECT(Rf_allocVector(INTSXP, n));
  Columns c;
  SEXP out = PROTECT(newResult(n, problems, &c));
  SEXP classChars = PROTECT(Rf_allocVector(STRSXP, 5));
  for (int k = 0; k < 5; ++k)
    SET_STRING_ELT(classChars, k, Rf_mkChar(className(static_cast<PairClass>(k))));
  SEXP byChar = STRING_ELT(by, 0);
  std::copy(REAL(shape1), REAL(shape1) + n, c.shape1);
  std::copy(REAL(shape2), REAL(shape2) + n, c.shape2);
  std::copy(REAL(level), REAL(level) + n, c.level);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i % kPairsPerInterruptCheck == 0 && i > 0)
      betaplan_check_interrupt(i);
    SET_STRING_ELT(c.by, i, byChar);
    answerPair(search, mode, tol, classChars, c, i);
  }
  finishResult(out, n, engine, tolerance, problems);
  UNPROTECT(3);
  return out;
}

// The facts about the host's Beta functions that R words its warnings with.
extern "C" SEXP C_host_limits(void) {
  SEXP out = PROTECT(Rf_ScalarReal(kAccurateShapeLimit));
  Rf_setAttrib(out, R_NamesSymbol, Rf_mkString("accurate_shape"));
  UNPROTECT(1);
  return out;
}
