/* Lirbanet: highest-density sets of Beta distributions, logit-scale Newton search.
 *
 * All functions are plain C exports of Lirbanet.so; the library keeps no state, starts no
 * thread, prints nothing and reads or writes no file. It gives the same results as Quenor.so
 * for flat and monotone densities, and for the others agrees with it to within the effect of
 * the tolerance. It is built for 32-bit and 64-bit hosts from one source, with the same
 * results. The library also exports a function `main`, which takes nothing and does nothing;
 * it is not declared here so that a program including this header keeps its own main. */
#ifndef BETAPLAN_LIRBANET_H
#define BETAPLAN_LIRBANET_H

#include "betaplan_export.h"
#include "betaplan_interval.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interval entry point Quenor(lengthMode, level, count, alpha, beta, tolerance, wantEnds,
 * result) is declared in betaplan_interval.h. Here both ends of a unimodal or U-shaped pair
 * come from the search, so in length mode upper - lower equals the level only to within the
 * effect of the tolerance. */

/* The saturating logistic transform: 1.0 for x > 30, 0.0 for x < -30, and
 * 1 / (exp(-x) + 1) otherwise, 30 and -30 included (InvLogit(30) = 0.9999999999999065);
 * NaN gives NaN. */
BETAPLAN_API double InvLogit(double x);

#ifdef __cplusplus
}
#endif

#endif
