# prevalence_posterior(): the Beta posterior of a perfect test, through hpd_beta().

test_that("the posterior shapes add the counts to the prior", {
  got <- prevalence_posterior(c(12, 0, 80), c(80, 80, 80), prior = c(1, 1))
  expect_identical(got$shape1, c(13, 1, 81))
  expect_identical(got$shape2, c(69, 81, 1))
  expect_identical(got$class, c("unimodal", "decreasing", "increasing"))
  expect_identical(prevalence_posterior(3, 10, prior = c(2, 5))$shape2, 12)
})

test_that("the interval is the highest-density interval of the posterior", {
  got <- prevalence_posterior(12, 80, level = 0.9)
  expect_identical(got$lower, hpd_beta(13, 69, level = 0.9)$lower)
  expect_near(got$content, 0.9, 1e-9)
  # No positives: the interval starts at 0 and ends at the 95% quantile of Beta(1, 81).
  none <- prevalence_posterior(0, 80)
  expect_identical(none$lower, 0)
  expect_near(none$upper, 1 - 0.05^(1 / 81), 1e-12)
  expect_identical(prevalence_posterior(12, 80, engine = "logit")$class, "unimodal")
})

test_that("missing counts give rows of NA", {
  got <- prevalence_posterior(c(12, NA), 80)
  expect_identical(is.na(got$lower), c(FALSE, TRUE))
})
