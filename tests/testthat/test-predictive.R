# positives_predictive() through the predictive library.

flat <- c(1, 1)

# Relative accuracy to expect of each probability. Every exponent of the sum is a sum of
# log-gamma values that largely cancel, so its rounding error is a few eps times the size of
# those values (the eleven of the log constant stand for them), and exp turns it into the
# same relative error; the running sum adds one rounding per term, at most (n + 1)^2 of them.
predictive_tolerance <- function(n, priors) {
  a <- vapply(priors, `[`, 0, 1)
  b <- vapply(priors, `[`, 0, 2)
  scale <- abs(lgamma(n + 1)) + abs(lgamma(a[1] + b[1] + n)) +
    sum(abs(lgamma(a + b)) + abs(lgamma(a)) + abs(lgamma(b)))
  .Machine$double.eps * (4 * scale + (n + 1)^2)
}

test_that("uniform priors give the known exact distributions", {
  cases <- list(
    list(n = 0, p = 1),
    list(n = 1, p = c(1, 1) / 2),
    list(n = 2, p = c(11, 14, 11) / 36),
    list(n = 3, p = c(5, 7, 7, 5) / 24)
  )
  for (case in cases) {
    pred <- positives_predictive(case$n, flat, flat, flat)
    expect_s3_class(pred, c("betaplan_predictive", "data.frame"))
    expect_identical(pred$positives, 0:case$n)
    expect_near(pred$probability, case$p, 1e-14, label = sprintf("n = %d", case$n))
  }
})

test_that("the distribution matches the exact reference table", {
  reference <- read_reference("predictive_exact.csv")
  skip_if(is.null(reference), "reference table not available (tests/cpp is not shipped)")
  # The table's extreme shapes are meant as shapes.
  withr::local_options(betaplan.shapes_as_given = TRUE)
  groups <- split(reference, interaction(reference$set, reference$n, drop = TRUE))
  for (g in groups) {
    g <- g[order(g$j), ]
    priors <- list(c(g$alpha0[1], g$beta0[1]), c(g$alpha1[1], g$beta1[1]),
                   c(g$alpha2[1], g$beta2[1]))
    pred <- allowing_inaccuracy(positives_predictive(g$n[1], priors[[1]], priors[[2]],
                                                     priors[[3]]))
    expect_identical(pred$positives, as.integer(g$j))
    # Every entry is within 1e-7 relative at any finite positive shapes (the extreme sets
    # have log-gamma values that are not finite); entries below 1e-290 may underflow.
    tolerance <- min(predictive_tolerance(g$n[1], priors), 1e-7, na.rm = TRUE)
    normal <- g$probability > 1e-290
    error <- abs(pred$probability - g$probability)
    expect_lte(max(error[normal] / g$probability[normal]), tolerance,
               label = sprintf("%s, n = %d: largest relative error", g$set[1], g$n[1]))
    expect_lte(max(c(0, error[!normal])), 1e-300,
               label = sprintf("%s, n = %d: largest error of tiny entries", g$set[1], g$n[1]))
  }
})

test_that("concentrated priors give nearly the binomial distribution", {
  # Prevalence 0.2, sensitivity 0.9 and specificity 0.95 held almost fixed: each subject is
  # positive with probability 0.2 * 0.9 + 0.8 * 0.05 = 0.22.
  priors <- list(c(2e5, 8e5), c(9e5, 1e5), c(9.5e5, 5e4))
  pred <- allowing_inaccuracy(positives_predictive(20, priors[[1]], priors[[2]], priors[[3]]))
  expect_near(pred$probability, stats::dbinom(0:20, 20, 0.22), 1e-4)
  expect_near(sum(pred$probability), 1, predictive_tolerance(20, priors))
})

test_that("summary() gives the mean and a central interval of the count", {
  s <- summary(positives_predictive(2, flat, flat, flat))
  expect_s3_class(s, "summary.betaplan_predictive")
  expect_near(s$mean, 1, 1e-14) # symmetric about 1
  expect_identical(c(s$lower, s$upper), c(0L, 2L))
  expect_near(s$coverage, 1, 1e-14)
  expect_identical(s$mode, 1L)

  pred <- positives_predictive(100, c(3.29, 17.8), c(45, 5), c(95, 5))
  s <- summary(pred, level = 0.9)
  cumulative <- cumsum(pred$probability)
  expect_gte(cumulative[s$lower + 1], 0.05)
  expect_lt(cumulative[s$lower], 0.05)
  expect_gte(cumulative[s$upper + 1], 0.95)
  expect_lt(cumulative[s$upper], 0.95)
  expect_gte(s$coverage, 0.9)
  # Expected positives: n (pi Se + (1 - pi)(1 - Sp)) with each factor at its prior mean.
  pi <- 3.29 / 21.09
  expect_near(s$mean, 100 * (pi * 0.9 + (1 - pi) * 0.05), 1e-9)
  expect_output(print(s), "90% central interval")
})

test_that("printing and plotting work for small and large n", {
  expect_output(print(positives_predictive(3, flat, flat, flat)),
                "Predictive distribution of the positives among 3 tested")
  pred <- positives_predictive(100, c(3.29, 17.8), c(45, 5), c(95, 5))
  expect_output(print(pred), "more rows")
  file <- tempfile(fileext = ".png")
  grDevices::png(file)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  expect_silent(plot(pred))
  expect_silent(plot(positives_predictive(5, flat, flat, flat), level = 0.5))
})

test_that("the bound on n is the one the predictive library states", {
  expect_identical(max_sample_size(), 5000L)
})

test_that("a perfect test's predictive is the beta-binomial, also where log-gamma cancels", {
  # References: the beta-binomial written out with choose() and beta() at moderate shapes,
  # and at Beta(s, s) with s = 1e12 the binomial of p = 1/2, from which the beta-binomial
  # differs by about n^2 / (2 s) = 5e-11 relative. A sum of log-gamma values of size 1e13
  # loses about 1e-3 there.
  exact <- function(n, a, b) {
    t <- 0:n
    choose(n, t) * beta(a + t, b + n - t) / beta(a, b)
  }
  cases <- list(
    list(10, c(2, 8), exact(10, 2, 8), 1e-13),
    list(30, c(0.5, 0.5), exact(30, 0.5, 0.5), 1e-13),
    list(0, c(3, 4), 1, 0),
    list(10, c(1e12, 1e12), stats::dbinom(0:10, 10, 0.5), 1e-9)
  )
  for (case in cases) {
    got <- positives_predictive(case[[1]], case[[2]])
    label <- sprintf("n %d, Beta(%g, %g)", case[[1]], case[[2]][1], case[[2]][2])
    expect_identical(got$positives, 0:case[[1]], label = label)
    expect_lte(max(abs(got$probability / case[[3]] - 1)), case[[4]], label = label)
  }
  # The planner's predictive is the package's, for both kinds of test.
  ns <- asNamespace("betaplan")
  expect_identical(ns$planner_predictive(20, c(2, 8), NULL, NULL)$probability,
                   positives_predictive(20, c(2, 8))$probability)
  # A perfect test takes n beyond the imperfect test's limit; half a test is an error.
  expect_length(positives_predictive(20000, c(2, 8))$probability, 20001L)
  expect_error_before_native(positives_predictive(10, c(2, 8), sensitivity = c(9, 1)),
                             "give both `sensitivity` and `specificity`")
})

test_that("the table route agrees with the library's triple sum wherever the library answers", {
  table_predictive <- get("table_predictive", envir = asNamespace("betaplan"))
  cases <- list(
    list(n = 1000, prior = c(3.5, 17.25), se = c(90, 10), sp = c(95, 5)),
    list(n = 2000, prior = c(0.5, 4), se = c(90, 10), sp = c(95, 5)),     # spike, H = 2
    list(n = 1500, prior = c(4.485, 162.8), se = c(91, 11), sp = c(496, 6)),
    list(n = 800, prior = c(1, 1), se = c(1, 1), sp = c(1, 1)),
    list(n = 1000, prior = c(4, 1), se = c(12, 8), sp = c(14, 6))
  )
  for (c in cases) {
    library_answer <- positives_predictive(c$n, c$prior, c$se, c$sp)$probability
    table_answer <- table_predictive(c$n, list(c$prior, c$se, c$sp), 1L)
    expect_lt(max(abs(table_answer - library_answer)), 1e-10, label = paste("n =", c$n))
  }
})

test_that("positives_predictive() above the library's limit takes the table route", {
  pred <- positives_predictive(8000, c(3.5, 17.25), c(90, 10), c(95, 5))
  expect_identical(nrow(pred), 8001L)
  expect_lt(abs(sum(pred$probability) - 1), 1e-10)
  expect_identical(positives_predictive(8000, c(3.5, 17.25), c(90, 10), c(95, 5),
                                        threads = 3), pred)
  expect_error(positives_predictive(1e5 + 1, c(1, 1), c(1, 1), c(1, 1)),
               "between 0 and 100000")
  expect_error(positives_predictive(10, c(1, 1), c(1, 1), c(1, 1), threads = 0),
               "`threads` must be")
})
