# beta_from_quantiles() and beta_quantile() through the quantile library.

test_that("priors fitted to two statements have the known shapes", {
  # Symmetric statements about one half give equal shapes, about 5.82; the prevalence-style
  # statements give about Beta(3.29, 17.8); the high statements about Beta(49.7, 2.36).
  cases <- list(
    list(x = c(0.4, 0.6), p = c(0.25, 0.75), shape1 = 5.82, shape2 = 5.82, tol = 0.005),
    list(x = c(0.05, 0.30), p = c(0.05, 0.95), shape1 = 3.29, shape2 = 17.8, tol = 0.05),
    list(x = c(0.9, 0.99), p = c(0.05, 0.95), shape1 = 49.7, shape2 = 2.36, tol = 0.05)
  )
  for (case in cases) {
    prior <- beta_from_quantiles(case$x, case$p)
    label <- sprintf("x = (%g, %g), p = (%g, %g)", case$x[1], case$x[2], case$p[1], case$p[2])
    expect_s3_class(prior, "betaplan_prior")
    expect_near(prior$shape1, case$shape1, case$tol, label = paste(label, "shape1"))
    expect_near(prior$shape2, case$shape2, case$tol, label = paste(label, "shape2"))
    # The fitted probabilities are R's own pbeta() at the statements, and both statements
    # are honoured to the precision of the fit (steps of the shapes below 0.001).
    expect_identical(prior$fitted, stats::pbeta(case$x, prior$shape1, prior$shape2))
    expect_near(prior$fitted, case$p, 1e-4, label = paste(label, "fitted"))
  }
  symmetric <- beta_from_quantiles(c(0.4, 0.6), c(0.25, 0.75))
  expect_near(symmetric$shape2, symmetric$shape1, 0.001)
})

test_that("symmetric U-shaped beliefs are fitted too", {
  # Beta(a, a) with F(0.01) = 0.4 also has F(0.99) = 0.6; a from R's own root finder.
  a <- stats::uniroot(function(a) stats::pbeta(0.01, a, a) - 0.4, c(0.001, 1),
                      tol = 1e-14)$root
  prior <- beta_from_quantiles(c(0.01, 0.99), c(0.4, 0.6))
  expect_near(c(prior$shape1, prior$shape2), c(a, a), 1e-6)
  expect_near(prior$fitted, c(0.4, 0.6), 1e-6)
})

test_that("statements that no Beta distribution is found for give an error", {
  # Honouring both would take shapes near 1e14, beyond the largest the fit accepts.
  expect_error(beta_from_quantiles(c(0.5, 0.5000001), c(0.01, 0.99)),
               "no Beta distribution honouring both statements was found")
})

test_that("the fitted prior prints its shapes and how each statement is kept", {
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  out <- capture.output(print(prior))
  expect_match(out[1], "^Beta\\(3\\.2[89]\\d*, 17\\.[78]\\d*\\) prior fitted to two quantile statements")
  expect_true(any(grepl("P(proportion < 0.05)", out, fixed = TRUE)))
  expect_true(any(grepl("P(proportion < 0.3)", out, fixed = TRUE)))
})

test_that("beta_quantile() gives Beta quantiles, recycled, with NA kept", {
  # Beta(2, 1) has distribution function x^2, Beta(1, 1) is uniform, Beta(1, 3) has
  # 1 - (1 - x)^3.
  expect_equal(beta_quantile(0.25, 2, 1), 0.5, tolerance = 1e-15)
  expect_equal(beta_quantile(c(0.1, 0.5, 0.9), 1, 1), c(0.1, 0.5, 0.9), tolerance = 1e-15)
  expect_equal(beta_quantile(0.9, 1, 3), 1 - 0.1^(1 / 3), tolerance = 1e-14)
  expect_equal(beta_quantile(0.5, c(2, 2), c(2, 5)), stats::qbeta(0.5, c(2, 2), c(2, 5)),
               tolerance = 1e-15)
  expect_identical(beta_quantile(c(0.25, NA), 2, 1), c(0.5, NA))
  expect_identical(beta_quantile(0.25, c(2, NA), 1), c(0.5, NA))
  expect_identical(beta_quantile(numeric(0), 2, 1), numeric(0))
  expect_identical(beta_quantile(c(0, 1), 2, 3), c(0, 1))
})
