# The worked example of the README, through the package's own functions.
#
#   R CMD INSTALL . && Rscript tools/examples/main_example.R [folder]
#
# prints the answers and writes the pictures made by the package's plot methods into the
# folder (default: output/ of the tree). The README's pictures are made with `Rscript tools/examples/main_example.R man/figures`.
library(betaplan)

args <- commandArgs(trailingOnly = TRUE)
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
root <- if (length(script)) normalizePath(file.path(dirname(script), "..", "..")) else "."
figures <- if (length(args) >= 1) args[[1]] else file.path(root, "output")

section <- function(title) cat("\n==", title, "==\n")

section("After a study: 12 positives among 80 tested, uniform prior")
# With a perfect test and a Beta(1, 1) prior the posterior of the prevalence is Beta(13, 69).
posterior <- prevalence_posterior(positives = 12, n = 80, prior = c(1, 1), level = 0.95)
print(posterior)
# The best interval of length 0.1: where the prevalence most probably lies, to within 0.1.
print(hpd_beta(13, 69, level = 0.1, by = "length"))

section("Before a study: a prior from two expert statements")
# "The prevalence is below 5% with probability 0.05, and below 30% with probability 0.95."
prior <- beta_from_quantiles(x = c(0.05, 0.30), p = c(0.05, 0.95))
print(prior)
cat("5%, 50% and 95% quantiles of the prior:",
    format(beta_quantile(c(0.05, 0.5, 0.95), prior$shape1, prior$shape2), digits = 4), "\n")

section("Planning: positives among 100 subjects tested with an imperfect test")
# Sensitivity about 0.9 (Beta(45, 5)), specificity about 0.95 (Beta(95, 5)).
predictive <- positives_predictive(100, prevalence = c(prior$shape1, prior$shape2),
                                   sensitivity = c(45, 5), specificity = c(95, 5))
print(summary(predictive))

section("A U-shaped belief: the highest-density set has two pieces")
print(hpd_beta(0.5, 0.7, level = 0.9))

section("After a study with an imperfect test: the exact posterior")
# The same 12 positives among 80, read through a test of uncertain sensitivity and specificity.
imperfect <- prevalence_posterior(12, 80, prior = prior, sensitivity = c(45, 5),
                                  specificity = c(95, 5))
print(imperfect)

section("How many to test: the smallest n whose expected 95% interval is at most 0.1 wide")
perfect_n <- sample_size(prior, criterion = "alc", level = 0.95, width = 0.1)
print(perfect_n)
# With an imperfect test the average length levels off: only a better-known test helps.
imperfect_n <- sample_size(prior, sensitivity = c(45, 5), specificity = c(95, 5),
                           criterion = "alc", level = 0.95, width = 0.1, max_n = 2000)
print(imperfect_n)

dir.create(figures, showWarnings = FALSE, recursive = TRUE)
written <- character()
picture <- function(name, width, height, draw) {
  file <- file.path(figures, name)
  grDevices::png(file, width = width, height = height, res = 120)
  draw()
  invisible(grDevices::dev.off())
  written <<- c(written, file)
}
picture("hpd-example.png", 1100, 480, function() {
  plot(hpd_beta(c(13, 0.5), c(69, 0.7), level = c(0.95, 0.9)))
})
picture("predictive-example.png", 900, 520, function() plot(predictive, observed = 12))
picture("prior-example.png", 900, 520, function() plot(prior))
picture("posterior-example.png", 900, 520, function() plot(imperfect))
picture("sample-size-example.png", 900, 520, function() plot(perfect_n))
if (requireNamespace("ggplot2", quietly = TRUE)) {
  # The posterior Beta(13, 69) of the first section, its 50%, 80% and 95% sets nested, beside
  # the Beta(1, 1) prior it came from.
  picture("autoplot-example.png", 900, 480, function() {
    print(ggplot2::autoplot(hpd_beta(13, 69, level = c(0.5, 0.8, 0.95)), prior = c(1, 1)))
  })
}
cat("\nwrote", written, sep = "\n  ")
cat("\n")
