# Least-squares Beta fits to quantile statements: betaplan against two CRAN peers that fit a
# Beta distribution to several quantiles, rriskDistributions::get.beta.par() and
# SHELF::fitdist(), on the realistic statement sets of the 40-digit reference table
# (tests/cpp/data/elicitation_least_squares.csv, written by tools/gen_elicitation_reference.py).
#
# For each set and method: the largest relative error of the two shapes against the
# reference minimiser, the largest error of the achieved probabilities against the
# reference's, the largest |achieved - asked|, the excess of the sum of squares over the
# reference minimum, and the median time of one call (bench::mark, all methods side by side
# in one run).
#
# The peers are used here only; install them into a private library first, e.g.
#   Rscript -e 'install.packages(c("rriskDistributions", "SHELF"), lib = "/tmp/rlib-peers")'
#   R_LIBS=/tmp/rlib-peers:<betaplan library> Rscript bench/elicitation_peers.R

suppressPackageStartupMessages({
  library(betaplan)
  library(rriskDistributions)
  library(SHELF)
})

root <- if (file.exists("tests/cpp/data")) "." else ".."
ref <- utils::read.csv(file.path(root, "tests/cpp/data/elicitation_least_squares.csv"),
                       comment.char = "#", stringsAsFactors = FALSE)
num <- function(s) as.numeric(strsplit(s, ";")[[1]])

methods <- list(
  betaplan = function(x, p) {
    f <- beta_fit_quantiles(x, p)
    c(f$shape1, f$shape2)
  },
  rriskDistributions = function(x, p) {
    o <- order(p)
    f <- suppressWarnings(suppressMessages(
      get.beta.par(p = p[o], q = x[o], show.output = FALSE, plot = FALSE)))
    unname(f[1:2])
  },
  SHELF = function(x, p) {
    o <- order(p)
    f <- suppressWarnings(fitdist(vals = x[o], probs = p[o], lower = 0, upper = 1))
    unlist(f$Beta[1, 1:2], use.names = FALSE)
  }
)

rows <- list()
for (i in seq_len(nrow(ref))) {
  x <- num(ref$x[i])
  p <- num(ref$p[i])
  exact <- c(ref$alpha[i], ref$beta[i])
  achieved_ref <- num(ref$achieved[i])
  timing <- bench::mark(
    betaplan = methods$betaplan(x, p),
    rriskDistributions = methods$rriskDistributions(x, p),
    SHELF = methods$SHELF(x, p),
    check = FALSE, min_iterations = 20, time_unit = "us"
  )
  for (m in names(methods)) {
    shapes <- tryCatch(methods[[m]](x, p), error = function(e) c(NA_real_, NA_real_))
    achieved <- stats::pbeta(x, shapes[1], shapes[2])
    rows[[length(rows) + 1L]] <- data.frame(
      case = ref$case[i], n = length(x), method = m,
      shape_rel_error = max(abs(shapes / exact - 1)),
      achieved_error = max(abs(achieved - achieved_ref)),
      max_asked_error = max(abs(achieved - p)),
      excess_ss = sum((achieved - p)^2) - ref$sum_of_squares[i],
      median_us = as.numeric(timing$median[as.character(timing$expression) == m])
    )
  }
}
table <- do.call(rbind, rows)
table$median_us <- round(table$median_us, 1)
print(format(table, digits = 3), row.names = FALSE)

cat("\nSummary over all sets (largest errors, median of the median times):\n")
summary <- do.call(rbind, lapply(split(table, table$method), function(t) data.frame(
  method = t$method[1], shape_rel_error = max(t$shape_rel_error),
  achieved_error = max(t$achieved_error), max_excess_ss = max(t$excess_ss),
  median_us = stats::median(t$median_us))))
print(format(summary, digits = 3), row.names = FALSE)
ratio <- summary$median_us / summary$median_us[summary$method == "betaplan"]
cat(sprintf("time relative to betaplan: %s\n",
            paste(sprintf("%s %.1fx", summary$method, ratio), collapse = ", ")))
