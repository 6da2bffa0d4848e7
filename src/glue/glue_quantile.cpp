// The typed routine of Dorvane.so's quantile export (see glue.c for the others): quantiles for
// a probability in either tail, given or as its logarithm, through the library's lower-tail
// quantile by the rule of distribution/tail_quantile.h. The R side recycles the arguments and
// removes NA and invalid elements; this file checks the types and lengths it needs not to
// crash. No C++ object is alive at the interrupt checks.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "distribution/tail_quantile.h"
#include "glue.h"

namespace {

// Elements between two checks for a user interrupt.
constexpr R_xlen_t kElementsPerInterruptCheck = 1024;

bool isFlag(SEXP x) {
  return TYPEOF(x) == LGLSXP && XLENGTH(x) == 1 && LOGICAL(x)[0] != NA_LOGICAL;
}

}  // namespace

extern "C" SEXP C_beta_quantile(SEXP address, SEXP probability, SEXP alpha, SEXP beta,
                                SEXP lowerTail, SEXP logP) {
  if (TYPEOF(address) != EXTPTRSXP || R_ExternalPtrAddrFn(address) == NULL)
    Rf_error("`address` must be the address of a native function");
  // Through void (*)(void), the type that stands for any function pointer in a cast.
  const auto quantile = reinterpret_cast<betaplan::distribution::LowerQuantile>(
      reinterpret_cast<void (*)(void)>(R_ExternalPtrAddrFn(address)));
  const R_xlen_t n = XLENGTH(probability);
  SEXP args[] = {probability, alpha, beta};
  for (int k = 0; k < 3; ++k) {
    if (TYPEOF(args[k]) != REALSXP || XLENGTH(args[k]) != n)
      Rf_error("argument %d must be a double vector of the length of the first", k + 1);
  }
  if (!isFlag(lowerTail))
    Rf_error("`lowerTail` must be TRUE or FALSE");
  if (!isFlag(logP))
    Rf_error("`logP` must be TRUE or FALSE");
  const bool lower = LOGICAL(lowerTail)[0] != 0, logScale = LOGICAL(logP)[0] != 0;
  const double* p = REAL(probability);
  const double* a = REAL(alpha);
  const double* b = REAL(beta);
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double* out = REAL(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i > 0 && i % kElementsPerInterruptCheck == 0)
      betaplan_check_interrupt(i);
    out[i] = betaplan::distribution::tailQuantile(quantile, p[i], a[i], b[i], lower, logScale);
  }
  UNPROTECT(1);
  return result;
}
