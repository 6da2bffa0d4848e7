/* Worked example: a Beta prior for a prevalence from two quantile statements.
 *
 * An expert says the prevalence is below 5% with probability 0.05 and below 30% with
 * probability 0.95. BetaParmFromQuantiles gives the first shape of the Beta distribution that
 * honours both statements, BetaParmBetaFromQ0AndAlpha completes it with the second shape, and
 * BetaQuantile checks the fitted prior against the statements. Exits non-zero if the fitted
 * quantiles miss the statements by more than 0.001. */
#include <math.h>
#include <stdio.h>

#include "Dorvane.h"

int main(void) {
  const double quantile1 = 0.05;
  const double prob1 = 0.05;
  const double quantile2 = 0.30;
  const double prob2 = 0.95;

  const double alpha = BetaParmFromQuantiles(quantile1, quantile2, prob1, prob2);
  const double beta = BetaParmBetaFromQ0AndAlpha(quantile1, quantile2, prob1, prob2, alpha);
  const double fitted1 = BetaQuantile(prob1, alpha, beta);
  const double fitted2 = BetaQuantile(prob2, alpha, beta);

  printf("Prevalence prior: Beta(%.4f, %.4f), mean %.4f\n", alpha, beta, alpha / (alpha + beta));
  printf("  %.0f%% quantile: %.5f (stated %.2f)\n", 100 * prob1, fitted1, quantile1);
  printf("  %.0f%% quantile: %.5f (stated %.2f)\n", 100 * prob2, fitted2, quantile2);

  if (!(fabs(fitted1 - quantile1) < 1e-3 && fabs(fitted2 - quantile2) < 1e-3)) {
    fprintf(stderr, "the fitted prior does not honour the statements\n");
    return 1;
  }
  return 0;
}
