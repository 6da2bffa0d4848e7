# Every bad argument is refused with a message that names it, before any native call.

test_that("hpd_beta() refuses bad arguments", {
  cases <- list(
    list(quote(hpd_beta("3", 5)), "`shape1` must be a numeric vector"),
    list(quote(hpd_beta(3, list(5))), "`shape2` must be a numeric vector"),
    list(quote(hpd_beta(3, 5, level = "0.9")), "`level` must be a numeric vector of probability"),
    list(quote(hpd_beta(3, 5, level = "0.9", by = "length")), "`level` must be a numeric vector of lengths"),
    list(quote(hpd_beta(3, 5, by = "content")), '`by` must be one of "probability", "length"'),
    list(quote(hpd_beta(3, 5, by = c("length", "probability"))), "`by` must be one of"),
    list(quote(hpd_beta(3, 5, engine = "newton")), '`engine` must be one of "logit", "logdensity"'),
    list(quote(hpd_beta(3, 5, engine = NA)), "`engine` must be one of"),
    list(quote(hpd_beta(3, 5, tol = 0)), "`tol` must be a single positive, finite number"),
    list(quote(hpd_beta(3, 5, tol = c(1e-8, 1e-9))), "`tol` must be a single positive"),
    list(quote(hpd_beta(3, 5, tol = NA_real_)), "`tol` must be a single positive")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
})

test_that("beta_from_quantiles() refuses bad statements", {
  cases <- list(
    list(quote(beta_from_quantiles(0.3, c(0.05, 0.95))), "`x` must be two quantiles"),
    list(quote(beta_from_quantiles(c(0.05, 0.3, 0.5), c(0.05, 0.95))), "`x` must be two quantiles"),
    list(quote(beta_from_quantiles(c(0, 0.3), c(0.05, 0.95))), "`x` must be two quantiles strictly between 0 and 1"),
    list(quote(beta_from_quantiles(c(0.05, NA), c(0.05, 0.95))), "`x` must be two quantiles"),
    list(quote(beta_from_quantiles(c("a", "b"), c(0.05, 0.95))), "`x` must be two quantiles"),
    list(quote(beta_from_quantiles(c(0.05, 0.3), c(0.05, 1))), "`p` must be two probabilities strictly between 0 and 1"),
    list(quote(beta_from_quantiles(c(0.05, 0.3), 0.5)), "`p` must be two probabilities"),
    list(quote(beta_from_quantiles(c(0.3, 0.05), c(0.05, 0.95))), "`p` must be increasing with `x`"),
    list(quote(beta_from_quantiles(c(0.3, 0.3), c(0.05, 0.95))), "`x` must be two different quantiles"),
    list(quote(beta_from_quantiles(c(0.05, 0.3), c(0.95, 0.05))), "`p` must be increasing with `x`"),
    list(quote(beta_from_quantiles(c(0.05, 0.3), c(0.5, 0.5))), "`p` must be increasing with `x`")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
})

test_that("beta_quantile() refuses bad arguments", {
  cases <- list(
    list(quote(beta_quantile("0.5", 2, 1)), "`p` must be a numeric vector of probabilities"),
    list(quote(beta_quantile(0.5, 2, "1")), "`shape2` must be a numeric vector"),
    list(quote(beta_quantile(0.5, 2, 1, lower.tail = NA)), "`lower.tail` must be TRUE or FALSE"),
    list(quote(beta_quantile(0.5, 2, 1, log.p = "yes")), "`log.p` must be TRUE or FALSE")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
})

test_that("positives_predictive() refuses bad arguments", {
  flat <- c(1, 1)
  cases <- list(
    list(quote(positives_predictive(-1, flat, flat, flat)), "`n` must be a single whole number between 0 and 100000"),
    list(quote(positives_predictive(2.5, flat, flat, flat)), "`n` must be a single whole number"),
    list(quote(positives_predictive(c(2, 3), flat, flat, flat)), "`n` must be a single whole number"),
    list(quote(positives_predictive(NA, flat, flat, flat)), "`n` must be a single whole number"),
    list(quote(positives_predictive(1e5 + 1, flat, flat, flat)), "`n` must be a single whole number between 0 and"),
    list(quote(positives_predictive(6000, flat, flat, flat, threads = 0)), "`threads` must be"),
    list(quote(positives_predictive(10, 1, flat, flat)), "`prevalence` must be the two shapes"),
    list(quote(positives_predictive(10, flat, c(0, 1), flat)), "`sensitivity` must be the two shapes"),
    list(quote(positives_predictive(10, flat, flat, c(1, NA))), "`specificity` must be the two shapes"),
    list(quote(positives_predictive(10, flat, flat, c(1, Inf))), "`specificity` must be the two shapes")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
  pred <- positives_predictive(3, flat, flat, flat)
  expect_error(summary(pred, level = 1), "`level` must be a single probability")
})

test_that("prevalence_posterior() refuses bad counts and priors", {
  cases <- list(
    list(quote(prevalence_posterior(-1, 10)), "`positives` must be whole numbers >= 0"),
    list(quote(prevalence_posterior(1.5, 10)), "`positives` must be whole numbers >= 0"),
    list(quote(prevalence_posterior(3, "10")), "`n` must be a numeric vector of counts"),
    list(quote(prevalence_posterior(12, 10)), "`positives` must be at most `n`"),
    list(quote(prevalence_posterior(3, 10, prior = c(1, 0))), "`prior` must be the two shapes")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
  # The posterior's level is one number for all studies, so a bad one is an error, not a row.
  expect_error_before_native(prevalence_posterior(3, 10, level = 2),
                             "`level` must be a probability content strictly between 0 and 1")
})
