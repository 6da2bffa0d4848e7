# Time of validation_plan() over a 4 x 4 grid of validation studies for a herd study,
# serially and on 4 local multisession workers, and on 4 workers without the large-n limits
# of the unmet cells (limit = FALSE: the searches alone), side by side in one run with
# bench::mark, and the cost per cell. Run with the package installed (and future.apply for
# the workers):
#   R_LIBS=<library> Rscript bench/validation_plan_bench.R
library(betaplan)

# A herd study: the prevalence of infected herds about 0.25, a herd test validated on 18 of
# 25 infected and 30 of 36 free herds; ALC of the 95% set at most 0.3, up to 300 herds.
herd_plan <- function(limit = TRUE) {
  validation_plan(c(2, 6), beta_from_counts(18, 25), beta_from_counts(30, 36),
                  diseased = c(0, 20, 50, 100), healthy = c(0, 20, 50, 100), width = 0.3,
                  max_n = 300, cost = c(subject = 1, diseased = 0.5, healthy = 0.5),
                  limit = limit)
}

cells <- 16
serial <- function() {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  herd_plan()
}
workers <- function(limit = TRUE) {
  old <- future::plan(future::multisession, workers = 4)
  on.exit(future::plan(old))
  herd_plan(limit)
}

serial_result <- NULL
searches <- NULL
b <- bench::mark(serial = serial_result <<- serial(), workers4 = workers(), check = TRUE,
                 iterations = 1, memory = FALSE)
s <- bench::mark(searches4 = searches <<- workers(limit = FALSE), iterations = 1,
                 memory = FALSE)
medians <- c(as.numeric(b$median), as.numeric(s$median))
print(data.frame(run = c("serial", "4 workers", "4 workers, limit = FALSE"),
                 median_s = round(medians, 1), per_cell_s = round(medians / cells, 2)))
cat(sprintf("speed-up on 4 workers: %.2f\n", medians[[1L]] / medians[[2L]]))
stopifnot(identical(searches$n, serial_result$n))
print(serial_result)
