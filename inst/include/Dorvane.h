/* Dorvane: Beta shapes from quantile statements about a proportion, and Beta quantiles.
 *
 * All functions are plain C exports of Dorvane.so taking and returning doubles by value; the
 * library keeps no state, starts no thread, prints nothing and reads or writes no file.
 * F(x; a, b) below is the lower-tail Beta distribution function of the host's math library.
 *
 * A statement "the proportion lies below x with probability p" is usable when x and p are
 * strictly inside (0, 1) and not below 2.2e-290 (the smallest normal double over the smallest
 * shape answered, 1e-18), where the host's distribution function underflows. Two statements can be
 * honoured together by exactly one Beta distribution when both are usable, x1 != x2, p1 != p2 and
 * the probabilities are ordered as the quantiles are (either statement may come first). */
#ifndef BETAPLAN_DORVANE_H
#define BETAPLAN_DORVANE_H

#include "betaplan_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* First shape alpha of the Beta(alpha, beta) with F(quantile1) = prob1 and
 * F(quantile2) = prob2. Complete the prior with BetaParmBetaFromQ0AndAlpha.
 *
 * Method: a normal approximation with moment shapes gives the start, and a damped Newton
 * iteration on both shapes refines it (backward difference quotients with step 0.001; stop
 * when both components of the step are below 0.001). Its result is returned unchanged when it
 * converges to shapes that honour both statements to 1% of min(p, 1 - p). Otherwise (a start
 * shape that is zero or negative, as for J- and U-shaped beliefs with a shape below about 0.5;
 * a shape below 0.001; no convergence within 1000 Newton steps) the shapes are found by
 * bracketed root searches on log alpha and log beta, honouring both statements to the accuracy
 * of the distribution function.
 *
 * An alpha is returned only when BetaParmBetaFromQ0AndAlpha, called with it and the same
 * statements, gives a beta with which Beta(alpha, beta) honours both statements to 1% of
 * min(p, 1 - p); so the two calls together always complete a prior that honours both.
 *
 * Returns NaN, without iterating, for statements that no Beta distribution honours
 * (unusable, equal quantiles or probabilities, contradictory order, NaN); NaN when the
 * solution has a shape outside [1e-18, 1e13], whichever method found it (below 1e-18 the
 * distribution function is 0 or 1 in doubles at every x; above 1e13 the host's distribution
 * function loses digits); and NaN when no shapes in that range honour both statements to
 * the accuracy above, as for probabilities within about 1e-14 of 1, where 1% of 1 - p is
 * finer than the spacing of doubles. A Newton iteration that reaches shapes above 1e14 ends
 * there, and the safeguard answers. */
BETAPLAN_API double BetaParmFromQuantiles(double quantile1, double quantile2, double prob1,
                                          double prob2);

/* Second shape beta of the Beta(alpha, beta) with F(quantile1) = prob1, for the given alpha;
 * pass the alpha from BetaParmFromQuantiles with the same statements. quantile2 and prob2 only
 * shape the starting value (beta giving the mean read off the line through the two
 * statements); the result honours the first statement alone.
 *
 * Method: Newton iteration on beta (backward difference with step 0.001, a step that would
 * make beta negative replaced by halving, stop when the step is below 0.001), kept unchanged
 * when it converges to a beta that honours the first statement to 1% of min(p, 1 - p) (and,
 * where the two statements can be honoured together, the second one too: otherwise the
 * bracketed beta answers if it honours both); otherwise (start value zero, negative or NaN, beta
 * below 0.001, a step to a probability of 1, no convergence within 1000 Newton steps) beta is
 * found by a bracketed root search on log beta: F(quantile1; alpha, beta) increases with beta.
 *
 * Returns NaN when the first statement is unusable, alpha is not finite and positive or lies
 * outside [1e-18, 1e13], or the solution lies outside [1e-18, 1e13]. */
BETAPLAN_API double BetaParmBetaFromQ0AndAlpha(double quantile1, double quantile2, double prob1,
                                               double prob2, double alpha);

/* The probability quantile of Beta(alpha, beta), lower tail: the host's qbeta, unchanged,
 * whatever the arguments (NaN for out-of-range ones). */
BETAPLAN_API double BetaQuantile(double probability, double alpha, double beta);

#ifdef __cplusplus
}
#endif

#endif
