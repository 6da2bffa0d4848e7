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
 * Pairs are sorted by the comparisons of their shapes alone: monotone or flat when
 * (alpha <= 1 and beta >= 1) or (alpha >= 1 and beta <= 1), else U-shaped when alpha < 1,
 * else unimodal. A NaN shape fails every comparison, so (0.5, NaN) counts as U-shaped (its
 * level storage is complemented and complemented back) and (NaN, 0.5) as unimodal (the level
 * storage is only read); both get NaN.
 *
 * A unimodal or U-shaped pair whose search cannot answer it gets NaN for each of its values:
 * a shape that is not finite or lies below the smallest normal double (DBL_MIN; the host's
 * Beta functions cannot separate the pieces of such a set), shapes whose sum overflows, a
 * level not strictly between 0 and 1, or a tolerance that is not positive (NaN included).
 * Otherwise its ends lie in [0, 1], lower <= upper, and its one value in [0, 1]; an end or
 * value that the host's functions put a few ulps outside [0, 1] (up to 1e-12) is written as
 * 0 or 1, and one farther outside (a host function without an answer) as NaN. Where no sound
 * answer is found both ends are NaN, never one alone. Each pair costs a bounded
 * number of host calls (at most a few thousand, usually a few dozen); at shapes near the
 * largest double a single call of the host's functions can itself take milliseconds.
 *
 * Flat and monotone pairs are answered in closed form whatever the inputs: the host's Beta
 * distribution and quantile functions where the form calls them (they give NaN for shapes
 * out of range), and plain arithmetic on the level where it does not. So length mode with
 * two values gives (0, L) for a decreasing and (1 - L, 1) for an increasing pair, and a flat
 * pair gives (1 - level) / 2 and (1 + level) / 2, for any shapes that classify so: shapes
 * (-1, 2) in length mode with level 0.3 give (0, 0.3). For a level in [0, 1] the host's values
 * are kept in [0, 1] as above, and where a two-value form's host call has no answer both
 * values are NaN (not NaN beside the constant 0 or 1); a level outside [0, 1] gets the forms'
 * arithmetic as it comes (level 1.5 on a flat pair gives (-0.25, 1.25)).
 *
 * The library itself prints nothing. The standalone libRmath it links prints its own
 * warnings on standard output ("full precision may not have been achieved in 'qbeta'",
 * "underflow occurred in 'lgammacor'", "bgrat ... NOTIFY R-core"), for small shapes as well
 * as for shapes beyond about 1e15 (Beta(7.6, 0.0039) at level 0.541, say); inside R those
 * are the host's warnings. Beyond shapes of about 1e13 the host's Beta functions also lose
 * accuracy, and near the largest double they give NaN (Beta(DBL_MAX, 1.1)). */
BETAPLAN_API void Quenor(const int* lengthMode, double* level, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result);

#ifdef __cplusplus
}
#endif

#endif
