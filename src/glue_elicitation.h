/* .Call routines of the elicitation fits (glue_elicitation.cpp), registered in init.c. */
#ifndef BETAPLAN_GLUE_ELICITATION_H
#define BETAPLAN_GLUE_ELICITATION_H

#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

SEXP C_fit_mode_quantile(SEXP mode, SEXP x, SEXP p);
SEXP C_fit_mean_quantile(SEXP mean, SEXP x, SEXP p);
SEXP C_fit_quantile_statements(SEXP x, SEXP p, SEXP sizes);

#ifdef __cplusplus
}
#endif

#endif
