/* The interval entry point `Quenor`, exported under the same name and with the same
 * arguments by both interval libraries, Quenor.so and Lirbanet.so; included by Quenor.h and
 * Lirbanet.h. */
#ifndef BETAPLAN_INTERVAL_H
#define BETAPLAN_INTERVAL_H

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
 * A unimodal or U-shaped pair whose search cannot converge gets NaN for each of its values:
 * a shape that is not finite and positive, a level not strictly between 0 and 1, or a
 * tolerance that is not positive (NaN included). Flat and monotone pairs are answered by the
 * host's Beta distribution and quantile functions whatever the inputs. */
BETAPLAN_API void Quenor(const int* lengthMode, double* level, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result);

#ifdef __cplusplus
}
#endif

#endif
