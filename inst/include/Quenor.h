/* Quenor: highest-density sets of Beta distributions, log-density Newton search.
 *
 * All functions are plain C exports of Quenor.so; the library keeps no state, starts no
 * thread, prints nothing and reads or writes no file. The library also exports a function
 * `main`, which takes nothing and does nothing; it is not declared here so that a program
 * including this header keeps its own main. */
#ifndef BETAPLAN_QUENOR_H
#define BETAPLAN_QUENOR_H

#include "betaplan_export.h"
#include "betaplan_interval.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interval entry point Quenor(lengthMode, level, count, alpha, beta, tolerance, wantEnds,
 * result) is declared in betaplan_interval.h. */

/* ln B(alpha, beta) = (lgamma(alpha) + lgamma(beta)) - lgamma(alpha + beta). */
BETAPLAN_API double dbetaLogNormalizingConstant(double alpha, double beta);

/* Largest of values[0 .. n-1], the first of equal values winning; values[0] is read whatever
 * n is and returned for n <= 1. A NaN in element 0 is returned, a later NaN passed over. */
BETAPLAN_API double Max(int n, const double* values);

/* Slope of the Beta(alpha, beta) density at x in (0, 1), with logNormaliser =
 * dbetaLogNormalizingConstant(alpha, beta). *slopeSign receives the sign (+1.0 or -1.0);
 * *slope receives ln|slope| when giveLog != 0, else the slope itself. The slope is the sum
 * of two terms carried as signed logarithms; where they cancel exactly the sign is +1.0
 * (-1.0 for a U-shaped density). At the mode of a unimodal density the two terms are equal
 * only to the rounding of their logarithms, so the slope there is a few ulps of either sign:
 * Beta(2, 4) at its mode 0.25 gives -9.4e-16 with sign -1.0. The flat Beta(1, 1) has the
 * exact slope 0 with sign +1.0. x outside (0, 1) gives a NaN slope. */
BETAPLAN_API void dbetaPrime(double x, double alpha, double beta, double logNormaliser, int giveLog,
                             double* slope, double* slopeSign);

/* Newton-Raphson change Delta of the lower end towards equal densities at both ends of the
 * interval [lower, u]: u = lower + level when lengthMode != 0, else the point that gives
 * [lower, u] the probability content level. The next lower end is lower + Delta; Delta > 0
 * says the root lies above lower. */
BETAPLAN_API double NewtonRaphsonChange(double lower, int lengthMode, double level, double alpha,
                                        double beta, double logNormaliser);

#ifdef __cplusplus
}
#endif

#endif
