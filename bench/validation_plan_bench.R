# Time of validation_plan() over a 4 x 4 grid of validation studies for a herd study:
# serially; on 4 local multisession workers started inside the timing (what a first call
# costs); on 4 workers already running (what every later call of a session costs); and on
# those without the large-n limits of the unmet cells (limit = FALSE: the searches alone).
# One bench::mark run each, side by side, and the cost per cell. Run with the package
# installed (and future.apply for the workers):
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
cold_workers <- function() {
  old <- future::plan(future::multisession, workers = 4)
  on.exit(future::plan(old))
  herd_plan()
}

serial_result <- NULL
searches <- NULL
b <- bench::mark(serial = serial_result <<- serial(), cold = cold_workers(), iterations = 1,
                 memory = FALSE, check = FALSE)
future::plan(future::multisession, workers = 4)
invisible(future.apply::future_lapply(1:4, function(i) requireNamespace("betaplan")))
workers_result <- NULL
w <- bench::mark(warm = workers_result <<- herd_plan(), iterations = 1, memory = FALSE)
s <- bench::mark(searches = searches <<- herd_plan(limit = FALSE), iterations = 1,
                 memory = FALSE)
future::plan(future::sequential)
medians <- c(as.numeric(b$median), as.numeric(w$median), as.numeric(s$median))
print(data.frame(run = c("serial", "4 workers, started in the call", "4 workers, running",
                         "4 workers, running, limit = FALSE"),
                 median_s = round(medians, 1), per_cell_s = round(medians / cells, 2)))
cat(sprintf("speed-up on 4 running workers: %.2f\n", medians[[1L]] / medians[[3L]]))
stopifnot(identical(as.data.frame(workers_result), as.data.frame(serial_result)),
          identical(searches$n, serial_result$n))
print(serial_result)
