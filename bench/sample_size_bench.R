# Timings of the sample-size functions against the speed targets, measured side by side in
# one run with bench::mark. Run with the package installed:
#   R_LIBS=<library> Rscript bench/sample_size_bench.R
library(betaplan)

flat <- c(1, 1)
prior <- c(3.5, 17.25)
good_se <- c(90, 10)
good_sp <- c(95, 5)
poor_se <- c(12, 8)
poor_sp <- c(14, 6)
imperfect <- !inherits(try(sample_size_criteria(2, prior, good_se, good_sp), silent = TRUE),
                       "try-error")

show <- function(b) {
  print(data.frame(expression = vapply(b$expression, deparse1, ""), median = format(b$median),
                   iterations = b$n_itr))
}

cat("Perfect test: the criteria of one n, by n\n")
show(bench::mark(
  sample_size_criteria(100, flat), sample_size_criteria(1000, flat),
  sample_size_criteria(10000, flat), sample_size_criteria(1000, prior),
  check = FALSE, min_iterations = 5))

cat("\nPerfect test: sample_size() with max_n = 10000\n")
show(bench::mark(
  sample_size(flat, criterion = "alc", width = 0.02, max_n = 10000),
  sample_size(flat, criterion = "alc", width = 0.005, max_n = 10000),
  sample_size(prior, criterion = "acc", width = 0.02, max_n = 10000),
  sample_size(prior, criterion = "woc", width = 0.03, max_n = 10000),
  check = FALSE, min_iterations = 3))

if (imperfect) {
  cat("\nImperfect test: the criteria of one n, by n\n")
  show(bench::mark(
    sample_size_criteria(250, prior, good_se, good_sp),
    sample_size_criteria(500, prior, good_se, good_sp),
    sample_size_criteria(1000, prior, good_se, good_sp),
    sample_size_criteria(1000, prior, poor_se, poor_sp),
    check = FALSE, min_iterations = 1, max_iterations = 3))

  cat("\nImperfect test: sample_size() with max_n = 2000\n")
  show(bench::mark(
    sample_size(prior, good_se, good_sp, criterion = "alc", width = 0.05, max_n = 2000),
    sample_size(prior, good_se, good_sp, criterion = "alc", width = 0.092, max_n = 2000),
    sample_size(prior, poor_se, poor_sp, criterion = "alc", width = 0.05, max_n = 2000),
    check = FALSE, min_iterations = 1, max_iterations = 1))
}
