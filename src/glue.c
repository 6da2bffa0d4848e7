/* Glue between R and the exports of the numerical libraries that .C cannot reach.
 *
 * Dorvane.so takes and returns doubles by value, which R's .C interface (pointers only) cannot
 * call. C_call_by_value receives the address of such an export, looked up by the R code in
 * the library's own handle, and calls it once per element of equally long double vectors. The
 * R side recycles the arguments, removes NA elements and checks every value beforehand; this
 * file checks only what it needs not to crash. */
#include "glue.h"

#include <R.h>
#include <R_ext/Rdynload.h>

#include "vantrel.h"

typedef double (*ByValue3)(double, double, double);
typedef double (*ByValue4)(double, double, double, double);
typedef double (*ByValue5)(double, double, double, double, double);

SEXP C_call_by_value(SEXP address, SEXP args) {
  if (TYPEOF(address) != EXTPTRSXP || R_ExternalPtrAddrFn(address) == NULL)
    error("`address` must be the address of a native function");
  if (TYPEOF(args) != VECSXP || LENGTH(args) < 3 || LENGTH(args) > 5)
    error("`args` must be a list of 3 to 5 double vectors");
  const int arity = LENGTH(args);
  const R_xlen_t n = XLENGTH(VECTOR_ELT(args, 0));
  const double* x[5];
  for (int k = 0; k < arity; ++k) {
    SEXP arg = VECTOR_ELT(args, k);
    if (TYPEOF(arg) != REALSXP || XLENGTH(arg) != n)
      error("`args` must be a list of double vectors of one length");
    x[k] = REAL(arg);
  }

  DL_FUNC fn = R_ExternalPtrAddrFn(address);
  SEXP result = PROTECT(allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i % 1024 == 1023) R_CheckUserInterrupt();
    switch (arity) {
      case 3:
        out[i] = ((ByValue3)fn)(x[0][i], x[1][i], x[2][i]);
        break;
      case 4:
        out[i] = ((ByValue4)fn)(x[0][i], x[1][i], x[2][i], x[3][i]);
        break;
      default:
        out[i] = ((ByValue5)fn)(x[0][i], x[1][i], x[2][i], x[3][i], x[4][i]);
        break;
    }
  }
  UNPROTECT(1);
  return result;
}

/* The largest sample size vantrel.so computes, as its public header states it. */
SEXP C_max_sample_size(void) {
  return ScalarInteger(VANTREL_MAX_SAMPLE_SIZE);
}
