/* Quenor: highest-density sets of Beta distributions, log-density Newton search.
 *
 * All functions are plain C exports of Quenor.so; the library keeps no state, starts no
 * thread, prints nothing and reads or writes no file. The library also exports a function
 * `main`, which takes nothing and does nothing; it is not declared here so that a program
 * including this header keeps its own main. */
#ifndef BETAPLAN_QUENOR_H
#define BETAPLAN_QUENOR_H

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

/* ln B(alpha, beta) = (lgamma(alpha) + lgamma(beta)) - lgamma(alpha + beta). */
BETAPLAN_API double dbetaLogNormalizingConstant(double alpha, double beta);

/* Largest of values[0 .. n-1], the first of equal values winning; values[0] is read whatever
 * n is and returned for n <= 1. A NaN in element 0 is returned, a later NaN passed over. */
BETAPLAN_API double Max(int n, const double* values);

/* Slope of the Beta(alpha, beta) density at x in (0, 1), with logNormaliser =
 * dbetaLogNormalizingConstant(alpha, beta). *slopeSign receives the sign (+1.0 or -1.0);
 * *slope receives ln|slope| when giveLog != 0, else the slope itself. At an exact zero of the
 * slope (the mode of a unimodal density) the sign is +1.0; at the antimode of a U-shaped
 * density it is -1.0 and the plain slope -0.0. x outside (0, 1) gives a NaN slope. */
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
