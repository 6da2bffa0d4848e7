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

#ifdef __cplusplus
extern "C" {
#endif

/* Highest-density set of Beta(alpha[i], beta[i]) for i = 0 .. *count - 1.
 *
 * *lengthMode == 0: *level is a probability content p; the one-value answer is the length of
 *                   the set. Otherwise *level is a length L; the one-value answer is the
 *                   probability content of the set of that length.
 * *wantEnds != 0:   result[2i], result[2i+1] receive the lower and upper end of the interval
 *                   (for a U-shaped density, alpha and beta both below 1, the ends of the
 *                   excluded middle interval: the set is [0, lower] and [upper, 1]).
 *                   Otherwise result[i] receives the one-value answer.
 * *tolerance:       convergence tolerance of the search (flat and monotone densities are
 *                   answered in closed form and ignore it).
 *
 * result holds 2 * *count doubles (*wantEnds != 0) or *count doubles; nothing else in it is
 * written. *count <= 0 writes nothing. While a U-shaped pair is searched *level holds
 * 1 - *level; afterwards it holds 1 - (1 - *level) in double precision (0.3 comes back as
 * 0.30000000000000004), and later pairs and the caller read that value. Concurrent calls must
 * not share the level storage.
 *
 * For a unimodal or U-shaped density both ends come from the search, so in length mode
 * upper - lower equals the level only to within the effect of the tolerance.
 *
 * A unimodal or U-shaped pair whose search cannot converge gets NaN for each of its values:
 * a shape that is not finite and positive, a level not strictly between 0 and 1, or a
 * tolerance that is not positive (NaN included). Flat and monotone pairs are answered by the
 * host's Beta distribution and quantile functions whatever the inputs. */
BETAPLAN_API void Quenor(const int* lengthMode, double* level, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result);

/* The saturating logistic transform: 1.0 for x > 30, 0.0 for x < -30, and
 * 1 / (exp(-x) + 1) otherwise, 30 and -30 included (InvLogit(30) = 0.9999999999999065);
 * NaN gives NaN. */
BETAPLAN_API double InvLogit(double x);

#ifdef __cplusplus
}
#endif

#endif
