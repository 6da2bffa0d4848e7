#!/usr/bin/env Rscript
# The exact posterior of prevalence_posterior() beside the MCMC of prevalence::truePrev (JAGS)
# on three realistic studies: posterior mean and central 95% interval, with the Monte Carlo
# error of the MCMC figures (batch means), and the time of each.
#
# Needs Debian's jags and r-cran-prevalence, which this script installs itself when they are
# missing (apt-get, as root); they are never dependencies of the package.
#
# Run: Rscript bench/posterior_vs_mcmc.R     (with betaplan installed, e.g. R_LIBS=...)

if (!requireNamespace("prevalence", quietly = TRUE)) {
  status <- system("apt-get install -y --no-install-recommends jags r-cran-prevalence")
  if (status != 0) stop("could not install jags and r-cran-prevalence")
}
suppressPackageStartupMessages({
  library(betaplan)
  library(prevalence)
})

studies <- list(
  list(name = "survey: 12 of 80, good test", x = 12, n = 80,
       se = c(45, 5), sp = c(95, 5)),
  list(name = "rare: 9 of 400, very specific test", x = 9, n = 400,
       se = c(85, 15), sp = c(995, 5)),
  list(name = "large: 300 of 1000, poor test", x = 300, n = 1000,
       se = c(70, 30), sp = c(80, 20))
)

# Monte Carlo error of a statistic of the pooled draws, by batch means over `batches` runs of
# consecutive draws within the chains.
batch_error <- function(chains, statistic, batches = 20) {
  values <- unlist(lapply(chains, function(draws) {
    id <- cut(seq_along(draws), batches / length(chains), labels = FALSE)
    vapply(split(draws, id), statistic, 0)
  }))
  stats::sd(values) / sqrt(length(values))
}

rows <- list()
for (s in studies) {
  exact_time <- system.time(for (i in 1:20) {
    post <- prevalence_posterior(s$x, s$n, sensitivity = s$se, specificity = s$sp)
    q <- qposterior(c(0.025, 0.975), post)
  })[["elapsed"]] / 20
  rows[[length(rows) + 1]] <- data.frame(study = s$name, method = "exact", mean = post$mean,
                                         mean_mcse = 0, q2.5 = q[1], q2.5_mcse = 0,
                                         q97.5 = q[2], q97.5_mcse = 0, seconds = exact_time)
  se <- stats::as.formula(sprintf("~dbeta(%g, %g)", s$se[1], s$se[2]))
  sp <- stats::as.formula(sprintf("~dbeta(%g, %g)", s$sp[1], s$sp[2]))
  mcmc_time <- system.time(
    fit <- truePrev(x = s$x, n = s$n, SE = se, SP = sp, prior = c(1, 1), nchains = 2,
                    burnin = 10000, update = 10000, verbose = FALSE)
  )[["elapsed"]]
  chains <- lapply(fit@mcmc$TP, as.numeric)
  draws <- unlist(chains)
  rows[[length(rows) + 1]] <- data.frame(
    study = s$name, method = "MCMC (truePrev, 2 x 10000)", mean = mean(draws),
    mean_mcse = batch_error(chains, mean),
    q2.5 = stats::quantile(draws, 0.025, names = FALSE),
    q2.5_mcse = batch_error(chains, function(d) stats::quantile(d, 0.025, names = FALSE)),
    q97.5 = stats::quantile(draws, 0.975, names = FALSE),
    q97.5_mcse = batch_error(chains, function(d) stats::quantile(d, 0.975, names = FALSE)),
    seconds = mcmc_time)
}
table <- do.call(rbind, rows)
num <- vapply(table, is.numeric, TRUE)
table[num] <- lapply(table[num], signif, 4)
print(table, row.names = FALSE)
