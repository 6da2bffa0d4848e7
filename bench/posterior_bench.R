#!/usr/bin/env Rscript
# prevalence_posterior() through R, by bench::mark: one study of n (15% positive) with an
# imperfect test, at growing n, beside positives_predictive() for the same n and priors.
#
# Run: R_LIBS=<library with betaplan> Rscript bench/posterior_bench.R
suppressPackageStartupMessages(library(betaplan))

test <- list(sensitivity = c(45, 5), specificity = c(95, 5))
rows <- lapply(c(125, 250, 500, 1000, 2000), function(n) {
  posterior <- bench::mark(
    do.call(prevalence_posterior, c(list(round(0.15 * n), n, prior = c(4, 16)), test)),
    min_iterations = 5, check = FALSE)
  predictive <- if (n <= 1000) {
    bench::mark(positives_predictive(n, c(4, 16), test$sensitivity, test$specificity),
                min_iterations = 2, max_iterations = 3, check = FALSE)
  }
  data.frame(n = n, posterior_ms = 1000 * as.numeric(posterior$median),
             predictive_ms = if (is.null(predictive)) NA else
               1000 * as.numeric(predictive$median))
})
print(do.call(rbind, rows), row.names = FALSE)
