/* Registration of the package's own routines in betaplan.so. */
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "glue.h"

/* Ties R's .Call interface to the package's C entry points. When R loads the library it runs the
   init function, which hands over this table and then closes off every other symbol. Each row's
   number must equal the routine's count of SEXP parameters, since R checks calls against it, and
   the all-NULL row marks the end. */
static const R_CallMethodDef callEntries[] = {
    {"C_first_shape", (DL_FUNC)&C_first_shape, 5},
    {"C_second_shape", (DL_FUNC)&C_second_shape, 6},
    {"C_beta_quantile", (DL_FUNC)&C_beta_quantile, 6},
    {"C_hpd_beta", (DL_FUNC)&C_hpd_beta, 8},
    {"C_interrupt_probe", (DL_FUNC)&C_interrupt_probe, 1},
    {"C_host_limits", (DL_FUNC)&C_host_limits, 0},
    {"C_max_sample_size", (DL_FUNC)&C_max_sample_size, 0},
    /* Sample-size planning. */
    {"C_planning_criteria", (DL_FUNC)&C_planning_criteria, 8},
    {"C_planning_max_n", (DL_FUNC)&C_planning_max_n, 2},
    {"C_planning_predictive", (DL_FUNC)&C_planning_predictive, 5},
    {"C_beta_binomial", (DL_FUNC)&C_beta_binomial, 2},
    {"C_planning_limit", (DL_FUNC)&C_planning_limit, 5},
    {"C_validation_outcomes", (DL_FUNC)&C_validation_outcomes, 8},
    /* Elicitation fits (glue_elicitation.cpp). */
    {"C_fit_mode_quantile", (DL_FUNC)&C_fit_mode_quantile, 3},
    {"C_fit_mean_quantile", (DL_FUNC)&C_fit_mean_quantile, 3},
    {"C_fit_quantile_statements", (DL_FUNC)&C_fit_quantile_statements, 3},
    {"C_elicitation_limits", (DL_FUNC)&C_elicitation_limits, 0},
    /* the prevalence posterior */
    {"C_posterior_weights", (DL_FUNC)&C_posterior_weights, 5},
    {"C_posterior_set", (DL_FUNC)&C_posterior_set, 4},
    {"C_posterior_values", (DL_FUNC)&C_posterior_values, 5},
    {"C_posterior_max_n", (DL_FUNC)&C_posterior_max_n, 0},
    {NULL, NULL, 0}};

void attribute_visible R_init_betaplan(DllInfo* dll) {
  /* The table goes in the .Call slot; the NULLs say there are no .C, .Fortran or .External
     routines. */
  R_registerRoutines(dll, NULL, callEntries, NULL, NULL);
  /* With FALSE, lookups in this library no longer search its exported symbols, so a new routine
     needs a row above before R can find it. */
  R_useDynamicSymbols(dll, FALSE);
}
