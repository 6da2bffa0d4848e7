# Speed of the R layer: hpd_beta() beside the bare native call it makes and beside
# HDInterval (when installed), measured side by side in one run with bench::mark.
#
#   R CMD INSTALL . && Rscript bench/r_bench.R
#
# Prints the medians and the ratios against the native call: a single pair (Beta(13, 69),
# content 0.95) and a batch of 1000 unimodal pairs with shapes log-uniform in [1.5, 1e4], for
# both engines. "native" is one .C() call of the library's entry point on the same pairs, the
# floor that no R wrapper can beat. Each comparison is run in 5 rounds of bench::mark; a
# figure is the median over the rounds of the round's median, which evens out a shared
# machine's drift during the run.
library(betaplan)

native <- get(".native", envir = asNamespace("betaplan"))
entry <- c(logit = "interval_logit", logdensity = "interval_logdensity")
dot_c <- function(engine, a, b, level = 0.95) {
  n <- length(a)
  .C(native[[entry[[engine]]]], 0L, level, n, a, b, 1e-10, 1L, result = double(2L * n))$result
}
`%||%` <- function(x, y) if (is.null(x)) y else x
has_hdinterval <- requireNamespace("HDInterval", quietly = TRUE)

set.seed(20261224)
batch_a <- exp(runif(1000L, log(1.5), log(1e4)))
batch_b <- exp(runif(1000L, log(1.5), log(1e4)))

median_us <- function(m) as.numeric(m$median) * 1e6 # bench_time is in seconds
rounds <- 5L
# bench::mark over the named expressions, `rounds` times; the medians of the round medians.
mark_rounds <- function(exprs, ...) {
  per_round <- vapply(seq_len(rounds), function(r) {
    median_us(do.call(bench::mark, c(exprs, list(check = FALSE, memory = FALSE, ...))))
  }, numeric(length(exprs)))
  stats::setNames(apply(per_round, 1L, stats::median), names(exprs))
}
report <- function(title, med) {
  cat("\n==", title, "==\n")
  floor <- med[["native"]]
  print(data.frame(expression = names(med),
                   median_us = signif(med, 4), ratio_to_native = signif(med / floor, 3),
                   over_native_us = signif(med - floor, 3)), row.names = FALSE)
}

for (engine in names(entry)) {
  single <- list(
    native = bquote(dot_c(.(engine), 13, 69)),
    hpd_beta = bquote(hpd_beta(13, 69, engine = .(engine)))
  )
  if (has_hdinterval) {
    single$hdinterval <- quote(HDInterval::hdi(qbeta, 0.95, shape1 = 13, shape2 = 69))
  }
  m <- mark_rounds(single, min_iterations = 2000L, min_time = 0.5)
  report(sprintf("single pair, engine \"%s\" (target: hpd_beta <= 2 x native + 20 us)", engine), m)

  batch <- list(
    native = bquote(dot_c(.(engine), batch_a, batch_b)),
    hpd_beta = bquote(hpd_beta(batch_a, batch_b, engine = .(engine)))
  )
  if (has_hdinterval) {
    batch$hdinterval <- quote(vapply(seq_along(batch_a), function(i) {
      HDInterval::hdi(qbeta, 0.95, shape1 = batch_a[[i]], shape2 = batch_b[[i]])
    }, numeric(2)))
  }
  m <- mark_rounds(batch, min_iterations = 10L, min_time = 0.5)
  report(sprintf("1000 pairs, engine \"%s\" (target: hpd_beta within 10%% of native)", engine), m)
}
if (!has_hdinterval) cat("\nHDInterval is not installed: its column is left out.\n")
