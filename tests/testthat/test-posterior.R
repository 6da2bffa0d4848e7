# prevalence_posterior(): the exact posterior after a study, with a perfect or an imperfect test.

good_test <- list(sensitivity = c(45, 5), specificity = c(95, 5))

test_that("a perfect test gives the Beta posterior and its highest-density interval", {
  got <- prevalence_posterior(c(12, 0, 80), c(80, 80, 80), prior = c(1, 1))
  expect_identical(got$shape1, c(13, 1, 81))
  expect_identical(got$shape2, c(69, 81, 1))
  expect_identical(prevalence_posterior(3, 10, prior = c(2, 5))$shape2, 12)
  expect_equal(got$mean, 13 / 82 * c(1, 0, 0) + c(0, 1 / 82, 81 / 82), tolerance = 1e-14)
  expect_equal(got$sd[1], sqrt(13 * 69 / (82^2 * 83)), tolerance = 1e-12)
  hpd <- hpd_beta(got$shape1, got$shape2, engine = "logit")
  expect_near(got$lower, hpd$lower, 1e-9)
  expect_near(got$upper, hpd$upper, 1e-9)
  expect_near(got$content, rep(0.95, 3), 1e-12)
  expect_identical(got$pieces, c(1L, 1L, 1L))
  # No positives: the interval starts at 0 and ends at the 95% quantile of Beta(1, 81).
  expect_identical(got$lower[2], 0)
  expect_near(got$upper[2], 1 - 0.05^(1 / 81), 1e-12)
  # The worked example's figures.
  expect_identical(signif(c(got$lower[1], got$upper[1], got$length[1]), 4),
                   c(0.0836, 0.2382, 0.1546))
})

test_that("perfect and imperfect tests match the 30-digit reference sets", {
  ref <- read_reference("posterior_sets.csv")
  skip_if(is.null(ref), "reference tables are not at hand")
  ref <- ref[ref$by == "content", ]
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    perfect <- is.na(r$ase)
    got <- prevalence_posterior(r$t, r$n, prior = c(r$a, r$b),
                                sensitivity = if (!perfect) c(r$ase, r$bse),
                                specificity = if (!perfect) c(r$asp, r$bsp), level = r$level)
    label <- sprintf("%s at %g", r$case, r$level)
    expect_identical(got$pieces, as.integer(r$pieces), label = label)
    last <- if (r$pieces == 2) r$upper2 else r$upper1
    expect_near(c(got$lower, got$upper), as.numeric(c(r$lower1, last)), 1e-9, label = label)
    expect_near(got$length, r$length, 1e-9, label = label)
    expect_near(got$content, r$content, 1e-10, label = label)
    set <- posterior_set(got)
    expect_identical(nrow(set), as.integer(r$pieces), label = label)
  }
})

test_that("a spike at 0 beside an interior mode gives a set of two pieces", {
  post <- prevalence_posterior(12, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                               specificity = c(95, 5), level = 0.5)
  expect_identical(post$pieces, 2L)
  set <- posterior_set(post)
  expect_identical(set$lower[1], 0)
  expect_lt(set$upper[1], set$lower[2])
  # Inner ends at one density level, and the pieces hold the level between them.
  inner <- c(set$upper[1], set$lower[2], set$upper[2])
  d <- dposterior(inner, post)
  expect_lt(max(abs(d / d[1] - 1)), 1e-9)
  mass <- sum(pposterior(set$upper, post) - pposterior(set$lower, post))
  expect_near(mass, 0.5, 1e-12)
  expect_output(print(post), "2 pieces")
  # The best set of a length also has two pieces here.
  expect_identical(nrow(posterior_set(post, level = 0.1, by = "length")), 2L)
})

test_that("density, distribution and quantile functions agree with one another", {
  post <- do.call(prevalence_posterior, c(list(c(12, 30), c(80, 120)), good_test))
  for (study in 1:2) {
    total <- stats::integrate(dposterior, 0, 1, object = post, study = study,
                              rel.tol = 1e-10)$value
    expect_near(total, 1, 1e-8)
    p <- c(1e-9, 0.025, 0.5, 0.975)
    expect_near(pposterior(qposterior(p, post, study), post, study), p, 1e-12)
    expect_near(pposterior(qposterior(p, post, study, lower.tail = FALSE), post, study,
                           lower.tail = FALSE), p, 1e-12)
    x <- c(0.05, 0.1, 0.2)
    expect_near(pposterior(x, post, study) + pposterior(x, post, study, lower.tail = FALSE),
                rep(1, 3), 1e-15)
  }
  expect_identical(names(dposterior(c(a = 0.1, b = 0.2), post)), c("a", "b"))
  expect_identical(dposterior(c(-1, 2, NA), post), c(0, 0, NA))
  expect_identical(pposterior(c(-1, 2), post), c(0, 1))
  expect_warning(q <- qposterior(c(0.5, 1.5), post), "NaNs produced")
  expect_true(is.nan(q[2]))
  expect_error(dposterior(0.1, post, study = 3), "`study` must be")
  expect_error(dposterior(0.1, data.frame(a = 1)), "`object` must be")
})

test_that("studies are vectorised, recycled, and NA rows stay NA", {
  many <- do.call(prevalence_posterior, c(list(c(3, NA, 20), 80), good_test))
  expect_identical(is.na(many$mean), c(FALSE, TRUE, FALSE))
  one <- do.call(prevalence_posterior, c(list(20, 80), good_test))
  expect_identical(many$upper[3], one$upper)
  expect_identical(many$n, c(80, 80, 80))
  expect_warning(prevalence_posterior(1:3, c(10, 20)), "multiple")
  expect_error(dposterior(0.1, many, study = 2), "missing counts")
  expect_identical(nrow(prevalence_posterior(numeric(), 10)), 0L)
})

test_that("a fitted prior object is taken as its two shapes", {
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  a <- do.call(prevalence_posterior, c(list(12, 80, prior = prior), good_test))
  b <- do.call(prevalence_posterior,
               c(list(12, 80, prior = c(prior$shape1, prior$shape2)), good_test))
  expect_identical(as.data.frame(a), as.data.frame(b))
})

test_that("bad input is refused before any native call, naming the argument", {
  cases <- list(
    list(quote(prevalence_posterior(81, 80)), "`positives` must be at most `n`"),
    list(quote(prevalence_posterior(-1, 80)), "`positives` must be whole numbers"),
    list(quote(prevalence_posterior(1.5, 80)), "`positives` must be whole numbers"),
    list(quote(prevalence_posterior(1, 80.5)), "`n` must be whole numbers"),
    list(quote(prevalence_posterior("1", 80)), "`positives` must be a numeric vector"),
    list(quote(prevalence_posterior(1, 100001)), "`n` must be at most 100000"),
    list(quote(prevalence_posterior(1, 80, prior = c(1, 0))), "`prior` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, prior = 1)), "`prior` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, prior = c(1, Inf))), "`prior` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, prior = c(NA, 1))), "`prior` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, sensitivity = c(45, 5))),
         "give both `sensitivity` and `specificity`"),
    list(quote(prevalence_posterior(1, 80, specificity = c(95, 5))),
         "give both `sensitivity` and `specificity`"),
    list(quote(prevalence_posterior(1, 80, sensitivity = c(45, -5), specificity = c(95, 5))),
         "`sensitivity` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, sensitivity = c(45, 5), specificity = "good")),
         "`specificity` must be the two shapes"),
    list(quote(prevalence_posterior(1, 80, level = 1)), "`level` must be a probability content"),
    list(quote(prevalence_posterior(1, 80, level = c(0.9, 0.95))),
         "`level` must be a probability content")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
})

test_that("plot, autoplot, print and summary describe each study", {
  post <- prevalence_posterior(c(12, 8), 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                               specificity = c(90, 10))
  file <- tempfile(fileext = ".png")
  grDevices::png(file)
  expect_invisible(plot(post, study = 2, main = "my title", xlim = c(0, 0.3)))
  grDevices::dev.off()
  expect_gt(file.size(file), 0)
  s <- summary(post)
  expect_identical(names(s), c("positives", "n", "mean", "sd", "median", "q2.5", "q97.5",
                               "set", "length", "content"))
  expect_near(s$median, qposterior(0.5, post, 1) * c(1, 0) + qposterior(0.5, post, 2) * c(0, 1),
              1e-15)
  expect_output(print(s), "highest-density set")
  expect_output(print(post), "8 of 100 positive")
  skip_if_not_installed("ggplot2")
  expect_s3_class(ggplot2::autoplot(post, study = 1), "ggplot")
})

test_that("a set search that finds no set gives an NA set with a warning, never an error", {
  # Concentrated posteriors that the set search has failed on: whatever the search answers,
  # R must not index an empty set. A set found has the asked content; none found is said.
  cases <- list(
    quote(prevalence_posterior(5000, 10000)),
    quote(prevalence_posterior(0, 10, prior = c(5000, 10000))),
    quote(prevalence_posterior(c(3, 5000), c(10, 10000)))
  )
  for (case in cases) {
    label <- deparse1(case)
    got <- with_warnings(eval(case))
    post <- got$value
    warnings <- got$warnings
    found <- !is.na(post$content)
    expect_equal(post$content[found], rep(0.95, sum(found)), tolerance = 1e-9, label = label)
    expect_true(all(is.finite(post$mean)), label = label)
    if (!all(found)) {
      expect_true(any(grepl("no highest-density set found", warnings)), label = label)
      expect_output(print(post), "no highest-density set found")
      grDevices::pdf(NULL)
      plot(post, study = which(!found)[1L])
      grDevices::dev.off()
      expect_true(all(is.finite(summary(post)$median)), label = label)
    }
  }
})

test_that("concentrated, spike and long-length posteriors get a set of the asked size", {
  cases <- list(
    list(what = "flat prior, 5000 of 10000", t = 5000, n = 10000, prior = c(1, 1)),
    list(what = "prior (5000, 10000), 0 of 10", t = 0, n = 10, prior = c(5000, 10000)),
    list(what = "prior (3130, 6260)", t = 3, n = 10, prior = c(3130, 6260)),
    list(what = "shape sum 1e10", t = 5, n = 10, prior = c(3e9, 7e9)),
    list(what = "spike at 1, content 0.01", t = 0, n = 92, prior = c(47.6, 0.05),
         sensitivity = c(45, 5), specificity = c(95, 5), level = 0.01),
    list(what = "length 0.7676, ends where the density underflows", t = 31, n = 116,
         prior = c(227, 0.7788), by = "length", level = 0.7676)
  )
  for (case in cases) {
    level <- if (is.null(case$level)) 0.95 else case$level
    post <- expect_no_warning(prevalence_posterior(
      case$t, case$n, prior = case$prior, sensitivity = case$sensitivity,
      specificity = case$specificity, level = if (is.null(case$by)) level else 0.95))
    if (is.null(case$by)) {
      expect_near(post$content, level, 1e-12, label = case$what)
      expect_true(post$lower <= post$upper && post$lower >= 0 && post$upper <= 1,
                  label = case$what)
    } else {
      set <- expect_no_warning(posterior_set(post, level = level, by = "length"))
      expect_near(attr(set, "length"), level, 1e-12, label = case$what)
    }
  }
})


test_that("test priors with shapes near the largest double give the posterior", {
  cases <- list(
    list(sensitivity = c(1e307, 1), specificity = c(95, 5)),
    list(sensitivity = c(45, 5), specificity = c(1e307, 1)),
    list(sensitivity = c(1e308, 1e308), specificity = c(95, 5))
  )
  for (case in cases) {
    post <- expect_no_warning(prevalence_posterior(5, 20, prior = c(2, 8),
                                                   sensitivity = case$sensitivity,
                                                   specificity = case$specificity))
    w <- attr(post, "weights")[[1L]]
    expect_true(all(is.finite(w)))
    expect_near(sum(w), 1, 1e-13)
    expect_near(post$content, 0.95, 1e-12)
  }
  # A sensitivity of 1 - 1e-307 is a perfect sensitivity: every positive of a specific test
  # is a case, as the planning of the same study says.
  near_perfect <- prevalence_posterior(5, 20, prior = c(2, 8), sensitivity = c(1e307, 1),
                                       specificity = c(1e307, 1))
  expect_near(near_perfect$mean, 7 / 30, 1e-12)
})

test_that("surveys above 10000 subjects keep all but 1e-16 of the weight and say how much", {
  test <- list(sensitivity = c(90, 10), specificity = c(95, 5))
  post <- do.call(prevalence_posterior,
                  c(list(c(5000, 40, NA), c(1e5, 2e4, 1e5), prevalence = c(3.5, 17.25)), test))
  dropped <- attr(post, "dropped")
  expect_true(all(dropped[1:2] >= 0 & dropped[1:2] <= 1e-16))
  expect_true(is.na(dropped[[3L]]))
  small <- do.call(prevalence_posterior, c(list(12, 80), test))
  expect_identical(attr(small, "dropped"), 0)
  expect_null(attr(as.data.frame(post), "dropped"))
  for (study in 1:2) {
    w <- attr(post, "weights")[[study]]
    expect_length(w, post$n[[study]] + 1)
    expect_equal(sum(w), 1, tolerance = 1e-13)
    p <- c(0.025, 0.5, 0.975)
    expect_equal(pposterior(qposterior(p, post, study), post, study), p, tolerance = 1e-9)
    expect_equal(post$content[[study]], 0.95, tolerance = 1e-10)
    expect_true(post$lower[[study]] < post$mean[[study]] &&
                  post$mean[[study]] < post$upper[[study]])
  }
  withr::local_options(width = 80)
  out <- capture.output(print(post), print(summary(post)))
  expect_lte(max(nchar(out, type = "width")), 80L)
  expect_gt(length(drawn(plot(post))), 0L)
})
