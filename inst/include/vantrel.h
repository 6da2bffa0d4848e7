/* vantrel: prior predictive distribution of the number of positive test results.
 *
 * The one export of vantrel.so; the library keeps no state, starts no thread, prints nothing
 * and reads or writes no file. */
#ifndef BETAPLAN_VANTREL_H
#define BETAPLAN_VANTREL_H

#include "betaplan_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Largest *sampleSize that Vantrel computes; a larger one is refused at once (see below). */
#define VANTREL_MAX_SAMPLE_SIZE 5000

/* Prior predictive distribution of T, the number of positive results among n = *sampleSize
 * subjects tested with an imperfect test, when prevalence ~ Beta(priorAlpha[0], priorBeta[0]),
 * sensitivity ~ Beta(priorAlpha[1], priorBeta[1]) and specificity ~ Beta(priorAlpha[2],
 * priorBeta[2]), independently.
 *
 * predictive holds n + 1 doubles; entry j receives P(T = j) added to the value it holds on
 * entry, so pass a zero-filled array to receive the probabilities themselves. Each P(T = j)
 * is the sum over 2x2 tables of exp(log table probability), formed term by term in a fixed
 * order; the n + 1 results add up to 1 up to rounding.
 *
 * n < 0:                        predictive is not touched.
 * n > VANTREL_MAX_SAMPLE_SIZE:  refused at once; predictive[0] is set to NaN and nothing else
 *                               is written (such an n is likely a mistake, and the array may
 *                               be shorter than n + 1). The work grows with n^3 (about 2e10
 *                               exponentials at the bound, a minute or two of one core) and
 *                               the call cannot be interrupted.
 * no memory for the scratch tables (5 (n + 1) doubles): every entry predictive[0..n] is set
 *                               to NaN. Nothing beyond the n + 1 entries is ever written.
 *
 * Shapes are not checked: zero, negative or non-finite shapes give whatever the host's
 * log-gamma function and exp make of them (NaN or infinities in predictive).
 *
 * Accuracy: for finite positive shapes every entry is within 1e-7 relative of the exact
 * probability (entries below about 1e-290 within 1e-300 absolute, as their terms may
 * underflow). Each term's exponent is first formed from log-gamma values that largely cancel;
 * where the estimated error of that form exceeds 1e-7 (shapes above about 1e6 to 1e7, shapes
 * below about 1e-3 / n, subnormal or near-overflow shapes) the exponents are formed instead
 * from ratios of rising factorials, which are accurate to about 1e-13 at any finite positive
 * shapes. */
BETAPLAN_API void Vantrel(const int* sampleSize, const double* priorAlpha, const double* priorBeta,
                          double* predictive);

#ifdef __cplusplus
}
#endif

#endif
