/* Glue between R and the exports of the numerical libraries that .C cannot reach.
 *
 * Dorvane.so takes and returns doubles by value, which R's .C interface (pointers only) cannot
 * call. Each of its exports has its own typed routine here: it receives the export's address,
 * looked up by the R code in the library's own handle, and calls it once per element of
 * equally long double vectors. The R side recycles the arguments and removes NA elements;
 * this file checks the types and lengths it needs not to crash, and stops with an error that
 * names the argument otherwise. */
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
typedef double (*QuantileFn)(double, double, double);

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

#define INTERRUPT_BETWEEN_BLOCKS(i)                       \
  if ((i) > 0 && (i) % ELEMENTS_PER_INTERRUPT_CHECK == 0) \
  betaplan_check_interrupt(i)

SEXP C_first_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2) {
  FirstShapeFn fn = (FirstShapeFn)checked_address(address);
  SEXP args[] = {quantile1, quantile2, prob1, prob2};
  const double* x[4];
  const R_xlen_t n = checked_doubles(4, args, x);
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    INTERRUPT_BETWEEN_BLOCKS(i);
    out[i] = fn(x[0][i], x[1][i], x[2][i], x[3][i]);
  }
  UNPROTECT(1);
  return result;
}

SEXP C_second_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2,
                    SEXP alpha) {
  SecondShapeFn fn = (SecondShapeFn)checked_address(address);
  SEXP args[] = {quantile1, quantile2, prob1, prob2, alpha};
  const double* x[5];
  const R_xlen_t n = checked_doubles(5, args, x);
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    INTERRUPT_BETWEEN_BLOCKS(i);
    out[i] = fn(x[0][i], x[1][i], x[2][i], x[3][i], x[4][i]);
  }
  UNPROTECT(1);
  return result;
}

/* Quantiles for a probability in either tail, given or as its logarithm. The library computes
 * lower-tail quantiles; the probability in the stated tail and its complement are formed to
 * full accuracy (1 - p is exact for p in [0.5, 1]; from a logarithm by exp and -expm1), and a
 * lower-tail probability above one half is answered through the mirrored distribution,
 * x = 1 - Q(1 - p; beta, alpha), so that probabilities near 0 and near 1 in either tail keep
 * their digits. Lower tails of plain probabilities go to the library unchanged. */
SEXP C_beta_quantile(SEXP address, SEXP probability, SEXP alpha, SEXP beta, SEXP lowerTail,
                     SEXP logP) {
  QuantileFn fn = (QuantileFn)checked_address(address);
  SEXP args[] = {probability, alpha, beta};
  const double* x[3];
  const R_xlen_t n = checked_doubles(3, args, x);
  if (TYPEOF(lowerTail) != LGLSXP || XLENGTH(lowerTail) != 1 || LOGICAL(lowerTail)[0] == NA_LOGICAL)
    Rf_error("`lowerTail` must be TRUE or FALSE");
  if (TYPEOF(logP) != LGLSXP || XLENGTH(logP) != 1 || LOGICAL(logP)[0] == NA_LOGICAL)
    Rf_error("`logP` must be TRUE or FALSE");
  const int lower = LOGICAL(lowerTail)[0], logScale = LOGICAL(logP)[0];
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    INTERRUPT_BETWEEN_BLOCKS(i);
    const double v = x[0][i], a = x[1][i], b = x[2][i];
    if (lower && !logScale) {
      out[i] = fn(v, a, b);
      continue;
    }
    const double here = logScale ? exp(v) : v;
    const double other = logScale ? -expm1(v) : 1 - v;
    const double lowerProb = lower ? here : other;
    const double upperProb = lower ? other : here;
    out[i] = lowerProb > 0.5 ? 1 - fn(upperProb, b, a) : fn(lowerProb, a, b);
  }
  UNPROTECT(1);
  return result;
}

/* The largest sample size vantrel.so computes, as its public header states it. */
SEXP C_max_sample_size(void) {
  return Rf_ScalarInteger(VANTREL_MAX_SAMPLE_SIZE);
}
