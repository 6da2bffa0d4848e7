/* The package's own .Call routines (betaplan.so): glue between R and the by-value exports of
 * the numerical libraries. No numerics here. */
#ifndef BETAPLAN_GLUE_H
#define BETAPLAN_GLUE_H

#include <Rinternals.h>

SEXP C_call_by_value(SEXP address, SEXP args);
SEXP C_max_sample_size(void);

#endif
