/* Registration of the package's own routines in betaplan.so. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "glue.h"
#include "glue_elicitation.h"

/* Gives R the table of .Call routines at load time, pairing each name with its address and
   argument count, so a changed signature needs its count changed here too. */
static const R_CallMethodDef callEntries[] = {
    {"C_first_shape", (DL_FUNC)&C_first_shape, 5},
    {"C_second_shape", (DL_FUNC)&C_second_shape, 6},
    {"C_beta_quantile", (DL_FUNC)&C_beta_quantile, 6},
    {"C_hpd_beta", (DL_FUNC)&C_hpd_beta, 8},
    {"C_interrupt_probe", (DL_FUNC)&C_interrupt_probe, 1},
    {"C_max_sample_size", (DL_FUNC)&C_max_sample_size, 0},
    /* Elicitation fits (glue_elicitation.cpp). */
    {"C_fit_mode_quantile", (DL_FUNC)&C_fit_mode_quantile, 3},
    {"C_fit_mean_quantile", (DL_FUNC)&C_fit_mean_quantile, 3},
    {"C_fit_quantile_statements", (DL_FUNC)&C_fit_quantile_statements, 3},
    {NULL, NULL, 0}};

void attribute_visible R_init_betaplan(DllInfo* dll) {
  /* R reads rows until the one with a NULL name, so new entries belong before it. */
  R_registerRoutines(dll, NULL, callEntries, NULL, NULL);
  /* Turns off the fallback search for unregistered symbols. */
  R_useDynamicSymbols(dll, FALSE);
}
