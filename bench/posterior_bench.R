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
    min_iterations = 5, check = FALSE, memory = FALSE)
  predictive <- if (n <= 1000) {
    bench::mark(positives_predictive(n, c(4, 16), test$sensitivity, test$specificity),
                min_iterations = 2, max_iterations = 3, check = FALSE, memory = FALSE)
  }
  data.frame(n = n, posterior_ms = 1000 * as.numeric(posterior$median),
             predictive_ms = if (is.null(predictive)) NA else
               1000 * as.numeric(predictive$median))
})
print(do.call(rbind, rows), row.names = FALSE)

# Survey sizes: above 10000 subjects only the k that carry all but 1e-16 of the weight are
# computed (every k up to 10000). Medians of one run side by side, and their ratio to
# n = 10000 at the same share of positives.
large <- do.call(rbind, lapply(c(0.05, 0.15), function(share) {
  times <- vapply(c(1e4, 1e5), function(n) {
    m <- bench::mark(
      do.call(prevalence_posterior, c(list(round(share * n), n, prior = c(4, 16)), test)),
      min_iterations = 3, max_iterations = 3, check = FALSE, memory = FALSE)
    as.numeric(m$median)
  }, 0)
  data.frame(share = share, n = c(1e4, 1e5), median_s = times, ratio = times / times[[1L]])
}))
print(large, row.names = FALSE)
