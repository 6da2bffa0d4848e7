# Priors from validation counts, the warning for probabilities given as shapes, the design
# effect of a cluster survey, and the one name of the prevalence prior.

test_that("beta_from_counts() gives the Beta posterior of the counts", {
  cases <- list(
    list(successes = 90, trials = 100, prior = c(1, 1), shapes = c(91, 11)),
    list(successes = 0, trials = 10, prior = c(0.5, 0.5), shapes = c(0.5, 10.5)),
    list(successes = 7, trials = 7, prior = c(2, 3), shapes = c(9, 3)),
    list(successes = 0, trials = 0, prior = c(2, 3), shapes = c(2, 3))
  )
  for (case in cases) {
    got <- beta_from_counts(case$successes, case$trials, prior = case$prior)
    expect_s3_class(got, "betaplan_prior")
    expect_identical(c(got$shape1, got$shape2), case$shapes,
                     label = sprintf("%g of %g", case$successes, case$trials))
  }
  # A fitted prior as the prior before the study.
  before <- beta_from_counts(1, 3)
  expect_identical(c(beta_from_counts(5, 5, prior = before)$shape1,
                     beta_from_counts(5, 5, prior = before)$shape2), c(7, 3))
  expect_output(print(beta_from_counts(90, 100)), "Beta\\(91, 11\\).*90 of 100")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  expect_silent(plot(beta_from_counts(90, 100)))
})

test_that("beta_from_counts() is vectorised with recycling, NA and names", {
  got <- beta_from_counts(c(a = 18, b = NA, c = 90), c(20, 50, 100))
  expect_s3_class(got, "betaplan_priors")
  expect_identical(got$shape1, c(19, NA, 91))
  expect_identical(got$shape2, c(3, NA, 11))
  expect_identical(rownames(got), c("a", "b", "c"))
  expect_identical(beta_from_counts(c(1, 2), 10)$shape2, c(10, 9))
  expect_warning(beta_from_counts(c(1, 2, 3), c(10, 10)), "not a multiple")
  one <- prior_of(got, 3)
  expect_identical(c(one$shape1, one$shape2), c(91, 11))
})

test_that("beta_from_counts() refuses bad counts and priors, naming the argument", {
  cases <- list(
    list(quote(beta_from_counts(11, 10)), "`successes` must be at most `trials`"),
    list(quote(beta_from_counts(c(1, 12), c(10, 11))), "`successes` must be at most"),
    list(quote(beta_from_counts(-1, 10)), "`successes` must be whole numbers >= 0"),
    list(quote(beta_from_counts(1.5, 10)), "`successes` must be whole numbers >= 0"),
    list(quote(beta_from_counts(1, 2.5)), "`trials` must be whole numbers >= 0"),
    list(quote(beta_from_counts("9", 10)), "`successes` must be a numeric vector"),
    list(quote(beta_from_counts(1, 10, prior = c(0, 1))), "`prior` must be the two shapes")
  )
  for (case in cases) expect_error(eval(case[[1L]]), case[[2L]])
})

test_that("a prior from counts is accepted by every prior argument", {
  se <- beta_from_counts(90, 100)
  sp <- beta_from_counts(190, 200)
  prev <- beta_from_counts(3, 20)
  by_object <- prevalence_posterior(12, 80, prevalence = prev, sensitivity = se,
                                    specificity = sp)
  by_shapes <- prevalence_posterior(12, 80, prevalence = c(4, 18), sensitivity = c(91, 11),
                                    specificity = c(191, 11))
  expect_equal(by_object$lower, by_shapes$lower)
  expect_equal(sample_size_criteria(20, prev, se, sp)$alc,
               sample_size_criteria(20, c(4, 18), c(91, 11), c(191, 11))$alc)
  expect_equal(positives_predictive(10, prev, se, sp)$probability,
               positives_predictive(10, c(4, 18), c(91, 11), c(191, 11))$probability)
})

test_that("test-accuracy priors that look like probabilities warn once, naming the argument", {
  cases <- list(
    list(shapes = c(0.9, 0.05), warns = TRUE),
    list(shapes = c(0.95, 0.02), warns = TRUE),
    list(shapes = c(0.5, 0.5), warns = TRUE),   # Jeffreys: warns, but can be silenced
    list(shapes = c(0.9, 1), warns = TRUE),     # a probability and a sum below 2
    list(shapes = c(1.5, 0.3), warns = FALSE),  # a first shape above 1 is no probability
    list(shapes = c(0.9, 5), warns = FALSE),
    list(shapes = c(9, 1), warns = FALSE)
  )
  for (case in cases) {
    label <- paste(case$shapes, collapse = ", ")
    caught <- character()
    withCallingHandlers(
      sample_size_criteria(c(0, 5), c(2, 8), sensitivity = case$shapes, specificity = c(9, 1)),
      warning = function(w) {
        caught <<- c(caught, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    expect_length(caught, if (case$warns) 1L else 0L)
    if (case$warns) {
      expect_match(caught, "`sensitivity`", fixed = TRUE, label = label)
      expect_match(caught, "beta_from_counts()", fixed = TRUE, label = label)
      expect_match(caught, "betaplan.shapes_as_given", fixed = TRUE, label = label)
    }
  }
  expect_warning(prevalence_posterior(12, 80, sensitivity = c(9, 1),
                                      specificity = c(0.95, 0.02)), "`specificity`")
  # The prevalence prior may well have small shapes; it never warns.
  expect_silent(prevalence_posterior(1, 10, prevalence = c(0.5, 0.5)))
})

test_that("a meant Beta(0.5, 0.5) is accepted silently by an option or as a prior object", {
  plain <- suppressWarnings(
    prevalence_posterior(12, 80, sensitivity = c(0.5, 0.5), specificity = c(9, 1)))
  withr::with_options(list(betaplan.shapes_as_given = TRUE), {
    expect_silent(quiet <- prevalence_posterior(12, 80, sensitivity = c(0.5, 0.5),
                                                specificity = c(9, 1)))
  })
  jeffreys <- beta_from_counts(0, 0, prior = c(0.5, 0.5))
  expect_silent(object <- prevalence_posterior(12, 80, sensitivity = jeffreys,
                                               specificity = c(9, 1)))
  expect_identical(quiet$lower, plain$lower)
  expect_identical(object$lower, plain$lower)
})

test_that("criteria at n with design effect 2 are the criteria at n / 2", {
  prior <- c(2, 8)
  srs <- sample_size_criteria(c(10, 11, 20), prior, width = 0.2)
  design <- sample_size_criteria(c(20, 22, 40, 21), prior, width = 0.2, deff = 2)
  clusters <- sample_size_criteria(c(20, 22, 40, 21), prior, width = 0.2, cluster_size = 11,
                                   icc = 0.1)
  for (k in c("alc", "acc", "woc")) {
    expect_identical(design[[k]][1:3], srs[[k]], label = k)
    # Odd n: half-way between the neighbouring effective sizes 10 and 11.
    expect_equal(design[[k]][[4L]], (srs[[k]][[1L]] + srs[[k]][[2L]]) / 2, label = k)
    expect_identical(clusters[[k]], design[[k]], label = k)
  }
  expect_identical(clusters$clusters, c(2, 2, 4, 2))
  expect_output(print(clusters), "design effect 2 = 1 \\+ \\(11 - 1\\) x 0.1")
  # An imperfect test and a fractional effective size.
  imperfect <- sample_size_criteria(c(6, 7), prior, c(9, 1), c(19, 1), width = 0.3)
  got <- sample_size_criteria(10, prior, c(9, 1), c(19, 1), width = 0.3, deff = 1.5)
  expect_equal(got$alc, imperfect$alc[[1L]] + (10 / 1.5 - 6) * diff(imperfect$alc))
})

test_that("design effect 2 doubles the sample size within rounding", {
  cases <- expand.grid(criterion = c("alc", "acc", "woc"), width = c(0.15, 0.25),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    criterion <- cases$criterion[[i]]
    width <- cases$width[[i]]
    srs <- sample_size(c(2, 8), criterion = criterion, width = width)
    cluster <- sample_size(c(2, 8), criterion = criterion, width = width, cluster_size = 6,
                           icc = 0.2)
    label <- sprintf("%s, width %g", criterion, width)
    expect_identical(cluster$effective_n, srs$n, label = label)
    expect_lte(cluster$n, 2 * srs$n, label = label)
    expect_gt(cluster$n, 2 * (srs$n - 1), label = label)
    expect_identical(cluster$clusters, ceiling(cluster$n / 6), label = label)
    # The curve is drawn against the total, with the effective sizes the search evaluated.
    expect_identical(cluster$curve$n, 2 * cluster$curve$effective_n, label = label)
    expect_identical(cluster$curve$value, srs$curve$value, label = label)
    # The total found meets the target and one fewer does not, by the interpolated criteria.
    at <- sample_size_criteria(cluster$n - 0:1, c(2, 8), width = width, deff = 2)[[criterion]]
    if (criterion == "acc") {
      expect_true(at[[1L]] >= 0.95 && at[[2L]] < 0.95, label = label)
    } else {
      expect_true(at[[1L]] <= width && at[[2L]] > width, label = label)
    }
  }
  expect_output(print(cluster), "total n = [0-9]+, [0-9]+ clusters of 6")
  scenarios <- data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8, deff = c(1, 2))
  got <- sample_size_scenarios(scenarios, width = 0.2)
  expect_identical(got$n[[2L]], sample_size(c(2, 8), width = 0.2, deff = 2)$n)
  expect_lte(got$n[[2L]], 2 * got$n[[1L]])
})

test_that("bad design arguments stop before any native call, naming the argument", {
  cases <- list(
    list(list(deff = 0.5), "`deff` must be a single finite number >= 1"),
    list(list(deff = Inf), "`deff` must be"),
    list(list(deff = NA_real_), "`deff` must be"),
    list(list(deff = c(1, 2)), "`deff` must be"),
    list(list(deff = "2"), "`deff` must be"),
    list(list(cluster_size = 2.5, icc = 0.1), "`cluster_size` must be a single whole number"),
    list(list(cluster_size = 0, icc = 0.1), "`cluster_size` must be"),
    list(list(icc = 0.1), "`cluster_size` must be"),
    list(list(cluster_size = 10), "`icc` must be a single intra-cluster correlation in \\[0, 1\\]"),
    list(list(cluster_size = 10, icc = -0.1), "`icc` must be"),
    list(list(cluster_size = 10, icc = 1.5), "`icc` must be"),
    list(list(deff = 2, cluster_size = 10, icc = 0.1), "either `deff`, or `cluster_size`")
  )
  for (case in cases) {
    expect_error_before_native(
      do.call(sample_size_criteria, c(list(20, c(2, 8)), case[[1L]])), case[[2L]])
    expect_error_before_native(do.call(sample_size, c(list(c(2, 8)), case[[1L]])), case[[2L]])
  }
  expect_error(sample_size_scenarios(data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8),
                                     deff = 0), "`deff` must be")
})

test_that("prevalence = names the prevalence prior of the posterior; prior = stays an alias", {
  by_name <- prevalence_posterior(3, 10, prevalence = c(2, 5))
  expect_identical(by_name$shape2, 12)
  expect_identical(prevalence_posterior(3, 10, prior = c(2, 5))$lower, by_name$lower)
  expect_identical(prevalence_posterior(3, 10, c(2, 5))$lower, by_name$lower)
  expect_error(prevalence_posterior(3, 10, prevalence = c(2, 5), prior = c(2, 5)),
               "give the prevalence prior once")
  expect_error(prevalence_posterior(3, 10, prior = c(-1, 5)), "`prior` must be")
  expect_error(prevalence_posterior(3, 10, prevalence = c(-1, 5)), "`prevalence` must be")
})
