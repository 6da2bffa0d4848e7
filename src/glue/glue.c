/* Glue between R and the exports of the numerical libraries that .C cannot reach.
 *
 * Dorvane.so takes and returns doubles by value, which R's .C interface (pointers only) cannot
 * call. Each of its exports has its own registered routine (the quantile's, which also turns
 * tails and logarithms into lower tails, in glue_quantile.cpp; the two shape fits' here, through
 * one loop): it receives the export's address, looked up by the R code in the library's own
 * handle, and calls it once per element of equally long double vectors. The R side recycles
 * the arguments and removes NA elements; this file checks the types and lengths it needs not
 * to crash, and stops with an error that names the argument otherwise. */
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include "glue.h"

#include <R.h>
#include <math.h>
#include <R_ext/Rdynload.h>

#include "Dorvane.h"
#include "vantrel.h"

typedef double (*FirstShapeFn)(double, double, double, double);
typedef double (*SecondShapeFn)(double, double, double, double, double);

/* Elements between two checks for a user interrupt. */
#define ELEMENTS_PER_INTERRUPT_CHECK 1024

static DL_FUNC checked_address(SEXP address) {
  if (TYPEOF(address) != EXTPTRSXP || R_ExternalPtrAddrFn(address) == NULL)
    Rf_error("`address` must be the address of a native function");
  return R_ExternalPtrAddrFn(address);
}

/* The arguments as double pointers, all of the length of the first. */
static R_xlen_t checked_doubles(int count, SEXP* args, const double** x) {
  const R_xlen_t n = XLENGTH(args[0]);
  for (int k = 0; k < count; ++k) {
    if (TYPEOF(args[k]) != REALSXP || XLENGTH(args[k]) != n)
      Rf_error("argument %d must be a double vector of the length of the first", k + 1);
    x[k] = REAL(args[k]);
  }
  return n;
}

/* The Dorvane export at `address`, of 4 doubles (FirstShapeFn) or 5 (SecondShapeFn) by value,
 * applied to element i of each of the `count` vectors in `args`, for every i. */
static SEXP map_by_value(SEXP address, int count, SEXP* args) {
  const DL_FUNC fn = checked_address(address);
  const FirstShapeFn four = (FirstShapeFn)(void (*)(void))fn;
  const SecondShapeFn five = (SecondShapeFn)(void (*)(void))fn;
  const double* x[5];
  const R_xlen_t n = checked_doubles(count, args, x);
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i > 0 && i % ELEMENTS_PER_INTERRUPT_CHECK == 0)
      betaplan_check_interrupt(i);
    out[i] = count == 4 ? four(x[0][i], x[1][i], x[2][i], x[3][i])
                        : five(x[0][i], x[1][i], x[2][i], x[3][i], x[4][i]);
  }
  UNPROTECT(1);
  return result;
}

SEXP C_first_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2) {
  SEXP args[] = {quantile1, quantile2, prob1, prob2};
  return map_by_value(address, 4, args);
}

SEXP C_second_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2,
                    SEXP alpha) {
  SEXP args[] = {quantile1, quantile2, prob1, prob2, alpha};
  return map_by_value(address, 5, args);
}

/* The largest sample size vantrel.so computes, as its public header states it. */
SEXP C_max_sample_size(void) {
  return Rf_ScalarInteger(VANTREL_MAX_SAMPLE_SIZE);
}
