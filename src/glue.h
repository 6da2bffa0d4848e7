/* The package's own .Call routines (betaplan.so): glue between R and the by-value exports of
 * the numerical libraries. No numerics here. */
#ifndef BETAPLAN_GLUE_H
#define BETAPLAN_GLUE_H

#include <Rinternals.h>

SEXP C_call_by_value(SEXP address, SEXP args);
SEXP C_max_sample_size(void);

/* The prevalence posterior (glue_posterior.cpp). */
SEXP C_posterior_weights(SEXP n, SEXP positives, SEXP prior, SEXP sensitivity,
                         SEXP specificity);
SEXP C_posterior_set(SEXP prior, SEXP weights, SEXP level, SEXP byLength);
SEXP C_posterior_values(SEXP prior, SEXP weights, SEXP x, SEXP what, SEXP lowerTail);
SEXP C_posterior_max_n(void);

#endif
