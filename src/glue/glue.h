/* The package's own .Call routines (betaplan.so), registered in init.c: glue between R and
 * the numerical code, the one home of their prototypes. */
#ifndef BETAPLAN_GLUE_H
#define BETAPLAN_GLUE_H

#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One typed routine per by-value export of Dorvane.so (glue.c). */
SEXP C_first_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2);
SEXP C_second_shape(SEXP address, SEXP quantile1, SEXP quantile2, SEXP prob1, SEXP prob2,
                    SEXP alpha);
SEXP C_beta_quantile(SEXP address, SEXP probability, SEXP alpha, SEXP beta, SEXP lowerTail,
                     SEXP logP);
SEXP C_max_sample_size(void);

/* Highest-density sets through an interval library's entry point (glue_interval.cpp). */
SEXP C_hpd_beta(SEXP entry, SEXP shape1, SEXP shape2, SEXP level, SEXP lengthMode, SEXP tolerance,
                SEXP by, SEXP engine);
/* The host's accuracy limit on shapes, c(accurate_shape = ...). */
SEXP C_host_limits(void);
/* Test hook: a simulated user interrupt before element `at` of the next long loop. */
SEXP C_interrupt_probe(SEXP at);
/* Checks for a user interrupt after `done` elements; R jumps out from here when there is one. */
void betaplan_check_interrupt(R_xlen_t done);

/* The prevalence posterior (glue_posterior.cpp). */
SEXP C_posterior_weights(SEXP n, SEXP positives, SEXP prior, SEXP sensitivity, SEXP specificity);
SEXP C_posterior_set(SEXP prior, SEXP weights, SEXP level, SEXP byLength);
SEXP C_posterior_values(SEXP prior, SEXP weights, SEXP x, SEXP what, SEXP lowerTail);
SEXP C_posterior_max_n(void);

/* Sample-size planning (glue_planning.cpp). */
SEXP C_planning_criteria(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity, SEXP targets,
                         SEXP want, SEXP exact, SEXP threads);
SEXP C_planning_max_n(SEXP perfect, SEXP exact);
SEXP C_planning_predictive(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity,
                           SEXP threads);
SEXP C_beta_binomial(SEXP n, SEXP prevalence);
SEXP C_planning_limit(SEXP prevalence, SEXP sensitivity, SEXP specificity, SEXP targets,
                      SEXP want);
/* The criteria with the per-outcome lengths, for a planned validation study (glue_validation.cpp). */
SEXP C_validation_outcomes(SEXP n, SEXP prevalence, SEXP sensitivity, SEXP specificity,
                           SEXP targets, SEXP want, SEXP exact, SEXP threads);

/* Elicitation fits (glue_elicitation.cpp). */
SEXP C_fit_mode_quantile(SEXP mode, SEXP x, SEXP p);
SEXP C_fit_mean_quantile(SEXP mean, SEXP x, SEXP p);
SEXP C_fit_quantile_statements(SEXP x, SEXP p, SEXP sizes);
SEXP C_elicitation_limits(void);

#ifdef __cplusplus
}
#endif

#endif
