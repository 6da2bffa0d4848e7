// The .Call routine behind hpd_beta(): recycling, the per-pair checks, the class of each
// density, one call of an interval library per pair, and the length and content of each set.
//
// R checks the types of the arguments; this file owns every rule about their values, so that
// the R function stays one call. Each pair is answered by its own call of the library's entry
// point with a fresh copy of the level: the library rewrites its level storage while it
// searches a U-shaped pair (it leaves 1 - (1 - level) behind), and a batch call would hand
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

namespace {

using betaplan::Ends;
using betaplan::PairClass;

using IntervalEntry = void (*)(const int*, double*, const int*, const double*, const double*,
                               const double*, const int*, double*);

using betaplan::host::kAccurateShapeLimit;

// Pairs between two checks for a user interrupt: about 5 ms of the slowest searches.
constexpr R_xlen_t kPairsPerInterruptCheck = 256;

// Problem counts handed back to R, which words the warnings.
enum Problem { kInvalidValue, kNoConvergence, kHugeShape, kNotMultiple, kProblemCount };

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

// Length and content of the set with these ends. A searched set (unimodal or U-shaped) is
// measured by the libraries' own one-value output rule, asked once in each mode. Closed-form
// sets are one interval; the content of an increasing density's [lower, 1] is an upper tail,
// which keeps its accuracy when it is small.
void measureSet(PairClass pairClass, double a, double b, Ends ends, double* length,
                double* content) {
  if (pairClass == PairClass::unimodal || pairClass == PairClass::uShaped) {
    betaplan::writeSearchResult(ends, a, b, 0, false, length);
    betaplan::writeSearchResult(ends, a, b, 1, false, content);
    return;
  }
  *length = ends.upper - ends.lower;
  if (pairClass == PairClass::increasing) {
    *content = betaplan::host::pbeta(ends.lower, a, b, 0, 0);
  } else {
    *content = betaplan::host::pbeta(ends.upper, a, b, 1, 0) -
               betaplan::host::pbeta(ends.lower, a, b, 1, 0);
  }
}

SEXP column(SEXP list, int index, SEXPTYPE type, R_xlen_t n) {
  SEXP v = Rf_allocVector(type, n);
  SET_VECTOR_ELT(list, index, v);
  return v;
}

}  // namespace

// Returns the result as a data frame of class betaplan_hpd with attributes `engine` and
// `tol`, and an attribute `problems` for the R side to turn into warnings and drop.
extern "C" SEXP C_hpd_beta(SEXP entry, SEXP shape1, SEXP shape2, SEXP level, SEXP lengthMode,
                           SEXP tolerance, SEXP by, SEXP engine) {
  if (TYPEOF(entry) != EXTPTRSXP || R_ExternalPtrAddrFn(entry) == NULL)
    Rf_error("`entry` must be the address of an interval entry point");
  if (TYPEOF(shape1) != REALSXP || TYPEOF(shape2) != REALSXP || TYPEOF(level) != REALSXP)
    Rf_error("`shape1`, `shape2` and `level` must be double vectors");
  if (TYPEOF(lengthMode) != LGLSXP || XLENGTH(lengthMode) != 1 ||
      LOGICAL(lengthMode)[0] == NA_LOGICAL)
    Rf_error("`lengthMode` must be TRUE or FALSE");
  if (TYPEOF(tolerance) != REALSXP || XLENGTH(tolerance) != 1)
    Rf_error("`tolerance` must be a single double");
  if (TYPEOF(by) != STRSXP || XLENGTH(by) != 1)
    Rf_error("`by` must be a single string");
  if (TYPEOF(engine) != STRSXP || XLENGTH(engine) != 1)
    Rf_error("`engine` must be a single string");
  const IntervalEntry search = reinterpret_cast<IntervalEntry>(R_ExternalPtrAddrFn(entry));
  const R_xlen_t na = XLENGTH(shape1), nb = XLENGTH(shape2), nl = XLENGTH(level);
  const R_xlen_t n = (na == 0 || nb == 0 || nl == 0) ? 0 : std::max(na, std::max(nb, nl));
  if (n > INT_MAX)
    Rf_error("at most %d pairs in one call", INT_MAX);
  const int mode = LOGICAL(lengthMode)[0] ? 1 : 0;
  const double tol = REAL(tolerance)[0];
  const double* a = REAL(shape1);
  const double* b = REAL(shape2);
  const double* lv = REAL(level);

  static const char* names[] = {"shape1", "shape2", "class",  "level",  "by",
                                "lower",  "upper",  "pieces", "length", "content"};
  const int columns = sizeof(names) / sizeof(names[0]);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, columns));
  SEXP outNames = PROTECT(Rf_allocVector(STRSXP, columns));
  for (int k = 0; k < columns; ++k)
    SET_STRING_ELT(outNames, k, Rf_mkChar(names[k]));
  Rf_setAttrib(out, R_NamesSymbol, outNames);
  double* oa = REAL(column(out, 0, REALSXP, n));
  double* ob = REAL(column(out, 1, REALSXP, n));
  SEXP oclass = column(out, 2, STRSXP, n);
  double* olevel = REAL(column(out, 3, REALSXP, n));
  SEXP oby = column(out, 4, STRSXP, n);
  double* olower = REAL(column(out, 5, REALSXP, n));
  double* oupper = REAL(column(out, 6, REALSXP, n));
  int* opieces = INTEGER(column(out, 7, INTSXP, n));
  double* olength = REAL(column(out, 8, REALSXP, n));
  double* ocontent = REAL(column(out, 9, REALSXP, n));
  SEXP byChar = STRING_ELT(by, 0);
  SEXP classChars = PROTECT(Rf_allocVector(STRSXP, 5));
  for (int k = 0; k < 5; ++k)
    SET_STRING_ELT(classChars, k, Rf_mkChar(className(static_cast<PairClass>(k))));

  int problems[kProblemCount] = {0, 0, 0, 0};
  if (n > 0 && (n % na != 0 || n % nb != 0 || n % nl != 0))
    problems[kNotMultiple] = 1;
  const int one = 1, wantEnds = 1;
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i % kPairsPerInterruptCheck == 0 && i > 0)
      betaplan_check_interrupt(i);
    const double ai = a[i % na], bi = b[i % nb], li = lv[i % nl];
    oa[i] = ai;
    ob[i] = bi;
    olevel[i] = li;
    SET_STRING_ELT(oby, i, byChar);
    opieces[i] = NA_INTEGER;
    SET_STRING_ELT(oclass, i, NA_STRING);
    if (ISNAN(ai) || ISNAN(bi) || ISNAN(li)) {
      // NA in gives NA out, NaN in gives NaN out, as in R's arithmetic.
      const double missing = ai + bi + li;
      olower[i] = oupper[i] = olength[i] = ocontent[i] = missing;
      continue;
    }
    if (!validShape(ai) || !validShape(bi) || !(li > 0 && li < 1)) {
      ++problems[kInvalidValue];
      olower[i] = oupper[i] = olength[i] = ocontent[i] = R_NaN;
      continue;
    }
    const PairClass pairClass = betaplan::classifyPair(ai, bi);
    if (ai >= kAccurateShapeLimit || bi >= kAccurateShapeLimit)
      ++problems[kHugeShape];
    double storage = li;
    double ends[2];
    search(&mode, &storage, &one, &ai, &bi, &tol, &wantEnds, ends);
    SET_STRING_ELT(oclass, i, STRING_ELT(classChars, static_cast<int>(pairClass)));
    opieces[i] = pairClass == PairClass::uShaped ? 2 : 1;
    if (ISNAN(ends[0]) || ISNAN(ends[1])) {
      ++problems[kNoConvergence];
      olower[i] = oupper[i] = olength[i] = ocontent[i] = NA_REAL;
      continue;
    }
    olower[i] = ends[0];
    oupper[i] = ends[1];
    measureSet(pairClass, ai, bi, Ends{ends[0], ends[1]}, &olength[i], &ocontent[i]);
  }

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
  SEXP counts = PROTECT(Rf_allocVector(INTSXP, kProblemCount));
  for (int k = 0; k < kProblemCount; ++k)
    INTEGER(counts)[k] = problems[k];
  Rf_setAttrib(out, Rf_install("problems"), counts);
  UNPROTECT(6);
  return out;
}
